#pragma once
// The portrait drawn without a window or a display (--png): an OpenGL context of EGL on Mesa's surfaceless
// platform, which renders with the GPU where the machine has one and with Mesa's software renderer elsewhere.
#include "app/console.h"
#include "view/portrait.h"
#include "view/view_state.h"

enum class [[nodiscard]] OffscreenOutcome {
    Written,    // the picture is in the file
    NoContext,  // EGL offers no surfaceless OpenGL context with a drawing buffer of that size (nothing printed)
    NotWritten, // the file could not be written (its error line is on console)
};

// Draws the picture of shown as view says (the default view for a new window) into size x size pixels, with the
// same lights, projection and drawing as the window, and writes it to path as a PNG image.
OffscreenOutcome RenderOffscreen(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                                 const char *path, int size);

// Any picture drawn offscreen: draw(context, size) draws into size x size pixels and writes the picture, returning
// 0 or the error (its line on the console is its own).
OffscreenOutcome RenderOffscreenWith(int size, int (*draw)(void *context, int size), void *context);
