#include "sim/lu.h"

LinearSystem Linear;

void BuildIterationMatrix(double) {}
int FactorLU() { return 0; }
void SolveLU(double[NumSpecies]) {}
