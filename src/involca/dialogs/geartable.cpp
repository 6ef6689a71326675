// The building steps every gear table shares, the placement of a built table and the check
// method radios of the table dialogs.
#include "geartable.h"

#include <algorithm>

#include "dlgservices.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/table.h"
#include "tmtyp/textconverter.h"
#include "win/afxwin.h"

namespace {

constexpr INT kColumns = 3;
// At scale 1 the table is 65 + 10 + 35 = 110 wide; the placement sums the widths from the table
// itself, so a change here needs none there.
constexpr double kColumnWidths[kColumns] = {65, 10, 35};
constexpr double kRowHeight = 7;
constexpr double kTextHeight = 2.5;
constexpr INT kAlignments[kColumns] = {4, 5, 4};
constexpr INT kLineMain = 1;
constexpr INT kLineThin = 2;
constexpr INT kTextStyleKind = 1;
// The inner edges drawn thin: column 0 top, right, bottom; column 1 all; column 2 left, top, bottom.
constexpr INT kThinEdges[kColumns] = {14, 15, 11};

// The answer carries a reference the caller must release. A null object and a refused interface
// both give null, so callers test only the result.
template <class I>
I* Query(IUnknown* object, REFIID iid) {
    void* answer = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &answer)))
        return nullptr;
    return static_cast<I*>(answer);
}

// Takes the pointer by reference and nulls it, so releasing twice does no harm.
template <class I>
void ReleaseOf(I*& pointer) {
    if (pointer)
        pointer->Release();
    pointer = nullptr;
}

// The placement's sink: every cursor move puts the table's right edge at the cursor.
class CGearTableInsert : public IUniEntMonitorSink {
public:
    explicit CGearTableInsert(ITmTableGeometry* geometry) : m_pGeometry(geometry) {}
    virtual ~CGearTableInsert() = default;

    // Input without a geometry or an item is accepted and moves nothing.
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE*, void*) override {
        if (!m_pGeometry || !input)
            return S_OK;
        double width = 0;
        for (INT column = m_pGeometry->getColumnCount() - 1; column >= 0; --column)
            width += m_pGeometry->getColumnWidth(column);
        // The column widths are unscaled, so the sum is scaled once. At scale 2 a table of 110
        // takes 220, and a cursor at x = 300 puts the insertion point at x = 80.
        width *= m_pGeometry->getScale();
        const TmGePoint3d& cursor = input->cursorPoint;
        m_pGeometry->setInsertionPoint(0, cursor.x - width, cursor.y, 0);
        m_pGeometry->record.update();
        return S_OK;
    }

private:
    // Borrowed: the geometry must outlive the sink's time on the monitor.
    ITmTableGeometry* m_pGeometry;
};

}  // namespace

// After HandOver the entity pointer is null, so the reference given to the holder is not released
// here.
GearTableBuilder::~GearTableBuilder() {
    ReleaseOf(m_pConverter);
    ReleaseOf(m_pTable);
    ReleaseOf(m_pEntity);
}

bool GearTableBuilder::Create(CWnd* owner, bool sayMissingTable) {
    TComPtr<ITmObject> entity = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTable) : nullptr;
    m_pTable = Query<ITmTable>(entity.Get(), IID_ITmTable);
    if (!m_pTable) {
        if (sayMissingTable)
            GearMessageBox(owner, IDS_TABLE_CREATION_ERROR, MB_OK);
        return false;
    }
    m_pEntity = entity.Get();
    // The smart pointer drops its own reference when Create returns, so the builder needs one for
    // itself.
    m_pEntity->AddRef();
    TComPtr<ITmObject> converter = gpTmObjManager->createObject(CLSID_TmTextConverter);
    m_pConverter = Query<ITmTextConverter>(converter.Get(), IID_ITmTextConverter);
    // The entity and table obtained so far stay in the members, and the destructor releases them.
    if (!m_pConverter) {
        GearMessageBox(owner, IDS_TABLE_CREATION_ERROR, MB_OK);
        return false;
    }
    return true;
}

