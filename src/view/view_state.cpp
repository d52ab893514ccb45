/*
 * Defines one global view and one global drag state.
 */
#include "view/view_state.h"

// Static storage zeroes the fields without initialisers, such as drawMode.
ViewState View;
DragState Drag;
