#pragma once
// The species' names, in the order of the state vector, and the lookup of one by its name or index.
#include "sim/model.h"

inline constexpr const char *SpeciesNames[NumSpecies] = {"Br-", "HBrO2", "HOBr", "BrO2*",
                                                         "Ce(IV)", "Br2", "MA*", "Br*"};

// The index 0..7 of the species text names: its name, in any case and with or without the radicals' '*', or its
// index as one digit; -1 for anything else.
int SpeciesIndexOf(const char *text);
