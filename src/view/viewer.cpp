#include "view/viewer.h"

int StartViewer() { return 2; }
void InitLighting() {}
void ReshapeView(int, int) {}
void DrawPortrait() {}
