// The drawing table entity, recorded.
#include "tmtyp/table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "blockread.h"
#include "tabledraw.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

using trm::detail::ReadCount;
using trm::detail::ReadVersionBlock;

// Implements a drawing table as a grid of cells with row heights, column widths, merged ranges and
// named properties, registered with the platform under CLSID_TmTable. Callers build it through
// ITmTable or fill it from a database template or a stream, and the search, geometry and drawing
// then work on that same state. Setters log a call before checking it, so refused calls are
// recorded too. Grid, heights and widths must keep matching sizes, and merges must be adjusted
// whenever rows or columns change. A member view answers for ITmDrawEntity and passes entity calls
// to the platform part.
constexpr double kDefaultRowHeight = 8.0;
constexpr double kDefaultColumnWidth = 20.0;
constexpr double kDefaultTextHeight = 2.5;
constexpr double kDefaultMargin = 1.0;
constexpr double kNoOblique = -10.0;
constexpr WORD kTableVersion = 1;

void Log(const std::string& text) {
    trm::LogEvent("table", text);
}

std::string Cell(const char* what, INT row, INT column) {
    return std::string(what) + " " + std::to_string(row) + " " + std::to_string(column);
}

std::string Utf8(LPCWSTR text) {
    return text ? trm::ToUtf8(text) : std::string("null");
}

// The set flag separates a border that was given explicitly from an untouched edge; type 0 and
// weight 0 alone could mean either.
struct Border {
    bool set = false;
    INT lineType = 0;
    INT lineWeight = 0;
};

// One cell's content and formatting, starting from the table defaults. The borders are indexed
// through EdgeIndex, in the order left, top, right, bottom.
struct TableCell {
    TrmStringW text;
    TrmStringW style;
    double textHeight = kDefaultTextHeight;
    double widthFactor = 0.0;
    double oblique = kNoOblique;
    double margin = kDefaultMargin;
    INT alignment = 1;
    INT lineWeight = 0;
    INT flag = 0;
    INT mode = 0;
    Border borders[4];
};

// A merged block of cells. All four bounds are inclusive, and mergeCells stores them sorted, so
// left <= right and top <= bottom; a single cell is a block whose bounds coincide.
struct Merge {
    INT left;
    INT top;
    INT right;
    INT bottom;

    bool Holds(INT row, INT column) const { return row >= top && row <= bottom && column >= left && column <= right; }
    // Because bounds are inclusive, sharing one cell is enough: columns 0 to 2 and columns 2 to 3
    // meet in column 2, and with a common row the blocks overlap.
    bool Overlaps(const Merge& other) const {
        return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
    }
};

INT EdgeIndex(INT edge) {
    switch (edge) {
        case kCellEdgeLeft: return 0;
        case kCellEdgeTop: return 1;
        case kCellEdgeRight: return 2;
        case kCellEdgeBottom: return 3;
        default: return -1;
    }
}

class TmTable;

// The entity part as the table's builders see it: forwarded to the platform part once the
// table is in a document.
class TmDrawView final : public ITmDrawEntity {
public:
    explicit TmDrawView(ITmObject& owner) : ITmDrawEntity(owner), m_owner(owner) {}

    // Identity and lifetime belong to the table: whoever holds this view holds a reference on the
    // owner, which in turn contains the view as a member.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return m_owner.QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }

    // Before the platform part exists there is nothing to forward to. Editing and refreshing then
    // succeed without effect, so a table can be built first, while layer, scale and dependent
    // calls report E_UNEXPECTED.
    HRESULT prepareEdit() override { return Part() ? Part()->prepareEdit() : S_OK; }
    HRESULT refresh() override { return Part() ? Part()->refresh() : S_OK; }
    ITmDocument* getDocument() override {
        return Part() ? Part()->getDocument() : gpTmDocManager->getActiveDocument();
    }
    HRESULT addDependent(const trmWorkID& id, INT kind) override {
        return Part() ? Part()->addDependent(id, kind) : E_UNEXPECTED;
    }
    HRESULT removeDependent(const trmWorkID& id, INT kind) override {
        return Part() ? Part()->removeDependent(id, kind) : E_UNEXPECTED;
    }
    HRESULT setLayer(LPCWSTR name) override { return Part() ? Part()->setLayer(name) : E_UNEXPECTED; }
    HRESULT getLayer(TrmStringW& name) override { return Part() ? Part()->getLayer(name) : E_UNEXPECTED; }
    HRESULT setScale(double scale) override { return Part() ? Part()->setScale(scale) : E_UNEXPECTED; }
    HRESULT getScale(double& scale) override { return Part() ? Part()->getScale(scale) : E_UNEXPECTED; }

private:
    // Asked for on each call and not cached, because the part can appear after the view was built.
    TmObjectPart* Part() const { return m_owner.platformPart(); }

