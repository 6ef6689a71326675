// The sheets of the drawing-table sink: beginning and ending an export, sheet tables made from
// templates or taken over from an earlier export of the same specification, further sheets,
// their places in the drawing, their properties and the list of execution sheets.
#include <algorithm>
#include <bit>

#include "bomsheetmodule.h"
#include "resource.h"
#include "exportlines.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "tablesink.h"
#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/table.h"
#include "tmtyp/transactions.h"
#include "win/debug.h"

namespace {

constexpr DWORD kFlagsDeferredPlacement = 0x400000;
constexpr UINT kMessageStyle = 48;
constexpr INT kTablesRequest = 24;
constexpr INT kPlacementParameter = 5062;
constexpr INT kPlacementScope = 0x8000;
constexpr INT kMaxListedGroups = 8;
constexpr INT kMainLineKind = 1;

constexpr const char16_t* kTemplateIdProperty = u"Specification table template UID";
constexpr const char16_t* kSheetNumberProperty = u"Specification Sheet Number";
constexpr const char16_t* kSheetHeightProperty = u"Specification Sheet Height";
constexpr const char16_t* kOwnerProperty = u"Specification object ID";

ITmTable* TableView(ITmObject* object) {
    ITmTable* table = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_ITmTable, reinterpret_cast<void**>(&table))) || !table)
        return nullptr;
    table->Release();  // the object's holder keeps it
    return table;
}

TRMVariant Property(ITmTable* table, LPCWSTR name) {
    TRMVariant value;
    table->getObjectProperty(name, value, kTableAccess);
    return value;
}

void SetProperty(ITmTable* table, LPCWSTR name, const TRMVariant& value) {
    table->setObjectProperty(name, value, kTableAccess);
}

TComPtr<ITmObject> NewTableObject() {
    return gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTable) : TComPtr<ITmObject>();
}

INT PlacementParameter() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    ITmDefParamManager* params = document ? document->getParams() : nullptr;
    if (!params)
        params = gpTmDefParamManager;
    return params ? params->getInt(kPlacementParameter, kPlacementScope) : 0;
}

// Moves the table by the distance from `from` to `to`.
void MoveTable(ITmTable* table, const TmGePoint3d& from, const TmGePoint3d& to) {
    ITmTableGeometry* geometry = nullptr;
    if (FAILED(table->QueryInterface(IID_ITmTableGeometry, reinterpret_cast<void**>(&geometry))) || !geometry)
        return;
    const TmGePoint3d insertion = table->getInsertionPoint();
    geometry->setInsertionPoint(0, insertion.x + to.x - from.x, insertion.y + to.y - from.y, insertion.z + to.z - from.z);
    geometry->Release();
}

// A position answer that lets the sheets be placed: chosen, or chosen for the rest of the export.
bool IsPositionChosen(INT answer) {
    return answer == 0 || answer == -3;
}

// The settings keep a template id as the bits of its double.
double TemplateId(LONGLONG bits) {
    return std::bit_cast<double>(bits);
}

}  // namespace

double TRMTableSpcExport::TemplateIdOf(bool first) const {
    const double firstId = TemplateId(m_settings.firstSheetTemplateId);
    const double nextId = m_settings.nextSheetTemplateId ? TemplateId(m_settings.nextSheetTemplateId) : firstId;
    return first ? firstId : nextId;
}

ITmTable* TRMTableSpcExport::AppendSheet(const TComPtr<ITmObject>& object) {
    m_sheets.push_back(object);
    return TableView(object.Get());
}

// ---------------------------------------------------------------------------------------------
// Sheets of an earlier export

