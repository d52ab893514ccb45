#pragma once
// The portrait drawn without a window or a display (--png): an OpenGL context of EGL on Mesa's surfaceless
// platform, which renders with the GPU where the machine has one and with Mesa's software renderer elsewhere.

struct Viewer;

enum class [[nodiscard]] OffscreenOutcome {
    Written,      // the picture is in the file
    NoContext,    // EGL offers no surfaceless OpenGL context with a drawing buffer of that size (nothing printed)
    NotWritten,   // the file could not be written (its error line is on the viewer's console)
    NoMemory,     // the memory for the picture cannot be had (nothing printed)
    DriverFailed, // the OpenGL driver crashed or hung while it drew, as it does when memory runs short
};

// Draws the viewer's picture as its view says (the default view for a new viewer) into size x size pixels, with
// the same lights, projection and drawing as the window, and writes it to path as a PNG image.
//
// The driver draws in a child process, into memory the two processes share: under a tight address-space limit
// Mesa's set-up can crash on an allocation it does not check, or hang, and that must not take the program (and
// its files) with it. The file is written here, once the picture is complete.
OffscreenOutcome RenderOffscreen(Viewer &viewer, const char *path, int size);

// Draws the viewer's picture once in the same way without writing it (Written when it could): a trial of the
// driver before the window opens, since the window's set-up cannot be run where its crash could be caught.
// Sanitized builds draw --png in the program itself and try nothing (NoContext).
OffscreenOutcome TryRenderer(Viewer &viewer, int size);
