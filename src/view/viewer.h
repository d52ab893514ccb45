#pragma once
// The phase-portrait window: lights, projection and the drawing of the stretched points.

// Opens the window and runs the event loop. Returns 0 once the window is closed, 2 when it cannot be set up.
int StartViewer();
void InitLighting();
void ReshapeView(int width, int height);
void DrawPortrait();
