#pragma once
// The table of a scan: for each value its run's class and period and one row per maximum, as CSV. The rows begin
// with the value's index and the maximum's number, both zero-padded, so that `sort` in any locale puts them in the
// scan's order: the files of a scan's shards, concatenated and sorted, are the whole scan's file, header aside.
// A scan whose values each start from their neighbour's last state (--follow) has two chains, up and down: its
// rows name their chain after the index, so that each value's rows of the down chain come before those of the up
// chain, in sort's order as well.
// The same table read back is what the orbit diagram shows.
#include <string>
#include <vector>

#include "app/file_writer.h"
#include "sim/maxima.h"

// Which chain a value's run belongs to: none in a scan of fresh starts, else up (from the first value to the last)
// or down (from the last to the first).
enum class ScanDirection { None, Up, Down };

// One value of a scan and what its run found.
struct OrbitColumn {
    int index;     // in the whole scan, 0 to count - 1
    double value;  // the scanned constant's value
    bool failed;   // the integration gave up (message says where and why)
    AttractorClass attractor; // the class of the maxima, when not failed
    int order;     // N of period N, else 0
    double period; // the period in s when periodic, else NaN
    std::vector<Extremum> maxima;
    std::string message;
    ScanDirection direction = ScanDirection::None;
};

// What the table's header names: the scanned constant ("k16", "c4"), the species whose maxima it holds, and
// whether its rows name their chain.
struct ScanTableNames {
    char value[16];
    int species;
    bool followed;
};

// The names of the table's header for the value at index (in the parameter file's order): "k16", "c4".
ScanTableNames ScanNamesOf(int valueIndex, int species, bool followed);

// Writes the table's text to out: the header, then the rows of each column in the order given, then, when stopped is given, a
// last row saying the scan was stopped after done of total values. Every number is written as the shortest text
// that reads back to the same double.
void WriteScanTable(BufferedWriter &out, const ScanTableNames &names, const OrbitColumn *const *columns, int count,
                    const char *stopped);

enum class [[nodiscard]] ScanTableOutcome {
    Read,
    NotOpened,  // the file cannot be opened or read (error)
    NotATable,  // the first line is not a scan table's header
    BadRow,     // a row is not one of a scan table (line names it)
    Empty,      // no value in the table
};

struct ScanTable {
    ScanTableOutcome outcome = ScanTableOutcome::Read;
    int error = 0; // NotOpened: the errno
    int line = 0;  // BadRow: the line's number from 1
    ScanTableNames names = {};
    std::vector<OrbitColumn> columns; // in the order of their index; followed, the up chain's, then the down chain's
    bool stopped = false;             // the table ends with the row of a stopped scan
};

// Reads a scan table written by WriteScanTable, or several concatenated and sorted (their headers anywhere).
ScanTable ReadScanTable(const char *path);