void TRMTableSpcExport::CollectExportedSheets() {
    trmWorkIDArray ids;
    if (!gpTmObjManager || FAILED(gpTmObjManager->getObjectsByClass(DocViewRequest(kTablesRequest, CLSID_TmTable), ids)))
        return;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        ITmTable* table = TableView(gpTmObjManager->getObject(ids.GetAt(i)));
        if (!table)
            continue;
        const TRMVariant number = Property(table, kSheetNumberProperty);
        const TRMVariant owner = Property(table, kOwnerProperty);
        if (number.GetType() != TRMVT_INT || number.ToInt() < 1 || owner.GetType() != TRMVT_WORKID ||
            !(owner.ToWorkID() == m_specificationId))
            continue;
        ExportedSheetInfo info;
        info.objectId = ids.GetAt(i);
        info.templateId = Property(table, kTemplateIdProperty).ToDouble();
        info.sheetNumber = number.ToInt();
        info.sheetHeight = Property(table, kSheetHeightProperty).ToDouble();
        TmGePoint3d upper;
        table->getExtents(info.corner, upper);
        table->getEntityAttributes(info.flagAttribute, info.intAttribute);
        if (info.sheetNumber == 1) {
            m_oldFirstSheet = true;
            m_heightLimit = info.sheetHeight;
        }
        if (m_recreate)
            gpTmObjManager->removeObject(info.objectId);
        else
            m_exported.push_back(info);
    }
}

// Old sheets are taken over only while every one was made from the template its sheet uses now
// (the first-sheet template for sheet 1, the effective next-sheets template for the others).
void TRMTableSpcExport::EraseOldSheets(bool all) {
    for (auto info = m_exported.begin(); info != m_exported.end(); ++info) {
        if ((all || info->marked) && gpTmObjManager)
            gpTmObjManager->removeObject(info->objectId);
    }
    if (all)
        m_exported.clear();
}

void TRMTableSpcExport::PrepareExistingSheets() {
    for (ExportedSheetInfo& info : m_exported) {
        ITmTable* old = gpTmObjManager ? TableView(gpTmObjManager->getObject(info.objectId)) : nullptr;
        TComPtr<ITmObject> holder = NewTableObject();
        ITmTable* source = TableView(holder.Get());
        if (!old || !source || !source->loadTemplate(info.templateId))
            continue;
        ScanTemplate(source, true, old, false);
        if (m_repeatRow >= 0) {
            info.marked = 1;
            continue;
        }
        for (INT line = 1; line <= m_lastLine; ++line) {
            for (const TemplateCell& cell : m_cells) {
                if (IsHeaderKey(cell.key))
                    old->setCellText(RowOfLine(line, &cell), cell.column, u"");
            }
        }
    }
    EraseOldSheets(false);
}

// ---------------------------------------------------------------------------------------------
// Making sheets

bool TRMTableSpcExport::ReuseRecordedSheet(double templateId) {
    if (!m_update || m_recreate)
        return false;
    for (const ExportedSheetInfo& info : m_exported) {
        if (info.sheetNumber != m_sheet + 1 || info.marked)
            continue;
        if (info.templateId != templateId)
            return false;
        ITmObject* object = gpTmObjManager ? gpTmObjManager->getObject(info.objectId) : nullptr;
        if (!object)
            return false;
        m_sheets.emplace_back(object);
        return true;
    }
    return false;
}

// The templates of the stored style of the export's style name stand in for templates the
// database lacks; they are read once per export and then serve every later sheet too.
double TRMTableSpcExport::FallbackTemplateId(bool first) {
    if (m_fallback.firstSheetTemplateId == 0 && !m_styleName.IsEmpty()) {
        OutputDebugStringW(u"TableId to export specification is null. Try to use default.");
        if (gpTmNotificator)
            gpTmNotificator->notify(LoadModuleString(IDS_TABLE_MISSING_TEMPLATE), 1, 0, nullptr, 0);
        if (ISpecificationStyle* style = LoadStyleByName(m_styleName, nullptr)) {
            m_fallback = ReadTableExportSettings(style);
            style->Release();
        }
        if (!m_fallback.nextSheetTemplateId)
            m_fallback.nextSheetTemplateId = m_fallback.firstSheetTemplateId;
    }
    return TemplateId(first ? m_fallback.firstSheetTemplateId : m_fallback.nextSheetTemplateId);
}

