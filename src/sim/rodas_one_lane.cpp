// The high-order methods' kernels in one lane: plain scalar operations, in every build and for any processor.
#include "sim/rodas_stages.h"

// One double, in whatever register the target keeps doubles in.
typedef double Single __attribute__((vector_size(sizeof(double))));

const RodasKernels &RodasKernelsOneLane() { return RodasKernelsOf<Single>; }
