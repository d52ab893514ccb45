#include "view/toolkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

// ---------------------------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------------------------

namespace {

// freeglut's callbacks take no argument of the caller's, so the adapter keeps the one pointer to the state of the
// open window.
ToolkitState *Active = nullptr;

// A key or mouse handler's answer: a repaint, or the end of the event loop.
void Answer(EventReply reply) {
    if (reply == EventReply::Repaint) glutPostRedisplay();
    if (reply == EventReply::Leave) {
        Active->end = LoopEnd::Left;
        glutLeaveMainLoop();
    }
}

// freeglut numbers the buttons left 0, middle 1, right 2 (3 and 4 are wheel steps, which have no button here).
int ButtonOf(int glutButton) {
    switch (glutButton) {
    case GLUT_LEFT_BUTTON: return ButtonLeft;
    case GLUT_MIDDLE_BUTTON: return ButtonMiddle;
    case GLUT_RIGHT_BUTTON: return ButtonRight;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// freeglut callbacks
// ---------------------------------------------------------------------------------------------------------------

void KeyCallback(int key, int special) {
    const int code = KeyCodeOf(key, special);
    if (code >= 0 && Active->handlers.key) Answer(Active->handlers.key(Active->handlers.user, code));
}
void CharacterCallback(unsigned char key, int, int) { KeyCallback(key, 0); }
void SpecialCallback(int key, int, int) { KeyCallback(key, 1); }

// The mouse handler's answer for one event, as a value that several events' answers can be joined in: Leave
// before Repaint before Ignored.
EventReply DeliverMouse(int button, int kind, int x, int y) {
    if (Active->handlers.mouse == nullptr) return EventReply::Ignored;
    return Active->handlers.mouse(Active->handlers.user, {kind, x, y, button});
}
EventReply Stronger(EventReply a, EventReply b) {
    if (a == EventReply::Leave || b == EventReply::Leave) return EventReply::Leave;
    return a == EventReply::Repaint ? a : b;
}

void ButtonCallback(int glutButton, int state, int x, int y) {
    const int button = ButtonOf(glutButton);
    if (button == 0) return;
    const int kind = state == GLUT_DOWN ? MouseDown : MouseUp;
    if (kind == MouseDown)
        Active->heldButtons |= button;
    else
        Active->heldButtons &= ~button;
    Answer(DeliverMouse(button, kind, x, y));
}

// freeglut reports motion with any button down without saying which; each held button gets its own event.
void MotionCallback(int x, int y) {
    EventReply reply = EventReply::Ignored;
    const int buttons[] = {ButtonLeft, ButtonRight, ButtonMiddle};
    for (int button : buttons)
        if (Active->heldButtons & button) reply = Stronger(reply, DeliverMouse(button, MouseMotion, x, y));
    Answer(reply);
}

// The size within the viewport limits and the pixel budget nearest to width x height: each side cut to its limit,
// then both shrunk in proportion until the budget holds.
void ServableSize(const ToolkitState &toolkit, int &width, int &height) {
    if (width > toolkit.maxWidth) width = toolkit.maxWidth;
    if (height > toolkit.maxHeight) height = toolkit.maxHeight;
    while (static_cast<long long>(width) * height > MaxWindowPixels) {
        width -= width / 16 + 1;
        height -= height / 16 + 1;
    }
}

void Reshape(int width, int height) {
    int servable = width, servableHeight = height;
    ServableSize(*Active, servable, servableHeight);
    Active->oversized = servable != width || servableHeight != height;
    if (Active->oversized) {
        glutReshapeWindow(servable, servableHeight);
        return;
    }
    Active->reshapeSeen = 1;
    if (Active->handlers.reshape) Active->handlers.reshape(Active->handlers.user, width, height);
}

void ReshapeCallback(int width, int height) {
    Reshape(width, height);
    glutPostRedisplay();
}

// The projection must be set before the first frame, whatever order the window's first events come in.
void DisplayCallback() {
    if (!Active->reshapeSeen) Reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (Active->handlers.display && !Active->oversized) Active->handlers.display(Active->handlers.user);
}

// ---------------------------------------------------------------------------------------------------------------
// The window's end from outside, and X errors
// ---------------------------------------------------------------------------------------------------------------

// Whether the window of the current context is gone: another client destroyed it. The question makes a round
// trip; a destroyed window answers with BadWindow, which XErrorCallback takes.
bool WindowDestroyed() {
    Display *display = glXGetCurrentDisplay();
    if (display == nullptr) return true;
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, glXGetCurrentDrawable(), &attributes) == 0;
}

// freeglut says nothing of a window another client destroyed, but the window is unmapped first, which it reports
// as hidden: the event loop then ends, as it does when the window is closed.
void WindowStatusCallback(int state) {
    if (state == GLUT_HIDDEN && WindowDestroyed()) glutLeaveMainLoop();
}

// Xlib's own handler prints the failed request and ends the process with code 1. While the window is being made,
// an error counts as a failure of OpenWindow; afterwards errors are those of a window that is gone (freeglut's
// requests on it as the loop ends) and are dropped.
int XErrorCallback(Display *, XErrorEvent *) {
    if (Active != nullptr && Active->opening) Active->openErrors++;
    return 0;
}

// The window cannot go on: the program's ending takes over, and does not return. Without one (a test's window)
// a message is told on the window's console, or the process's before there is a window.
void Lose(WindowLoss loss, const char *message) {
    if (Active != nullptr && Active->ending.end != nullptr) {
        Active->ending.end(Active->ending.record, loss, message);
        return;
    }
    if (message != nullptr) Warn(Active != nullptr ? Active->console : ProcessConsole(), "%s\n", message);
}

// Xlib ends the process when this returns; the program's ending comes first (it says what happened).
int XConnectionLostCallback(Display *) {
    Lose(WindowLoss::ConnectionLost, nullptr);
    return 0;
}

// A timer can still fire in the loop's last round after the window has been closed: with no current window,
// freeglut takes a title or a repaint request for a fatal error, so the tick ends there.
void TickCallback(int) {
    if (Active == nullptr || glutGetWindow() == 0) return;
    const WindowHandlers &handlers = Active->handlers;
    glutTimerFunc(static_cast<unsigned>(handlers.tickMilliseconds), TickCallback, 0);
    if (handlers.tick(handlers.user)) glutPostRedisplay();
}

void InstallCallbacks() {
    glutWindowStatusFunc(WindowStatusCallback);
    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    glutKeyboardFunc(CharacterCallback);
    glutSpecialFunc(SpecialCallback);
    glutMouseFunc(ButtonCallback);
    glutMotionFunc(MotionCallback);
}

// freeglut ends the process with its own message and code on a fatal error unless the program handles it, and
// carries on after the handler as if nothing had happened. While the window is being opened the error becomes
// OpenWindow's failure instead; later (the window is up) the program's ending takes over with freeglut's message.
void FatalToolkitError(const char *format, va_list arguments) {
    if (Active != nullptr && Active->opening) std::longjmp(Active->openFailed, 1);
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    Lose(WindowLoss::ToolkitFailed, message);
}

// The buffers freeglut asks for with GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_ACCUM.
const int WindowAttributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                GLX_DOUBLEBUFFER, True, GLX_DEPTH_SIZE, 1, GLX_ACCUM_RED_SIZE, 1,
                                GLX_ACCUM_GREEN_SIZE, 1, GLX_ACCUM_BLUE_SIZE, 1, None};

// freeglut cannot be asked whether a window is possible without trying, and trying without a display ends the
// process; so the display and a visual with the buffers are looked for first. The connection that looked is
// returned open (nullptr when there is nothing to open a window on) and is closed only once freeglut has its own:
// an X server that has just lost its last client resets itself and refuses connections meanwhile.
Display *DisplayOfferingWindow() {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    int offers = 0, errorBase = 0, eventBase = 0;
    if (glXQueryExtension(display, &errorBase, &eventBase)) {
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), WindowAttributes, &count);
        if (configs != nullptr) {
            offers = count > 0;
            XFree(configs);
        }
    }
    if (offers) return display;
    XCloseDisplay(display);
    return nullptr;
}

