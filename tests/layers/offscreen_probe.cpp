// A program that draws a picture offscreen and nothing else, linked with the picture's library alone: the
// libraries it needs are those --png needs. Writes an empty portrait of 64 x 64 pixels to the file named.
#include "view/legend.h"
#include "view/offscreen.h"

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const Portrait shown = {};
    ViewState view = {};
    LegendFont font = {};
    return RenderOffscreen(shown, view, font, ProcessConsole(), argv[1], 64) == OffscreenOutcome::Written ? 0 : 1;
}
