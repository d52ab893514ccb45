#include "app/ranges.h"

int FindRanges(SampleRanges *) { return 1; }
void StretchPoints(const SampleRanges *) {}
