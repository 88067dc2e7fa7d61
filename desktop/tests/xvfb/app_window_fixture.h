#pragma once
// A private Xvfb per test and the waits the window tests share.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "x_session.h"

namespace quillora::testing {

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x_.ok()) << x_.error(); }

    // The one window of the shell, once it is mapped.
    std::optional<Window> main_window(pid_t pid,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::optional<Window> found;
        wait_until(
            [&] {
                auto windows = x_.windows_of(pid);
                if (windows.size() == 1) found = windows.front();
                return found.has_value();
            },
            timeout);
        return found;
    }

    bool title_becomes(Window window, const std::string& expected,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return wait_until([&] { return x_.title(window) == expected; }, timeout);
    }

    XSession x_;
};

}  // namespace quillora::testing
