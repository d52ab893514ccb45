/*
 * Defines the one global set of work counters, zero at program start.
 */
#include "sim/solver_stats.h"

SolverStats Stats;
