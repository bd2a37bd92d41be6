#pragma once

// The test program's own X connection, held for the whole run: an X server
// resets itself (keyboard mapping included) when its last client leaves,
// which would both refuse the next connection and hide a mapping that was
// not put back. Include it in one file of a test program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

class DisplayKeeper : public ::testing::Environment {
public:
    void SetUp() override { display = XOpenDisplay(nullptr); }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    static inline Display* display = nullptr;
};
[[maybe_unused]] inline auto* const displayKeeper = ::testing::AddGlobalTestEnvironment(new DisplayKeeper);