// Needs a successful Create. The line types and weights read here stay in the members for
// CloseBlocks, ThickTop and ThickBottom, so those must come after it; their thick edges would
// otherwise be drawn with zeros and then be overwritten by the thin ones.
void GearTableBuilder::Format(INT rows) {
    ITmDocument* document = nullptr;
    // An entity without the drawing interface leaves the document null, and the styles are then
    // asked for with that null.
    if (ITmDrawEntity* drawing = Query<ITmDrawEntity>(m_pEntity, IID_ITmDrawEntity)) {
        document = drawing->getDocument();
        drawing->Release();
    }
    TrmStringW style;
    if (gpTmStyleManager) {
        m_mainType = gpTmStyleManager->getLineType(kLineMain, document);
        m_mainWeight = gpTmStyleManager->getLineWeight(kLineMain, document);
        m_thinType = gpTmStyleManager->getLineType(kLineThin, document);
        m_thinWeight = gpTmStyleManager->getLineWeight(kLineThin, document);
        gpTmStyleManager->getStyleName(kTextStyleKind, style);
    }
    m_pTable->setColumnCount(kColumns);
    m_pTable->setRowCount(rows);
    for (INT column = 0; column < kColumns; ++column)
        m_pTable->setColumnWidth(column, kColumnWidths[column]);
    for (INT row = 0; row < rows; ++row) {
        m_pTable->setRowHeight(row, kRowHeight);
        for (INT column = 0; column < kColumns; ++column)
            m_pTable->setCellAlignment(row, column, kAlignments[column]);
        m_pTable->setCellBorder(row, 0, kCellEdgeLeft, m_mainType, m_mainWeight);
        // The masks leave out the outer edges: 14 lacks the left bit (1) and 11 the right bit (4),
        // so the thick frame sides set around this loop are not asked for again as thin.
        for (INT column = 0; column < kColumns; ++column)
            m_pTable->setCellBorder(row, column, kThinEdges[column], m_thinType, m_thinWeight);
        m_pTable->setCellBorder(row, 2, kCellEdgeRight, m_mainType, m_mainWeight);
        for (INT column = 0; column < kColumns; ++column) {
            m_pTable->setCellTextHeight(row, column, kTextHeight);
            m_pTable->setCellTextStyle(row, column, style);
            m_pTable->setCellLineWeight(row, column, m_thinWeight);
        }
    }
}

void GearTableBuilder::SetText(INT row, INT column, LPCWSTR text) {
    m_pTable->setCellText(row, column, text ? text : u"");
}

// One converter serves every call, so the main text is set first, the subscript added to it, and
// the result read out before the next symbol. Only a null subscript is skipped; an empty one still
// reaches the converter.
TrmStringW GearTableBuilder::Symbol(LPCWSTR main, LPCWSTR subscript, bool second) {
    if (second)
        m_pConverter->setText2(main);
    else
        m_pConverter->setText(main);
    if (subscript)
        m_pConverter->addSubscript(subscript);
    TrmStringW text;
    m_pConverter->getText(text);
    return text;
}

TrmStringW GearTableBuilder::Tolerance(LPCWSTR value, LPCWSTR upper, LPCWSTR lower) {
    TrmStringW main(value);
    // The blank belongs to the main text, so it stands between value and deviations: "12.5"
    // becomes "12.5 " before they are added.
    main += u" ";
    m_pConverter->setText(main);
    m_pConverter->addTolerance(upper, lower, 0);
    TrmStringW text;
    m_pConverter->getText(text);
    return text;
}

