// The adapter: its key codes, and what it makes of the window's events in a real window on a private Xvfb.
#include <gtest/gtest.h>

#include <GL/freeglut.h> // key constants only
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "support/captured_console.h"
#include "view/gl_window.h"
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

// ---------------------------------------------------------------------------------------------------------------
// Events in the test window
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The handlers write what ran to the viewer's console: one letter per call, a mouse handler's with the event's
// position, and "!" after it when the event's kind or button is not the one the handler was registered for.
void KeyFirst(Viewer &v) { Write(v.console, "a"); }
void KeySecond(Viewer &v) { Write(v.console, "b"); }
void KeyArrow(Viewer &v) { Write(v.console, "u"); }
void KeyDownArrow(Viewer &v) { Write(v.console, "d"); }
void Record(const Viewer &v, char letter, MouseEvent event, int kind, int button) {
    Print(v.console, "%c(%d,%d)%s", letter, event.x, event.y, event.kind == kind && event.button == button ? "" : "!");
}
int LeftMotion(Viewer &v, MouseEvent event) {
    Record(v, 'm', event, MouseMotion, ButtonLeft);
    return 0;
}
int LeftUp(Viewer &v, MouseEvent event) {
    Record(v, 'r', event, MouseUp, ButtonLeft);
    return 0;
}
int RightDown(Viewer &v, MouseEvent event) {
    Record(v, 'p', event, MouseDown, ButtonRight);
    return 0;
}

// Sends events to the window as the X server delivers them, makes sure they have reached the toolkit's queue
// (an event sent before a round trip of the toolkit's connection comes before its reply), lets the toolkit handle
// them with the repaints they ask for, and returns the number of repaints.
int Deliver(TestWindow &shown, Display *sender, const std::vector<XEvent> &events) {
    const Window window = glXGetCurrentDrawable();
    for (XEvent event : events) {
        event.xany.window = window;
        XSendEvent(sender, window, False, NoEventMask, &event);
    }
    XSync(sender, False);
    XSync(glXGetCurrentDisplay(), False);
    const int before = shown.calls.frames;
    HandlePendingEvents();
    return shown.calls.frames - before;
}

XEvent Key(Display *display, KeySym key, unsigned state = 0) {
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.state = state;
    return event;
}

XEvent Button(Display *display, int type, unsigned button, int x, int y) {
    XEvent event = {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.same_screen = True;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
}

XEvent Motion(Display *display, unsigned state, int x, int y) {
    XEvent event = {};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.same_screen = True;
    event.xmotion.state = state;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
}

} // namespace

TEST(ToolkitWindow, ReshapesBeforeTheFirstRepaint) {
    const TestWindow *shown = OpenTestWindow();
    ASSERT_NE(shown, nullptr) << "no OpenGL window on a private Xvfb";
    EXPECT_GE(shown->calls.reshapes, 1);
    EXPECT_EQ(shown->calls.framesBeforeFirstReshape, 0);
    EXPECT_EQ(shown->calls.firstWidth, 700);
    EXPECT_EQ(shown->calls.firstHeight, 700);
}

// Handlers by key code in the order of registration, by button and kind; one repaint for a batch of events that
// reached a handler, none for an event that reached none.
TEST(ToolkitWindow, RunsTheHandlersOfAnEventAndRepaintsOnlyThen) {
    TestWindow *shown = OpenTestWindow();
    ASSERT_NE(shown, nullptr) << "no OpenGL window on a private Xvfb";
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    CapturedConsole calls;
    shown->console = calls.console();
    ToolkitState &toolkit = shown->toolkit;
    OnKey(toolkit, 'x', KeyFirst);
    OnKey(toolkit, KeyUp, KeyArrow);
    OnKey(toolkit, KeyDown, KeyDownArrow);
    OnKey(toolkit, 'x', KeySecond);
    OnMouse(toolkit, ButtonLeft, MouseMotion, LeftMotion);
    OnMouse(toolkit, ButtonLeft, MouseUp, LeftUp);
    OnMouse(toolkit, ButtonRight, MouseDown, RightDown);
    Deliver(*shown, x, {}); // whatever the window still had to do

    struct Case {
        const char *what;
        std::vector<XEvent> events;
        const char *calls;
        int repaints;
    } cases[] = {
        {"x", {Key(x, XK_x)}, "ab", 1},
        {"Shift+x", {Key(x, XK_x, ShiftMask)}, "", 0},
        {"Up", {Key(x, XK_Up)}, "u", 1},
        {"x, Up, x", {Key(x, XK_x), Key(x, XK_Up), Key(x, XK_x)}, "abuab", 1},
        {"F1", {Key(x, XK_F1)}, "", 0},
        {"( (code 40 were it not kept out)", {Key(x, XK_parenleft, ShiftMask)}, "", 0},
        {"left down", {Button(x, ButtonPress, Button1, 10, 20)}, "", 0},
        {"left motion", {Motion(x, Button1Mask, 30, 40)}, "m(30,40)", 1},
        {"left up", {Button(x, ButtonRelease, Button1, 31, 41)}, "r(31,41)", 1},
        {"motion, no button", {Motion(x, 0, 50, 60)}, "", 0},
        {"right drag",
         {Button(x, ButtonPress, Button3, 10, 20), Motion(x, Button3Mask, 70, 80),
          Button(x, ButtonRelease, Button3, 70, 80)},
         "p(10,20)", 1},
        {"middle drag", {Button(x, ButtonPress, Button2, 10, 20), Motion(x, Button2Mask, 70, 80)}, "", 0},
        {"middle and left",
         {Button(x, ButtonPress, Button1, 70, 80), Motion(x, Button1Mask | Button2Mask, 90, 95)},
         "m(90,95)", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.out.clear();
        EXPECT_EQ(Deliver(*shown, x, c.events), c.repaints);
        EXPECT_EQ(calls.out, c.calls);
    }
    shown->console = NullConsole();
    XCloseDisplay(x);
}
