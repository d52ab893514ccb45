#pragma once
// The sampling run: the transient, then NumPoints samples DeltaSolve apart, with progress and statistics.

enum { SamplingNoMemory = -1, SamplingIntegrationFailed = -2 };

// Returns the PointCount (NumPoints - 1, also left in Points.PointCount), or SamplingNoMemory /
// SamplingIntegrationFailed after its message. NumPoints must lie in 1..134217727 (checked before).
int RunSampling();
