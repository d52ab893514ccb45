// The high-order methods' kernels in four lanes, in builds for x86-64 only. This file is compiled with AVX (never FMA), and it includes
// nothing that other files compile as well apart from declarations and templates of internal linkage, so no AVX
// instruction reaches code that runs on a processor without AVX.
#include "sim/rodas_stages.h"

// Four doubles in one AVX register; each operation does, lane by lane, exactly the scalar operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

const RodasKernels &RodasKernelsFourLanes() { return RodasKernelsOf<Quad>; }
