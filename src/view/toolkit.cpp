#include "view/toolkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------------------------

namespace {

// freeglut's callbacks take no argument of the caller's, so the adapter keeps the one pointer to the state of the
// open window.
ToolkitState *Active = nullptr;

// Runs the handlers of a key code; the window is repainted once if any ran.
void DeliverKey(int code) {
    ToolkitState &toolkit = *Active;
    int ran = 0;
    for (int i = 0; i < toolkit.keyCount; i++) {
        if (toolkit.keys[i].code != code) continue;
        toolkit.keys[i].handler(*toolkit.viewer);
        ran = 1;
    }
    if (ran) glutPostRedisplay();
}

// Runs the handlers of a button and kind; returns whether any ran.
int DeliverMouse(int button, int kind, int x, int y) {
    ToolkitState &toolkit = *Active;
    int ran = 0;
    const MouseEvent event = {kind, x, y, button};
    for (int i = 0; i < toolkit.mouseCount; i++) {
        if (toolkit.mice[i].button != button || toolkit.mice[i].kind != kind) continue;
        toolkit.mice[i].handler(*toolkit.viewer, event);
        ran = 1;
    }
    return ran;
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
    if (code == KeyEscape) {
        if (Active->end) Active->end(*Active->viewer);
        std::exit(0); // the X server removes the window with the closed connection
    }
    if (code >= 0) DeliverKey(code);
}
void CharacterCallback(unsigned char key, int, int) { KeyCallback(key, 0); }
void SpecialCallback(int key, int, int) { KeyCallback(key, 1); }

void ButtonCallback(int glutButton, int state, int x, int y) {
    const int button = ButtonOf(glutButton);
    if (button == 0) return;
    const int kind = state == GLUT_DOWN ? MouseDown : MouseUp;
    if (kind == MouseDown)
        Active->heldButtons |= button;
    else
        Active->heldButtons &= ~button;
    if (DeliverMouse(button, kind, x, y)) glutPostRedisplay();
}

// freeglut reports motion with any button down without saying which; each held button gets its own event.
void MotionCallback(int x, int y) {
    int ran = 0;
    const int buttons[] = {ButtonLeft, ButtonRight, ButtonMiddle};
    for (int button : buttons)
        if (Active->heldButtons & button) ran |= DeliverMouse(button, MouseMotion, x, y);
    if (ran) glutPostRedisplay();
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
    if (Active->reshape) Active->reshape(*Active->viewer, width, height);
}

void ReshapeCallback(int width, int height) {
    Reshape(width, height);
    glutPostRedisplay();
}

// The viewer's projection must be set before its first frame, whatever order the window's first events come in.
void DisplayCallback() {
    if (!Active->reshapeSeen) Reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (Active->display && !Active->oversized) Active->display(*Active->viewer);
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

// Where the toolkit's own failures are told: the window's console, or the process's before there is one.
Console FailureConsole() {
    return Active != nullptr && Active->console != nullptr ? *Active->console : ProcessConsole();
}

// Xlib ends the process when this returns; the run's text is flushed first, then one line says why.
int XConnectionLostCallback(Display *) {
    const Console console = FailureConsole();
    Flush(console);
    Warn(console, "Error: the connection to the X server is lost.\n");
    std::_Exit(2);
}

void TickCallback(int) {
    if (Active->tick == nullptr) return;
    glutTimerFunc(static_cast<unsigned>(Active->tickMilliseconds), TickCallback, 0);
    if (Active->tick(*Active->viewer)) glutPostRedisplay();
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

// freeglut ends the process with its own message and code on a fatal error. While the window is being opened the
// error becomes OpenWindow's failure instead; later (the window is up) the process ends with code 2, as for a
// viewer that cannot go on, with freeglut's message on standard error.
void FatalToolkitError(const char *format, va_list arguments) {
    if (Active != nullptr && Active->opening) std::longjmp(Active->openFailed, 1);
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    Warn(FailureConsole(), "%s\n", text);
    if (Active != nullptr && Active->end) Active->end(*Active->viewer); // as for Escape: nothing runs on behind
    std::exit(2);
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
    // Only digits, letters, Space, Return and Escape have codes; punctuation would otherwise collide with the
    // arrow codes 37 to 40.
    if ((key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) return key;
    if (key == KeySpace || key == KeyReturn || key == KeyEscape) return key;
    return -1;
}

int OpenWindow(ToolkitState &toolkit, Viewer &viewer, const char *title, int x, int y, int width, int height) {
    Display *probe = DisplayOfferingWindow();
    if (probe == nullptr) return 1;
    toolkit.viewer = &viewer;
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
    return 0;
}

void OnReshape(ToolkitState &toolkit, ReshapeHandler handler) { toolkit.reshape = handler; }
void OnDisplay(ToolkitState &toolkit, DisplayHandler handler) { toolkit.display = handler; }

void OnKey(ToolkitState &toolkit, int code, KeyHandler handler) {
    if (toolkit.keyCount == sizeof toolkit.keys / sizeof toolkit.keys[0]) return;
    toolkit.keys[toolkit.keyCount++] = {code, handler};
}

void OnMouse(ToolkitState &toolkit, int button, int kind, MouseHandler handler) {
    if (toolkit.mouseCount == sizeof toolkit.mice / sizeof toolkit.mice[0]) return;
    toolkit.mice[toolkit.mouseCount++] = {button, kind, handler};
}

void OnTick(ToolkitState &toolkit, int milliseconds, TickHandler handler) {
    toolkit.tick = handler;
    toolkit.tickMilliseconds = milliseconds;
    glutTimerFunc(static_cast<unsigned>(milliseconds), TickCallback, 0);
}

void OnEnd(ToolkitState &toolkit, EndHandler handler) { toolkit.end = handler; }

void SetWindowTitle(const char *title) { glutSetWindowTitle(title); }

void PresentFrame() { glutSwapBuffers(); }
void RunEventLoop() {
    glutMainLoop();
    Active = nullptr; // the window is gone; nothing reaches its handlers any more
}
void HandlePendingEvents() { glutMainLoopEvent(); }
