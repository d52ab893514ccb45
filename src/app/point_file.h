#pragma once
// Import of points computed elsewhere: a text file of groups of four numbers (time, x, y, z).

enum { PointFileNoMemory = -1, PointFileNotOpened = -2 };

// Returns the PointCount (the complete groups read, at most 1,000,000; also left in Points.PointCount), or
// PointFileNotOpened / PointFileNoMemory after its message.
int ReadPointFile(const char *path);
