// The adapter's key codes: characters by code, arrows as 37 to 40, everything else without a code.
#include <GL/freeglut.h> // key constants only
#include <gtest/gtest.h>

#include "view/toolkit.h"

TEST(KeyCodeOf, GivesTheViewersCodes) {
    struct Case {
        int key, special, code;
    } cases[] = {
        {'x', 0, 120},          {'X', 0, 88},           {'0', 0, 48},          {'9', 0, 57},
        {' ', 0, 32},           {'\r', 0, 13},          {27, 0, 27},           {'z', 0, 122},
        {'(', 0, -1},           {'%', 0, -1},           {'\'', 0, -1},         {'&', 0, -1}, // not arrows
        {'+', 0, -1},           {GLUT_KEY_LEFT, 1, 37}, {GLUT_KEY_UP, 1, 38},  {GLUT_KEY_RIGHT, 1, 39},
        {GLUT_KEY_DOWN, 1, 40}, {GLUT_KEY_F1, 1, -1},   {GLUT_KEY_HOME, 1, -1}, {'x' - 96, 0, -1}, // Ctrl+X
    };
    for (const Case &c : cases) EXPECT_EQ(KeyCodeOf(c.key, c.special), c.code) << c.key << " special " << c.special;
}
