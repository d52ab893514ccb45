#pragma once
// The model's species by name, and which of them the phase portrait shows: the one place that says so, read by
// the sampling run, the range search, the legend, the trajectory file's header and the analysis.
#include "sim/model.h"

// The name of each species, in the order of y: bromide, bromous acid, hypobromous acid, the bromine dioxide
// radical, cerium(IV), bromine, the malonyl radical and the bromine atom (a radical too). Plain ASCII without the
// radicals' dots, as the trajectory file's header and the legend write them.
inline constexpr const char *SpeciesNames[NumSpecies] = {"Br-", "HBrO2", "HOBr", "BrO2", "Ce(IV)", "Br2", "MA", "Br"};

// One coordinate of the portrait: the species whose concentration it is, as its index in y, and its name.
struct PortraitAxis {
    int species;
    const char *name;
};
constexpr PortraitAxis AxisOf(int species) { return {species, SpeciesNames[species]}; }

// The portrait's four coordinates in the order of a point record: x, y and z of the space, then the colour.
enum { PortraitAxisCount = 4 };
inline constexpr PortraitAxis PortraitAxes[PortraitAxisCount] = {AxisOf(0), AxisOf(4), AxisOf(5), AxisOf(7)};

// The index 0..7 of the species text names: its name, in any case and with or without a radical's '*' after it, or
// its index as one digit; -1 for anything else.
int SpeciesIndexOf(const char *text);
