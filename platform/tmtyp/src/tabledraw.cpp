// A table drawn from its insertion point (its upper left corner) down and to the right: each
// cell, or merged range from its upper left cell, framed by lines of its border weights (an edge
// without a border of its own as a thin line), each text in plain form placed by its cell's
// alignment (4 left, 5 centred), vertically in the middle of its rows: a formatted text with its
// underlined runs underlined and its stacked elements as two smaller lines. A text wider than its
// cell keeps within it: wrapped onto two lines, else drawn smaller.
#include "tabledraw.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tmtyp/drawcontext.h"
#include "tmtyp/formattedtext.h"
#include "tmtyp/table.h"

namespace trm {

namespace {

constexpr double kTextMargin = 1.0;
constexpr INT kAlignCentred = 5;

struct Grid {
    std::vector<double> x;  // column edges, left to right
    std::vector<double> y;  // row edges, top to bottom
};

// The cells a drawn cell covers: its merged range, or itself.
struct Range {
    INT left, top, right, bottom;
};

Grid GridOf(ITmTable& table, double scale) {
    Grid grid;
    const TmGePoint3d origin = table.getInsertionPoint();
    grid.x.push_back(origin.x);
    for (INT column = 0; column < table.getColumnCount(); ++column)
        grid.x.push_back(grid.x.back() + table.getColumnWidth(column) * scale);
    grid.y.push_back(origin.y);
    for (INT row = 0; row < table.getRowCount(); ++row)
        grid.y.push_back(grid.y.back() - table.getRowHeight(row) * scale);
    return grid;
}

Range RangeOf(ITmTable& table, INT row, INT column) {
    Range range{column, row, column, row};
    if (FAILED(table.getMergedRange(row, column, range.left, range.top, range.right, range.bottom)))
        range = Range{column, row, column, row};
    return range;
}

void DrawBorders(ITmTable& table, const Grid& grid, const Range& cells, INT row, INT column, ITmGraphics& graphics) {
    const double left = grid.x[cells.left], right = grid.x[cells.right + 1];
    const double top = grid.y[cells.top], bottom = grid.y[cells.bottom + 1];
    const struct {
        INT edge;
        TmGePoint3d from, to;
    } edges[] = {
        {kCellEdgeLeft, {left, top, 0}, {left, bottom, 0}},
        {kCellEdgeTop, {left, top, 0}, {right, top, 0}},
        {kCellEdgeRight, {right, top, 0}, {right, bottom, 0}},
        {kCellEdgeBottom, {left, bottom, 0}, {right, bottom, 0}},
    };
    for (const auto& each : edges) {
        INT type = 0;
        INT weight = 0;
        if (!table.getCellBorder(row, column, each.edge, type, weight))
            weight = 0;
        graphics.setWeight(weight);
        graphics.drawLine(each.from, each.to, 0, 0);
    }
}

// A stacked element's parts are smaller than the cell's text and stand one over the other
// around the middle of the row.
constexpr double kStackedScale = 0.6;
constexpr double kStackedGap = 0.1;
constexpr double kUnderlineDrop = 0.15;

double RunWidth(const FormattedRun& run, double height, ITmGraphics& graphics) {
    if (run.kind != FormattedRun::kStacked)
        return graphics.measureText(run.text.c_str(), 0);
    graphics.setTextHeight(height * kStackedScale);
    const double width = std::max(graphics.measureText(run.text.c_str(), 0), graphics.measureText(run.lower.c_str(), 0));
    graphics.setTextHeight(height);
    return width;
}

void DrawLine(ITmGraphics& graphics, double x, double y, const std::u16string& text) {
    if (!text.empty())
        graphics.drawText(TmGePoint3d(x, y, 0), TmGeVector3d(1, 0, 0), text.c_str(), 0, 0, 0, 0, false);
}

// Draws one run whose left edge is x, on the baseline y of a text of `height`.
void DrawRun(const FormattedRun& run, double x, double y, double height, double width, ITmGraphics& graphics) {
    if (run.kind == FormattedRun::kStacked) {
        const double part = height * kStackedScale;
        const double middle = y + height / 2;
        graphics.setTextHeight(part);
        DrawLine(graphics, x, middle + kStackedGap * height, run.text);
        DrawLine(graphics, x, middle - kStackedGap * height - part, run.lower);
        graphics.setTextHeight(height);
        return;
    }
    DrawLine(graphics, x, y, run.text);
    if (run.kind == FormattedRun::kUnderlined) {
        const double under = y - kUnderlineDrop * height;
        graphics.drawLine(TmGePoint3d(x, under, 0), TmGePoint3d(x + width, under, 0), 0, 0);
    }
}

// A plain text too wide for its cell broken at the blank that leaves the longest first line
// within `room`, the second line fitting too; none when no blank breaks it so.
std::optional<std::pair<std::u16string, std::u16string>> TwoLines(const std::u16string& text, double room,
                                                                  ITmGraphics& graphics) {
    for (size_t blank = text.rfind(u' '); blank != std::u16string::npos && blank > 0;
         blank = text.rfind(u' ', blank - 1)) {
        std::u16string first = text.substr(0, blank), second = text.substr(blank + 1);
        if (graphics.measureText(first.c_str(), 0) > room)
            continue;
        if (graphics.measureText(second.c_str(), 0) > room)
            return std::nullopt;
        return std::pair{std::move(first), std::move(second)};
    }
    return std::nullopt;
}

// The gap between two lines of a wrapped cell text, as a share of the text height.
constexpr double kLineGap = 0.4;

double LineX(bool centred, double left, double right, double width, double margin) {
    return centred ? (left + right - width) / 2 : left + margin;
}

// A plain text wider than its cell drawn on two lines when both fit the cell's width and height.
bool DrawWrapped(const std::vector<FormattedRun>& runs, double left, double right, double top, double bottom,
                 bool centred, double height, double margin, ITmGraphics& graphics) {
    if (runs.size() != 1 || runs[0].kind != FormattedRun::kPlain || (2 + kLineGap) * height > top - bottom)
        return false;
    const auto lines = TwoLines(runs[0].text, right - left - 2 * margin, graphics);
    if (!lines)
        return false;
    const double lower = (top + bottom) / 2 - (1 + kLineGap / 2) * height;
    const double upper = lower + (1 + kLineGap) * height;
    DrawLine(graphics, LineX(centred, left, right, graphics.measureText(lines->first.c_str(), 0), margin), upper,
             lines->first);
    DrawLine(graphics, LineX(centred, left, right, graphics.measureText(lines->second.c_str(), 0), margin), lower,
             lines->second);
    return true;
}

// The cell's formatted text: its runs side by side, placed as one text by the cell's alignment.
// A text wider than its cell is wrapped onto two lines where they fit, else drawn smaller so
// that it stays within the cell; a text that fits is drawn as it is.
void DrawText(ITmTable& table, const Grid& grid, const Range& cells, INT row, INT column, double scale,
              ITmGraphics& graphics) {
    TrmStringW text;
    table.getCellText(row, column, text);
    if (text.IsEmpty())
        return;
    const std::vector<FormattedRun> runs = ReadFormattedText(text.GetString());
    double height = table.getCellTextHeight(row, column) * scale;
    graphics.setTextHeight(height);
    graphics.setWeight(0);
    const auto totalWidth = [&] {
        double total = 0;
        for (const FormattedRun& run : runs)
            total += RunWidth(run, height, graphics);
        return total;
    };
    const double left = grid.x[cells.left], right = grid.x[cells.right + 1];
    const double top = grid.y[cells.top], bottom = grid.y[cells.bottom + 1];
    const double margin = kTextMargin * scale;
    const bool centred = table.getCellAlignment(row, column) == kAlignCentred;
    const double room = right - left - 2 * margin;
    double total = totalWidth();
    if (total > room && room > 0) {
        if (DrawWrapped(runs, left, right, top, bottom, centred, height, margin, graphics))
            return;
        height *= room / total;
        graphics.setTextHeight(height);
        total = totalWidth();
    }
    double x = LineX(centred, left, right, total, margin);
    const double y = (top + bottom - height) / 2;
    for (const FormattedRun& run : runs) {
        const double width = RunWidth(run, height, graphics);
        DrawRun(run, x, y, height, width, graphics);
        x += width;
    }
}

}  // namespace

HRESULT DrawTable(ITmTable& table, double scale, ITmGraphics* graphics) {
    if (!graphics)
        return E_POINTER;
    const Grid grid = GridOf(table, scale);
    for (INT row = 0; row < table.getRowCount(); ++row) {
        for (INT column = 0; column < table.getColumnCount(); ++column) {
            const Range cells = RangeOf(table, row, column);
            if (cells.left != column || cells.top != row)
                continue;  // drawn with its merged range
            DrawBorders(table, grid, cells, row, column, *graphics);
            DrawText(table, grid, cells, row, column, scale, *graphics);
        }
    }
    return S_OK;
}

}  // namespace trm
