#include "platform/os/win32/ErrorBox.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct BoxCase {
    const char* name;
    std::function<void()> show;
    const char* written;
};

// Headless (the tests' dummy video driver) a box writes "Error: <text>" to
// standard error; the report meant for the clipboard is not written.
TEST(ErrorBox, HeadlessBoxesWriteTheirTextToStandardError) {
    using Win32::ErrorBoxIcon;
    const BoxCase cases[] = {
        {"plain", [] { Win32::ShowErrorBox("second start", ErrorBoxIcon::None); }, "Error: second start\n"},
        {"stop", [] { Win32::ShowErrorBox("Stack Overflow", ErrorBoxIcon::Stop); },
         "Error: Stack Overflow\n"},
        {"report", [] { Win32::ShowErrorReportBox("the whole report", "Expression: p"); },
         "Error: Expression: p\n"},
        {"null text", [] { Win32::ShowErrorBox(nullptr, ErrorBoxIcon::Stop); }, "Error: \n"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.show();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
    }
}

}  // namespace
