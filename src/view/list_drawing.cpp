/*
 * Replays a drawing list in order, geometry through glBegin and texts through DrawTexts, between a
 * save and a restore of the caller's OpenGL state.
 */
#include "view/list_drawing.h"

#include <GL/gl.h>

namespace {

GLenum PrimitiveOf(ListShape shape) {
    switch (shape) {
    case ListShape::Points: return GL_POINTS;
    case ListShape::LineStrip: return GL_LINE_STRIP;
    case ListShape::Lines: return GL_LINES;
    case ListShape::ColourBar: return GL_QUAD_STRIP;
    case ListShape::Text: break;
    }
    return GL_POINTS;
}

void DrawVertices(const DrawingList &list, const ListItem &item) {
    // Both sizes are set before glBegin, because OpenGL rejects these calls until glEnd.
    glPointSize(item.size);
    glLineWidth(item.size);
    glBegin(PrimitiveOf(item.shape));
    for (int i = item.first; i < item.first + item.count; i++) {
        const ListVertex &v = list.vertices[i];
        glColor4f(v.colour.r, v.colour.g, v.colour.b, 1);
        glVertex2f(v.x, v.y);
    }
    glEnd();
}

} // namespace

void DrawList(TextFont &font, TextPixels &pixels, const DrawingList &list) {
    // The lighting bit covers the shade model and the transform bit the matrix mode; the matrices
    // are not covered, so they are pushed separately.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // In a viewport of the list's size one unit is one pixel: x = 10.5 is the centre of column 10.
    glOrtho(0, list.width, 0, list.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    for (const ListItem &item : list.items) {
        if (item.shape != ListShape::Text) {
            DrawVertices(list, item);
            continue;
        }
        // For texts, first and count index list.texts, not list.vertices.
        const float colour[3] = {item.colour.r, item.colour.g, item.colour.b};
        DrawTexts(font, pixels, list.texts.data() + item.first, item.count, colour);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