// Creates the window through freeglut; 0 when freeglut failed (its fatal errors jump back here).
int CreateToolkitWindow(ToolkitState &toolkit, const char *title, int x, int y, int width, int height) {
    int argc = 1;
    char name[] = "kinovex";
    char *argv[] = {name, nullptr};
    toolkit.opening = 1;
    if (setjmp(toolkit.openFailed) != 0) {
        toolkit.opening = 0;
        return 0;
    }
    glutInitErrorFunc(FatalToolkitError);
    XSetErrorHandler(XErrorCallback);
    XSetIOErrorHandler(XConnectionLostCallback);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_ACCUM);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    int window = glutCreateWindow(title);
    // Errors of the window's and context's requests arrive by the next round trip at the latest.
    if (Display *display = glXGetCurrentDisplay()) XSync(display, False);
    if (toolkit.openErrors > 0) window = 0;
    toolkit.opening = 0;
    return window;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Interface
// ---------------------------------------------------------------------------------------------------------------

int KeyCodeOf(int key, int special) {
    if (special) {
        switch (key) {
        case GLUT_KEY_LEFT: return KeyLeft;
        case GLUT_KEY_UP: return KeyUp;
        case GLUT_KEY_RIGHT: return KeyRight;
        case GLUT_KEY_DOWN: return KeyDown;
        default: return -1;
        }
    }
    // Only digits, letters, the five signs below, Space, Return, Escape and Ctrl+S (the control character 19 that
    // X gives for it) have codes; other punctuation would collide with the arrow codes 37 to 40.
    if ((key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) return key;
    if (key == '+' || key == '=' || key == '-' || key == '<' || key == '>') return key;
    if (key == KeySpace || key == KeyReturn || key == KeyEscape || key == KeyControlP || key == KeyControlS)
        return key;
    return -1;
}

int OpenWindow(ToolkitState &toolkit, const WindowHandlers &handlers, const WindowEnding &ending,
               const Console &console, const char *title, int x, int y, int width, int height) {
    Display *probe = DisplayOfferingWindow();
    if (probe == nullptr) return 1;
    toolkit.handlers = handlers;
    toolkit.ending = ending;
    toolkit.console = console;
    Active = &toolkit;
    const int window = CreateToolkitWindow(toolkit, title, x, y, width, height);
    XCloseDisplay(probe);
    if (window <= 0) {
        Active = nullptr; // freeglut's clean-up at exit may still raise X errors, after toolkit has gone
        return 1;
    }
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    toolkit.maxWidth = dims[0];
    toolkit.maxHeight = dims[1];
    InstallCallbacks();
    if (handlers.tick != nullptr) glutTimerFunc(static_cast<unsigned>(handlers.tickMilliseconds), TickCallback, 0);
    return 0;
}

void SetWindowTitle(const char *title) { glutSetWindowTitle(title); }

void PresentFrame() { glutSwapBuffers(); }
LoopEnd RunEventLoop(ToolkitState &toolkit) {
    toolkit.end = LoopEnd::Closed;
    glutMainLoop();
    Active = nullptr; // the window is gone; nothing reaches its handlers any more
    return toolkit.end;
}
void HandlePendingEvents() { glutMainLoopEvent(); }
