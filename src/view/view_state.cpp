#include "view/view_state.h"

ViewState View = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1.0, 1.0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0,
};
DragState Drag;