    ITmObject& m_owner;
};

class TmTable final : public ITmTable, public ITmTableGeometry {
public:
    TmTable() : ITmTableGeometry(static_cast<ITmObject&>(*this)), m_drawView(static_cast<ITmObject&>(*this)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        void* answer = nullptr;
        // Each interface needs its own cast because the bases sit at different addresses within
        // the object, and a void pointer carries no type to correct that later. ITmDrawEntity is
        // answered by the member view, not by a base.
        if (iid == IID_ITmTable)
            answer = static_cast<ITmTable*>(this);
        else if (iid == IID_ITmTableGeometry)
            answer = static_cast<ITmTableGeometry*>(this);
        else if (iid == IID_ITmDrawEntity)
            answer = static_cast<ITmDrawEntity*>(&m_drawView);
        // Anything else goes to ITmEntity and returns before the AddRef below, which counts only
        // the interfaces answered here.
        if (!answer)
            return ITmEntity::QueryInterface(iid, object);
        *object = answer;
        ITmObject::AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ITmObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ITmObject::Release(); }

    const CLSID* getClassID() override { return &CLSID_TmTable; }

    // ITmTable: building.
    HRESULT setRowCount(INT count) override {
        Log("setRowCount " + std::to_string(count));
        if (count < 0)
            return E_INVALIDARG;
        // New rows get as many default cells as there are columns now, and rows that stay keep
        // their content. Heights are resized along with them so that one valid row index fits both
        // vectors.
        m_cells.resize(count, std::vector<TableCell>(m_widths.size()));
        m_heights.resize(count, kDefaultRowHeight);
        DropMergesOutside();
        return S_OK;
    }

    INT getRowCount() override { return static_cast<INT>(m_cells.size()); }

    HRESULT setColumnCount(INT count) override {
        Log("setColumnCount " + std::to_string(count));
        if (count < 0)
            return E_INVALIDARG;
        // With no rows yet this loop does nothing, but m_widths still remembers the column count
        // and later rows are sized from it. Columns and rows can therefore be set in either order.
        for (auto& row : m_cells)
            row.resize(count);
        m_widths.resize(count, kDefaultColumnWidth);
        DropMergesOutside();
        return S_OK;
    }

    HRESULT setRowHeight(INT row, double height) override {
        return SetSize("setRowHeight", row, height, ValidRow(row), m_heights);
    }

    HRESULT setColumnWidth(INT column, double width) override {
        return SetSize("setColumnWidth", column, width, ValidColumn(column), m_widths);
    }

    HRESULT setCellText(INT row, INT column, LPCWSTR text) override {
        // Null text is stored as empty text; the log still tells the two apart.
        return SetCell("setCellText", row, column, Utf8(text), &TableCell::text, TrmStringW(text ? text : u""));
    }

    HRESULT setCellLineWeight(INT row, INT column, INT weight) override {
        return SetCell("setCellLineWeight", row, column, std::to_string(weight), &TableCell::lineWeight, weight);
    }

    HRESULT setCellBorder(INT row, INT column, INT edges, INT lineType, INT lineWeight) override {
        Log(Cell("setCellBorder", row, column) + " " + std::to_string(edges) + " " + std::to_string(lineType) + " " +
            std::to_string(lineWeight));
        TableCell* cell = At(row, column);
        // The mask must name at least one edge, and a bit beyond the four edges refuses the whole
        // call before any border is changed.
        if (!cell || edges <= 0 || edges > 15)
            return E_INVALIDARG;
        // Doubling steps through the edge flags, so edge must take no value that EdgeIndex does
        // not know: its -1 would index outside borders. Edges not in the mask keep what they had.
        for (INT edge = kCellEdgeLeft; edge <= kCellEdgeBottom; edge <<= 1) {
            if (edges & edge)
                cell->borders[EdgeIndex(edge)] = Border{true, lineType, lineWeight};
        }
        return S_OK;
    }

