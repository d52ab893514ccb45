#pragma once
// The parameter file: run lengths, tolerance, rate constants and initial concentrations, thirty values.
#include <cstdio>

struct RunParameters {
    double BegRange;   // length of the transient
    int NumPoints;     // samples to take
    double DeltaSolve; // time between two samples
    double Precision;  // error tolerance of the integrator
    double k[18];      // rate constants
    double c[8];       // initial concentrations
};
extern RunParameters Params;

enum { ParameterFileRead = 0, ParameterFileShort = 1 };

// The largest NumPoints whose point memory, NumPoints x 16 bytes, still fits a signed 32-bit byte count, and the
// end time (BegRange + NumPoints x DeltaSolve) that a run must stay below, the largest 32-bit integer.
enum { MaxNumPoints = 134217727, MaxEndTime = 2147483647 };

// Reads the thirty values from file (opened by the caller; name is used in messages), echoes them, closes the
// file, and hands the rate constants, the tolerance and the initial state to the simulation. Returns
// ParameterFileShort, after its message, when the file ends before the thirtieth value or cannot be read.
int ReadParameterFile(FILE *file, const char *name);

// Refuses parameters the simulation cannot run with (a BegRange or DeltaSolve that is negative or not finite, a
// tolerance that is not a finite positive number, a number of points outside 1 to MaxNumPoints, an end time from
// MaxEndTime on): writes one line and returns nonzero.
int CheckRunParameters();
