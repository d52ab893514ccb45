/*
 * Appends vertices and texts to two shared arrays, each addition lengthening the newest item's
 * run.
 */
#include "view/drawing_list.h"

void ClearList(DrawingList &list, int width, int height) {
    list.width = width;
    list.height = height;
    list.vertices.clear();
    list.texts.clear();
    list.items.clear();
}

void BeginItem(DrawingList &list, ListShape shape, float size, ListColour colour) {
    // With five vertices already stored, a new line item gets first = 5.
    const int first = static_cast<int>(shape == ListShape::Text ? list.texts.size() : list.vertices.size());
    list.items.push_back({shape, size, first, 0, colour});
}

void AddVertex(DrawingList &list, float x, float y, ListColour colour) {
    list.vertices.push_back({x, y, colour});
    // back() needs an existing item, so BeginItem must come before this.
    list.items.back().count++;
}

void AddText(DrawingList &list, const PlacedText &text) {
    list.texts.push_back(text);
    list.items.back().count++;
}
