// A table drawn from its insertion point (its upper left corner) down and to the right: each
// border edge a line of its weight, each text in plain form placed by its cell's alignment
// (4 left, 5 centred), vertically in the middle of its row.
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

Grid GridOf(ITmTable& table) {
    Grid grid;
    const TmGePoint3d origin = table.getInsertionPoint();
    grid.x.push_back(origin.x);
    for (INT column = 0; column < table.getColumnCount(); ++column)
        grid.x.push_back(grid.x.back() + table.getColumnWidth(column));
    grid.y.push_back(origin.y);
    for (INT row = 0; row < table.getRowCount(); ++row)
        grid.y.push_back(grid.y.back() - table.getRowHeight(row));
    return grid;
}

void DrawBorders(ITmTable& table, const Grid& grid, INT row, INT column, ITmGraphics& graphics) {
    const double left = grid.x[column], right = grid.x[column + 1];
    const double top = grid.y[row], bottom = grid.y[row + 1];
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
            continue;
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

void DrawText(ITmTable& table, const Grid& grid, INT row, INT column, ITmTextConverter* converter,
              ITmGraphics& graphics) {
    TrmStringW text;
    table.getCellText(row, column, text);
    if (text.IsEmpty())
        return;
    text = PlainText(converter, text);
    const double height = table.getCellTextHeight(row, column);
    graphics.setTextHeight(height);
    const double width = graphics.measureText(text, 0);
    const double left = grid.x[column], right = grid.x[column + 1];
    const double x = table.getCellAlignment(row, column) == kAlignCentred ? (left + right - width) / 2 : left + kTextMargin;
    const double y = (grid.y[row] + grid.y[row + 1] - height) / 2;
    graphics.drawText(TmGePoint3d(x, y, 0), TmGeVector3d(1, 0, 0), text, 0, 0, 0, 0, false);
}

}  // namespace

HRESULT DrawTable(ITmTable& table, ITmGraphics* graphics) {
    if (!graphics)
        return E_POINTER;
    const Grid grid = GridOf(table);
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTextConverter) : nullptr;
    auto* converter = dynamic_cast<ITmTextConverter*>(object.Get());
    for (INT row = 0; row < table.getRowCount(); ++row) {
        for (INT column = 0; column < table.getColumnCount(); ++column) {
            DrawBorders(table, grid, row, column, *graphics);
            DrawText(table, grid, row, column, converter, *graphics);
        }
    }
    return S_OK;
}

}  // namespace trm
