// A table drawn from its insertion point (its upper left corner) down and to the right: each
// cell, or merged range from its upper left cell, framed by lines of its border weights (an edge
// without a border of its own as a thin line), each text in plain form placed by its cell's
// alignment (4 left, 5 centred), vertically in the middle of its rows: a formatted text with its
// underlined runs underlined and its stacked elements as two smaller lines.
#include "tabledraw.h"

#include <algorithm>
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

// The cell's formatted text: its runs side by side, placed as one text by the cell's alignment.
void DrawText(ITmTable& table, const Grid& grid, const Range& cells, INT row, INT column, double scale,
              ITmGraphics& graphics) {
    TrmStringW text;
    table.getCellText(row, column, text);
    if (text.IsEmpty())
        return;
    const std::vector<FormattedRun> runs = ReadFormattedText(text.GetString());
    const double height = table.getCellTextHeight(row, column) * scale;
    graphics.setTextHeight(height);
    graphics.setWeight(0);
    std::vector<double> widths;
    double total = 0;
    for (const FormattedRun& run : runs)
        total += widths.emplace_back(RunWidth(run, height, graphics));
    const double left = grid.x[cells.left], right = grid.x[cells.right + 1];
    double x =
        table.getCellAlignment(row, column) == kAlignCentred ? (left + right - total) / 2 : left + kTextMargin * scale;
    const double y = (grid.y[cells.top] + grid.y[cells.bottom + 1] - height) / 2;
    for (size_t i = 0; i < runs.size(); ++i) {
        DrawRun(runs[i], x, y, height, widths[i], graphics);
        x += widths[i];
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
