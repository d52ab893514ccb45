#pragma once
// The program's top for an orbit diagram: a scan over one constant of the parameter file (--scan), its table
// (--save), its diagram in the window or a picture; and the diagram of a saved table (--orbit).
#include "app/console.h"
#include "main/options.h"
#include "main/run_outcome.h"

// kinovex --scan: reads the parameter file, runs the shard's values on the threads of --jobs, writes the progress
// on the diagnostics and, with --save, the table of the values done, also when Ctrl+C or SIGTERM stops it.
RunResult RunScanProgram(const ProgramOptions &options, const Console &console);
// kinovex --orbit FILE: the diagram of a saved or merged scan table, in the window or with --png.
RunResult ShowOrbitTable(const ProgramOptions &options, const Console &console);
