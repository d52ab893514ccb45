#include "app/parameter_file.h"

RunParameters Params;

int ReadParameterFile(FILE *file, const char *) {
    std::fclose(file);
    return ParameterFileRead;
}
int CheckRunParameters() { return 0; }
