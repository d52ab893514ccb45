#pragma once
// The portrait drawn without a window or a display (--png): an OpenGL context of EGL on Mesa's surfaceless
// platform, which renders with the GPU where the machine has one and with Mesa's software renderer elsewhere.
#include "app/console.h"
#include "view/portrait.h"
#include "view/view_state.h"

enum class [[nodiscard]] OffscreenOutcome {
    Written,      // the picture is in the file
    NoContext,    // EGL offers no surfaceless OpenGL context with a drawing buffer of that size (nothing printed)
    NotWritten,   // the file could not be written (its error line is on console)
    NoMemory,     // the memory for the picture cannot be had (nothing printed)
    DriverFailed, // the OpenGL driver crashed or hung while it drew, as it does when memory runs short
};

// Any picture drawn offscreen: draw(context, size) draws it into size x size pixels of the current OpenGL context;
// it is read back and written to path as a PNG image with notes, its lines on console.
//
// The driver draws in a child process, into memory the two processes share: under a tight address-space limit
// Mesa's set-up can crash on an allocation it does not check, or hang, and that must not take the program (and
// its files) with it. The file is written here, once the picture is complete. With path nullptr the picture is
// drawn and not written (Written when it could be): a trial of the driver. Sanitized builds draw in the program
// itself and try nothing (NoContext).
OffscreenOutcome RenderOffscreenWith(int size, void (*draw)(void *context, int size), void *context,
                                     const PictureNotes &notes, const Console &console, const char *path);

// Draws the picture of shown as view says (the default view for a new window) into size x size pixels, with the
// same lights, projection and drawing as the window, and writes it to path as a PNG image (path nullptr: a trial
// of the driver, as RenderOffscreenWith has it, before the window opens, since the window's set-up cannot be run
// where its crash could be caught).
OffscreenOutcome RenderOffscreen(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                                 const char *path, int size);
