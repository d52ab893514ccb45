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
        {'+', 0, 43},           {'=', 0, 61},           {'-', 0, 45},          {'<', 0, 60},
        {'>', 0, 62},           {'*', 0, -1},           {',', 0, -1},          {'_', 0, -1},
        {GLUT_KEY_LEFT, 1, 37}, {GLUT_KEY_UP, 1, 38},   {GLUT_KEY_RIGHT, 1, 39}, {GLUT_KEY_DOWN, 1, 40},
        {GLUT_KEY_F1, 1, -1},   {GLUT_KEY_HOME, 1, -1}, {'x' - 96, 0, -1}, // Ctrl+X
        {'s' - 96, 0, 19},                                                 // Ctrl+S
    };
    for (const Case &c : cases) EXPECT_EQ(KeyCodeOf(c.key, c.special), c.code) << c.key << " special " << c.special;
}

// ---------------------------------------------------------------------------------------------------------------
// Events in the test window
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The handlers write what reached them to the test window's console: a key's code, a mouse event as a letter of
// its kind and button with its position. They answer Repaint for the key codes of x, Up and Down and for left
// motion, left up and right down, and Ignored for the rest.
EventReply RecordKey(TestWindow &w, int code) {
    Print(w.console, "%d ", code);
    return code == 'x' || code == KeyUp || code == KeyDown ? EventReply::Repaint : EventReply::Ignored;
}
EventReply RecordMouse(TestWindow &w, MouseEvent event) {
    const char kind = event.kind == MouseDown ? 'd' : event.kind == MouseUp ? 'u' : event.kind == MouseMotion ? 'm' : '?';
    const char button = event.button == ButtonLeft ? 'L' : event.button == ButtonRight ? 'R'
                        : event.button == ButtonMiddle                     ? 'M'
                                                                           : '?';
    Print(w.console, "%c%c(%d,%d) ", kind, button, event.x, event.y);
    const bool bound = (button == 'L' && (kind == 'm' || kind == 'u')) || (button == 'R' && kind == 'd');
    return bound ? EventReply::Repaint : EventReply::Ignored;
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

// Every key with a code and every button's event reaches the handlers, a motion once for each held button; one
// repaint for a batch of events of which one was answered Repaint, none when all were answered Ignored.
TEST(ToolkitWindow, HandsEveryEventToItsHandlerAndRepaintsOnlyWhenAsked) {
    TestWindow *shown = OpenTestWindow();
    ASSERT_NE(shown, nullptr) << "no OpenGL window on a private Xvfb";
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    CapturedConsole calls;
    shown->console = calls.console();
    shown->key = RecordKey;
    shown->mouse = RecordMouse;
    Deliver(*shown, x, {}); // whatever the window still had to do
    calls.out.clear();

    struct Case {
        const char *what;
        std::vector<XEvent> events;
        const char *calls;
        int repaints;
    } cases[] = {
        {"x", {Key(x, XK_x)}, "120 ", 1},
        {"Shift+x", {Key(x, XK_x, ShiftMask)}, "88 ", 0},
        {"Up", {Key(x, XK_Up)}, "38 ", 1},
        {"x, Up, x", {Key(x, XK_x), Key(x, XK_Up), Key(x, XK_x)}, "120 38 120 ", 1},
        {"Escape, Return, Space", {Key(x, XK_Escape), Key(x, XK_Return), Key(x, XK_space)}, "27 13 32 ", 0},
        {"F1", {Key(x, XK_F1)}, "", 0},
        {"( (code 40 were it not kept out)", {Key(x, XK_parenleft, ShiftMask)}, "", 0},
        {"left down", {Button(x, ButtonPress, Button1, 10, 20)}, "dL(10,20) ", 0},
        {"left motion", {Motion(x, Button1Mask, 30, 40)}, "mL(30,40) ", 1},
        {"left up", {Button(x, ButtonRelease, Button1, 31, 41)}, "uL(31,41) ", 1},
        {"motion, no button", {Motion(x, 0, 50, 60)}, "", 0},
        {"right drag",
         {Button(x, ButtonPress, Button3, 10, 20), Motion(x, Button3Mask, 70, 80),
          Button(x, ButtonRelease, Button3, 70, 80)},
         "dR(10,20) mR(70,80) uR(70,80) ", 1},
        {"middle drag", {Button(x, ButtonPress, Button2, 10, 20), Motion(x, Button2Mask, 70, 80)},
         "dM(10,20) mM(70,80) ", 0},
        {"middle and left",
         {Button(x, ButtonPress, Button1, 70, 80), Motion(x, Button1Mask | Button2Mask, 90, 95)},
         "dL(70,80) mL(90,95) mM(90,95) ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.out.clear();
        EXPECT_EQ(Deliver(*shown, x, c.events), c.repaints);
        EXPECT_EQ(calls.out, c.calls);
    }
    // Let go of the buttons still held, so that no later test sees them.
    Deliver(*shown, x, {Button(x, ButtonRelease, Button1, 0, 0), Button(x, ButtonRelease, Button2, 0, 0)});
    shown->key = nullptr;
    shown->mouse = nullptr;
    shown->console = NullConsole();
    XCloseDisplay(x);
}
