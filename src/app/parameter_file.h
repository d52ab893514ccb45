#pragma once
// The parameter file: run lengths, tolerance, rate constants and initial concentrations, thirty values.
#include <cstdio>

#include "app/console.h"
#include "app/parameter_slips.h"
#include "sim/model.h"

struct RunParameters {
    double BegRange;              // length of the transient
    int NumPoints;                // samples to take
    double DeltaSolve;            // time between two samples
    double Precision;             // error tolerance of the integrator
    double k[NumRateConstants];   // rate constants
    double c[NumSpecies];         // initial concentrations
};

// The largest NumPoints whose point memory, NumPoints x 16 bytes, still fits a signed 32-bit byte count, and the
// end time (BegRange + NumPoints x DeltaSolve) that a run must stay below, the largest 32-bit integer.
enum { MaxNumPoints = 134217727, MaxEndTime = 2147483647 };

enum class [[nodiscard]] ParameterFileOutcome {
    Read,       // all thirty values
    EndedEarly, // the file ends before its thirtieth value (the message names how many it gave)
    ReadFailed, // the file cannot be read (the message gives the error number)
};

struct ParameterFile {
    ParameterFileOutcome outcome;
    RunParameters parameters; // the values read; those after an early end stay 0
    ParameterSlips slips;     // the lines that look wrong, each warned about on the console's err
};

// Reads the thirty values from file (opened by the caller; name is used in messages), echoes them and closes the
// file. An early end or a read error is reported with one line. Slips (parameter_slips.h) get their lines on the
// console's err as they are read, and their count one line at the end.
ParameterFile ReadParameterFile(FILE *file, const char *name, const Console &console);

enum class [[nodiscard]] RunCheck { Usable, Refused };

// Refuses parameters the simulation cannot run with (a BegRange or DeltaSolve that is negative or not finite, a
// tolerance that is not a finite positive number or lies below 1e-14, a number of points outside 1 to MaxNumPoints, an end time from
// MaxEndTime on): writes one line that names the value.
RunCheck CheckRunParameters(const RunParameters &parameters, const Console &console);
