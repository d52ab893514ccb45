#pragma once
// Placed text drawn with OpenGL: every covered pixel of every glyph is one point at that pixel's centre, in the
// text's colour with the glyph's coverage as its alpha, blended over the frame. All the texts of a frame go out in
// one draw call, and the glyphs come from the font's cache, so a frame rasterises nothing it has drawn before.
#include <vector>

#include "view/font.h"

// The pixels of a frame's text. The caller keeps it from frame to frame, so that a frame reuses the room the
// frame before it took.
struct TextPixels {
    std::vector<float> xy;           // each pixel's centre
    std::vector<unsigned char> rgba; // the colour, and the coverage as alpha
};

// Draws count placed texts in colour (red, green, blue from 0 to 1) with font. Needs a projection onto window
// pixels and no lighting; leaves OpenGL's state as it found it.
void DrawTexts(TextFont &font, TextPixels &pixels, const PlacedText *texts, int count, const float colour[3]);
