#include "sim/species.h"

#include <cctype>

// Whether text is name, letters in any case, a '*' at the end of name optional.
static bool NamesSpecies(const char *text, const char *name) {
    for (; *name != '\0'; text++, name++) {
        if (*name == '*' && name[1] == '\0' && *text == '\0') return true;
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    return *text == '\0';
}

int SpeciesIndexOf(const char *text) {
    if (text[0] >= '0' && text[0] < '0' + NumSpecies && text[1] == '\0') return text[0] - '0';
    for (int i = 0; i < NumSpecies; i++)
        if (NamesSpecies(text, SpeciesNames[i])) return i;
    return -1;
}
