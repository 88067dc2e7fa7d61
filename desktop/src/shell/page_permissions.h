#pragma once
// What the page in the main window may ask of the shell. Everything outside this set is
// refused before anything is done.
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace quillora {

// Every call the page may make, named "<area>.<verb>".
const std::vector<std::string>& page_permission_set();

bool is_permitted_command(std::string_view command);

// Plain HTTP on 127.0.0.1 with an explicit port; the host must end right after the port
// so that "http://127.0.0.1:80@elsewhere/" is not mistaken for a loopback page.
bool is_permitted_origin(std::string_view page_url);

// The link opener accepts only mailto:, tel:, http:// and https:// addresses.
bool is_openable_url(std::string_view url);

// The whole check: window "main", a loopback page, a permitted command.
Status check_page_call(std::string_view window_label, std::string_view page_url,
                       std::string_view command);

}  // namespace quillora
