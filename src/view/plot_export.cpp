/*
 * Gives ExportPlot an empty body, so a call returns at once.
 */
#include "view/plot_export.h"

void ExportPlot() {}