// The templates of the database write their header row in one language: a caption the library
// knows in any language shows in the session's, while a text the template's maker wrote stays.
void TRMTableSpcExport::ShowCaptions(ITmTable* table) const {
    struct Caption {
        UINT full, brief;
    };
    static constexpr Caption kCaptions[] = {
        {IDS_TABLE_CAPTION_FORMAT, IDS_TABLE_CAPTION_FORMAT_SHORT},
        {IDS_TABLE_CAPTION_ZONE, IDS_TABLE_CAPTION_ZONE_SHORT},
        {IDS_TABLE_CAPTION_POSITION, IDS_TABLE_CAPTION_POSITION},
        {IDS_TABLE_CAPTION_DESIGNATION, IDS_TABLE_CAPTION_DESIGNATION},
        {IDS_TABLE_CAPTION_NAME, IDS_TABLE_CAPTION_NAME},
        {IDS_TABLE_CAPTION_COUNT, IDS_TABLE_CAPTION_COUNT},
        {IDS_TABLE_CAPTION_NOTE, IDS_TABLE_CAPTION_NOTE},
        {IDS_TABLE_SHEET, IDS_TABLE_SHEET},
        {IDS_TABLE_SHEETS, IDS_TABLE_SHEETS},
    };
    for (INT row = 0; row < table->getRowCount(); ++row) {
        for (INT column = 0; column < table->getColumnCount(); ++column) {
            TrmStringW text;
            if (FAILED(table->getCellText(row, column, text)) || text.IsEmpty() || text.GetString()[0] == u'$')
                continue;
            for (const Caption& caption : kCaptions) {
                if (IsModuleTextInAnyLanguage(caption.full, text) || IsModuleTextInAnyLanguage(caption.brief, text)) {
                    FitCaption(table, row, column, caption.full, caption.brief);
                    break;
                }
            }
        }
    }
}

// A caption wider than its cell is written at the smallest drafting height; one still too
// wide there takes its short form, so that no caption runs into the next column.
void TRMTableSpcExport::FitCaption(ITmTable* table, INT row, INT column, UINT caption, UINT shortCaption) const {
    constexpr double kSmallestDraftingHeight = 1.8;
    const TemplateCell cell{TrmStringW(), table, row, column};
    const auto fits = [&](const TrmStringW& text) {
        return MeasureCellCapacity(cell, text) >= text.GetLength();
    };
    TrmStringW text = LoadModuleString(caption);
    table->setCellText(row, column, text);
    if (fits(text) || table->getCellTextHeight(row, column) <= kSmallestDraftingHeight)
        return;
    table->setCellTextHeight(row, column, kSmallestDraftingHeight);
    if (!fits(text))
        table->setCellText(row, column, LoadModuleString(shortCaption));
}

// The table records the template it was made from, so that a later update compares the right id.
ITmTable* TRMTableSpcExport::LoadTemplateTable(double templateId, bool first) {
    TComPtr<ITmObject> object = NewTableObject();
    ITmTable* table = TableView(object.Get());
    if (!table)
        return nullptr;
    double used = templateId;
    if (!table->loadTemplate(used)) {
        used = FallbackTemplateId(first);
        if (!used || !table->loadTemplate(used))
            return nullptr;
    }
    ShowCaptions(table);
    // New tables take the line weight of the drawing's main lines.
    if (gpTmStyleManager)
        table->setEntityLineWeight(gpTmStyleManager->getLineWeight(kMainLineKind, nullptr));
    SetProperty(table, kTemplateIdProperty, TRMVariant(used));
    return AppendSheet(object);
}

