#include "view/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "view/png_image.h"
#include "view/viewer.h"

// ---------------------------------------------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------------------------------------------

namespace {

// What the offscreen picture is drawn in; Close releases what Open made.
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

void Close(OffscreenContext &c) {
    if (c.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
    if (c.surface != EGL_NO_SURFACE) eglDestroySurface(c.display, c.surface);
    eglTerminate(c.display);
    c = {};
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

// The order of the window's start: the lights with the modelview matrix at the identity, then the projection of
// the picture's size, then the frame.
OffscreenOutcome RenderOffscreenWith(int size, int (*draw)(void *context, int size), void *context) {
    OffscreenContext offscreen;
    if (!Open(offscreen, size)) {
        Close(offscreen);
        return OffscreenOutcome::NoContext;
    }
    const int error = draw(context, size);
    Close(offscreen);
    return error == 0 ? OffscreenOutcome::Written : OffscreenOutcome::NotWritten;
}

namespace {

struct PortraitPicture {
    const Portrait &shown;
    ViewState &view;
    LegendFont &font;
    const Console &console;
    const char *path;
};

int DrawPortraitPicture(void *context, int size) {
    PortraitPicture &p = *static_cast<PortraitPicture *>(context);
    InitLighting(p.view);
    ReshapeView(p.view, size, size);
    return ExportImage(p.shown, p.view, p.font, p.console, p.path);
}

} // namespace

OffscreenOutcome RenderOffscreen(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                                 const char *path, int size) {
    PortraitPicture picture = {shown, view, font, console, path};
    return RenderOffscreenWith(size, DrawPortraitPicture, &picture);
}