    HRESULT setCellTextStyle(INT row, INT column, LPCWSTR style) override {
        return SetCell("setCellTextStyle", row, column, Utf8(style), &TableCell::style,
                       TrmStringW(style ? style : u""));
    }

    HRESULT setCellTextHeight(INT row, INT column, double height) override {
        return SetCell("setCellTextHeight", row, column, Number(height), &TableCell::textHeight, height, height > 0);
    }

    HRESULT setCellAlignment(INT row, INT column, INT alignment) override {
        return SetCell("setCellAlignment", row, column, std::to_string(alignment), &TableCell::alignment, alignment);
    }

    HRESULT setCellFlag(INT row, INT column, INT flag) override {
        return SetCell("setCellFlag", row, column, std::to_string(flag), &TableCell::flag, flag);
    }

    // Columns come before rows here, unlike in the cell setters. Any two opposite corners will do:
    // column 3, row 2 and column 1, row 0 become left 1, top 0, right 3, bottom 2.
    HRESULT mergeCells(INT column0, INT row0, INT column1, INT row1) override {
        Log("mergeCells " + std::to_string(column0) + " " + std::to_string(row0) + " " + std::to_string(column1) + " " +
            std::to_string(row1));
        const Merge merge{std::min(column0, column1), std::min(row0, row1), std::max(column0, column1),
                          std::max(row0, row1)};
        // With the corners sorted, checking these two is enough to know that the entire block lies
        // in the table.
        if (!At(merge.top, merge.left) || !At(merge.bottom, merge.right))
            return E_INVALIDARG;
        // Refusing overlaps stops a cell from entering a second block; an exact repeat of an
        // existing block is refused as well.
        for (const Merge& other : m_merges) {
            if (other.Overlaps(merge))
                return E_INVALIDARG;
        }
        m_merges.push_back(merge);
        return S_OK;
    }

    // ITmTable: reading and rows.
    INT getColumnCount() override { return static_cast<INT>(m_widths.size()); }

    HRESULT getCellText(INT row, INT column, TrmStringW& text) override {
        return GetCellString(row, column, &TableCell::text, text);
    }

    // Searches row by row from the cell after the given one, so passing a hit back in continues
    // the search; a negative row or column starts at the first cell. The match is a case-sensitive
    // substring, flags is only logged, and without a hit row and column keep their values.
    HRESULT findText(LPCWSTR text, INT& row, INT& column, INT flags) override {
        Log("findText " + Utf8(text) + " " + std::to_string(row) + " " + std::to_string(column) + " " +
            std::to_string(flags));
        if (!text)
            return E_INVALIDARG;
        const INT columns = getColumnCount();
        // Cells are numbered along the rows: with 3 columns, row 1 column 2 is cell 5, so the
        // search starts at 6, which is row 2 column 0.
        const INT start = (row < 0 || column < 0) ? 0 : row * columns + column + 1;
        const std::u16string_view wanted(text);
        for (INT at = start; at < getRowCount() * columns; ++at) {
            const TableCell& cell = m_cells[at / columns][at % columns];
            if (std::u16string_view(cell.text.GetString()).find(wanted) != std::u16string_view::npos) {
                row = at / columns;
                column = at % columns;
                return S_OK;
            }
        }
        return S_FALSE;
    }

    HRESULT getMergedRange(INT row, INT column, INT& left, INT& top, INT& right, INT& bottom) override {
        if (!At(row, column))
            return E_INVALIDARG;
        // An unmerged cell is its own range, so callers need no separate case: row 4, column 1
        // gives left 1, top 4, right 1, bottom 4.
        Merge range{column, row, column, row};
        for (const Merge& merge : m_merges) {
            if (merge.Holds(row, column))
                range = merge;
        }
        left = range.left;
        top = range.top;
        right = range.right;
        bottom = range.bottom;
        return S_OK;
    }

    double getRowHeight(INT row) override { return ValidRow(row) ? m_heights[row] : 0.0; }
    double getColumnWidth(INT column) override { return ValidColumn(column) ? m_widths[column] : 0.0; }