ITmTable* TRMTableSpcExport::CreateSheetTable(bool first) {
    const double templateId = TemplateIdOf(first);
    if (templateId == 0) {
        ShowSpcMessage(LoadModuleString(IDS_TABLE_NOT_DEFINED), kMessageStyle);
        return nullptr;
    }
    ITmTable* table = ReuseRecordedSheet(templateId) ? GetSheetTable(GetSheetCount() - 1) : LoadTemplateTable(templateId, first);
    if (!table) {
        ShowSpcMessage(LoadModuleString(IDS_TABLE_NOT_FOUND), kMessageStyle);
        return nullptr;
    }
    if (first)
        SetProperty(table, u"SolidWorks refresh spec tables", TRMVariant(m_settings.updateExportedSheets));
    SetProperty(table, u"SolidWorkds export word wrap", TRMVariant(m_wordWrap));
    return table;
}

// A sheet whose table cannot be made ends the export there: the lines after it have no place,
// so none is written and the end reports the export failed (the sheets before it stay placed).
void TRMTableSpcExport::StartNewSheet() {
    if (m_sheetLost) {
        // Lines still count round a page, so that the driver's page breaks end.
        m_line = 1;
        return;
    }
    WriteTitleFields();
    ++m_sheet;
    m_line = 1;
    if (!GetSheetTable(m_sheet)) {
        ITmTable* table = CreateSheetTable(m_sheet <= 0);
        if (!table) {
            m_sheetLost = true;
            return;
        }
        ScanTemplate(table, true, nullptr, true);
    }
    if (m_sheet > 0 && PlaceSheet(m_sheet - 1, false) == -2)
        m_placementCancelled = true;
    m_sheetEmpty = true;
}

// ---------------------------------------------------------------------------------------------
// Placing

void TRMTableSpcExport::ClearMarkers(ITmTable* table) {
    INT row = -1, column = -1;
    while (table->findText(u"$", row, column, 1) == S_OK) {
        TrmStringW text;
        table->getCellText(row, column, text);
        if (text.GetLength() > 0 && text.GetString()[0] == u'$')
            table->setCellText(row, column, u"");
    }
}

void TRMTableSpcExport::WriteSheetProperties(ITmTable* table, INT index, double height) {
    SetProperty(table, u"Table was exported from specification", TRMVariant(true));
    SetProperty(table, kSheetNumberProperty, TRMVariant(index + 1));
    SetProperty(table, kSheetHeightProperty, TRMVariant(height));
    SetProperty(table, kOwnerProperty, TRMVariant(m_specificationId));
}

// A corner of the table on the first corner: the left one when the second corner lies at or
// right of the first, the top one when the first lies at or above the second.
void TRMTableSpcExport::MoveToFirstCorner(ITmTable* table) {
    if (gpTmObjManager)
        gpTmObjManager->updateObject(table);
    TmGePoint3d lower, upper;
    table->getExtents(lower, upper);
    const TmGePoint3d corner(m_corner2.x >= m_corner1.x ? lower.x : upper.x,
                             m_corner1.y >= m_corner2.y ? upper.y : lower.y, lower.z);
    MoveTable(table, corner, TmGePoint3d(m_corner1.x, m_corner1.y, corner.z));
}

// Where a sheet goes, and the height it records: the place of the sheet it replaces, the place
// the person chose, else as the platform's parameter says (placed by the user, or to the right
// of the sheet before it).
double TRMTableSpcExport::MoveSheet(ITmTable* table, INT index) {
    for (const ExportedSheetInfo& info : m_exported) {
        if (m_update && info.sheetNumber == index + 1) {
            if (gpTmObjManager)
                gpTmObjManager->updateObject(table);
            TmGePoint3d lower, upper;
            table->getExtents(lower, upper);
            MoveTable(table, lower, info.corner);
            bool flag = false;
            INT ignored = 0;
            table->getEntityAttributes(flag, ignored);
            table->setEntityAttributes(flag, info.intAttribute);
            return info.sheetHeight;
        }
    }
    if (m_placeByRectangle) {
        MoveToFirstCorner(table);
        return m_heightLimit;
    }
    const INT mode = PlacementParameter();
    if (mode == 0 || index == 0) {
        if (table->PlaceAndEdit(2) < 0)
            m_placementCancelled = true;
        return 0;
    }
    ITmTable* previous = GetSheetTable(index - 1);
    if (mode != 1 || !previous)
        return 0;
    TmGePoint3d lower, upper;
    previous->getExtents(lower, upper);
    const TmGePoint3d insertion = previous->getInsertionPoint();
    MoveTable(table, table->getInsertionPoint(), TmGePoint3d(insertion.x + (upper.x - lower.x), insertion.y, insertion.z));
    return 0;
}

