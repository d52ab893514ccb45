#pragma once
// The colour of a point from its colour coordinate, shared by the portrait and the legend's colour bar.

// The material colour of a point with colour coordinate c (0 to 1): the ambient, diffuse and specular colour the
// lights are given. The first point of a trajectory is dimmer than the rest. Components above 1 are meant: they
// brighten the lit point, and OpenGL clamps the lit result.
inline void PointColour(float c, bool first, float colour[4]) {
    colour[0] = first ? 0.5f : 3.2f;
    colour[1] = first ? 1 - c : 4 * (1 - c);
    colour[2] = first ? c : 4 * c;
    colour[3] = 1;
}

// The colour a pixel shows of that material unlit: each component clamped to 1. The colour bar shows it, and the
// flat picture draws each point in it, so that the bar reads true there.
inline void FlatColour(float c, bool first, float colour[4]) {
    PointColour(c, first, colour);
    for (int k = 0; k < 3; k++) colour[k] = colour[k] > 1 ? 1 : colour[k];
}
