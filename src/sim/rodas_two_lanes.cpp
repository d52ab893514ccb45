// The high-order methods' kernels in two lanes, in the SSE2 of every x86-64 build.
#include "sim/pair.h"
#include "sim/rodas_stages.h"

const RodasKernels RodasTwoLanes = KernelsOfWidth<Pair>;