INT TRMTableSpcExport::PlaceSheet(INT index, bool last) {
    if (m_placementCancelled)
        return -2;
    if (m_deferredPlacement)
        return 0;
    ITmTable* table = GetSheetTable(index);
    if (!table)
        return -1;
    ClearMarkers(table);
    bool recordedNext = false;
    for (const ExportedSheetInfo& info : m_exported) {
        if (m_update && info.sheetNumber == index + 2) {
            m_heightLimit = info.sheetHeight;
            recordedNext = true;
        }
    }
    const double height = MoveSheet(table, index);
    if (m_placementCancelled)
        return -2;
    WriteSheetProperties(table, index, height);
    if (gpTmObjManager)
        gpTmObjManager->updateObject(table);
    m_placedSheets = std::max(m_placedSheets, index + 1);
    // The next sheet's place is asked for as soon as this one stands.
    if (m_placeByRectangle && !last && !recordedNext && !IsPositionChosen(AskSheetPosition(m_sheet)))
        m_placementCancelled = true;
    return m_placementCancelled ? -2 : 0;
}

// ---------------------------------------------------------------------------------------------
// Beginning and ending

INT TRMTableSpcExport::BeginExport(LPCWSTR, LPCWSTR, INT, LPCWSTR) {
    m_exported.clear();
    m_sheets.clear();
    m_titleFields.clear();
    m_sheetCountCells.clear();
    m_sheetNumberCells.clear();
    m_groupSheets.clear();
    m_sheet = 0;
    m_line = 1;
    m_repeatRow = -1;
    m_placementCancelled = false;
    m_placedSheets = 0;
    m_sheetLost = false;
    m_sheetEmpty = true;
    m_oldFirstSheet = false;
    m_placementMode = 3;
    m_update = m_settings.updateExportedSheets != 0;
    m_deferredPlacement = PlatformFlagsWord() == kFlagsDeferredPlacement;
    m_placeByRectangle = m_settings.placeByRectangle != 0 && !(PlatformFlagsWord() & kFlagsDeferredPlacement);
    if (m_update) {
        CollectExportedSheets();
        for (const ExportedSheetInfo& info : m_exported) {
            if (info.templateId != TemplateIdOf(info.sheetNumber == 1)) {
                EraseOldSheets(true);
                m_recreate = 1;
                break;
            }
        }
        if (!m_recreate)
            PrepareExistingSheets();
        if (gpTmObjManager)
            gpTmObjManager->regenAll();
    }
    ITmTable* table = CreateSheetTable(true);
    if (!table)
        return kSpcExportFailed;
    ScanTemplate(table, true, nullptr, true);
    // Escape at the first sheet's place cancels the export: the sheet begun goes with it.
    if (m_placeByRectangle && !m_oldFirstSheet && !IsPositionChosen(AskSheetPosition(0)))
        return kSpcExportCancelled;
    return kSpcExportOk;
}

