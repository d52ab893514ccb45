#include "view/svg_picture.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/file_writer.h"
#include "view/viewer.h"

// SVG counts rows from the top, the list from the bottom: a row y of the list is height - y in the image. The
// points are squares on the pixel grid where OpenGL rasterises them, drawn with crisp edges, so that the image
// rendered at its own size has the window's pixels; the rest is drawn as the vector it is.

// ---------------------------------------------------------------------------------------------------------------
// Pieces of text
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The 8-bit level a pixel gets of a colour component, as the frame buffer rounds it.
int LevelOf(float c) { return static_cast<int>(std::lround((c < 0 ? 0 : c > 1 ? 1 : c) * 255)); }

struct Hex {
    char text[8];
};
Hex HexOf(ListColour colour) {
    Hex hex;
    std::snprintf(hex.text, sizeof hex.text, "#%02x%02x%02x", LevelOf(colour.r), LevelOf(colour.g), LevelOf(colour.b));
    return hex;
}
ListColour Between(ListColour a, ListColour b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }

void Append(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string &out, const char *format, ...) {
    char piece[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    out.append(piece, length < static_cast<int>(sizeof piece) ? length : sizeof piece - 1);
}

// Latin-1 text as XML character data: the markup characters as entities, the letters beyond ASCII as character
// references (Latin-1 is the first block of Unicode), control characters left out.
void AppendEscaped(std::string &out, const char *text) {
    for (const char *c = text; *c != '\0'; c++) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '&') out += "&amp;";
        else if (byte == '<') out += "&lt;";
        else if (byte == '>') out += "&gt;";
        else if (byte >= 128 && byte < 160) continue;
        else if (byte >= 128) Append(out, "&#%d;", byte);
        else if (byte >= 32 && byte != 127) out += static_cast<char>(byte);
    }
}

// A coordinate with two decimals at most, without trailing zeros.
void AppendNumber(std::string &out, double value) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "%.2f", value);
    while (length > 0 && text[length - 1] == '0') length--;
    if (length > 0 && text[length - 1] == '.') length--;
    if (length == 2 && text[0] == '-' && text[1] == '0') {
        text[0] = '0';
        length = 1;
    }
    out.append(text, length);
}

// ---------------------------------------------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------------------------------------------

// OpenGL's square of an aliased point of side n: the columns from floor(x - n / 2 + 1/2), n of them.
int FirstPixel(double at, int side) { return static_cast<int>(std::floor(at - side / 2.0 + 0.5)); }

void AppendPoints(std::string &out, const DrawingList &list, const ListItem &item) {
    const long rounded = std::lround(item.size);
    const int side = rounded < 1 ? 1 : static_cast<int>(rounded);
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int i = item.first; i < item.first + item.count; i++) {
        const ListVertex &v = list.vertices[i];
        const int x = FirstPixel(v.x, side), y = list.height - FirstPixel(v.y, side) - side;
        Append(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, side, side,
               HexOf(v.colour).text);
    }
    out += "</g>\n";
}

void AppendVertex(std::string &out, const DrawingList &list, const ListVertex &v) {
    AppendNumber(out, v.x);
    out += ',';
    AppendNumber(out, list.height - v.y);
}

// A line of a strip or a segment from a to b, in the colour halfway between its ends; a line that goes on from
// where the last one ended, in the same colour, extends its polyline.
void AppendLines(std::string &out, const DrawingList &list, const ListItem &item) {
    const bool strip = item.shape == ListShape::LineStrip;
    const int step = strip ? 1 : 2, end = item.first + item.count;
    Append(out, "<g fill=\"none\" stroke-width=\"%g\" shape-rendering=\"crispEdges\">\n", item.size < 1 ? 1.0 : item.size);
    Hex open = {""};
    int last = -1; // the vertex the open polyline ends at
    for (int i = item.first; i + 1 < end; i += step) {
        const ListVertex &a = list.vertices[i], &b = list.vertices[i + 1];
        const Hex colour = HexOf(Between(a.colour, b.colour));
        const bool goesOn = last >= 0 && a.x == list.vertices[last].x && a.y == list.vertices[last].y &&
                            std::string_view(colour.text) == open.text;
        if (!goesOn) {
            if (last >= 0) out += "\"/>\n";
            Append(out, "<polyline stroke=\"%s\" points=\"", colour.text);
            AppendVertex(out, list, a);
            open = colour;
        }
        out += ' ';
        AppendVertex(out, list, b);
        last = i + 1;
    }
    if (last >= 0) out += "\"/>\n";
    out += "</g>\n";
}

