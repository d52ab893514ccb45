// The picture of viewer.h, in the window and offscreen alike: lights, projection, the portrait and the legend over
// it. Apart from the window's start, so that a picture drawn without a window links no window toolkit.
#include "view/viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "view/lighting.h"
#include "view/portrait_list.h"
#include "view/point_colour.h"

// ---------------------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------------------

// Runs while the modelview matrix is the identity, so the positions are eye coordinates: the lights stay where
// they are however the portrait is turned, moved or scaled. Only light 0 has a diffuse colour (OpenGL's default);
// the other three add highlights (view/lighting.h).
void InitLighting(const ViewState &view) {
    const double s = view.viewScale;
    const GLfloat white[4] = {1, 1, 1, 1};
    for (int i = 0; i < PortraitLightCount; i++) {
        const PortraitLight &l = PortraitLights[i];
        const GLfloat position[4] = {static_cast<GLfloat>(l.x * s), static_cast<GLfloat>(l.y * s),
                                     static_cast<GLfloat>(l.z * s), static_cast<GLfloat>(l.w)};
        glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, white);
    }
    const GLfloat ambient[4] = {LightModelAmbient, LightModelAmbient, LightModelAmbient, 0.5f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    for (int i = 0; i < PortraitLightCount; i++) glEnable(GL_LIGHT0 + i);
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
    glMaterialf(GL_FRONT, GL_SHININESS, PointShininess);
}

// The normal is the vertex position itself, not normalised: brightness depends on distance from the origin too.
void SendPoint(const ViewState &view, const PointRecord &p) {
    const GLfloat x = p.v[0] + view.offsetX, y = p.v[1] + view.offsetY, z = p.v[2] + view.offsetZ;
    glNormal3f(x, y, z);
    glVertex3f(x, y, z);
}

// The points in the draw mode's primitive, each with its material (lit) or its colour (flat) at brightness (1 for
// the new points).
void SendPortrait(const ViewState &view, const PointSet &set, GLenum primitive, float brightness) {
    const bool flat = view.flat == 1;
    glBegin(primitive);
    const PointRecord *points = set.PointBuffer.get();
    for (int i = 0; i < set.PointCount; i++) {
        GLfloat colour[4];
        if (flat)
            FlatColour(points[i].v[3], i == 0, colour);
        else
            PointColour(points[i].v[3], i == 0, colour);
        if (brightness != 1) {
            for (int k = 0; k < 3; k++) colour[k] *= brightness;
        }
        if (flat)
            glColor4fv(colour);
        else
            SetPointMaterial(colour);
        SendPoint(view, points[i]);
    }
    glEnd();
}

} // namespace

// Every frame sends all points in immediate mode, each with its material (lit) or its colour (flat); no depth
// test, so later points are drawn over earlier ones, and the ghost, sent first, lies under the new points.
void DrawPortrait(ViewState &view, const PointSet &set, const PointSet *ghost) {
    glLineWidth(static_cast<GLfloat>(view.pointSize));
    glPointSize(static_cast<GLfloat>(view.pointSize));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glMultMatrixf(view.rotation);
    const bool flat = view.flat == 1;
    if (flat) {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
    }

    GLenum primitive = GL_POINTS;
    if (view.drawMode == 1)
        primitive = GL_LINE_STRIP;
    else if (view.drawMode == 2)
        primitive = GL_LINES;
    else
        view.drawMode = 0;
    if (ghost != nullptr) SendPortrait(view, *ghost, primitive, GhostBrightness);
    SendPortrait(view, set, primitive, 1);

    if (flat) glPopAttrib();
    glPopMatrix();
    glFlush();
}

LegendScales ScalesOf(const Portrait &shown) { return {shown.Ranges, shown.Log, shown.Points.PointCount}; }

void DrawPicture(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                 const Exploration *exploration) {
    DrawPortrait(view, shown.Points, GhostToDraw(exploration));
    if (view.legend != 1) return;
    PrepareLegendFont(font, console);
    DrawLegend(font, view, shown.Labels, ScalesOf(shown), StatusNoteOf(exploration).text);
}

void ListPicture(DrawingList &list, const Portrait &shown, const ViewState &view, LegendFont &font,
                 const Console &console, const Exploration *exploration) {
    ClearList(list, view.windowWidth, view.windowHeight);
    if (const PointSet *ghost = GhostToDraw(exploration)) AddPortrait(list, view, *ghost, GhostBrightness);
    AddPortrait(list, view, shown.Points);
    if (view.legend != 1) return;
    PrepareLegendFont(font, console);
    AddLegend(list, font.font, view, shown.Labels, ScalesOf(shown), StatusNoteOf(exploration).text);
}

