#include "sim/model.h"

#include "sim/pair.h"
#include "sim/rates_of.h"

// The rates are stored by pairs, as the stages read them (see SolveLU).
void EvalRates(const RateConstants &constants, const double y[NumSpecies], double f[NumSpecies]) {
    double rates[NumSpecies];
    RatesOf(constants.k, y, rates);
    for (int c = 0; c < NumSpecies / 2; c++) StorePair(&f[2 * c], Pair{rates[2 * c], rates[2 * c + 1]});
}
