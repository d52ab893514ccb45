#pragma once
// The integration methods a Solver can run, and their names on the command line.

// BuiltIn is the third-order method of sim/integrator.cpp with its difference Jacobian; the others are the
// high-order Rosenbrock methods of sim/rodas.cpp with the exact Jacobian. A new Solver runs BuiltIn.
enum class IntegrationMethod { BuiltIn, Rodas5P, Rodas4 };

struct MethodName {
    const char *name;
    IntegrationMethod method;
};

// Every method under its name, the built-in first.
inline constexpr MethodName MethodNames[] = {
    {"builtin", IntegrationMethod::BuiltIn},
    {"rodas5p", IntegrationMethod::Rodas5P},
    {"rodas4", IntegrationMethod::Rodas4},
};

// The method named name (as written in MethodNames, lower case), or false when no method has that name.
[[nodiscard]] bool MethodOfName(const char *name, IntegrationMethod *method);
// The name of method.
const char *NameOfMethod(IntegrationMethod method);