    // The index may equal the row count, which appends. The new row has default cells and the
    // default height, and InsertAt adjusts the merges.
    INT insertRow(INT row) override {
        Log("insertRow " + std::to_string(row));
        if (row < 0 || row > getRowCount())
            return -1;
        InsertAt(row, std::vector<TableCell>(m_widths.size()), kDefaultRowHeight);
        return row;
    }

    HRESULT deleteRow(INT row) override {
        Log("deleteRow " + std::to_string(row));
        if (!ValidRow(row))
            return E_INVALIDARG;
        m_cells.erase(m_cells.begin() + row);
        m_heights.erase(m_heights.begin() + row);
        // A block touching the deleted row is removed whole, not shrunk, and blocks below it move
        // up. Deleting row 2 drops a block over rows 1 to 3 and turns rows 4 to 5 into 3 to 4.
        std::erase_if(m_merges, [row](const Merge& merge) { return merge.top <= row && merge.bottom >= row; });
        for (Merge& merge : m_merges) {
            if (merge.top > row) {
                --merge.top;
                --merge.bottom;
            }
        }
        return S_OK;
    }

    INT getCellAlignment(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->alignment : -1;
    }
    double getCellMargin(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->margin : 0.0;
    }
    double getCellTextHeight(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->textHeight : 0.0;
    }
    INT getCellFlag(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->flag : 0;
    }

    // Expects one edge flag, not a mask. False means that the cell does not exist, the edge is not
    // a single known one or no border was set, and both outputs are then left as they were.
    bool getCellBorder(INT row, INT column, INT edge, INT& lineType, INT& lineWeight) override {
        const TableCell* cell = At(row, column);
        const INT index = EdgeIndex(edge);
        if (!cell || index < 0 || !cell->borders[index].set)
            return false;
        lineType = cell->borders[index].lineType;
        lineWeight = cell->borders[index].lineWeight;
        return true;
    }

    // Gives 1 when the template was copied and 0 otherwise. The database reference taken from the
    // context is released on either outcome, once LoadFrom is done with it.
    INT loadTemplate(double templateId) override {
        Log("loadTemplate " + Number(templateId));
        ITmDatabase* database = gpTmContext ? gpTmContext->getDatabase() : nullptr;
        if (!database)
            return 0;
        const bool loaded = LoadFrom(database, templateId);
        database->Release();
        return loaded ? 1 : 0;
    }

    HRESULT getExtents(TmGePoint3d& lowerLeft, TmGePoint3d& upperRight) override {
        double width = 0;
        double height = 0;
        for (double each : m_widths)
            width += each;
        for (double each : m_heights)
            height += each;
        // The insertion point is the upper left corner, and the table extends right and down from
        // it. Two columns of 20 and three rows of 8 at (0, 0) and scale 1 span (0, -24) to (40,
        // 0).
        lowerLeft = TmGePoint3d(m_insertion.x, m_insertion.y - height * m_scale, m_insertion.z);
        upperRight = TmGePoint3d(m_insertion.x + width * m_scale, m_insertion.y, m_insertion.z);
        return S_OK;
    }

    TmGePoint3d getInsertionPoint() override { return m_insertion; }

