#pragma once
// What a picture says of how it was made, written into the PNG's text chunks and the SVG's description.
#include <string>

struct PictureNotes {
    std::string software; // the program and its version
    std::string source;   // the input file's name
    std::string values;   // in parameter mode, the run's values, "name value" separated by ", "; else empty
};
