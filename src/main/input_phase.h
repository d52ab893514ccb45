#pragma once
// The data phases of a run, the first one and each later one in the window: the points of the input (simulated
// from a parameter file, or read from a point file), their ranges, the points stretched into the viewing cube,
// and what the legend names.
#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_set.h"
#include "app/sampling.h"
#include "main/options.h"
#include "main/run_description.h"
#include "main/run_outcome.h"
#include "view/portrait.h"

// The name of the input file options name; when they name none, the first of kinovex.dat, Kinovex.DAT and
// Kinovex.dat that is in the current folder (kinovex.dat when none is).
const char *InputFile(const ProgramOptions &options);
// The data phases of the run into shown: the points of its input, with the parameter file's values stepped as
// it says, their ranges, the points as they are and stretched into the viewing cube, and what the legend names.
// A parameter file is described in read as it was read (its values those of the file, not stepped). A first run
// reports a missing default file as DefaultFileMissing, a later one as a file that cannot be opened. watch, when
// given, sees the sampling run and may stop it (RunOutcome::Stopped).
RunResult ComputePoints(const RunDescription &run, bool firstRun, Portrait &shown, ParameterFile &read,
                        const Console &console, SamplingWatch *watch);

// Reads the parameter file name (the default file when isDefault) into read, as it is, and its values stepped by
// run's steps, with run's method, into parameters: its echo and slips on console, and the check of the values the
// run needs. A missing default file is DefaultFileMissing.
RunResult ReadRunParameters(const char *name, bool isDefault, const RunDescription &run, ParameterFile &read,
                            RunParameters &parameters, const Console &console);
// The data phases of a run of parameters into shown, as ComputePoints has them for a parameter file.
RunResult ComputePortraitOf(const RunParameters &parameters, const ProgramOptions &options, Portrait &shown,
                            const Console &console, SamplingWatch *watch);