// Rows count from 0: with lastRows {3, 7} the top of row 0 and the bottoms of rows 3 and 7 turn
// thick across all three columns. A count of 0 draws the top alone.
void GearTableBuilder::CloseBlocks(const INT* lastRows, int count) {
    for (INT column = 0; column < kColumns; ++column) {
        m_pTable->setCellBorder(0, column, kCellEdgeTop, m_mainType, m_mainWeight);
        for (int i = 0; i < count; ++i)
            m_pTable->setCellBorder(lastRows[i], column, kCellEdgeBottom, m_mainType, m_mainWeight);
    }
}

void GearTableBuilder::ThickTop(INT row) {
    for (INT column = 0; column < kColumns; ++column)
        m_pTable->setCellBorder(row, column, kCellEdgeTop, m_mainType, m_mainWeight);
}

void GearTableBuilder::ThickBottom(INT row, INT column) {
    m_pTable->setCellBorder(row, column, kCellEdgeBottom, m_mainType, m_mainWeight);
}

void GearTableBuilder::SetFlag(INT row, INT column, INT flag) {
    m_pTable->setCellFlag(row, column, flag);
}

// Columns come before rows here, the reverse of SetText and SetFlag: Merge(0, 4, 2, 4) joins the
// whole of row 4.
void GearTableBuilder::Merge(INT column0, INT row0, INT column1, INT row1) {
    m_pTable->mergeCells(column0, row0, column1, row1);
}

// Moves the builder's reference without a new AddRef and releases what the holder had before. Call
// it once: a second call would release the table and leave null in the holder. The cell methods
// still work afterwards, through the separate table pointer.
void GearTableBuilder::HandOver(ITmObject*& holder) {
    if (holder)
        holder->Release();
    holder = m_pEntity;
    m_pEntity = nullptr;
}

HRESULT InsertGearTable(ITmObject* table) {
    if (!table)
        return E_POINTER;
    if (ITmDrawEntity* drawing = Query<ITmDrawEntity>(table, IID_ITmDrawEntity)) {
        // A null id marks a table not yet in the document; it is stored before its work id is
        // given to the monitor.
        const bool isNew = drawing->record.getId().IsNull();
        drawing->Release();
        if (isNew) {
            const HRESULT status = gpTmObjManager->updateObject(table, 0);
            if (FAILED(status))
                return status;
        }
    }
    // The platform's monitor comes without a reference of its own.
    IEntityMonitor* monitor = gpTmContext ? static_cast<IEntityMonitor*>(gpTmContext->getDrawContext()) : nullptr;
    if (!monitor)
        return E_FAIL;
    ITmTableGeometry* geometry = Query<ITmTableGeometry>(table, IID_ITmTableGeometry);
    CGearTableInsert sink(geometry);
    MonitorOptions options;  // every byte set, the reserved ones zero
    // The sink lives on this stack frame and uses the geometry, so it is detached right after the
    // input, before the geometry is released and the function returns.
    monitor->setSink(&sink, &options);
    trmWorkIDArray ids;
    ids.Add(table->getWorkID());
    monitor->setWorkIds(ids);
    PipeGeometryItem input;
    const INT result = monitor->getInput(LoadResourceText(IDS_TABLE_PLACEMENT), 1, &input, 0, nullptr);
    monitor->setSink(nullptr, static_cast<const PipeEndFlags*>(nullptr));
    if (geometry)
        geometry->Release();
    // Any nonzero answer removes the table, even one that was in the document before this call.
    // Callers should compare the result with 0, as a positive answer would pass SUCCEEDED.
    if (result != 0) {
        gpTmObjManager->removeObject(table->getWorkID());
        gpTmObjManager->regenAll();
    }
    return result;
}

bool CheckClickedRadio(CWnd& dialog, WPARAM command, const int* radios, int count) {
    const int clicked = LOWORD(command);
    // The low word is the control, the high word its notification; an id outside the list leaves
    // every radio as it was.
    if (HIWORD(command) != BN_CLICKED || std::find(radios, radios + count, clicked) == radios + count)
        return false;
    for (int i = 0; i < count; ++i)
        CheckDialogItem(dialog, radios[i], radios[i] == clicked);
    return true;
}
