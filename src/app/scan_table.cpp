#include "app/scan_table.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/run_analysis.h"
#include "sim/species.h"

// ---------------------------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Indices up to MaxScanValues - 1 take six digits, a run's maxima up to 9,999,999 seven.
const int IndexDigits = 6, MaximumDigits = 7;
const int FieldCount = 9; // without the chain's name
const char StoppedClass[] = "stopped";
const char FailedClass[] = "failed";
const char UpName[] = "up", DownName[] = "down";

const int FirstRateIndex = 4, FirstConcentrationIndex = FirstRateIndex + NumRateConstants;

void PutNumber(BufferedWriter &out, double value) {
    const size_t room = 40;
    char *digits = out.Room(room);
    out.Advance(std::to_chars(digits, digits + room, value).ptr);
}

// A message as one quoted field, its quotes doubled; line ends become blanks.
void PutQuoted(BufferedWriter &out, const std::string &message) {
    std::string field = "\"";
    for (const char c : message) {
        if (c == '"') field += '"';
        field += c == '\n' || c == '\r' ? ' ' : c;
    }
    out.Put(field + '"');
}

// A row's first fields: the value's index, its chain when it has one, the maximum's number (0 for the row of a
// value without one) and the value.
void PutRowStart(BufferedWriter &out, const OrbitColumn &column, int maximum) {
    char start[48];
    std::snprintf(start, sizeof start, "%0*d,%s%s%0*d,", IndexDigits, column.index,
                  column.direction == ScanDirection::None ? "" : column.direction == ScanDirection::Up ? UpName : DownName,
                  column.direction == ScanDirection::None ? "" : ",", MaximumDigits, maximum);
    out.Put(start);
    PutNumber(out, column.value);
}

void PutClass(BufferedWriter &out, const OrbitColumn &column) {
    out.Put(",");
    out.Put(AttractorClassName(column.attractor));
    out.Put(",");
    if (column.attractor == AttractorClass::Periodic) {
        out.Put(std::to_string(column.order));
        out.Put(",");
        PutNumber(out, column.period);
    } else {
        out.Put(",");
    }
}

void PutColumn(BufferedWriter &out, const OrbitColumn &column) {
    if (column.failed) {
        PutRowStart(out, column, 0);
        out.Put(",");
        out.Put(FailedClass);
        out.Put(",,,,,");
        PutQuoted(out, column.message);
        out.Put("\n");
        return;
    }
    if (column.maxima.empty()) {
        PutRowStart(out, column, 0);
        PutClass(out, column);
        out.Put(",,,\n");
        return;
    }
    for (size_t m = 0; m < column.maxima.size(); m++) {
        PutRowStart(out, column, static_cast<int>(m + 1));
        PutClass(out, column);
        out.Put(",");
        PutNumber(out, column.maxima[m].Time);
        out.Put(",");
        PutNumber(out, column.maxima[m].Value);
        out.Put(",\n");
    }
}

std::string HeaderOf(const ScanTableNames &names) {
    return std::string(names.followed ? "index,direction,maximum," : "index,maximum,") + names.value + ",class,order,period_s,time_s,max_" +
           SpeciesNames[names.species] + ",message\n";
}

} // namespace

ScanTableNames ScanNamesOf(int valueIndex, int species, bool followed) {
    ScanTableNames names = {};
    const bool rate = valueIndex < FirstConcentrationIndex;
    std::snprintf(names.value, sizeof names.value, "%c%d", rate ? 'k' : 'c',
                  valueIndex - (rate ? FirstRateIndex : FirstConcentrationIndex));
    names.species = species;
    names.followed = followed;
    return names;
}