TrmStringW TRMTableSpcExport::SheetListLine(INT group, INT firstSheet, INT lastSheet) const {
    const INT last = std::min(m_maxExecution, group * 10 + 9);
    const INT sheets = lastSheet - firstSheet + 1;
    TrmStringW numbers;
    if (sheets <= 1)
        numbers.Format(u"%i", firstSheet + 1);
    else if (sheets == 2)
        numbers.Format(u"%i, %i", firstSheet + 1, lastSheet + 1);
    else if (sheets == 3)
        numbers.Format(u"%i, %i, %i", firstSheet + 1, firstSheet + 2, lastSheet + 1);
    else
        numbers.Format(u"%i...%i", firstSheet + 1, lastSheet + 1);
    TrmStringW line;
    line.Format(u"%i...%i - %s %s", group * 10, last,
                LoadModuleString(sheets <= 1 ? IDS_TABLE_SEE_SHEET : IDS_TABLE_SEE_SHEETS).GetString(),
                numbers.GetString());
    return line;
}

void TRMTableSpcExport::WriteExecutionSheetList() {
    ITmTable* first = GetSheetTable(0);
    if (m_groupSheets.empty() || !first)
        return;
    const TrmStringW caption = LoadModuleString(IDS_TABLE_PERFORMANCES);
    const TrmStringW listKey = LoadModuleString(IDS_TABLE_PERFORMANCE_SHEETS);
    // A fresh copy of the first template only tells where the two cells are.
    TComPtr<ITmObject> holder = NewTableObject();
    ITmTable* source = TableView(holder.Get());
    if (!source || !source->loadTemplate(TemplateIdOf(true)))
        return;
    const std::vector<TemplateCell> cells = m_cells;
    ScanTemplate(source, true, nullptr, false);
    const TemplateCell* title = FindCell(2, caption, caption);
    const TemplateCell* list = FindCell(2, listKey, listKey);
    if (title && title->row < first->getRowCount())
        first->setCellText(title->row, title->column, caption);
    if (title && list && m_maxExecution >= 0) {
        INT k = 0;
        for (auto group = m_groupSheets.begin(); group != m_groupSheets.end() && k < kMaxListedGroups; ++group, ++k) {
            const auto next = std::next(group);
            const INT lastSheet = next == m_groupSheets.end() ? GetSheetCount() - 1 : next->second - 1;
            first->setCellText(title->row + k, list->column, SheetListLine(group->first, group->second, lastSheet));
            if (m_maxExecution <= group->first * 10 + 9)
                break;
        }
    }
    m_cells = cells;
}

void TRMTableSpcExport::NumberSheets() {
    for (const TemplateCell& cell : m_sheetCountCells) {
        TrmStringW count;
        count.Format(u"%i", GetSheetCount());
        cell.table->setCellText(cell.row, cell.column, count);
    }
    if (m_sheetNumberCells.size() <= 1 || GetSheetCount() <= 1)
        return;
    for (size_t i = 0; i < m_sheetNumberCells.size(); ++i) {
        TrmStringW number;
        number.Format(u"%i", static_cast<INT>(i) + 1);
        m_sheetNumberCells[i].table->setCellText(m_sheetNumberCells[i].row, m_sheetNumberCells[i].column, number);
    }
}

void TRMTableSpcExport::RemoveSurplusSheets() {
    if (!m_update || m_recreate || !gpTmObjManager)
        return;
    for (const ExportedSheetInfo& info : m_exported) {
        if (info.sheetNumber > GetSheetCount())
            gpTmObjManager->removeObject(info.objectId);
    }
    gpTmObjManager->regenAll();
}

// The last sheet leaves the export with the cells that count and number it: they would be
// written into a table that is gone.
void TRMTableSpcExport::DropLastSheet() {
    ITmTable* table = GetSheetTable(GetSheetCount() - 1);
    std::erase_if(m_sheetCountCells, [&](const TemplateCell& cell) { return cell.table == table; });
    m_sheets.pop_back();
    m_sheetNumberCells.resize(std::min(m_sheetNumberCells.size(), m_sheets.size()));
    m_sheet = GetSheetCount() - 1;
}

