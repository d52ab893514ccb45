/*
 * Converts between integration methods and their names by linear search of one table, MethodNames.
 */
#include "sim/method.h"

#include <cstring>

bool MethodOfName(const char *name, IntegrationMethod *method) {
    for (const MethodName &m : MethodNames)
        if (std::strcmp(m.name, name) == 0) {
            *method = m.method;
            return true;
        }
    // An unknown name leaves *method untouched.
    return false;
}

const char *NameOfMethod(IntegrationMethod method) {
    for (const MethodName &m : MethodNames)
        if (m.method == method) return m.name;
    // A method the table lacks gets the first entry's name.
    return MethodNames[0].name;
}
