#include "main/entry.h"

int main(int argc, char **argv) { return RunProgram(argc, argv, ProcessConsole()); }
