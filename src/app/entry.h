#pragma once
// The program entry: banner, mode by argument count, the phases in order, one exit code per outcome.

// Writes the usage text (nine lines).
void PrintUsage();
// Runs the whole program; returns the process exit code.
int RunProgram(int argc, char **argv);
