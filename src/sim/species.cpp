#include "sim/species.h"

#include <cctype>

// Whether text is name, letters in any case, with a '*' after it or without (the radicals' names in the
// chemistry: BrO2*, MA*, Br*).
static bool NamesSpecies(const char *text, const char *name) {
    for (; *name != '\0'; text++, name++)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    return *text == '\0' || (text[0] == '*' && text[1] == '\0');
}

int SpeciesIndexOf(const char *text) {
    if (text[0] >= '0' && text[0] < '0' + NumSpecies && text[1] == '\0') return text[0] - '0';
    for (int i = 0; i < NumSpecies; i++)
        if (NamesSpecies(text, SpeciesNames[i])) return i;
    return -1;
}
