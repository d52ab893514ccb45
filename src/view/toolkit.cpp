#include "view/toolkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------------------------
// Handler tables. Fixed sizes: the viewer registers twenty key handlers and two mouse handlers; a registration
// beyond a table's room is dropped.
// ---------------------------------------------------------------------------------------------------------------

namespace {

struct KeyRegistration {
    int code;
    KeyHandler handler;
};
struct MouseRegistration {
    int button;
    int kind;
    MouseHandler handler;
};

struct ToolkitState {
    KeyRegistration keys[64];
    int keyCount;
    MouseRegistration mice[16];
    int mouseCount;
    ReshapeHandler reshape;
    DisplayHandler display;
    int heldButtons;  // ButtonLeft | ButtonRight | ButtonMiddle of the buttons now down
    int reshapeSeen;  // the reshape handler has been called at least once
    int opening;      // inside OpenWindow: a fatal toolkit error jumps back to it
    std::jmp_buf openFailed;
};
ToolkitState Toolkit;

// Runs the handlers of a key code; the window is repainted once if any ran.
void DeliverKey(int code) {
    int ran = 0;
    for (int i = 0; i < Toolkit.keyCount; i++) {
        if (Toolkit.keys[i].code != code) continue;
        Toolkit.keys[i].handler();
        ran = 1;
    }
    if (ran) glutPostRedisplay();
}

// Runs the handlers of a button and kind; returns whether any ran.
int DeliverMouse(int button, int kind, int x, int y) {
    int ran = 0;
    const MouseEvent event = {kind, x, y, button};
    for (int i = 0; i < Toolkit.mouseCount; i++) {
        if (Toolkit.mice[i].button != button || Toolkit.mice[i].kind != kind) continue;
        Toolkit.mice[i].handler(event);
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
    if (code == KeyEscape) std::exit(0); // the X server removes the window with the closed connection
    if (code >= 0) DeliverKey(code);
}
void CharacterCallback(unsigned char key, int, int) { KeyCallback(key, 0); }
void SpecialCallback(int key, int, int) { KeyCallback(key, 1); }

void ButtonCallback(int glutButton, int state, int x, int y) {
    const int button = ButtonOf(glutButton);
    if (button == 0) return;
    const int kind = state == GLUT_DOWN ? MouseDown : MouseUp;
    if (kind == MouseDown)
        Toolkit.heldButtons |= button;
    else
        Toolkit.heldButtons &= ~button;
    if (DeliverMouse(button, kind, x, y)) glutPostRedisplay();
}

// freeglut reports motion with any button down without saying which; each held button gets its own event.
void MotionCallback(int x, int y) {
    int ran = 0;
    const int buttons[] = {ButtonLeft, ButtonRight, ButtonMiddle};
    for (int button : buttons)
        if (Toolkit.heldButtons & button) ran |= DeliverMouse(button, MouseMotion, x, y);
    if (ran) glutPostRedisplay();
}

void Reshape(int width, int height) {
    Toolkit.reshapeSeen = 1;
    if (Toolkit.reshape) Toolkit.reshape(width, height);
}

void ReshapeCallback(int width, int height) {
    Reshape(width, height);
    glutPostRedisplay();
}

// The viewer's projection must be set before its first frame, whatever order the window's first events come in.
void DisplayCallback() {
    if (!Toolkit.reshapeSeen) Reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (Toolkit.display) Toolkit.display();
}

void InstallCallbacks() {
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
    if (Toolkit.opening) std::longjmp(Toolkit.openFailed, 1);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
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
int CreateToolkitWindow(const char *title, int x, int y, int width, int height) {
    static int argc = 1;
    static char name[] = "kinovex";
    static char *argv[] = {name, nullptr};
    Toolkit.opening = 1;
    if (setjmp(Toolkit.openFailed) != 0) {
        Toolkit.opening = 0;
        return 0;
    }
    glutInitErrorFunc(FatalToolkitError);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_ACCUM);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title);
    Toolkit.opening = 0;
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

int OpenWindow(const char *title, int x, int y, int width, int height) {
    Display *probe = DisplayOfferingWindow();
    if (probe == nullptr) return 1;
    const int window = CreateToolkitWindow(title, x, y, width, height);
    XCloseDisplay(probe);
    if (window <= 0) return 1;
    InstallCallbacks();
    return 0;
}

void OnReshape(ReshapeHandler handler) { Toolkit.reshape = handler; }
void OnDisplay(DisplayHandler handler) { Toolkit.display = handler; }

void OnKey(int code, KeyHandler handler) {
    if (Toolkit.keyCount == sizeof Toolkit.keys / sizeof Toolkit.keys[0]) return;
    Toolkit.keys[Toolkit.keyCount++] = {code, handler};
}

void OnMouse(int button, int kind, MouseHandler handler) {
    if (Toolkit.mouseCount == sizeof Toolkit.mice / sizeof Toolkit.mice[0]) return;
    Toolkit.mice[Toolkit.mouseCount++] = {button, kind, handler};
}

void PresentFrame() { glutSwapBuffers(); }
void RunEventLoop() { glutMainLoop(); }
void HandlePendingEvents() { glutMainLoopEvent(); }
