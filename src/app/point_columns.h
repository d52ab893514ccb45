#pragma once
// Which columns of a point file read by columns hold the point, and what its header line calls them.

// The columns of a point file that give x, y, z and, when count is 4, the colour; 1-based. count 0: the file is
// read as groups of four numbers (time, x, y, z).
struct ColumnSelection {
    int count;
    int column[4];
};

// The names a header line gives the chosen columns, x, y, z and the colour, in that order ("" where the header
// has no field there). count 0: the file has no header (or is read in groups).
struct PointColumnNames {
    int count;
    char name[4][40];
};