void WriteScanTable(BufferedWriter &out, const ScanTableNames &names, const OrbitColumn *const *columns, int count,
                    const char *stopped) {
    out.Put(HeaderOf(names));
    for (int i = 0; i < count; i++) PutColumn(out, *columns[i]);
    if (stopped != nullptr) {
        out.Put(names.followed ? ",,,," : ",,,");
        out.Put(StoppedClass);
        out.Put(",,,,,");
        PutQuoted(out, stopped);
        out.Put("\n");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The count fields of one line: separated by commas, the last one perhaps quoted (with its quotes doubled).
bool SplitRow(const std::string &line, std::string fields[], int count) {
    size_t at = 0;
    for (int f = 0; f < count; f++) {
        fields[f].clear();
        if (f == count - 1 && at < line.size() && line[at] == '"') {
            for (size_t i = at + 1; i < line.size(); i++) {
                if (line[i] != '"') {
                    fields[f] += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    fields[f] += '"';
                    i++;
                } else {
                    return i + 1 == line.size();
                }
            }
            return false;
        }
        const size_t comma = line.find(',', at);
        if (f < count - 1 && comma == std::string::npos) return false;
        const size_t end = f < count - 1 ? comma : line.size();
        fields[f] = line.substr(at, end - at);
        if (f == count - 1 && fields[f].find(',') != std::string::npos) return false;
        at = end + 1;
    }
    return true;
}

bool ReadDouble(const std::string &field, double &value) {
    if (field.empty()) return false;
    const char *start = field.c_str();
    char *stop = nullptr;
    value = std::strtod(start, &stop);
    return *stop == '\0';
}

bool ReadIndex(const std::string &field, int digits, int &value) {
    if (static_cast<int>(field.size()) != digits) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool ReadClass(const std::string &field, AttractorClass &attractor) {
    for (const AttractorClass c :
         {AttractorClass::SteadyState, AttractorClass::Periodic, AttractorClass::Irregular, AttractorClass::TooShort})
        if (field == AttractorClassName(c)) {
            attractor = c;
            return true;
        }
    return false;
}

// The names of a header line, or false when it is none.
bool ReadHeader(const std::string &line, ScanTableNames &names) {
    for (const bool followed : {false, true}) {
        for (int species = 0; species < NumSpecies; species++) {
            for (int valueIndex = FirstRateIndex; valueIndex < FirstConcentrationIndex + NumSpecies; valueIndex++) {
                const ScanTableNames candidate = ScanNamesOf(valueIndex, species, followed);
                if (line + "\n" == HeaderOf(candidate)) {
                    names = candidate;
                    return true;
                }
            }
        }
    }
    return false;
}

// The columns read so far, by their chain (none, up, down in that order) and their index.
using ColumnsRead = std::map<std::pair<ScanDirection, int>, OrbitColumn>;

// Whether a row names its chain: its second field does, or it is the row of a stopped scan with room for one.
bool NamesChain(const std::string &line) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return false;
    const std::string rest = line.substr(comma + 1);
    return rest.starts_with("up,") || rest.starts_with("down,") || line.starts_with(",,,,");
}

// The fields of a row, its chain's name (when followed) taken out into direction: false when the line has not
// their number or names no chain.
bool ReadFields(const std::string &line, bool followed, std::string fields[FieldCount], ScanDirection &direction) {
    direction = ScanDirection::None;
    if (!followed) return SplitRow(line, fields, FieldCount);
    std::string named[FieldCount + 1];
    if (!SplitRow(line, named, FieldCount + 1)) return false;
    fields[0] = named[0];
    for (int f = 1; f < FieldCount; f++) fields[f] = named[f + 1];
    if (named[1] == UpName) direction = ScanDirection::Up;
    else if (named[1] == DownName) direction = ScanDirection::Down;
    else return named[0].empty() && named[1].empty(); // the row of a stopped scan names none
    return true;
}

// One row into the columns: false when it is not a row of the table.
bool ReadRow(const std::string fields[FieldCount], ScanDirection direction, ColumnsRead &columns, bool &stopped) {
    if (fields[0].empty() && fields[3] == StoppedClass) {
        stopped = true;
        return true;
    }
    int index = 0, maximum = 0;
    double value = 0;
    if (!ReadIndex(fields[0], IndexDigits, index) || !ReadIndex(fields[1], MaximumDigits, maximum) ||
        !ReadDouble(fields[2], value))
        return false;
    OrbitColumn &column =
        columns
            .try_emplace({direction, index},
                         OrbitColumn{index, value, false, AttractorClass::SteadyState, 0, NAN, {}, {}, direction})
            .first->second;
    if (fields[3] == FailedClass) {
        column.failed = true;
        column.message = fields[8];
        return maximum == 0;
    }
    if (!ReadClass(fields[3], column.attractor)) return false;
    if (column.attractor == AttractorClass::Periodic) {
        double order = 0;
        if (!ReadDouble(fields[4], order) || !ReadDouble(fields[5], column.period)) return false;
        column.order = static_cast<int>(order);
    }
    if (maximum == 0) return true;
    Extremum extremum;
    if (!ReadDouble(fields[6], extremum.Time) || !ReadDouble(fields[7], extremum.Value)) return false;
    column.maxima.push_back(extremum);
    return true;
}

} // namespace

ScanTable ReadScanTable(const char *path) {
    ScanTable table;
    table.outcome = ScanTableOutcome::NotOpened;
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        table.error = errno;
        return table;
    }
    ColumnsRead columns;
    std::string line;
    bool named = false;
    int rowsFollowed = -1; // the rows name their chain (1) or not (0), known from the first row
    int number = 0;
    table.outcome = ScanTableOutcome::Read;
    for (int c = std::getc(file);; c = std::getc(file)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        if (c == EOF && line.empty()) break;
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScanTableNames names;
        std::string fields[FieldCount];
        ScanDirection direction;
        if (ReadHeader(line, names)) {
            // The headers of concatenated tables, wherever sorting put them, must name the same.
            if ((named && (names.species != table.names.species || std::strcmp(names.value, table.names.value) != 0)) ||
                (rowsFollowed >= 0 && names.followed != (rowsFollowed == 1)))
                table.outcome = ScanTableOutcome::BadRow;
            table.names = names;
            named = true;
            rowsFollowed = names.followed ? 1 : 0;
        } else {
            // Rows sorted before their header: its layout is the first row's, and the header must agree.
            const bool followed = named ? table.names.followed : rowsFollowed >= 0 ? rowsFollowed == 1 : NamesChain(line);
            rowsFollowed = followed ? 1 : 0;
            if (!ReadFields(line, followed, fields, direction) || !ReadRow(fields, direction, columns, table.stopped))
                table.outcome = number == 1 ? ScanTableOutcome::NotATable : ScanTableOutcome::BadRow;
        }
        if (table.outcome != ScanTableOutcome::Read) {
            table.line = number;
            break;
        }
        line.clear();
        if (c == EOF) break;
    }
    if (std::ferror(file) != 0 && table.outcome == ScanTableOutcome::Read) {
        table.outcome = ScanTableOutcome::NotOpened;
        table.error = EIO;
    }
    std::fclose(file);
    if (table.outcome != ScanTableOutcome::Read) return table;
    if (!named) {
        table.outcome = ScanTableOutcome::NotATable;
        table.line = 1;
        return table;
    }
    for (auto &[index, column] : columns) table.columns.push_back(std::move(column));
    if (table.columns.empty()) table.outcome = ScanTableOutcome::Empty;
    return table;
}
