#include "view/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "view/png_image.h"
#include "view/viewer.h"

// ---------------------------------------------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------------------------------------------

namespace {

// What the offscreen picture is drawn in (the child that draws ends without releasing it).
struct OffscreenContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

// Mesa's surfaceless platform needs no display server; it is an extension of the EGL client library.
EGLDisplay SurfacelessDisplay() {
    const char *extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr)
        return EGL_NO_DISPLAY;
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// A pixel-buffer configuration with 8 bits per colour, as the window's 24-bit visual has, so the two pictures
// are quantised alike (EGL lists deeper configurations first), and with a depth buffer like the window's.
bool ChooseConfig(EGLDisplay display, EGLConfig &chosen) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 1, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count)) return false;
    for (EGLint i = 0; i < count; i++) {
        EGLint red = 0, green = 0, blue = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        if (red == 8 && green == 8 && blue == 8) {
            chosen = configs[i];
            return true;
        }
    }
    return false;
}

// A compatibility-profile OpenGL context (the drawing is OpenGL 1.1) current on a size x size pixel buffer.
bool Open(OffscreenContext &c, int size) {
    c.display = SurfacelessDisplay();
    if (c.display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    EGLConfig config = nullptr;
    if (!eglInitialize(c.display, &major, &minor)) {
        c.display = EGL_NO_DISPLAY;
        return false;
    }
    if (!ChooseConfig(c.display, config) || !eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint extent[] = {EGL_WIDTH, size, EGL_HEIGHT, size, EGL_NONE};
    c.surface = eglCreatePbufferSurface(c.display, config, extent);
    if (c.surface == EGL_NO_SURFACE) return false;
    c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, nullptr);
    if (c.context == EGL_NO_CONTEXT) return false;
    return eglMakeCurrent(c.display, c.surface, c.surface, c.context) == EGL_TRUE;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------------------------------------------

// How the child that draws ends: drawn, or no context to draw in; a signal (or the time limit) means the driver
// failed.
enum { Drawn = 0, NoContextExit = 1 };

// The longest the child may take: an 8192 x 8192 picture of a million points takes seconds with the software
// renderer, the window's size well under one; a driver that hangs (it can, short of memory) is given up then.
static const int PictureSeconds = 120, TrialSeconds = 20;

// What is drawn: draw(context, size) in the current context.
struct OffscreenDrawing {
    void (*draw)(void *context, int size);
    void *context;
};

#ifdef KINOVEX_SANITIZED
static void Close(OffscreenContext &c) {
    if (c.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
    if (c.surface != EGL_NO_SURFACE) eglDestroySurface(c.display, c.surface);
    eglTerminate(c.display);
    c = {};
}

// Sanitized builds draw in the program itself, where the sanitizers see the drawing: their shadow memory rules an
// address-space limit out anyway, and the thread sanitizer cannot follow a child that starts threads after a fork.
static int DrawHere(OffscreenDrawing drawing, int size, unsigned char *rgb) {
    OffscreenContext context;
    const bool opened = Open(context, size);
    if (opened) {
        drawing.draw(drawing.context, size);
        ReadPicture(size, size, rgb);
    }
    Close(context);
    return opened ? Drawn : NoContextExit;
}
#endif

// In the child: the picture drawn and read into rgb. The child ends without the driver's clean-up, which under a
// low address-space limit can hang, and without the parent's exit handlers; a signal that ends the program ends
// it, and so does the parent's end.
[[noreturn, maybe_unused]] static void DrawInChild(OffscreenDrawing drawing, int size, unsigned char *rgb) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signal, SIG_DFL);
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    OffscreenContext context;
    if (!Open(context, size)) _exit(NoContextExit);
    drawing.draw(drawing.context, size);
    ReadPicture(size, size, rgb);
    _exit(Drawn);
}

// Waits for the child's end, seconds at most (a child still drawing then is killed): its exit code, or -1 when it
// did not end by itself.
[[maybe_unused]] static int ChildEnd(pid_t child, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; waited++) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR) return -1;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

OffscreenOutcome RenderOffscreenWith(int size, void (*draw)(void *context, int size), void *context,
                                     const PictureNotes &notes, const Console &console, const char *path) {
#ifdef KINOVEX_SANITIZED
    if (path == nullptr) return OffscreenOutcome::NoContext; // its window is to be drawn as it is: nothing to try
#endif
    const OffscreenDrawing drawing = {draw, context};
    const size_t bytes = 3 * static_cast<size_t>(size) * static_cast<size_t>(size);
    void *shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return OffscreenOutcome::NoMemory;
    unsigned char *rgb = static_cast<unsigned char *>(shared);
#ifdef KINOVEX_SANITIZED
    const pid_t child = 0;
    const int end = DrawHere(drawing, size, rgb);
#else
    Flush(console); // the child must not write out what the parent has buffered
    const pid_t child = fork();
    if (child == 0) DrawInChild(drawing, size, rgb);
    const int end = child < 0 ? -1 : ChildEnd(child, path == nullptr ? TrialSeconds : PictureSeconds);
#endif
    OffscreenOutcome outcome = OffscreenOutcome::DriverFailed;
    if (child < 0) outcome = OffscreenOutcome::NoMemory;
    else if (end == NoContextExit) outcome = OffscreenOutcome::NoContext;
    else if (end == Drawn && path == nullptr) outcome = OffscreenOutcome::Written;
    else if (end == Drawn)
        outcome = WriteImageFile(path, size, size, rgb, notes, console) == 0 ? OffscreenOutcome::Written
                                                                             : OffscreenOutcome::NotWritten;
    munmap(shared, bytes);
    return outcome;
}

namespace {

struct PortraitPicture {
    const Portrait &shown;
    ViewState &view;
    LegendFont &font;
    const Console &console;
};

// The order of the window's start: the lights with the modelview matrix at the identity, then the projection of
// the picture's size, then the frame.
void DrawPortraitPicture(void *context, int size) {
    PortraitPicture &p = *static_cast<PortraitPicture *>(context);
    InitLighting(p.view);
    ReshapeView(p.view, size, size);
    DrawPicture(p.shown, p.view, p.font, p.console, nullptr);
}

} // namespace

OffscreenOutcome RenderOffscreen(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                                 const char *path, int size) {
    PortraitPicture picture = {shown, view, font, console};
    return RenderOffscreenWith(size, DrawPortraitPicture, &picture, shown.Notes, console, path);
}
