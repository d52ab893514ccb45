#include "view/viewer.h"

#include <cstdio>

#include "view/interaction.h"

// ---------------------------------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------------------------------

namespace {
const char *const WindowTitle = "Kinovex";
// How often the window looks for new points and the share of a run in progress.
const int TickMilliseconds = 50;

void ReshapeWindow(Viewer &viewer, int width, int height) { ReshapeView(viewer.View, width, height); }
void RepaintWindow(Viewer &viewer) {
    DrawPicture(viewer);
    PresentFrame();
}

// New points replace the shown ones and keep the view as it is; the title follows the run in progress.
int TakeNewPoints(Viewer &viewer) {
    int percent = -1;
    const int replaced = viewer.Source.collect(viewer.Source.context, viewer.Points, viewer.Labels, &percent);
    if (percent != viewer.TitlePercent) {
        char title[48];
        if (percent < 0)
            std::snprintf(title, sizeof title, "%s", WindowTitle);
        else
            std::snprintf(title, sizeof title, "%s - running %d %%", WindowTitle, percent);
        SetWindowTitle(title);
        viewer.TitlePercent = percent;
    }
    return replaced;
}

void EndSource(Viewer &viewer) { viewer.Source.end(viewer.Source.context); }

} // namespace

ViewerOutcome StartViewer(Viewer &viewer) {
    viewer.toolkit.console = &viewer.console;
    if (OpenWindow(viewer.toolkit, viewer, WindowTitle, 0, 0, 700, 700) != 0) return ViewerOutcome::NotSetUp;
    InitLighting(viewer.View);
    OnReshape(viewer.toolkit, ReshapeWindow);
    RegisterInteraction(viewer.toolkit);
    OnDisplay(viewer.toolkit, RepaintWindow);
    if (viewer.Source.context != nullptr) {
        OnTick(viewer.toolkit, TickMilliseconds, TakeNewPoints);
        OnEnd(viewer.toolkit, EndSource);
    }
    Warn(viewer.console, "Keys in the window besides those above: h shows or hides the legend, i writes the image "
                         "Kinovex.png, r runs the input file again\n");
    RunEventLoop();
    if (viewer.Source.context != nullptr) EndSource(viewer);
    return ViewerOutcome::Closed;
}
