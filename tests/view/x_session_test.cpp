// The private X servers of the real-window tests: each on a display of its own, never :0.
#include "view/x_session.h"

#include <gtest/gtest.h>

#include <string>

// Two servers started one after the other take two numbers from 1 on, and each serves clients.
TEST(XSession, EachServerTakesAFreeDisplayOtherThanZero) {
    const std::string first = StartXServer(), second = StartXServer();
    ASSERT_FALSE(first.empty()) << "Xvfb does not start";
    ASSERT_FALSE(second.empty()) << "a second Xvfb does not start";
    EXPECT_NE(first, second);
    for (const std::string &display : {first, second}) {
        EXPECT_NE(display, ":0");
        EXPECT_GE(std::stoi(display.substr(1)), 1) << display;
        const CommandResult served = RunCommand({"env", "DISPLAY=" + display, "xdotool", "getdisplaygeometry"}, 10);
        EXPECT_EQ(served.exitCode, 0) << display;
        EXPECT_EQ(served.out, "1024 768\n") << display;
    }
}
