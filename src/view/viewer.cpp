#include "view/viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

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
        output(viewer.Shown, viewer.Look.View, viewer.console);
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
    DrawPicture(viewer.Shown, viewer.Look.View);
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

// ---------------------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------------------

// Runs while the modelview matrix is the identity, so the positions are eye coordinates: the lights stay where
// they are however the portrait is turned, moved or scaled. Only light 0 has a diffuse colour (OpenGL's default);
// the other three add highlights.
void InitLighting(const ViewState &view) {
    const double s = view.viewScale;
    const struct {
        GLenum light;
        double x, y, z, w; // x, y, z in units of s
    } lights[] = {
        {GL_LIGHT0, -0.5, -0.5, 1, 1},
        {GL_LIGHT1, 0.5, 0.5, 1, 1},
        {GL_LIGHT2, -0.5, 0.5, 1, 0}, // directional
        {GL_LIGHT3, 0.5, -0.5, 1, 1},
    };
    const GLfloat white[4] = {1, 1, 1, 1};
    for (const auto &l : lights) {
        const GLfloat position[4] = {static_cast<GLfloat>(l.x * s), static_cast<GLfloat>(l.y * s),
                                     static_cast<GLfloat>(l.z * s), static_cast<GLfloat>(l.w)};
        glLightfv(l.light, GL_POSITION, position);
        glLightfv(l.light, GL_SPECULAR, white);
    }
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 0.5f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    for (const auto &l : lights) glEnable(l.light);
    glLineWidth(static_cast<GLfloat>(view.pointSize));
    glPointSize(static_cast<GLfloat>(view.pointSize));
}

// ---------------------------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------------------------

// The shorter side of the window spans 2 * viewScale. A width of 0 (a minimised window) is projected as a width of
// 1, like a height of 0; the next resize replaces that projection.
void ReshapeView(ViewState &view, int width, int height) {
    view.windowWidth = width;
    view.windowHeight = height;
    const int h = height == 0 ? 1 : height;
    const int w = width == 0 ? 1 : width;
    glViewport(0, 0, width, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double s = view.viewScale;
    if (view.perspective == 1) {
        gluPerspective(60.0, static_cast<double>(w) / h, 1.0, 20.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0, 0, -2 * s);
        return;
    }
    if (w <= h)
        glOrtho(-s, s, -s * h / w, s * h / w, -s, s);
    else
        glOrtho(-s * w / h, s * w / h, -s, s, -s, s);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------------------

namespace {

// One colour is the point's ambient, diffuse and specular material. Values above 1 go to OpenGL as they are.
void SetPointMaterial(const GLfloat colour[4]) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, colour);
    glMaterialf(GL_FRONT, GL_SHININESS, 51.2f);
}

// The normal is the vertex position itself, not normalised: brightness depends on distance from the origin too.
void SendPoint(const ViewState &view, const PointRecord &p) {
    const GLfloat x = p.v[0] + view.offsetX, y = p.v[1] + view.offsetY, z = p.v[2] + view.offsetZ;
    glNormal3f(x, y, z);
    glVertex3f(x, y, z);
}

} // namespace

// Every frame sends all points in immediate mode, each with its material; no depth test, so later points are drawn
// over earlier ones.
void DrawPortrait(ViewState &view, const PointSet &set) {
    glLineWidth(static_cast<GLfloat>(view.pointSize));
    glPointSize(static_cast<GLfloat>(view.pointSize));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glMultMatrixf(view.rotation);

    GLenum primitive = GL_POINTS;
    if (view.drawMode == 1)
        primitive = GL_LINE_STRIP;
    else if (view.drawMode == 2)
        primitive = GL_LINES;
    else
        view.drawMode = 0;
    glBegin(primitive);
    const PointRecord *points = set.PointBuffer.get();
    for (int i = 0; i < set.PointCount; i++) {
        GLfloat colour[4];
        PointColour(points[i].v[3], i == 0, colour);
        SetPointMaterial(colour);
        SendPoint(view, points[i]);
    }
    glEnd();

    glPopMatrix();
    glFlush();
}

void DrawPicture(const Portrait &shown, ViewState &view) {
    DrawPortrait(view, shown.Points);
    if (view.legend == 1) DrawLegend(view, shown.Labels, shown.Points.PointCount);
}
