#pragma once
// The user-facing texts of a failed start, built from a fixed lead text and the cause.
#include <cstdint>
#include <string>
#include <vector>

namespace quillora::messages {

std::string bind_port_failed(const std::string& error);
std::string read_port_failed(const std::string& error);
std::string service_not_found(const std::string& error);
std::string service_start_failed(const std::string& error);
std::string service_not_ready(std::uint16_t port);
// The service ended before it answered: how it ended and its last output lines.
std::string service_ended_early(std::uint16_t port, const std::string& termination,
                                const std::vector<std::string>& last_lines);
std::string data_folder_in_use();
std::string invalid_window_url(const std::string& url, const std::string& error);

// The detail handed to the failure report: the shell's own messages are marked as such,
// texts from the toolkit or a path lookup are passed on as they stand.
std::string startup_failure_detail(const std::string& message, bool from_toolkit);

}  // namespace quillora::messages
