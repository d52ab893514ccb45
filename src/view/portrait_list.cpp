/*
 * Turns point records into one drawing-list item: each is projected to window pixels, coloured,
 * scaled by brightness, lit unless the view is flat, and appended in buffer order.
 */
#include "view/portrait_list.h"

#include "view/lighting.h"
#include "view/point_colour.h"
#include "view/projection.h"

void AddPortrait(DrawingList &list, const ViewState &view, const PointSet &points, float brightness) {
    const ListShape shape = view.drawMode == 1   ? ListShape::LineStrip
                            : view.drawMode == 2 ? ListShape::Lines
                                                 : ListShape::Points;
    BeginItem(list, shape, static_cast<float>(view.pointSize));
    const PointRecord *records = points.PointBuffer.get();
    for (int i = 0; i < points.PointCount; i++) {
        const PointRecord &p = records[i];
        const WindowPoint at = ProjectToWindow(view, p.v[0], p.v[1], p.v[2]);
        // Only separate points can be dropped: a vertex missing from Lines would shift every later
        // pair, and one missing from a strip would join its neighbours directly.
        if (!at.visible && shape == ListShape::Points) continue;
        float material[4], shown[3];
        if (view.flat == 1)
            FlatColour(p.v[3], i == 0, material);
        else
            PointColour(p.v[3], i == 0, material);
        // Flat colours are already clamped here: at brightness 0.5 a red of 3.2 gives 0.5 flat,
        // but 1.6 going into the lighting.
        if (brightness != 1) {
            for (int k = 0; k < 3; k++) material[k] *= brightness;
        }
        if (view.flat == 1) {
            for (int k = 0; k < 3; k++) shown[k] = material[k];
        } else {
            LitColour(view, OpeningLightScale, p.v, material, shown);
        }
        AddVertex(list, static_cast<float>(at.x), static_cast<float>(at.y), {shown[0], shown[1], shown[2]});
    }
}
