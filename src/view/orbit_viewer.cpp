/*
 * Runs a window with two faces, the scan's diagram and the portrait of one value, with
 * ShowingPortrait deciding which of them gets keys, clicks and repaints. Return or a click merely
 * asks for a run; Tick, called by the event loop, later collects the result and switches to the
 * portrait. The handlers share one OrbitViewer, passed through the toolkit as a void pointer, so
 * it has to outlive the event loop.
 */
#include "view/orbit_viewer.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------------------

namespace {

const int KeyBack = 'b';

// The cursor moves before the run is asked for, so a click on a column that cannot be run still
// selects it, and the repaint is needed either way.
EventReply RunColumn(OrbitViewer &viewer, int k) {
    viewer.Diagram.cursor = k;
    if (viewer.Source.context == nullptr || !viewer.Source.runValue(viewer.Source.context, k))
        return EventReply::Repaint;
    // Set after runValue has accepted the column; a refused request leaves the flag as it was.
    viewer.AwaitingPortrait = true;
    return EventReply::Repaint;
}

} // namespace

EventReply PressOrbitKey(OrbitViewer &viewer, int code) {
    if (viewer.ShowingPortrait) {
        // With the portrait up every code but b goes to it, Escape and the arrows included, so the
        // diagram's cursor stays put meanwhile.
        if (code != KeyBack) return PressKey(viewer.Portrait, code);
        viewer.ShowingPortrait = false;
        return EventReply::Repaint;
    }
    OrbitDiagram &d = viewer.Diagram;
    switch (code) {
    case KeyLeft: d.cursor = StepCursor(d, -1); return EventReply::Repaint;
    case KeyRight: d.cursor = StepCursor(d, 1); return EventReply::Repaint;
    case KeyUp:
    // Both keys do the same, since a diagram has at most two chains to switch between.
    case KeyDown: d.cursor = OtherChainCursor(d); return EventReply::Repaint;
    case KeyReturn: return RunColumn(viewer, d.cursor);
    case KeyEscape: return EventReply::Leave;
    default: return EventReply::Ignored;
    }
}

// The click's height plays no part: x picks a column within the cursor's chain, so reaching the
// other chain takes Up or Down first.
EventReply HandleOrbitMouse(OrbitViewer &viewer, MouseEvent event) {
    if (viewer.ShowingPortrait) return HandleMouse(viewer.Portrait, event);
    if (event.button != ButtonLeft || event.kind != MouseDown) return EventReply::Ignored;
    return RunColumn(viewer, ColumnNearest(viewer.Diagram, viewer.Width, viewer.Height, event.x));
}

// ---------------------------------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------------------------------