// Escape at a later sheet's place keeps the sheets placed before it: the sheets without a place
// leave the drawing (they would all stand on one spot), the sheets are counted anew, and the
// person is told from which sheet on the table is left out. Without any sheet placed the export
// stays cancelled.
void TRMTableSpcExport::KeepPlacedSheets() {
    if (!m_placementCancelled || m_placedSheets == 0)
        return;
    m_placementCancelled = false;
    if (m_placedSheets >= GetSheetCount())
        return;
    const INT firstLeftOut = m_placedSheets + 1;
    while (GetSheetCount() > m_placedSheets) {
        ITmTable* table = GetSheetTable(GetSheetCount() - 1);
        const trmWorkID id = table ? table->getWorkID() : trmWorkID();
        if (gpTmObjManager && !id.IsNull() && gpTmObjManager->getObject(id))
            gpTmObjManager->removeObject(id);
        DropLastSheet();
    }
    NumberSheets();
    TrmStringW text;
    text.Format(LoadModuleString(IDS_SHEETS_NOT_PLACED).GetString(), firstLeftOut);
    if (gpTmNotificator)
        gpTmNotificator->notify(text, 1, 0, nullptr, 0);
}

INT TRMTableSpcExport::EndExport() {
    bool dropped = false;
    if (m_sheet == GetSheetCount() - 1) {
        WriteTitleFields();
        if (m_sheetEmpty && m_sheet > 0) {
            DropLastSheet();
            dropped = true;
        } else if (m_repeatRow >= 0) {
            CurrentSheet()->deleteRow(m_repeatRow);
        }
    }
    WriteExecutionSheetList();
    NumberSheets();
    if (m_deferredPlacement) {
        m_deferredPlacement = false;
        for (INT i = 0; i < GetSheetCount(); ++i)
            PlaceSheet(i, i == GetSheetCount() - 1);
    } else if (!dropped) {
        PlaceSheet(GetSheetCount() - 1, true);
    }
    KeepPlacedSheets();
    RemoveSurplusSheets();
    for (INT i = 0; i < GetSheetCount() && gpTmObjManager; ++i)
        gpTmObjManager->updateObject(GetSheetTable(i));
    if (m_sheetLost)
        return kSpcExportFailed;
    // The first sheet's place not given cancels the whole export: the drawing is put back as it was.
    return m_placementCancelled ? kSpcExportCancelled : kSpcExportOk;
}

// ---------------------------------------------------------------------------------------------
// The specification's drawing export

namespace {

// The recreate-tables word travels with the specification as a data block of its own.
constexpr const char16_t* kRecreateBlock = u"RecreateTables";

INT RecreateWord(CSpecification& spec) {
    INT word = 0;
    spec.GetDataBlock(kRecreateBlock, &word, sizeof word);
    return word;
}

}  // namespace

INT CSpecification::ExportToDrawing() {
    ISpecificationExport* exporter = GetTableExport();
    if (!exporter) {
        exporter = new TRMTableSpcExport(GetOwnerId(), RecreateWord(*this));
        if (!exporter) {
            SetLastError(kSpcErrorUnsupportedKind);
            return 0;
        }
        SetTableExport(exporter);
    }
    if (ISpecificationStyle* style = GetStyle()) {
        const SpcTableExportSettings settings = ReadTableExportSettings(style);
        exporter->SetTableSettings(&settings, style->GetName());
        exporter->SetWordWrap(ReadStyleSettings(style).WrapToNextLine != 0);
    }
    exporter->SetRecreateTables(RecreateWord(*this));
    // The sheets of an earlier export are emptied, replaced or erased on the way: an export that
    // fails part way puts the drawing back as it was, so that nothing of the earlier one is lost.
    if (gpTmTransManager)
        gpTmTransManager->startTransaction();
    const bool done = ExportTo(exporter);
    if (gpTmTransManager)
        done ? gpTmTransManager->endTransaction() : gpTmTransManager->abortTransaction();
    if (done) {
        const INT cleared = 0;
        SetDataBlock(kRecreateBlock, &cleared, sizeof cleared);
        exporter->SetRecreateTables(0);
    }
    exporter->Release();
    return done ? 1 : 0;
}
