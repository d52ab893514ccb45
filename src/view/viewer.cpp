#include "view/viewer.h"

#include <cstdio>

#include <variant>

#include "view/key_table.h"
#include "view/point_colour.h"

// ---------------------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------------------

namespace {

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
        output(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console);
        return EventReply::Repaint;
    }
    EventReply operator()(ShownChange change) const {
        change(viewer.Shown, viewer.console);
        return EventReply::Repaint;
    }
    EventReply operator()(SourceRequest request) const {
        request(viewer.Source);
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
const int TickMilliseconds = 50;

Viewer &ViewerOf(void *user) { return *static_cast<Viewer *>(user); }

EventReply KeyOfWindow(void *user, int code) { return PressKey(ViewerOf(user), code); }
EventReply MouseOfWindow(void *user, MouseEvent event) { return HandleMouse(ViewerOf(user), event); }
void ReshapeWindow(void *user, int width, int height) { ReshapeView(ViewerOf(user).Look.View, width, height); }
void RepaintWindow(void *user) {
    Viewer &viewer = ViewerOf(user);
    DrawPicture(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console);
    PresentFrame();
}

// New points replace the shown ones and keep the view as it is; the title follows the run in progress.
bool TakeNewPoints(void *user) {
    Viewer &viewer = ViewerOf(user);
    int percent = -1;
    const int replaced = viewer.Source.collect(viewer.Source.context, viewer.Shown, &percent);
    if (percent != viewer.TitlePercent) {
        char title[48];
        if (percent < 0)
            std::snprintf(title, sizeof title, "%s", WindowTitle);
        else
            std::snprintf(title, sizeof title, "%s - running %d %%", WindowTitle, percent);
        SetWindowTitle(title);
        viewer.TitlePercent = percent;
    }
    return replaced != 0;
}

} // namespace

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
