/*
 * Instantiates the shared rate template for one state of doubles.
 */
#include "sim/model.h"

#include "sim/rates_of.h"

// f may alias y: RatesOf reads all of y before writing.
void EvalRates(const RateConstants &constants, const double y[NumSpecies], double f[NumSpecies]) {
    RatesOf(constants.k, y, f);
}
