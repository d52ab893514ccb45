#pragma once
// A picture as a list of what is drawn, in window pixels: runs of points and lines with their colours, colour
// bars and placed text, in the order they are painted. The portrait and the legend each add to one; the OpenGL
// drawing paints it (view/list_drawing.h) and the SVG writer writes it (view/svg_picture.h), so the vector picture
// holds what the window shows.
#include <vector>

#include "view/font.h"

// Red, green and blue from 0 to 1.
struct ListColour {
    float r, g, b;
};

// A vertex in window pixels, origin at the bottom left (x right, y up), with its colour.
struct ListVertex {
    float x, y;
    ListColour colour;
};

enum class ListShape {
    Points,    // each vertex a square of side size, centred on it
    LineStrip, // one line through the vertices, width size, its colour blended from vertex to vertex
    Lines,     // a line from each even vertex to the next, width size
    ColourBar, // a vertical bar: its vertices are pairs, left then right edge, from its bottom to its top, the
               // colour blended between them
    Text,      // placed texts in the item's colour
};

// One item: a shape over count vertices (or texts) from first.
struct ListItem {
    ListShape shape;
    float size;        // points' side, lines' width, in pixels
    int first, count;
    ListColour colour; // of a text item
};

struct DrawingList {
    int width = 0, height = 0; // the window's
    std::vector<ListVertex> vertices;
    std::vector<PlacedText> texts;
    std::vector<ListItem> items;
};

// Empties list for a window of that size, keeping its memory.
void ClearList(DrawingList &list, int width, int height);
// Starts an item; the vertices or texts added next belong to it until the next item starts.
void BeginItem(DrawingList &list, ListShape shape, float size, ListColour colour = {1, 1, 1});
void AddVertex(DrawingList &list, float x, float y, ListColour colour);
void AddText(DrawingList &list, const PlacedText &text);
