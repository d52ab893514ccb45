#pragma once
// The window toolkit as a backend: a thin adapter over freeglut that knows windows, keys, the mouse, reshapes,
// ticks and how its event loop ended, and nothing of what the window shows. Every freeglut call of the program is
// in toolkit.cpp. The program above it hands it a table of handlers and one opaque pointer, which every handler is
// given back. It provides exactly this:
// - one window at a given position and client size with an OpenGL context in RGBA, double-buffered, with depth and
//   accumulation buffers and no alpha or stencil planes asked for (freeglut's display mode names no bit counts:
//   it asks for at least one bit of each buffer and gets the deepest the display offers, on Xvfb with Mesa a
//   32-bit depth buffer and 16 bits per accumulation channel);
//   OpenWindow reports a missing display, a missing visual or a failed creation by its result and prints nothing;
// - the key handler with the key code of every key that has one: digits and letters by character code
//   (case-sensitive), + = - < > by theirs, Space 32, Return 13, Escape 27, Ctrl+P 16, Ctrl+S 19 and the arrows as
//   Left 37, Up 38, Right 39, Down 40; no other key reaches it; auto-repeat delivers every repeat;
// - the mouse handler with every button's (1 left, 2 right, 4 middle) events of each kind (16 down, 32 up, 64
//   motion while that button is held); a motion event carries the held button, one event per held button;
// - one repaint after a key or mouse event whose handler answered Repaint, and none after one answered Ignored;
//   an answer Leave ends the event loop (as Escape does in the program);
// - the reshape handler with the client size before the first repaint and after every resize, each followed by a
//   repaint; a window resized beyond what OpenGL can serve (GL_MAX_VIEWPORT_DIMS, or more than MaxWindowPixels)
//   is sized back within it, and is neither reshaped nor painted until it is;
// - the tick handler every so many milliseconds while the event loop runs, and a repaint after a tick whose
//   handler says the picture changed;
// - closing the window, or the window destroyed by another client: RunEventLoop returns Closed;
// - the connection to the X server lost, or a fatal error of freeglut once the window is up: the ending the
//   program installed runs, with freeglut's message for its error, and does not come back.

#include <csetjmp>

#include "app/console.h"

// What a mouse handler is given. Positions are client-area pixels, origin top-left, y downwards.
struct MouseEvent {
    int kind;   // MouseDown, MouseUp or MouseMotion
    int x, y;
    int button; // ButtonLeft, ButtonRight or ButtonMiddle
};

enum ViewKey : int {
    KeyReturn = 13,
    KeyControlP = 16,
    KeyControlS = 19,
    KeyEscape = 27,
    KeySpace = 32,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
};
enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
enum MouseKind : int { MouseDown = 16, MouseUp = 32, MouseMotion = 64 };

// The most pixels a window may have: the software rasteriser's buffers for more (a few gigabytes) overflow its
// sizes and crash it. 2^25 holds an 8K screen (7680 x 4320).
inline constexpr long long MaxWindowPixels = 1ll << 25;

// A key or mouse handler's answer.
enum class [[nodiscard]] EventReply {
    Ignored, // nothing is bound to the event: no repaint
    Repaint, // the event was handled: the window is repainted
    Leave,   // the event loop ends (RunEventLoop returns Left)
};

// The handlers of the window, each given user. Any of them may be nullptr.
struct WindowHandlers {
    void *user;
    EventReply (*key)(void *user, int code);
    EventReply (*mouse)(void *user, MouseEvent event);
    void (*reshape)(void *user, int width, int height);
    void (*display)(void *user);
    bool (*tick)(void *user); // true: the picture changed, repaint
    int tickMilliseconds;     // how often tick runs (with a tick handler)
};

// What the window cannot outlive: the connection to the X server lost, or a fatal error of freeglut.
enum class WindowLoss { ConnectionLost, ToolkitFailed };

// The program's ending for a window lost: it is given record, the loss and, for a toolkit failure, freeglut's
// message (nullptr otherwise); it ends the process and never returns (were it to, Xlib would end the process with
// code 1 after a lost connection, and freeglut would go on after its error as if nothing had happened).
struct WindowEnding {
    void (*end)(void *record, WindowLoss loss, const char *message);
    void *record;
};

// How the event loop ended.
enum class [[nodiscard]] LoopEnd {
    Closed, // the window was closed, or destroyed by another client
    Left,   // a key handler answered Leave
};

// The adapter's state: the handlers and what it tracks between events. Its owner keeps it for as long as the
// window is open, and the adapter's one pointer (freeglut's callbacks take no argument) points at it meanwhile.
struct ToolkitState {
    WindowHandlers handlers;
    WindowEnding ending;
    Console console; // where freeglut's fatal errors are told when no ending takes them
    int heldButtons; // ButtonLeft | ButtonRight | ButtonMiddle of the buttons now down
    int reshapeSeen; // the reshape handler has been called at least once
    int oversized;   // the window is larger than maxWidth x maxHeight or MaxWindowPixels, and is being sized back
    int maxWidth, maxHeight; // GL_MAX_VIEWPORT_DIMS of the window's context
    int opening;     // inside OpenWindow: a fatal toolkit error jumps back to it
    int openErrors;  // X errors while the window and its context were made
    std::jmp_buf openFailed;
    LoopEnd end;     // how the loop ends, once it has
};

// Creates the window and makes its context current; from then on freeglut's callbacks reach handlers, and a lost
// X connection reaches ending. The toolkit's failures are told on console. Returns 0, or 1 when there is no
// display, no visual with the buffers above, or the toolkit cannot create the window or its context (an X error
// meanwhile counts as that). Call once per process; the tick, when there is one, first runs
// handlers.tickMilliseconds after this call.
int OpenWindow(ToolkitState &toolkit, const WindowHandlers &handlers, const WindowEnding &ending,
               const Console &console, const char *title, int x, int y, int width, int height);

// Sets the title of the open window.
void SetWindowTitle(const char *title);

// Presents the frame the display handler has drawn (swaps the buffers).
void PresentFrame();

// Runs until the window is closed or a handler leaves the loop; says which.
LoopEnd RunEventLoop(ToolkitState &toolkit);

// Handles the window events already queued and the repaint they ask for, then returns; for programs that drive
// the window themselves (the tests and the drawing benchmark) instead of RunEventLoop.
void HandlePendingEvents();

// The key code of a toolkit key: character (special 0) or special key (special 1); -1 for keys without a code.
int KeyCodeOf(int key, int special);
