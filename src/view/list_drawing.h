#pragma once
// A drawing list painted over the current frame with OpenGL, in the window pixels of the list's size.
#include "view/drawing_list.h"
#include "view/text_drawing.h"

// Paints list's items in their order: points, lines and bars unlit in their vertices' colours, texts with font
// blended over the frame. Leaves OpenGL's state as it found it.
void DrawList(TextFont &font, TextPixels &pixels, const DrawingList &list);
