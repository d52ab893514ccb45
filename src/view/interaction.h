#pragma once
// Turning, moving, scaling and restyling the portrait from the keyboard, and turning it by a left-button drag:
// the handlers of the key table (view/key_table.h), which is defined beside them.
#include "view/toolkit.h"
#include "view/view_state.h"

// Turns matrix (column-major 4 x 4) by degrees about the eye's x, y or z axis (exactly one flag is 1): the
// upper-left 3 x 3 block is multiplied from the left by the right-handed rotation by -degrees about that axis.
void RotateView(int aboutX, int aboutY, int aboutZ, double degrees, float matrix[16]);

// Left button up: the next motion starts a new drag.
void EndDrag(DragState &drag);
// Motion with the left button held: the first event of a drag records the pointer, every later one turns the
// portrait one degree per pixel so that its near side follows the pointer.
void DragRotate(DragState &drag, ViewState &view, MouseEvent event);
