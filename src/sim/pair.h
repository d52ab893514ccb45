#pragma once
// Two doubles in one SSE2 register, the vector every x86-64 build has. A lane is a value of its own: each
// operation on a Pair does, lane by lane, exactly the scalar operation, so vector code keeps the scalar bits as
// long as every lane goes through the scalar sequence of operations.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
