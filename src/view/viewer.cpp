#include "view/viewer.h"

#include <cstdio>
#include <cstring>

#include <variant>

#include "view/key_table.h"
#include "view/point_colour.h"

// ---------------------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The chosen value as the source last named it goes to the status line; true when it changed.
bool TakeChosen(Viewer &viewer) {
    if (std::strcmp(viewer.Explore.chosen, viewer.Latest.chosen) == 0) return false;
    std::snprintf(viewer.Explore.chosen, sizeof viewer.Explore.chosen, "%s", viewer.Latest.chosen);
    return true;
}

// Gives each kind of handler the parts of the viewer it changes.
struct KeyRun {
    Viewer &viewer;
    EventReply operator()(ViewChange change) const {
        change(viewer.Look.View);
        return EventReply::Repaint;
    }
    EventReply operator()(PointsOutput output) const {
        output(viewer.Shown.Points, viewer.console);
        return EventReply::Repaint;
    }
    EventReply operator()(PictureOutput output) const {
        output(viewer.Shown, viewer.Explore, viewer.Look.View, viewer.Font, viewer.console);
        return EventReply::Repaint;
    }
    EventReply operator()(ShownChange change) const {
        change(viewer.Shown, viewer.Explore, viewer.console);
        return EventReply::Repaint;
    }
    EventReply operator()(SourceRequest request) const {
        request(viewer.Source);
        return EventReply::Repaint;
    }
    EventReply operator()(ValueRequest request) const {
        if (viewer.Source.context == nullptr) return EventReply::Ignored;
        viewer.Source.request(viewer.Source.context, request, viewer.Latest);
        TakeChosen(viewer);
        return EventReply::Repaint;
    }
    EventReply operator()(LeaveWindow) const { return EventReply::Leave; }
};

struct MouseRun {
    Viewer &viewer;
    MouseEvent event;
    void operator()(DragEnd end) const { end(viewer.Look.Drag); }
    void operator()(DragStep step) const { step(viewer.Look.Drag, viewer.Look.View, event); }
};

} // namespace

EventReply PressKey(Viewer &viewer, int code) {
    EventReply reply = EventReply::Ignored;
    for (const KeyBinding &key : KeyTable()) {
        if (key.code != code) continue;
        const EventReply ran = std::visit(KeyRun{viewer}, key.action);
        if (reply != EventReply::Leave) reply = ran;
    }
    return reply;
}

EventReply HandleMouse(Viewer &viewer, MouseEvent event) {
    EventReply reply = EventReply::Ignored;
    for (const MouseBinding &binding : MouseTable()) {
        if (binding.button != event.button || binding.kind != event.kind) continue;
        std::visit(MouseRun{viewer, event}, binding.action);
        reply = EventReply::Repaint;
    }
    return reply;
}

// ---------------------------------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------------------------------

namespace {

const char *const WindowTitle = "Kinovex";
// How often the window looks for new points and the share of a run in progress.
const int TickMilliseconds = 20;

Viewer &ViewerOf(void *user) { return *static_cast<Viewer *>(user); }

EventReply KeyOfWindow(void *user, int code) { return PressKey(ViewerOf(user), code); }
EventReply MouseOfWindow(void *user, MouseEvent event) { return HandleMouse(ViewerOf(user), event); }
void ReshapeWindow(void *user, int width, int height) { ReshapeView(ViewerOf(user).Look.View, width, height); }
void RepaintWindow(void *user) {
    Viewer &viewer = ViewerOf(user);
    DrawPicture(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console, &viewer.Explore);
    PresentFrame();
}

// The title names the chosen value while the legend, whose status line names it otherwise, is hidden, and the
// share done of a run in progress.
void SetTitle(Viewer &viewer) {
    const SourceStatus &status = viewer.Latest;
    const bool chosen = viewer.Look.View.legend != 1 && status.chosen[0] != '\0';
    char running[32] = "";
    if (status.percent >= 0) std::snprintf(running, sizeof running, " - running %d %%", status.percent);
    char title[sizeof viewer.Title];
    std::snprintf(title, sizeof title, "%s%s%s%s", WindowTitle, chosen ? " - " : "", chosen ? status.chosen : "",
                  running);
    if (std::strcmp(title, viewer.Title) == 0) return;
    SetWindowTitle(title);
    std::memcpy(viewer.Title, title, sizeof title);
}

// A new run's points take the place of the shown ones, which become its ghost, and keep the view as it is; the
// title and the status line follow the source.
bool TakeNewPoints(void *user) {
    Viewer &viewer = ViewerOf(user);
    const int replaced = CollectNewRun(viewer);
    const bool renamed = TakeChosen(viewer);
    SetTitle(viewer);
    return replaced != 0 || renamed;
}

} // namespace

int CollectNewRun(Viewer &viewer) {
    const int replaced = viewer.Source.collect(viewer.Source.context, viewer.Explore.Ghost, viewer.Latest);
    if (replaced != 0) ShowNewRun(viewer.Shown, viewer.Explore);
    return replaced;
}

ViewerOutcome StartViewer(Viewer &viewer, const WindowEnding &ending) {
    const bool sourced = viewer.Source.context != nullptr;
    const WindowHandlers handlers = {&viewer,       KeyOfWindow,   MouseOfWindow,   ReshapeWindow,
                                     RepaintWindow, sourced ? TakeNewPoints : nullptr, TickMilliseconds};
    ToolkitState toolkit = {};
    if (OpenWindow(toolkit, handlers, ending, viewer.console, WindowTitle, 0, 0, 700, 700) != 0)
        return ViewerOutcome::NotSetUp;
    InitLighting(viewer.Look.View);
    WarnWindowKeys(viewer.console);
    switch (RunEventLoop(toolkit)) {
    case LoopEnd::Closed: return ViewerOutcome::Closed;
    case LoopEnd::Left: return ViewerOutcome::Escaped;
    }
    return ViewerOutcome::Closed;
}
