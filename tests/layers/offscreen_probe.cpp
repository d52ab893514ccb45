// A program that draws a picture offscreen and nothing else, linked with the picture's library alone: the
// libraries it needs are those --png needs. Writes an empty portrait of 64 x 64 pixels to the file named.
#include "view/offscreen.h"
#include "view/viewer.h"

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    Viewer viewer = {};
    viewer.console = ProcessConsole();
    return RenderOffscreen(viewer, argv[1], 64) == OffscreenOutcome::Written ? 0 : 1;
}
