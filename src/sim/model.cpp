#include "sim/model.h"

RateConstants Constants;
StateVector State;

void EvalRates(const double[NumSpecies], double f[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++) f[i] = 0.0;
}
