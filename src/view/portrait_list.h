#pragma once
// The portrait as a drawing list: each counted record where DrawPortrait puts it in the window and in the colour
// it shows there, lit as OpenGL lights it or flat, in the order of the buffer.
#include "app/point_set.h"
#include "view/drawing_list.h"
#include "view/view_state.h"

// The lights' scale of the window and the offscreen picture: InitLighting runs once, with a new view's scale.
inline constexpr double OpeningLightScale = 1.0;

// Adds points's counted records to list as view draws them (a drawMode beyond 2 draws points): points, one
// line or separate segments, of the view's point size; a point that OpenGL would clip away in depth is left out.
// Their material or flat colour is taken at brightness (the ghost's is GhostBrightness).
void AddPortrait(DrawingList &list, const ViewState &view, const PointSet &points, float brightness = 1);
