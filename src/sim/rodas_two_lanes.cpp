// The high-order methods' kernels in two lanes, in the SSE2 of every x86-64 processor; in builds for x86-64 only.
#include "sim/pair.h"
#include "sim/rodas_stages.h"

const RodasKernels &RodasKernelsTwoLanes() { return RodasKernelsOf<Pair>; }
