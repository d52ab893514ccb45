#include "app/sampling.h"

int RunSampling() { return SamplingNoMemory; }
