#pragma once
// The sampling run: the transient, then NumPoints samples DeltaSolve apart, with progress and statistics.

enum { SamplingNoMemory = -1, SamplingIntegrationFailed = -2 };

// Returns the PointCount, or SamplingNoMemory / SamplingIntegrationFailed after its message.
int RunSampling();
