#pragma once
// The values a simulation run is made of: the parameter file's thirty, and the method.
#include "sim/method.h"
#include "sim/model.h"

// The file's values in their order: BegRange, NumPoints, DeltaSolve, Precision, k[0..17], c[0..7].
enum { NumParameterValues = 30 };

struct RunParameters {
    double BegRange;              // length of the transient
    int NumPoints;                // samples to take
    double DeltaSolve;            // time between two samples
    double Precision;             // error tolerance of the integrator
    double k[NumRateConstants];   // rate constants
    double c[NumSpecies];         // initial concentrations
    // The integration method: not a value of the file, but part of what the run is made of (--method)
    IntegrationMethod Method = IntegrationMethod::BuiltIn;
};

// The value at index in the file's order, for every index but 1 (NumPoints, an int).
double *DoubleValueOf(RunParameters &p, int index);
inline double DoubleValueOf(const RunParameters &p, int index) {
    return *DoubleValueOf(const_cast<RunParameters &>(p), index);
}
