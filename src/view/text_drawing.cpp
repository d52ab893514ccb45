#include "view/text_drawing.h"

#include <GL/gl.h>

// Points rather than a texture of the glyphs: nothing to keep in an OpenGL context, so the window and the
// offscreen picture (each its own context) draw from the same cache, pixel for pixel. Points rather than glBitmap
// or glDrawPixels per glyph: on Mesa's software renderer each such call stalls the frame for about as long as
// 1,500 of the portrait's lit points take, while a legend's text is a few thousand unlit points.

namespace {

// Adds the covered pixels of one placed text.
void PutText(TextFont &font, TextPixels &pixels, const PlacedText &placed, const unsigned char colour[3]) {
    GlyphCache &size = GlyphsAt(font, placed.pixelSize);
    int pen = placed.x;
    for (const char *c = placed.text; *c != '\0'; c++) {
        const GlyphImage &glyph = GlyphOf(font, size, static_cast<unsigned char>(*c));
        const unsigned char *coverage = size.coverage.data() + glyph.start;
        for (int row = 0; row < glyph.rows; row++) {
            const float y = static_cast<float>(placed.y + glyph.top - 1 - row) + 0.5f;
            for (int column = 0; column < glyph.width; column++) {
                const unsigned char alpha = coverage[row * glyph.width + column];
                if (alpha == 0) continue;
                pixels.xy.push_back(static_cast<float>(pen + glyph.left + column) + 0.5f);
                pixels.xy.push_back(y);
                pixels.rgba.insert(pixels.rgba.end(), {colour[0], colour[1], colour[2], alpha});
            }
        }
        pen += glyph.advance;
    }
}

} // namespace

void DrawTexts(TextFont &font, TextPixels &pixels, const PlacedText *texts, int count, const float colour[3]) {
    unsigned char rgb[3];
    for (int k = 0; k < 3; k++) rgb[k] = static_cast<unsigned char>(colour[k] * 255 + 0.5f);
    pixels.xy.clear();
    pixels.rgba.clear();
    for (int i = 0; i < count; i++) PutText(font, pixels, texts[i], rgb);
    if (pixels.xy.empty()) return;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, pixels.xy.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, pixels.rgba.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(pixels.xy.size() / 2));
    glPopClientAttrib();
    glPopAttrib();
}
