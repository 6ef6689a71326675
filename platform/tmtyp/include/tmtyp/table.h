// The drawing table entity (class and interface {0000001D-0004-AAAA-AAAA-050B00000000}), made
// through the object manager: rows and columns of text cells with heights and widths, cell
// borders, line weights, text styles, heights, alignments, flags and merged ranges, loaded from
// a template of the platform database when asked.
//
// Three views of one table:
// - `ITmTable`: building and reading the cells (its first thirteen slots in the order the gear
//   tables call them, then the reading and row operations of the specification export);
// - `ITmTableGeometry` ({0002001D-0004}): placing (scale, column count, column width, insertion
//   point, in this order) followed by the cell-format operations (a cell's text style, height,
//   width factor, oblique angle, cell modes, copying a row), one interface serving both callers
//   of that id; its `record` member's `update` redraws the table;
// - `ITmDrawEntity` ({00000005-0001}): the entity part as the table's builders see it, with the
//   document it draws in (the active document until it is appended) and the `record` member
//   whose `getId` is the table's id (null until it is in a document).
//
// The entity's own GetProperty/SetProperty reach the same named values as getObjectProperty and
// setObjectProperty. Every change is logged under the source "table".
#pragma once

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmTable = trmMakeClassId(0x1D, 0x0004);
inline constexpr IID IID_ITmTable = CLSID_TmTable;
inline constexpr IID IID_ITmTableGeometry = trmMakeClassId(0x2001D, 0x0004);
inline constexpr IID IID_ITmDrawEntity = IID_ITmEntityPart;

// Border edges of a cell.
enum TmCellEdge : INT {
    kCellEdgeLeft = 1,
    kCellEdgeTop = 2,
    kCellEdgeRight = 4,
    kCellEdgeBottom = 8,
};

// The record member of a table view: the table's id and its redraw.
class TmEntityRecord {
public:
    explicit TmEntityRecord(ITmObject& owner) : m_owner(owner) {}
    // The id in the document; null until the table is appended.
    trmWorkID getId() const;
    // Redraws the table (an update through the object manager when it is in a document).
    HRESULT update();

private:
    ITmObject& m_owner;
};

class ITmDrawEntity : public ITmEntityPart {
public:
    explicit ITmDrawEntity(ITmObject& owner) : record(owner) {}
    TmEntityRecord record;

protected:
    ~ITmDrawEntity() = default;
};

class ITmTableGeometry : public virtual IUnknown {
public:
    static constexpr IID kIid = IID_ITmTableGeometry;

    explicit ITmTableGeometry(ITmObject& owner) : record(owner) {}

    virtual double getScale() = 0;
    virtual INT getColumnCount() = 0;
    virtual double getColumnWidth(INT column) = 0;
    virtual HRESULT setInsertionPoint(INT reserved, double x, double y, double z) = 0;
    // The cell format.
    virtual HRESULT getCellTextStyle(INT row, INT column, TrmStringW& name) = 0;
    virtual double getCellTextHeight(INT row, INT column) = 0;
    // 0 when the cell keeps its style's factor.
    virtual double getCellWidthFactor(INT row, INT column) = 0;
    // -10 when the cell has no oblique angle of its own.
    virtual double getCellOblique(INT row, INT column) = 0;
    virtual HRESULT setCellMode(INT row, INT column, INT mode) = 0;
    // Inserts a copy of the row (text, height, formats) before it; the copy's index, -1 on failure.
    virtual INT insertRowCopy(INT row) = 0;

    TmEntityRecord record;

protected:
    ~ITmTableGeometry() = default;
};
using ITmTableCellFormat = ITmTableGeometry;

class ITmTable : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmTable;

    // Building (E_INVALIDARG outside the table).
    virtual HRESULT setRowCount(INT count) = 0;
    virtual INT getRowCount() = 0;
    virtual HRESULT setColumnCount(INT count) = 0;
    virtual HRESULT setRowHeight(INT row, double height) = 0;
    virtual HRESULT setColumnWidth(INT column, double width) = 0;
    virtual HRESULT setCellText(INT row, INT column, LPCWSTR text) = 0;
    virtual HRESULT setCellLineWeight(INT row, INT column, INT weight) = 0;
    virtual HRESULT setCellBorder(INT row, INT column, INT edges, INT lineType, INT lineWeight) = 0;
    virtual HRESULT setCellTextStyle(INT row, INT column, LPCWSTR style) = 0;
    virtual HRESULT setCellTextHeight(INT row, INT column, double height) = 0;
    virtual HRESULT setCellAlignment(INT row, INT column, INT alignment) = 0;
    virtual HRESULT setCellFlag(INT row, INT column, INT flag) = 0;
    // Merges the range (both corners included); E_INVALIDARG when it leaves the table or
    // overlaps a merged range.
    virtual HRESULT mergeCells(INT column0, INT row0, INT column1, INT row1) = 0;

    // Reading and rows.
    virtual INT getColumnCount() = 0;
    virtual HRESULT getCellText(INT row, INT column, TrmStringW& text) = 0;
    // The next cell after (row, column) in row order whose text contains `text`; (-1, -1)
    // starts at the first cell. S_FALSE (position kept) when no further cell has it.
    virtual HRESULT findText(LPCWSTR text, INT& row, INT& column, INT flags) = 0;
    // The merged range holding the cell (the cell alone when it is not merged).
    virtual HRESULT getMergedRange(INT row, INT column, INT& left, INT& top, INT& right, INT& bottom) = 0;
    virtual double getRowHeight(INT row) = 0;
    virtual double getColumnWidth(INT column) = 0;
    // A new empty row before `row` (the row count appends); its index, -1 on failure. Merged
    // ranges below move down with their rows.
    virtual INT insertRow(INT row) = 0;
    // Removes the row and every merged range touching it.
    virtual HRESULT deleteRow(INT row) = 0;
    virtual INT getCellAlignment(INT row, INT column) = 0;
    virtual double getCellMargin(INT row, INT column) = 0;
    virtual double getCellTextHeight(INT row, INT column) = 0;
    virtual INT getCellFlag(INT row, INT column) = 0;
    // The border of one edge of a cell: false when the edge has none.
    virtual bool getCellBorder(INT row, INT column, INT edge, INT& lineType, INT& lineWeight) = 0;
    // Fills the table from the drawing-table template of the database id: non-zero on success.
    virtual INT loadTemplate(double templateId) = 0;
    // The table's corners, from the insertion point (upper left) down and to the right.
    virtual HRESULT getExtents(TmGePoint3d& lowerLeft, TmGePoint3d& upperRight) = 0;
    virtual TmGePoint3d getInsertionPoint() = 0;
    // Named values the table keeps for its users (saved with it); `access` is the property
    // access flag the callers give (0x4000). E_INVALIDARG (value empty) for a name never set.
    virtual HRESULT getObjectProperty(LPCWSTR name, TRMVariant& value, DWORD access) = 0;
    // An empty value removes the property.
    virtual HRESULT setObjectProperty(LPCWSTR name, const TRMVariant& value, DWORD access) = 0;
    // The entity's drafting values, which the platform keeps for the table and its users pass
    // on unchanged: the line weight of its style, a flag and an integer attribute (all 0 for a
    // new table; kept while the document is open).
    virtual HRESULT setEntityLineWeight(INT weight) = 0;
    virtual INT getEntityLineWeight() = 0;
    virtual HRESULT setEntityAttributes(bool flag, INT value) = 0;
    virtual void getEntityAttributes(bool& flag, INT& value) = 0;
};
