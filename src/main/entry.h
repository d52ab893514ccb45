#pragma once
// The program's top: banner, mode by argument count, the phases in order, one exit code per outcome.
#include "app/console.h"

// Writes the usage text (nine lines).
void PrintUsage(const Console &console);
// Runs the whole program, writing to console; returns the process exit code.
int RunProgram(int argc, char **argv, const Console &console);
