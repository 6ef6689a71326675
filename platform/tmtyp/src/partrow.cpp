// The parameter-row query of parametric parts: which row of the element's size table the part's
// number parameters describe.
#include <cmath>

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/parametricpart.h"
#include "trmtempl.h"

namespace {

// Cells are stored as doubles, parameters come from typed texts: equal within a hair.
constexpr double kCellTolerance = 1e-9;

TObjPtr<IDBTable> ElementTable(double key) {
    TObjPtr<IDBTable> table;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext ? gpTmContext->getDatabase() : nullptr);
    if (!database)
        return table;
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, key, 0));
    if (element)
        table.Attach(element->getTable(0, 0, 0));
    return table;
}

// A row fits when every column the part has a number parameter for holds that number.
bool RowFits(IDBTable& table, LONG row, const TrmArray<TrmStringW>& columns, const TmParamList& parameters) {
    for (INT column = 0; column < columns.GetSize(); ++column) {
        TmParamItem item;
        if (!parameters.Find(columns.GetAt(column), item) || item.kind != kTmParamNumber)
            continue;
        if (std::fabs(table.getNumber(row, column) - item.number) > kCellTolerance)
            return false;
    }
    return true;
}

}  // namespace

namespace trm {

INT FindParameterRow(double key, const TmParamList& parameters) {
    TObjPtr<IDBTable> table = ElementTable(key);
    if (!table)
        return -1;
    TrmArray<TrmStringW> columns;
    table->getColumnNames(columns);
    for (LONG row = 0; row < table->getRowCount(); ++row) {
        if (RowFits(*table, row, columns, parameters))
            return row;
    }
    return -1;
}

}  // namespace trm
