// Fuzz target: the point-file reader by columns (--columns), the header line and the points.
//
// The first input byte chooses the columns: x, y and z from 1 to 4 in its bit pairs from the lowest up, and the
// highest pair the colour's, 2 to 4, or none when it is 0; the rest is the file, written to a file and imported with ReadPointFile. A plain second
// reading of the same text gives what the import must find: after the line ends are taken as other tools'
// files are read (fuzz_support.h), the lines split at each LF; the first line that is not blank is a header when
// one of its fields (after a leading '#') is not a number, and then gives the columns' names; after it, lines
// that are blank or whose first character apart from white space is '#' are passed over, and each other line
// gives one point from its fields (split at blanks, or at one comma with blanks around it), each field a number
// as "%le" reads it whole, until a line lacks a column asked for or holds a field there that is no number. A
// point is kept when its values are finite as floats; without a colour column the colour is the point's place.
#include "app/point_file.h"
#include "app/point_set.h"
#include "fuzz_support.h"


#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { BlockSize = 1 << 20, NameLength = 39 };

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The fields of a line, as the format splits it.
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t end = at;
        while (end < line.size() && !IsSpace(line[end]) && line[end] != ',') end++;
        fields.push_back(line.substr(at, end - at));
        at = end;
        while (at < line.size() && IsSpace(line[at])) at++;
        if (at < line.size() && line[at] == ',') {
            at++;
            while (at < line.size() && IsSpace(line[at])) at++;
        } else if (at == line.size()) {
            return fields;
        }
    }
}

// The field as a number, when "%le" takes the whole of it.
bool Number(const std::string &field, double *value) {
    if (field.empty()) return false;
    int taken = 0;
    return std::sscanf(field.c_str(), "%le%n", value, &taken) == 1 && taken == static_cast<int>(field.size());
}

struct Expected {
    std::vector<PointRecord> points;
    bool header = false;
    std::string names[4];
};

Expected ReadPlainly(const std::string &file, const ColumnSelection &columns) {
    const std::string text = WithPlainLineEnds(file, BlockSize);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Each line from its first character that is not white space (a CR left of a CR LF is white space too).
    for (std::string &line : lines) {
        size_t first = 0;
        while (first < line.size() && IsSpace(line[first])) first++;
        line.erase(0, first);
        while (!line.empty() && IsSpace(line.back())) line.pop_back();
    }
    Expected expected;
    size_t next = 0;
    while (next < lines.size() && lines[next].empty()) next++;
    if (next < lines.size()) {
        std::string first = lines[next];
        const bool comment = first[0] == '#';
        if (comment) {
            first.erase(0, 1);
            while (!first.empty() && IsSpace(first[0])) first.erase(0, 1);
        }
        const std::vector<std::string> fields = first.empty() ? std::vector<std::string>{} : Fields(first);
        bool numbers = true;
        for (const std::string &field : fields) {
            double ignored;
            numbers = numbers && Number(field, &ignored);
        }
        if (!numbers) {
            expected.header = true;
            for (int k = 0; k < columns.count; k++) {
                if (columns.column[k] > static_cast<int>(fields.size())) continue;
                std::string name = fields[columns.column[k] - 1];
                if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
                expected.names[k] = name.substr(0, NameLength);
            }
        }
        if (!numbers || comment) next++;
    }
    for (; next < lines.size(); next++) {
        const std::string &line = lines[next];
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = Fields(line);
        PointRecord record = {};
        bool whole = true;
        for (int k = 0; k < columns.count && whole; k++) {
            double value;
            whole = columns.column[k] <= static_cast<int>(fields.size()) && Number(fields[columns.column[k] - 1], &value);
            if (whole) record.v[k] = static_cast<float>(value);
        }
        if (!whole) break;
        if (columns.count == 3) record.v[3] = static_cast<float>(expected.points.size());
        bool finite = true;
        for (float v : record.v) finite = finite && std::isfinite(v);
        if (finite) expected.points.push_back(record);
    }
    return expected;
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    MakeScratchInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const int colour = data[0] >> 6;
    ColumnSelection columns = {colour != 0 ? 4 : 3, {1 + (data[0] & 3), 1 + (data[0] >> 2 & 3), 1 + (data[0] >> 4 & 3),
                                                     1 + colour}};
    const std::string file(reinterpret_cast<const char *>(data) + 1, size - 1);
    WriteScratchInput(file);
    const Expected expected = ReadPlainly(file, columns);

    static PointSet points; // one set for every input, as a program that imports again keeps its memory
    const PointFileRead read = ReadPointFile(ScratchInputPath(), points, NullConsole(), columns);
    FUZZ_CHECK(read.outcome == PointFileOutcome::Read, "outcome %d", static_cast<int>(read.outcome));
    FUZZ_CHECK(points.PointCount == static_cast<int>(expected.points.size()), "%d points imported, %zu expected",
               points.PointCount, expected.points.size());
    for (int i = 0; i < points.PointCount; i++)
        for (int f = 0; f < 4; f++)
            FUZZ_CHECK(SameFloat(points.PointBuffer[i].v[f], expected.points[i].v[f]), "record %d field %d: %a, not %a",
                       i, f, points.PointBuffer[i].v[f], expected.points[i].v[f]);
    FUZZ_CHECK((read.names.count != 0) == expected.header, "header %d, expected %d", read.names.count,
               expected.header);
    for (int k = 0; k < read.names.count; k++)
        FUZZ_CHECK(std::strcmp(expected.names[k].c_str(), read.names.name[k]) == 0, "name %d '%s', expected '%s'", k,
                   read.names.name[k], expected.names[k].c_str());
    return 0;
}