namespace {

const char *const WindowTitle = "Kinovex";
const int TickMilliseconds = 50;

OrbitViewer &ViewerOf(void *user) { return *static_cast<OrbitViewer *>(user); }

EventReply KeyOfWindow(void *user, int code) { return PressOrbitKey(ViewerOf(user), code); }
EventReply MouseOfWindow(void *user, MouseEvent event) { return HandleOrbitMouse(ViewerOf(user), event); }

void ReshapeWindow(void *user, int width, int height) {
    OrbitViewer &viewer = ViewerOf(user);
    // Kept for the diagram's drawing and for turning a click's x into a column; both need the same
    // size to agree.
    viewer.Width = width;
    viewer.Height = height;
    ReshapeView(viewer.Portrait.Look.View, width, height);
}

// The portrait as the portrait window draws it: the lights set with the modelview matrix at the identity, then
// the projection, as at that window's start, so that it shows the same pixels.
void RepaintWindow(void *user) {
    OrbitViewer &viewer = ViewerOf(user);
    if (viewer.ShowingPortrait) {
        ViewState &view = viewer.Portrait.Look.View;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Repeated each frame because drawing the diagram leaves lighting off and the projection
        // on window pixels. It precedes ReshapeView, whose perspective branch moves the modelview
        // matrix and would shift the lights.
        InitLighting(view);
        ReshapeView(view, viewer.Width, viewer.Height);
        DrawPicture(viewer.Portrait.Shown, view, viewer.Portrait.Font, viewer.Portrait.console);
    } else {
        DrawOrbitDiagram(viewer.Diagram, viewer.Width, viewer.Height, viewer.Portrait.Font, viewer.Portrait.console);
    }
    PresentFrame();
}

// "Kinovex - orbit diagram 40 % done", "Kinovex - k16 = 0.045" (following "k16 = 0.045 up"), each with
// " - running 20 %" while a value runs.
void UpdateTitle(OrbitViewer &viewer, int scanPercent, int runPercent) {
    char title[96];
    const OrbitDiagram &d = viewer.Diagram;
    int length;
    if (viewer.ShowingPortrait) {
        const OrbitColumn &column = d.columns[static_cast<size_t>(d.cursor)];
        length = std::snprintf(title, sizeof title, "%s - %s = %g%s", WindowTitle, d.names.value, column.value,
                               column.direction == ScanDirection::Up     ? " up"
                               : column.direction == ScanDirection::Down ? " down"
                                                                         : "");
    }
    else if (scanPercent < 100)
        length = std::snprintf(title, sizeof title, "%s - orbit diagram %d %% done", WindowTitle, scanPercent);
    else
        length = std::snprintf(title, sizeof title, "%s - orbit diagram of %s", WindowTitle, d.names.value);
    // snprintf returns the length the full text would have had, so a cut title could put title +
    // length past the array. "Kinovex - orbit diagram 40 % done" gives 33, leaving 63 bytes for
    // the suffix.
    if (runPercent >= 0 && length > 0 && length < static_cast<int>(sizeof title))
        std::snprintf(title + length, sizeof title - static_cast<size_t>(length), " - running %d %%", runPercent);
    // Tick comes here every time, so the window is renamed just when the text differs.
    if (std::strcmp(title, viewer.Title) == 0) return;
    SetWindowTitle(title);
    std::snprintf(viewer.Title, sizeof viewer.Title, "%s", title);
}

// New columns, and the portrait of the value run last once its run has ended.
bool Tick(void *user) {
    OrbitViewer &viewer = ViewerOf(user);
    // These stand when there is no source: 100 selects the finished diagram's title, -1 leaves out
    // the running suffix.
    int scanPercent = 100, runPercent = -1;
    bool changed = false;
    // collect is called first, so columns keep arriving behind a portrait; they just cause no
    // repaint until b brings the diagram back.
    if (viewer.Source.context != nullptr)
        changed = viewer.Source.collect(viewer.Source.context, viewer.Diagram, &scanPercent) > 0 &&
                  !viewer.ShowingPortrait;
    PointSource &runs = viewer.Portrait.Source;
    if (runs.context != nullptr) {
        if (CollectNewRun(viewer.Portrait) != 0) {
            // Tested before the flag is cleared below, so a result collected in the same tick as a
            // negative percent is still shown.
            if (viewer.AwaitingPortrait) viewer.ShowingPortrait = true;
            changed = changed || viewer.ShowingPortrait;
        }
        runPercent = viewer.Portrait.Latest.percent;
        // A run that failed has said so and brings no portrait.
        if (runPercent < 0) viewer.AwaitingPortrait = false;
    }
    UpdateTitle(viewer, scanPercent, runPercent);
    return changed;
}

} // namespace

ViewerOutcome StartOrbitViewer(OrbitViewer &viewer, const WindowEnding &ending) {
    viewer.Diagram.cursorShown = true;
    const WindowHandlers handlers = {&viewer, KeyOfWindow, MouseOfWindow, ReshapeWindow, RepaintWindow, Tick,
                                     TickMilliseconds};
    ToolkitState toolkit = {};
    if (OpenWindow(toolkit, handlers, ending, viewer.Portrait.console, WindowTitle, 0, 0, 700, 700) != 0)
        return ViewerOutcome::NotSetUp;
    Warn(viewer.Portrait.console, "kinovex: orbit diagram: Left, Right move the cursor%s; Return or a click shows "
                                  "that value's portrait, b goes back; Escape ends\n",
         viewer.Diagram.names.followed ? ", Up, Down to the other chain" : "");
    switch (RunEventLoop(toolkit)) {
    case LoopEnd::Closed: return ViewerOutcome::Closed;
    case LoopEnd::Left: return ViewerOutcome::Escaped;
    }
    return ViewerOutcome::Closed;
}
