// A table drawn from its insertion point (its upper left corner) down and to the right: each
// cell, or merged range from its upper left cell, framed by lines of its border weights (an edge
// without a border of its own as a thin line), each text in plain form placed by its cell's
// alignment (4 left, 5 centred), vertically in the middle of its rows.
#include "tabledraw.h"

#include <vector>

#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/table.h"
#include "tmtyp/textconverter.h"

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

TrmStringW PlainText(ITmTextConverter* converter, const TrmStringW& text) {
    if (!converter || FAILED(converter->setFormattedText(text)))
        return text;
    TrmStringW plain;
    converter->getPlainText(plain);
    return plain;
}

void DrawText(ITmTable& table, const Grid& grid, const Range& cells, INT row, INT column, double scale,
              ITmTextConverter* converter, ITmGraphics& graphics) {
    TrmStringW text;
    table.getCellText(row, column, text);
    if (text.IsEmpty())
        return;
    text = PlainText(converter, text);
    const double height = table.getCellTextHeight(row, column) * scale;
    graphics.setTextHeight(height);
    const double width = graphics.measureText(text, 0);
    const double left = grid.x[cells.left], right = grid.x[cells.right + 1];
    const double x =
        table.getCellAlignment(row, column) == kAlignCentred ? (left + right - width) / 2 : left + kTextMargin * scale;
    const double y = (grid.y[cells.top] + grid.y[cells.bottom + 1] - height) / 2;
    graphics.drawText(TmGePoint3d(x, y, 0), TmGeVector3d(1, 0, 0), text, 0, 0, 0, 0, false);
}

}  // namespace

HRESULT DrawTable(ITmTable& table, double scale, ITmGraphics* graphics) {
    if (!graphics)
        return E_POINTER;
    const Grid grid = GridOf(table, scale);
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTextConverter) : nullptr;
    auto* converter = dynamic_cast<ITmTextConverter*>(object.Get());
    for (INT row = 0; row < table.getRowCount(); ++row) {
        for (INT column = 0; column < table.getColumnCount(); ++column) {
            const Range cells = RangeOf(table, row, column);
            if (cells.left != column || cells.top != row)
                continue;  // drawn with its merged range
            DrawBorders(table, grid, cells, row, column, *graphics);
            DrawText(table, grid, cells, row, column, scale, converter, *graphics);
        }
    }
    return S_OK;
}

}  // namespace trm