// The bar's colours as the stops of a vertical gradient, from its bottom to its top.
void AppendBar(std::string &out, const DrawingList &list, const ListItem &item, int index) {
    if (item.count < 4) return;
    const ListVertex &bottom = list.vertices[item.first], &top = list.vertices[item.first + item.count - 1];
    const double left = bottom.x, right = top.x, low = bottom.y, high = top.y;
    Append(out, "<linearGradient id=\"bar%d\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">\n", index);
    for (int i = item.first; i < item.first + item.count; i += 2) {
        const ListVertex &v = list.vertices[i];
        Append(out, "<stop offset=\"%.4f\" stop-color=\"%s\"/>\n", high == low ? 0 : (v.y - low) / (high - low),
               HexOf(v.colour).text);
    }
    out += "</linearGradient>\n<rect x=\"";
    AppendNumber(out, left);
    out += "\" y=\"";
    AppendNumber(out, list.height - high);
    out += "\" width=\"";
    AppendNumber(out, right - left);
    out += "\" height=\"";
    AppendNumber(out, high - low);
    Append(out, "\" fill=\"url(#bar%d)\"/>\n", index);
}

void AppendTexts(std::string &out, const DrawingList &list, const ListItem &item) {
    for (int i = item.first; i < item.first + item.count; i++) {
        const PlacedText &t = list.texts[i];
        if (t.text[0] == '\0') continue;
        Append(out, "<text x=\"%d\" y=\"%d\" font-size=\"%dpx\" fill=\"%s\">", t.x, list.height - t.y, t.pixelSize,
               HexOf(item.colour).text);
        AppendEscaped(out, t.text);
        out += "</text>\n";
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The image
// ---------------------------------------------------------------------------------------------------------------

std::string SvgOf(const DrawingList &list, const PictureNotes &notes) {
    std::string out;
    out.reserve(64 * list.vertices.size() + 4096);
    Append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "font-family=\"DejaVu Sans\">\n",
           list.width, list.height, list.width, list.height);
    out += "<desc>";
    for (const auto &[name, text] : {std::pair{"Software", &notes.software}, std::pair{"Source", &notes.source},
                                     std::pair{"Values", &notes.values}}) {
        if (text->empty()) continue;
        Append(out, "\n%s: ", name);
        AppendEscaped(out, text->c_str());
    }
    out += "\n</desc>\n";
    Append(out, "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n", list.width, list.height);
    int bars = 0;
    for (const ListItem &item : list.items) {
        switch (item.shape) {
        case ListShape::Points: AppendPoints(out, list, item); break;
        case ListShape::LineStrip:
        case ListShape::Lines: AppendLines(out, list, item); break;
        case ListShape::ColourBar: AppendBar(out, list, item, bars++); break;
        case ListShape::Text: AppendTexts(out, list, item); break;
        }
    }
    out += "</svg>\n";
    return out;
}

int WriteSvgPicture(const DrawingList &list, const PictureNotes &notes, const char *path, const Console &console) {
    return WriteAnnouncedFile("SVG", path, console, [&](const char *file) {
        const std::string text = SvgOf(list, notes);
        OutputFile out;
        if (out.Open(file) == 0) out.Writer().Put(text);
        return out.Finish();
    });
}

int ExportSvg(const Portrait &shown, const ViewState &view, LegendFont &font, const Console &console,
              const char *path, const Exploration *exploration) {
    ListPicture(font.list, shown, view, font, console, exploration);
    return WriteSvgPicture(font.list, shown.Notes, path, console);
}
