#pragma once
// The portrait's four lights, and what they make of a point's colour: the table InitLighting gives OpenGL, and
// the same fixed-function lighting evaluated on the processor, so that a picture not drawn by OpenGL (the SVG)
// shows each point in the colour the window shows it.
#include "view/view_state.h"

// One light: its place in eye coordinates, x, y and z in units of the view's scale when InitLighting ran, and w
// (0 for a light at infinity in that direction), and whether it has a diffuse colour (only light 0 has one,
// OpenGL's default; every light has a white specular colour).
struct PortraitLight {
    double x, y, z, w;
    bool diffuse;
};
enum { PortraitLightCount = 4 };
inline constexpr PortraitLight PortraitLights[PortraitLightCount] = {
    {-0.5, -0.5, 1, 1, true},
    {0.5, 0.5, 1, 1, false},
    {-0.5, 0.5, 1, 0, false},
    {0.5, -0.5, 1, 1, false},
};
inline constexpr float LightModelAmbient = 0.2f; // the scene's ambient light, grey
inline constexpr float PointShininess = 51.2f;   // the points' specular exponent

// The lit colour, red, green and blue from 0 to 1, of a point of the stretched cube at position with the
// material colour material (view/point_colour.h), as OpenGL lights it in DrawPortrait after InitLighting at the
// scale lightScale: the point is turned by view's rotation and moved by its offsets, its normal is its own
// position (not normalised), the viewer is at infinity, and the sum is clamped to 1.
void LitColour(const ViewState &view, double lightScale, const float position[3], const float material[4],
               float lit[3]);
