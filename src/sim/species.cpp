#include "sim/species.h"

#include <cctype>

// The radicals, whose names may be written with the '*' of the reaction scheme after them.
static bool IsRadical(int species) { return species == 3 || species == 6 || species == 7; }

// Whether text is the name of species, letters in any case, a '*' after a radical's name optional.
static bool NamesSpecies(const char *text, int species) {
    const char *name = SpeciesNames[species];
    for (; *name != '\0'; text++, name++)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    return *text == '\0' || (IsRadical(species) && text[0] == '*' && text[1] == '\0');
}

int SpeciesIndexOf(const char *text) {
    if (text[0] >= '0' && text[0] < '0' + NumSpecies && text[1] == '\0') return text[0] - '0';
    for (int i = 0; i < NumSpecies; i++)
        if (NamesSpecies(text, i)) return i;
    return -1;
}