    // The tables of the active document other than this one.
    std::vector<ITmTable*> OtherTables() {
        std::vector<ITmTable*> tables;
        trmWorkIDArray ids;
        if (!gpTmObjManager || FAILED(gpTmObjManager->getObjectsByClass(DocViewRequest(24, CLSID_TmTable), ids)))
            return tables;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            auto* table = dynamic_cast<ITmTable*>(gpTmObjManager->getObject(ids.GetAt(i)));
            // Objects that are not tables give a null cast and are skipped. This table has to be
            // left out, or PlaceAndEdit would find it covering itself.
            if (table && table != static_cast<ITmTable*>(this))
                tables.push_back(table);
        }
        return tables;
    }

    // The table as it shows on the sheet (its borders and texts), for the drawing's picture.
    HRESULT Draw(ITmGraphics* graphics) override { return trm::DrawTable(*this, m_scale, graphics); }

    HRESULT getObjectProperty(LPCWSTR name, TRMVariant& value, DWORD) override {
        value.SetEmpty();
        for (const auto& [key, held] : m_properties) {
            if (name && key == name) {
                value = held;
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

    HRESULT setObjectProperty(LPCWSTR name, const TRMVariant& value, DWORD access) override {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(access));
        Log("setObjectProperty " + Utf8(name) + " " + trm::ToUtf8(value.ToText().GetString()) + " " + text);
        if (!name || !*name)
            return E_INVALIDARG;
        // The old entry goes first, which keeps names unique. An empty value therefore deletes the
        // property, and a changed one moves to the end of the list that GetPropertyNames and Save
        // follow.
        std::erase_if(m_properties, [name](const auto& property) { return property.first == name; });
        if (!value.IsEmpty())
            m_properties.emplace_back(TrmStringW(name), value);
        return S_OK;
    }

    HRESULT setEntityLineWeight(INT weight) override {
        Log("setEntityLineWeight " + std::to_string(weight));
        m_lineWeight = weight;
        return S_OK;
    }

    INT getEntityLineWeight() override { return m_lineWeight; }

    HRESULT setEntityAttributes(bool flag, INT value) override {
        Log("setEntityAttributes " + std::to_string(flag ? 1 : 0) + " " + std::to_string(value));
        m_flagAttribute = flag;
        m_intAttribute = value;
        return S_OK;
    }

    void getEntityAttributes(bool& flag, INT& value) override {
        flag = m_flagAttribute;
        value = m_intAttribute;
    }

    HRESULT GetProperty(LPCWSTR name, TRMVariant& value) override { return getObjectProperty(name, value, 0); }
    HRESULT SetProperty(LPCWSTR name, const TRMVariant& value) override { return setObjectProperty(name, value, 0); }

    HRESULT GetPropertyNames(TrmArray<TrmStringW>& names) override {
        names.RemoveAll();
        for (const auto& property : m_properties)
            names.Add(property.first);
        return S_OK;
    }

    // ITmTableGeometry.
    double getScale() override { return m_scale; }

    HRESULT setInsertionPoint(INT reserved, double x, double y, double z) override {
        Log("setInsertionPoint " + std::to_string(reserved) + " " + Number(x) + " " + Number(y) + " " + Number(z));
        m_insertion = TmGePoint3d(x, y, z);
        return S_OK;
    }

    HRESULT getCellTextStyle(INT row, INT column, TrmStringW& name) override {
        return GetCellString(row, column, &TableCell::style, name);
    }

    double getCellWidthFactor(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->widthFactor : 0.0;
    }

    double getCellOblique(INT row, INT column) override {
        const TableCell* cell = At(row, column);
        return cell ? cell->oblique : kNoOblique;
    }

    HRESULT setCellMode(INT row, INT column, INT mode) override {
        return SetCell("setCellMode", row, column, std::to_string(mode), &TableCell::mode, mode);
    }

    INT insertRowCopy(INT row) override {
        Log("insertRowCopy " + std::to_string(row));
        if (!ValidRow(row))
            return -1;
        // The row is copied into InsertAt's by-value parameter before the vector changes, so the
        // source cells need not survive the insertion in place. The copy takes the given index and
        // the source row moves to the next one.
        InsertAt(row, m_cells[row], m_heights[row]);
        return row;
    }

    // ITmEntity.
    HRESULT TransformBy(const TmGeMatrix3d& matrix) override {
        Log("transformBy");
        m_insertion.transformBy(matrix);
        return S_OK;
    }

    // No one drags the table headless: it stays where it is unless it would cover another table
    // of the active document, and then it goes to the right of the rightmost one.
    HRESULT PlaceAndEdit(INT mode) override {
        Log("placeAndEdit " + std::to_string(mode));
        TmGePoint3d lower, upper;
        getExtents(lower, upper);
        bool covers = false;
        // Starts at the table's own right edge, so the target is never left of that edge even if
        // the covered table ends earlier.
        double right = upper.x;
        for (ITmTable* other : OtherTables()) {
            TmGePoint3d otherLower, otherUpper;
            other->getExtents(otherLower, otherUpper);
            // The comparisons are strict, so tables that merely share an edge do not cover each
            // other.
            covers = covers || (otherLower.x < upper.x && lower.x < otherUpper.x && otherLower.y < upper.y &&
                                lower.y < otherUpper.y);
            right = std::max(right, otherUpper.x);
        }
        // The shift brings the left edge to the rightmost edge found. A table from 0 to 40 that
        // covers one ending at 50, with another ending at 90, moves by 90 and then starts at 90.
        if (covers)
            m_insertion.x += right - lower.x;
        return S_OK;
    }

    // Writes point, scale, columns, rows with their cells, merges and properties in the order
    // LoadFields reads them, each list preceded by its count. After the first failure nothing more
    // is written, and the error is returned without ending the block.
    HRESULT Save(ITrmStream* stream) override {
        HRESULT result = stream->beginBlock(kTableVersion, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writePoint(m_insertion);
        if (SUCCEEDED(result))
            result = stream->writeDouble(m_scale);
        if (SUCCEEDED(result))
            result = stream->writeInt(getColumnCount());
        for (INT column = 0; SUCCEEDED(result) && column < getColumnCount(); ++column)
            result = stream->writeDouble(m_widths[column]);
        if (SUCCEEDED(result))
            result = stream->writeInt(getRowCount());
        for (INT row = 0; SUCCEEDED(result) && row < getRowCount(); ++row) {
            result = stream->writeDouble(m_heights[row]);
            for (INT column = 0; SUCCEEDED(result) && column < getColumnCount(); ++column)
                result = SaveCell(stream, m_cells[row][column]);
        }
        if (SUCCEEDED(result))
            result = stream->writeInt(static_cast<INT>(m_merges.size()));
        for (const Merge& merge : m_merges) {
            for (INT value : {merge.left, merge.top, merge.right, merge.bottom}) {
                if (SUCCEEDED(result))
                    result = stream->writeInt(value);
            }
        }
        if (SUCCEEDED(result))
            result = stream->writeInt(static_cast<INT>(m_properties.size()));
        for (const auto& [name, value] : m_properties) {
            if (SUCCEEDED(result))
                result = stream->writeString(name);
            if (SUCCEEDED(result))
                result = stream->writeVariant(value);
        }
        return SUCCEEDED(result) ? stream->endBlock() : result;
    }

    // Everything is read into a temporary table and copied across only on success, so a failed
    // read leaves this table's fields as they were. Members are copied one by one, and m_drawView
    // stays out because it refers to its own owner.
    HRESULT Load(ITrmStream* stream) override {
        TmTable loaded;
        const HRESULT result = ReadVersionBlock(stream, kTableVersion, [&] { return loaded.LoadFields(stream); });
        if (FAILED(result))
            return result;
        m_insertion = loaded.m_insertion;
        m_scale = loaded.m_scale;
        m_widths = loaded.m_widths;
        m_heights = loaded.m_heights;
        m_cells = loaded.m_cells;
        m_merges = loaded.m_merges;
        m_properties = loaded.m_properties;
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmTable;
        return S_OK;
    }

private:
    // Appends to the vectors, so it must run on a fresh table, as Load arranges. The column count
    // is read before the rows because each row is built with that many cells.
    HRESULT LoadFields(ITrmStream* stream) {
        INT columns = 0;
        INT rows = 0;
        INT merges = 0;
        HRESULT result = stream->readPoint(m_insertion);
        if (SUCCEEDED(result))
            result = stream->readDouble(m_scale);
        if (SUCCEEDED(result))
            result = ReadCount(stream, columns);
        for (INT column = 0; SUCCEEDED(result) && column < columns; ++column) {
            m_widths.push_back(0.0);
            result = stream->readDouble(m_widths.back());
        }
        if (SUCCEEDED(result))
            result = ReadCount(stream, rows);
        for (INT row = 0; SUCCEEDED(result) && row < rows; ++row) {
            m_heights.push_back(0.0);
            m_cells.emplace_back(columns);
            result = stream->readDouble(m_heights.back());
            for (INT column = 0; SUCCEEDED(result) && column < columns; ++column)
                result = LoadCell(stream, m_cells.back()[column]);
        }
        if (SUCCEEDED(result))
            result = ReadCount(stream, merges);
        for (INT i = 0; SUCCEEDED(result) && i < merges; ++i) {
            Merge merge{};
            for (INT* value : {&merge.left, &merge.top, &merge.right, &merge.bottom}) {
                if (SUCCEEDED(result))
                    result = stream->readInt(*value);
            }
            m_merges.push_back(merge);
        }
        INT properties = 0;
        if (SUCCEEDED(result))
            result = ReadCount(stream, properties);
        for (INT i = 0; SUCCEEDED(result) && i < properties; ++i) {
            TrmStringW name;
            TRMVariant value;
            result = stream->readString(name);
            if (SUCCEEDED(result))
                result = stream->readVariant(value);
            if (SUCCEEDED(result))
                m_properties.emplace_back(name, value);
        }
        return result;
    }

    // The order of the writes is the stored layout: two strings, four doubles, four integers, then
    // a byte and two integers for each border. LoadCell has to match it step by step, or later
    // values are misread.
    static HRESULT SaveCell(ITrmStream* stream, const TableCell& cell) {
        HRESULT result = stream->writeString(cell.text);
        if (SUCCEEDED(result))
            result = stream->writeString(cell.style);
        for (double value : {cell.textHeight, cell.widthFactor, cell.oblique, cell.margin}) {
            if (SUCCEEDED(result))
                result = stream->writeDouble(value);
        }
        for (INT value : {cell.alignment, cell.lineWeight, cell.flag, cell.mode}) {
            if (SUCCEEDED(result))
                result = stream->writeInt(value);
        }
        for (const Border& border : cell.borders) {
            if (SUCCEEDED(result))
                result = stream->writeByte(border.set ? 1 : 0);
            if (SUCCEEDED(result))
                result = stream->writeInt(border.lineType);
            if (SUCCEEDED(result))
                result = stream->writeInt(border.lineWeight);
        }
        return result;
    }

    static HRESULT LoadCell(ITrmStream* stream, TableCell& cell) {
        HRESULT result = stream->readString(cell.text);
        if (SUCCEEDED(result))
            result = stream->readString(cell.style);
        for (double* value : {&cell.textHeight, &cell.widthFactor, &cell.oblique, &cell.margin}) {
            if (SUCCEEDED(result))
                result = stream->readDouble(*value);
        }
        for (INT* value : {&cell.alignment, &cell.lineWeight, &cell.flag, &cell.mode}) {
            if (SUCCEEDED(result))
                result = stream->readInt(*value);
        }
        for (Border& border : cell.borders) {
            BYTE set = 0;
            if (SUCCEEDED(result))
                result = stream->readByte(set);
            border.set = set != 0;
            if (SUCCEEDED(result))
                result = stream->readInt(border.lineType);
            if (SUCCEEDED(result))
                result = stream->readInt(border.lineWeight);
        }
        return result;
    }

    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    // Row validity is judged by m_cells alone; it holds for m_heights too because both vectors are
    // resized together.
    bool ValidRow(INT row) const { return row >= 0 && row < static_cast<INT>(m_cells.size()); }
    bool ValidColumn(INT column) const { return column >= 0 && column < static_cast<INT>(m_widths.size()); }

    // A row height or column width: logs the call and stores a positive size at a valid index.
    static HRESULT SetSize(const char* call, INT index, double size, bool valid, std::vector<double>& sizes) {
        Log(std::string(call) + " " + std::to_string(index) + " " + Number(size));
        if (!valid || size <= 0)
            return E_INVALIDARG;
        sizes[index] = size;
        return S_OK;
    }

    // A cell's text or style name; empty for a cell outside the table.
    HRESULT GetCellString(INT row, INT column, TrmStringW TableCell::*field, TrmStringW& value) {
        value.Empty();
        const TableCell* cell = At(row, column);
        if (!cell)
            return E_INVALIDARG;
        value = cell->*field;
        return S_OK;
    }

    // A cell setter: logs the call and stores the value unless the cell is outside the table or
    // the value is refused.
    template <class Value>
    HRESULT SetCell(const char* call, INT row, INT column, const std::string& detail, Value TableCell::*field,
                    Value value, bool valid = true) {
        // Value is deduced from both the member pointer and the value, so callers must pass
        // exactly the member's type; that is why the string setters build a TrmStringW.
        Log(Cell(call, row, column) + " " + detail);
        TableCell* cell = At(row, column);
        if (!cell || !valid)
            return E_INVALIDARG;
        cell->*field = std::move(value);
        return S_OK;
    }

    // Null for a cell outside the table, which gives the cell methods their range check. The
    // pointer lasts only until rows or columns are added or removed, since that can move or
    // destroy the cells.
    TableCell* At(INT row, INT column) {
        return ValidRow(row) && ValidColumn(column) ? &m_cells[row][column] : nullptr;
    }

    void InsertAt(INT row, std::vector<TableCell> cells, double height) {
        m_cells.insert(m_cells.begin() + row, std::move(cells));
        m_heights.insert(m_heights.begin() + row, height);
        // A block starting at or below the new row moves down, and one that the row splits grows.
        // For a block over rows 2 to 4, inserting at 2 gives 3 to 5, at 3 gives 2 to 5, and at 5
        // changes nothing.
        for (Merge& merge : m_merges) {
            if (merge.top >= row) {
                ++merge.top;
                ++merge.bottom;
            } else if (merge.bottom >= row) {
                ++merge.bottom;
            }
        }
    }

    void DropMergesOutside() {
        // The lower right corner decides, since a shrinking table loses its last rows and columns
        // first. With 3 rows left, a block over rows 1 to 3 is dropped entirely, not trimmed.
        std::erase_if(m_merges, [this](const Merge& merge) { return !At(merge.bottom, merge.right); });
    }

    bool LoadFrom(ITmDatabase* database, double templateId) {
        IDBElement* element = database->getElement(0, templateId, 0);
        if (!element)
            return false;
        // An element of another kind yields no source table. The element is released on this one
        // path for either result, before the null test can return.
        IDBTable* source = element->getKind() == kDbKindTableTemplate ? element->getTable(0, 0, 0) : nullptr;
        element->Release();
        if (!source)
            return false;
        const bool copied = CopyFrom(*source);
        source->Release();
        return copied;
    }

    bool CopyFrom(IDBTable& source) {
        // The source is checked and opened before anything is cleared, so a failure here leaves
        // the current table as it was.
        if (!source.isValid() || FAILED(source.open(0, 0, 0)))
            return false;
        const INT rows = source.getRowCount();
        const INT columns = source.getColumnCount();
        // Old merges would refer to cells of the replaced grid. Cell formatting falls back to the
        // defaults, as only sizes and texts are taken from the source; properties and the
        // insertion point stay.
        m_merges.clear();
        m_cells.assign(rows, std::vector<TableCell>(columns));
        m_heights.assign(rows, kDefaultRowHeight);
        m_widths.assign(columns, kDefaultColumnWidth);
        for (INT column = 0; column < columns; ++column)
            m_widths[column] = source.getColumnWidth(column);
        for (INT row = 0; row < rows; ++row) {
            m_heights[row] = source.getRowHeight(row);
            for (INT column = 0; column < columns; ++column)
                source.getText(row, column, m_cells[row][column].text);
        }
        source.close();
        return true;
    }

    TmDrawView m_drawView;
    // Indexed by row, then column. The number of rows equals m_heights.size() and each row holds
    // m_widths.size() cells; code that changes one of the three has to change the others.
    std::vector<std::vector<TableCell>> m_cells;
    std::vector<double> m_heights;
    std::vector<double> m_widths;
    std::vector<Merge> m_merges;
    std::vector<std::pair<TrmStringW, TRMVariant>> m_properties;
    TmGePoint3d m_insertion;
    double m_scale = 1.0;
    INT m_lineWeight = 0;
    bool m_flagAttribute = false;
    INT m_intAttribute = 0;
};

// The comma expression registers the factory during static initialisation; the constant itself
// only carries the value true.
const bool gRegistered = (trm::RegisterPlatformClass(CLSID_TmTable, &TmTable::Create, u"Table"), true);

}  // namespace

trmWorkID TmEntityRecord::getId() const {
    return m_owner.getWorkID();
}

HRESULT TmEntityRecord::update() {
    Log("record update");
    // Without a platform part there is nothing to update, and S_FALSE still counts as success for
    // SUCCEEDED. The object manager is used only when the part exists.
    return m_owner.platformPart() ? gpTmObjManager->updateObject(&m_owner) : S_FALSE;
}
