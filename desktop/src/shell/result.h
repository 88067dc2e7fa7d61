#pragma once
// Every start-up step returns one of these: a value, or a message the user can act on.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillora {

struct Failure {
    std::string message;
    // True when the text comes from the window toolkit or a path lookup rather than from
    // one of the shell's own messages; the failure report words the two differently.
    bool from_toolkit = false;
    // True when the writer can settle it alone (the app is open already): the message is
    // the whole story, with no crash log and no request to report it.
    bool not_a_fault = false;
    // True when another copy of the app holds the data: its window is what the writer wants.
    bool open_elsewhere = false;

    bool operator==(const Failure&) const = default;
};

template <typename T = std::monostate>
class [[nodiscard]] Result {
public:
    Result()
        requires std::is_same_v<T, std::monostate>
        : data_(T{}) {}
    Result(T value) : data_(std::move(value)) {}
    Result(Failure failure) : data_(std::move(failure)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(data_); }
    const T& value() const { return std::get<0>(data_); }
    const Failure& failure() const { return std::get<1>(data_); }
    const std::string& error() const { return failure().message; }

private:
    std::variant<T, Failure> data_;
};

using Status = Result<>;

}  // namespace quillora
