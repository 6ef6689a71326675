// The specification grid's outline and display: construction, view modes, columns, filling the
// rows, header texts, opening and closing headers, and keeping the record order and the opened
// headers in the specification.
#include "specgrid.h"

#include <cmath>
#include <string>

#include "bomsheetmodule.h"
#include "resource.h"
#include "specification/specvalues.h"
#include "trmspecification/spcservices.h"
#include "tmtyp/defparams.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/projectlink.h"
#include "trmspecification/spcentity.h"
#include "win/strings.h"

namespace {

// Builds the rows and columns of a specification table and writes the user's arrangement back.
// SetSpecification takes the data; SetViewMode picks the layout and calls Rebuild, which makes
// columns from the style and then rows through FillRows. A row's item data is a record id, or -1
// for a header, whose linked key says which partition and execution it covers. RecordAction opens
// a header by querying with that key and closes it by deleting the rows below. StoreOrder reads
// order and opened headers from the rows themselves, so closing a header and destroying the window
// call it while those rows still exist.
constexpr INT kCountsFromLeadersParameter = 5066;
// A row key has two 16-bit halves, the partition in the low one and the execution in the high one.
// This value fills a half that names neither: in the high half it marks the permanent data, in the
// low half of a top header it means no partition.
constexpr INT kNoHalf = 0xFFFF;
constexpr int kCaptionLimit = 255;
// The range from '.' (0x2E) to '9' (0x39) admits the point, the slash and the ten digits. The
// comma (0x2C) and the minus (0x2D) fall just outside it.
constexpr WCHAR kLowestNumberChar = u'.';
constexpr WCHAR kHighestNumberChar = u'9';

// The Group type B count column's caption: the execution number, two digits at least.
TrmStringW TwoDigits(INT number) {
    TrmStringW text;
    text.Format(u"%02d", number);
    return text;
}

UINT KeyOfRow(CTableCtrl& table, int row) {
    return table.GetRecordLinkedData(row);
}

// The row key with this partition and the high half of another key.
UINT KeyWithPartition(INT partition, UINT highOf) {
    // Masking the partition keeps a negative id from spilling into the high half. Partition 5 with
    // the key 0xFFFFFFFF gives 0xFFFF0005.
    return (highOf & 0xFFFF0000u) | (static_cast<UINT>(partition) & 0xFFFFu);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Captions

INT GetFieldColumnCaption(CSpecification* specification, INT fieldId, SpcColumnCaption& caption) {
    // Returns 0 and leaves `caption` untouched when there is no specification or it does not know
    // the field; AddStyleColumn then adds no column.
    INT type = 0;
    if (!specification || !specification->GetFieldType(fieldId, type))
        return 0;
    struct Standard {
        INT field, image, width;
    };
    // Image and starting width of the fields listed by id: field 4 gets image 5 and width 160. An
    // id missing from the table, such as 13, falls through to a width chosen by its value type.
    static constexpr Standard kStandard[] = {{0, 10, 85}, {1, 2, 30},  {2, 3, 30},   {3, 4, 30},   {4, 5, 160},
                                             {5, 6, 240}, {6, 7, 50},  {7, 8, 60},   {8, 9, 90},   {9, 19, 25},
                                             {10, -2, 35}, {11, -2, 100}, {12, 20, 150}, {14, 21, 25}, {25, 26, 24}};
    // Names come from styles without a length limit; the caption keeps at most what a column
    // header shows.
    caption.caption = specification->GetFieldName(fieldId);
    if (caption.caption.GetLength() > kCaptionLimit)
        caption.caption = TrmStringW(caption.caption.GetString(), kCaptionLimit);
    for (const Standard& standard : kStandard) {
        if (standard.field == fieldId) {
            caption.image = standard.image;
            caption.width = standard.width;
            return 1;
        }
    }
    // A field outside the table is sized by what it holds: 50 for a number, 25 for a yes or no, 80
    // for text and 10 for other types.
    caption.image = -2;
    caption.width = type == TRMVT_INT || type == TRMVT_DOUBLE ? 50 : type == TRMVT_BOOL ? 25 : type == TRMVT_TEXT ? 80 : 10;
    return 1;
}

// GetStyle hands out a counted reference, so the style is released once its settings have been
// read. Without a specification or a style the caller gets default settings.
SpcStyleSettings StyleSettingsOf(CSpecification* specification) {
    ISpecificationStyle* style = specification ? specification->GetStyle() : nullptr;
    if (!style)
        return SpcStyleSettings();
    const SpcStyleSettings settings = ReadStyleSettings(style);
    style->Release();
    return settings;
}

// Both separators are written as soon as one of the later parts is there, so the position of a
// part tells which it is: "Steel", "" and "40" give "Steel||40", while "Steel" alone stays
// "Steel".
TrmStringW JoinMaterialName(const TrmStringW& a, const TrmStringW& b, const TrmStringW& c) {
    TrmStringW name = a;
    if (b.IsEmpty() && c.IsEmpty())
        return name;
    name += u"|";
    name += b;
    name += u"|";
    name += c;
    return name;
}

// ---------------------------------------------------------------------------------------------
// Construction

BEGIN_MESSAGE_MAP(CSpecificationTable, CTableCtrl)
    ON_WM_DESTROY()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(32787, OnDoNumbering)
    ON_COMMAND(32800, OnSort)
    ON_COMMAND(32808, OnExportExcel)
    ON_COMMAND(32809, OnExportKordapex)
    ON_COMMAND(32810, OnExportProject)
    ON_COMMAND(32813, OnExportToDrawing)
    ON_COMMAND(32789, OnFindInDrawing)
    ON_COMMAND(32779, OnLinkFile)
    ON_COMMAND(32780, OnBreakFileLink)
    ON_COMMAND(32828, AddPositionOrPerformance)
    ON_COMMAND(32812, OnFileLinkInfo)
    ON_COMMAND(32773, OnSelectFromKpx)
    ON_COMMAND(32909, OnAddMaterial)
    ON_COMMAND(32798, OnExportDbf)
    ON_COMMAND(32900, OnAddNewLeader)
    ON_COMMAND(32901, OnAddToExistingLeader)
    ON_COMMAND(32905, OnChangeTemplate)
    ON_COMMAND(32906, OnSpecificationSettings)
    ON_COMMAND(32786, OnRefresh)
    ON_COMMAND(32781, OnCutCmd)
    ON_COMMAND(32784, OnSpecificationSettings)
    ON_COMMAND(32914, OnNewSheetYes)
    ON_COMMAND(32915, OnNewSheetNo)
    ON_COMMAND(32917, OnMainPerformanceYes)
    ON_COMMAND(32918, OnMainPerformanceNo)
    ON_COMMAND_RANGE(33000, 33100, OnChangePartitionCmd)
    ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
    ON_MESSAGE(WM_HELP, OnHelpRequest)
END_MESSAGE_MAP()

CSpecificationTable::CSpecificationTable() {
    RegisterDocumentNames();
    // `m_pProject` stays null in the document specification mode, without an object manager, or
    // when the object cannot be created, so its users have to test it.
    if (!IsDocumentSpecificationMode() && gpTmObjManager) {
        ITmObject* object = nullptr;
        if (SUCCEEDED(gpTmObjManager->createObject(&object, CLSID_TmProjectInteraction, 0)) && object) {
            // QueryInterface takes a reference of its own for `m_pProject`; the one from
            // createObject is given back at once, and the destructor releases the other.
            object->QueryInterface(IID_ITmSpcProjectInteract, reinterpret_cast<void**>(&m_pProject));
            object->Release();
        }
    }
    TRMVariant option;
    DefParamGet(option, kCountsFromLeadersParameter, kTmScopeDocument, 0);
    m_bLeaderCounts = option.ToBool();
}

// A cut record stays in the specification until this removes it. The index goes back to -1, which
// makes further calls harmless: OnDestroy and the destructor both come through here.
void CSpecificationTable::DropCutRecord() {
    if (m_pSpecification && m_nCutRecord >= 0)
        m_pSpecification->RemoveRecord(m_nCutRecord);
    m_nCutRecord = -1;
}

CSpecificationTable::~CSpecificationTable() {
    // Has to come before the specification is released, since the removal goes through it.
    DropCutRecord();
    if (m_pReactor)
        m_pReactor->Release();
    if (m_pSpecification)
        m_pSpecification->Release();
    if (m_pProject)
        m_pProject->Release();
}

void CSpecificationTable::PreSubclassWindow() {
    CTableCtrl::PreSubclassWindow();
    SetImageList(IDB_SPCGRID_IMAGES);
}

// The window that owns the grid opens the help.
LRESULT CSpecificationTable::OnHelpRequest(WPARAM, LPARAM) {
    Notify(kMsgGridHelp);
    return TRUE;
}

void CSpecificationTable::OnDestroy() {
    // The order and the column widths are read from the live window, so both are saved before the
    // base class handles its destruction.
    StoreOrder();
    DropCutRecord();
    SaveColumnWidths();
    CTableCtrl::OnDestroy();
}

// The popup's commands go to the window that holds the grid, which passes them on as it does
// those of its menu and keeps its menu in step.
void CSpecificationTable::OnRButtonDown(UINT, CPoint point) {
    RightClick(point, GetParent());
}

void CSpecificationTable::SetSpecification(CSpecification* specification) {
    DropCutRecord();
    // The highest execution was worked out for the old specification; -1 makes InitShownExecutions
    // ask the new one.
    m_nShownExecutions = -1;
    if (m_pSpecification) {
        if (ITmSpecificationObject* owner = GetSpcEntity(m_pSpecification->GetOwnerId())) {
            owner->UpdateFromDrawing(0);
            owner->Release();
        }
        m_pSpecification->Release();
    }
    m_pSpecification = specification;
    if (!specification)
        return;
    specification->AddRef();
    if (ITmSpecificationObject* owner = GetSpcEntity(specification->GetOwnerId())) {
        owner->writeEnabled();
        owner->Release();
    }
}

void CSpecificationTable::SetReactor(ISpcDlgReactor* reactor) {
    // The new reactor gains its reference before the old one loses its own, so setting the same
    // reactor again cannot free it in between.
    if (reactor)
        reactor->AddRef();
    if (m_pReactor)
        m_pReactor->Release();
    m_pReactor = reactor;
}

void CSpecificationTable::SetEditorParams(const SpcEditorParams* params) {
    m_params = params ? *params : SpcEditorParams();
}

INT CSpecificationTable::SetViewMode(INT mode) {
    if (!m_pSpecification)
        return 0;
    // A mode of -1 takes the view from the specification's own type; other values are used as they
    // come.
    m_nViewMode = mode == -1 ? m_pSpecification->GetSpecificationType() : mode;
    Rebuild();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Columns

void CSpecificationTable::Rebuild() {
    if (!m_pSpecification || !GetSafeHwnd())
        return;
    // Deleting from the last row upwards keeps the indexes of the rows still to be deleted valid.
    for (int row = GetItemCount() - 1; row >= 0; --row)
        DeleteItem(row);
    ConfigureEditors();
    SaveColumnWidths();
    BuildColumns();
    SetDefaultRecordImage(m_nViewMode == kViewLeader ? kImageRecord : -2);
    if (m_nViewMode == kViewLeader)
        SetLengthLimit(30);
    FillRows();
}

void CSpecificationTable::ConfigureEditors() {
    m_nameEdit.SetHashFields(1);
    m_numberEdit.SetCharRange(kLowestNumberChar, kHighestNumberChar);
    m_valueListEdit.SetEditable(1);
}

void CSpecificationTable::AddLeadingColumns() {
    AddGridColumn(16, LoadModuleString(IDS_GRID_SPECIAL_SYMBOL), 32, nullptr, 0);
    if (m_nViewMode == kViewLeader)
        AddGridColumn(21, LoadModuleString(IDS_GRID_HIDE), 24, &m_boolEdit, kGridHideColumn);
}

void CSpecificationTable::BuildColumns() {
    if (!m_pSpecification)
        return;
    // The number of leading columns this view must have: the symbol column, and in the leader view
    // the hide column too. The columns after them come from the style and are made anew on each
    // call.
    const int fixed = m_nViewMode == kViewLeader ? 2 : 1;
    // The leading columns belong to the view: a grid that changes view starts them anew.
    if (CountColumns() == 0 || (GetColumnField(1) == kGridHideColumn) != (fixed == 2)) {
        for (int column = CountColumns() - 1; column >= 0; --column)
            RemoveColumn(column);
        m_columnFields.RemoveAll();
        AddLeadingColumns();
    }
    // The column and its entry in `m_columnFields` go together, from the right, so that a column's
    // index keeps matching its entry. The leading columns stay and need no rebuilding.
    for (int column = CountColumns() - 1; column >= fixed; --column) {
        RemoveColumn(column);
        m_columnFields.RemoveAt(column, 1);
    }
    if (ISpecificationStyle* style = m_pSpecification->GetStyle()) {
        const INT selector = m_nViewMode == kViewLeader ? kSpcInLeader : kSpcInSpecification;
        // The style's own column order becomes the grid's order. AddStyleColumn passes over a
        // column that is not shown for the selector, so an index in the style is not an index in
        // the grid.
        for (INT index = 0; index < style->GetColumnCount(); ++index)
            AddStyleColumn(style, style->GetColumnId(index), selector);
        style->Release();
    }
    if (m_nViewMode == kViewLeader)
        AddGridColumn(-2, LoadModuleString(IDS_GRID_LEADER_COUNT), 50, &m_numberEdit, kGridLeaderCountColumn);
    // Rebuild arrives here with no rows; for a call made while rows are shown, this fills their
    // cells under the new columns.
    for (int row = 0; row < GetItemCount(); ++row)
        UpdateRow(row);
}

void CSpecificationTable::AddStyleColumn(ISpecificationStyle* style, INT fieldId, INT selector) {
    if (!style->GetColumnShown(fieldId, selector))
        return;
    SpcColumnCaption caption;
    if (!GetFieldColumnCaption(m_pSpecification, fieldId, caption))
        return;
    // A negative width means the style holds none for this view, and the default from the caption
    // table is used instead.
    const INT width = style->GetColumnWidth(fieldId, selector);
    // In this view the single count field of the style turns into one column per execution, placed
    // where the count would have stood.
    if (m_nViewMode == kSpcTypeGroupB && fieldId == kSpcFieldCount) {
        AddCountColumns(width < 0 ? caption.width : width);
        return;
    }
    AddGridColumn(caption.image, caption.caption, width < 0 ? caption.width : width, nullptr, fieldId);
}

// The column's number carries the index of the execution, its caption the execution's own number.
// Executions 1, 2 and 10 get the captions "01", "02" and "10" but the numbers base, base + 1 and
// base + 2, so code that needs the execution reads the caption.
void CSpecificationTable::AddCountColumns(INT width) {
    for (INT index = 0; index < m_pSpecification->GetExecutionCount(); ++index) {
        SpcExecution execution;
        m_pSpecification->GetExecution(index, execution);
        AddGridColumn(index == 0 ? 7 : -2, TwoDigits(execution.number), width, nullptr, kGridCountColumnBase + index);
    }
}

void CSpecificationTable::SaveColumnWidths() {
    if (!m_pSpecification || !GetSafeHwnd())
        return;
    ISpecificationStyle* style = m_pSpecification->GetStyle();
    if (!style)
        return;
    const INT selector = m_nViewMode == kViewLeader ? kSpcInLeader : kSpcInSpecification;
    const int columns = CountColumns();
    for (int column = 0; column < columns; ++column) {
        // Columns are matched to fields by caption. One whose caption is no field name gives a
        // negative id, and its width is not stored.
        const INT fieldId = m_pSpecification->FindFieldByName(ColumnCaption(column));
        if (fieldId >= 0)
            style->SetColumnWidth(fieldId, selector, GetColumnWidth(column));
    }
    style->Release();
}

TrmStringW CSpecificationTable::ColumnCaption(int column) {
    // The buffer has one place more than the longest caption for the terminator, and it starts
    // zeroed, so a name that was not written reads as an empty string.
    WCHAR caption[kCaptionLimit + 1] = {};
    GetColumnName(column, caption, kCaptionLimit + 1);
    return TrmStringW(caption);
}

int CSpecificationTable::FindColumnByField(INT fieldId) {
    const int columns = CountColumns();
    for (int column = 0; column < columns; ++column) {
        if (GetColumnField(column) == fieldId)
            return column;
    }
    return -1;
}

// The list keeps cell texts by sub-item, so the column's number (a field id or one of the
// special numbers) is kept here beside it rather than as the list's sub-item.
void CSpecificationTable::AddGridColumn(int image, LPCWSTR caption, int width, CInPlaceEdit* editor, INT number) {
    // The number is noted only when the list took the column; otherwise the entries after it would
    // be shifted against the real columns.
    if (AddColumn(image, caption, width, editor, 0))
        m_columnFields.Add(number);
}

INT CSpecificationTable::GetColumnField(int column) {
    return column >= 0 && column < m_columnFields.GetSize() ? m_columnFields.ElementAt(column) : -1;
}

// The execution number of a Group type B count column; -1 for another column.
int CSpecificationTable::ExecutionOfCaption(int column) {
    const INT fieldId = GetColumnField(column);
    if (fieldId < kGridCountColumnBase || fieldId >= kGridLeaderCountColumn)
        return -1;
    // The number has to come from the caption because the field number holds just an index: "07"
    // gives 7 wherever that execution stands in the list.
    const TrmStringW caption = ColumnCaption(column);
    return caption.GetLength() == 2 ? _wtoi(caption) : -1;
}

// ---------------------------------------------------------------------------------------------
// Rows

void CSpecificationTable::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetSafeHwnd())
        ::SendMessageW(::GetParent(m_hWnd), message, wParam, lParam);
}

IRecord* CSpecificationTable::RowRecord(int row) {
    if (!m_pSpecification || row < 0 || row >= GetItemCount())
        return nullptr;
    // The cast back to INT restores the -1 that was stored as an unsigned value, so a header row
    // yields no record here.
    const INT id = static_cast<INT>(GetItemData(row));
    return id < 0 ? nullptr : m_pSpecification->GetRecord(id);
}

bool CSpecificationTable::IsHeaderRow(int row) {
    return static_cast<INT>(GetItemData(row)) == -1;
}

INT CSpecificationTable::GetRowLeaderItem(int row) {
    // The cast gives null for a row without linked data or with data of another type, and the row
    // then counts as having no leader item.
    auto* link = dynamic_cast<LeaderItemLink*>(GetRecordLinkedLargeData(row));
    return link ? link->m_nItem : -1;
}

bool CSpecificationTable::LeaderContent(SpcRecordContent& content) {
    // Without a leader id there is no content to read; callers treat false as "no items" and leave
    // their rows or cells alone.
    return m_pSpecification && !m_params.LeaderId.IsEmpty() &&
           m_pSpecification->GetRecordContent(m_params.LeaderId, content);
}

void CSpecificationTable::GatherRecordIds(SpcIdList& ids) {
    if (m_nViewMode != kViewLeader) {
        m_pSpecification->QueryRecordIds(ids, 1, -1);
        return;
    }
    SpcRecordContent content;
    if (!LeaderContent(content))
        return;
    // In the leader view `ids` receives item positions, not record ids. FillRows turns them into
    // records and needs the position as well. An item whose record is gone is left out.
    for (INT item = 0; item < content.Items.GetSize(); ++item) {
        const INT id = m_pSpecification->GetItemRecordId(content, item);
        IRecord* record = id < 0 ? nullptr : m_pSpecification->GetRecord(id);
        TRMVariant flags;
        // A record without a flags field counts as visible; it is left out when the field is there
        // and has the hidden bit.
        if (record && !(record->GetField(kSpcFieldFlags, flags) && (flags.ToInt() & kSpcRecordHidden)))
            ids.Add(item);
    }
}

void CSpecificationTable::FillRows() {
    if (!m_pSpecification || !GetSafeHwnd())
        return;
    for (int row = GetItemCount() - 1; row >= 0; --row)
        DeleteItem(row);
    // Every header asks for its records; the records stay as they are until the rows are built.
    CSpecification::QueryScope queries(*m_pSpecification);
    SpcIdList ids;
    GatherRecordIds(ids);
    SpcRecordContent content;
    // Tells how to read `ids` below: as positions in `content` when true, as record ids when
    // false.
    const bool leader = m_nViewMode == kViewLeader && LeaderContent(content);
    SelectItem(-1, -1);
    for (INT i = 0; i < ids.GetSize(); ++i) {
        // If the leader's list holds position 3, the record behind item 3 goes into the row's item
        // data and the 3 itself into the link, where UpdateLeaderCells finds it for the count and
        // the hide mark.
        const INT id = leader ? m_pSpecification->GetItemRecordId(content, ids.ElementAt(i)) : ids.ElementAt(i);
        const int row = InsertRecord(0);
        if (row < 0)
            break;
        // The id and, for a leader, the link must be in place before UpdateRow, which learns from
        // them what the row shows.
        SetItemData(row, static_cast<DWORD_PTR>(id));
        if (leader)
            SetRecordLinkedData(row, static_cast<UINT>(id), new LeaderItemLink(ids.ElementAt(i)));
        UpdateRow(row);
    }
    AppendHeaders();
    if (m_params.LeaderId.IsEmpty())
        RestoreOpenedHeaders();
}

// Adds a header after the last row and returns its index, or a negative number when the list
// refused it. The item data of -1 is what makes the row a header for IsHeaderRow and UpdateRow;
// the attributes then tell top headers, partitions and plain labels apart.
int CSpecificationTable::AppendHeader(LPCWSTR text, BYTE attributes, UINT key, int image) {
    const int row = CTableCtrl::InsertItem(GetItemCount(), image, u"");
    if (row < 0)
        return row;
    SetItemData(row, static_cast<DWORD_PTR>(-1));
    SetRecordAttributes(row, attributes);
    SetRecordLinkedData(row, key, nullptr);
    // The style may leave the name column out; the text then goes into column 0 so that the header
    // can still be read.
    const int nameColumn = FindColumnByField(kSpcFieldName);
    SetItemText(row, nameColumn < 0 ? 0 : nameColumn, text);
    return row;
}

int CSpecificationTable::AppendPartitionHeader(INT key) {
    // The records are asked for just to choose the picture: a partition without records is marked
    // empty. The rows themselves are made when the header is opened.
    SpcIdList ids;
    m_pSpecification->QueryRecordIds(ids, 1, key);
    return AppendHeader(m_pSpecification->GetPartitionName(PartitionOfKey(key)), kPartitionHeaderAttributes,
                        static_cast<UINT>(key), ids.GetSize() ? kImageClosed : kImageEmpty);
}

// Lays out the first level of headers for the view. Group A gets the permanent data, a label row
// and the executions, whose partitions appear later through OpenTopHeader. The wiring view gets
// its partitions and one top header for the set; the simple and group B views get partitions
// alone. The leader view matches none of these and stays a flat list.
void CSpecificationTable::AppendHeaders() {
    const INT partitions = m_pSpecification->GetPartitionCount();
    if (m_nViewMode == kSpcTypeGroupA) {
        AppendHeader(LoadModuleString(IDS_GRID_PERMANENT), kTopHeaderAttributes, 0xFFFFFFFFu, kImageClosed);
        if (m_pSpecification->GetExecutionCount() > 0)
            AppendHeader(LoadModuleString(IDS_EXPORT_ALTERNATING), kLabelRowAttributes, 0xFFFFFFFFu, -2);
        for (INT index = 0; index < m_pSpecification->GetExecutionCount(); ++index) {
            SpcExecution execution;
            m_pSpecification->GetExecution(index, execution);
            // Execution 3 gets the key 0x3FFFF. Shifting it right by 16 gives back the 3, which
            // UpdateHeaderRow uses to rebuild this text.
            AppendHeader(ExecutionHeaderText(execution.number), kTopHeaderAttributes,
                         (static_cast<UINT>(execution.number) << 16) + kNoHalf, kImageClosed);
        }
    } else if (m_nViewMode == kSpcTypeWiring) {
        for (INT index = 0; index < partitions; ++index)
            AppendPartitionHeader(MakePartitionKey(m_pSpecification->GetPartitionId(index), 0));
        // The high half of this key is 1, the same as in the partition keys OpenTopHeader makes
        // below this header by adding 0x10000.
        AppendHeader(SetHeaderText(), kTopHeaderAttributes, 0x1FFFF, kImageClosed);
    } else if (m_nViewMode == kSpcTypeSimple || m_nViewMode == kSpcTypeGroupB) {
        for (INT index = 0; index < partitions; ++index)
            AppendPartitionHeader(MakePartitionKey(m_pSpecification->GetPartitionId(index), -1));
    }
}

// The stored block may be cut short or lack its terminator: never more keys than the block
// holds, never more than the list keeps, and the list always ends.
void CSpecificationTable::RestoreOpenedHeaders() {
    // Ends the list before anything is read, so it is a valid empty list whatever the block holds.
    m_openedHeaders[0] = kOpenedTerminator;
    BYTE block[200] = {};
    const INT size = m_pSpecification->GetDataBlock(kOpenedHeadersBlock, block, sizeof(block));
    // Four bytes make a key, and a remainder is dropped: a size of 10 gives two keys. A negative
    // size counts as nothing stored.
    const INT stored = std::min<INT>(std::max<INT>(size, 0) / 4, kMaxOpenedHeaders);
    INT count = 0;
    for (; count < stored; ++count) {
        // The low byte comes first, as StoreOrder writes it: the bytes 05 00 02 00 give
        // 0x00020005. The top byte is widened to unsigned before the shift so that it cannot run
        // into a sign bit.
        const UINT key = block[count * 4] | (block[count * 4 + 1] << 8) | (block[count * 4 + 2] << 16) |
                         (static_cast<UINT>(block[count * 4 + 3]) << 24);
        if (key == kOpenedTerminator)
            break;
        m_openedHeaders[count] = key;
    }
    // The terminator may land at index kMaxOpenedHeaders, so the list needs one place more than
    // the number of keys it can keep.
    m_openedHeaders[count] = kOpenedTerminator;
    INT current = 0;
    // The keys were stored from top to bottom, so one walk down is enough. The row count is read
    // again on each step because opening a top header inserts partition headers just below it, and
    // the next key may be one of those. Opening does not call StoreOrder, which would overwrite
    // the list being read.
    for (int row = 0; row < GetItemCount() && current < count; ++row) {
        if (IsActionHeader(row) && GetItemImage(row) != kImageOpen && KeyOfRow(*this, row) == m_openedHeaders[current]) {
            RecordAction(row, -1, -1);
            ++current;
        }
    }
}

TrmStringW CSpecificationTable::ExecutionHeaderText(INT number) {
    SpcTitleField designation;
    m_pSpecification->GetTitleField(u"Designation", designation);
    TrmStringW text = designation.Value;
    TrmStringW suffix;
    // Numbers from 0 to 9 get a leading zero: the designation "AB.12" becomes "AB.12-03" for
    // execution 3 and "AB.12-12" for execution 12.
    suffix.Format(number >= 0 && number < 10 ? u"-0%d" : u"-%d", number);
    text += suffix;
    const INT index = m_pSpecification->FindExecution(number);
    SpcExecution execution;
    // The letter is added when the execution is still found and has one; otherwise the text ends
    // with the number.
    if (index >= 0 && m_pSpecification->GetExecution(index, execution) && execution.letter) {
        text += u" ";
        text += LoadModuleString(IDS_EXPORT_LITERA);
        text += u" \"";
        text += execution.letter;
        text += u"\"";
    }
    return text;
}

TrmStringW CSpecificationTable::SetHeaderText() {
    TrmStringW text = LoadModuleString(IDS_EXPORT_SET);
    if (ISpecificationStyle* style = m_pSpecification->GetStyle()) {
        text += u" ";
        text += style->GetReferenceText();
        style->Release();
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Updating rows

void CSpecificationTable::UpdateRow(int row, bool blankRow) {
    if (!m_pSpecification || row < 0 || row >= GetItemCount())
        return;
    // The row's data says both whether it is a header and which record it shows.
    const INT id = static_cast<INT>(GetItemData(row));
    if (id == -1) {
        UpdateHeaderRow(row);
        return;
    }
    // The header value -1 was handled above; other negative ids have no record either, and such a
    // row keeps the cells it has.
    IRecord* record = id < 0 ? nullptr : m_pSpecification->GetRecord(id);
    if (!record)
        return;
    SetItemImage(row, GetRecordImage(record));
    UpdateRecordCells(row, record, blankRow);
    if (m_nViewMode == kSpcTypeGroupB)
        UpdateGroupCounts(row, record);
    else if (m_nViewMode == kViewLeader)
        UpdateLeaderCells(row, record);
    if (m_pSpecification->GetSpecificationType() == kSpcTypeWiring) {
        TrmStringW text;
        const int column = FindColumnByField(kSpcFieldAdditionalPartition);
        if (column >= 0 && GetFieldText(m_pSpecification, record, kSpcFieldAdditionalPartition, text))
            SetItemText(row, column, text);
    }
    // Measures the finished texts, so it has to come after the steps that fill the cells.
    ShowCountsWhole(row);
}

void CSpecificationTable::ShowCountsWhole(int row) {
    // The cell's text starts two pixels in and its frame takes one at each side.
    constexpr int kCellInset = 5;
    for (int column = 0; column < CountColumns(); ++column) {
        const INT fieldId = GetColumnField(column);
        // A position is a number as well: cut to its first digits it would read as another.
        const bool count = fieldId == kSpcFieldCount || fieldId == kSpcFieldPosition || fieldId == kGridLeaderCountColumn ||
                           (fieldId >= kGridCountColumnBase && fieldId < kGridLeaderCountColumn);
        const int width = GetColumnWidth(column);
        // A column with no width is left closed; widening it for its text would bring it back into
        // view.
        if (!count || width <= 0)
            continue;
        const CString text = GetItemText(row, column);
        const int needed =
            text.IsEmpty() ? 0
                           : static_cast<int>(::SendMessageW(m_hWnd, LVM_GETSTRINGWIDTHW, 0,
                                                             reinterpret_cast<LPARAM>(text.GetString()))) +
                                 kCellInset;
        // Columns grow here and do not shrink: a text 30 pixels wide needs 35, so a column of 32
        // becomes 35 and one of 50 stays.
        if (needed > width)
            SetColumnWidth(column, needed);
    }
}

// Rebuilds a header's text from its attributes and key. A row that is both a top header and an
// action row is the set, the permanent data or an execution; an action row alone is a partition; a
// row that is neither carries the fixed label. New kinds of header therefore need a combination of
// their own.
void CSpecificationTable::UpdateHeaderRow(int row) {
    const BYTE attributes = GetRecordAttributes(row);
    const UINT key = KeyOfRow(*this, row);
    TrmStringW text;
    if ((attributes & kRowTopHeader) && (attributes & kRowAction)) {
        if (m_pSpecification->GetSpecificationType() == kSpcTypeWiring)
            text = SetHeaderText();
        else if ((key >> 16) == kNoHalf)
            text = LoadModuleString(IDS_GRID_PERMANENT);
        else
            text = ExecutionHeaderText(static_cast<INT>(key >> 16));
    } else if (attributes & kRowAction) {
        // The bit 0x8000 makes the low half negative as a 16-bit number, which means the key names
        // no partition; the header then gets an empty text.
        if (!(key & 0x8000))
            text = m_pSpecification->GetPartitionName(PartitionOfKey(static_cast<INT>(key)));
    } else {
        text = LoadModuleString(IDS_EXPORT_ALTERNATING);
    }
    const int nameColumn = FindColumnByField(kSpcFieldName);
    SetItemText(row, nameColumn < 0 ? 0 : nameColumn, text);
    RedrawItems(row, row);
}

void CSpecificationTable::UpdateRecordCells(int row, IRecord* record, bool blankRow) {
    const int columns = CountColumns();
    // Starts at 1 because the symbol column was added with the number 0, which is also the id of a
    // real field; judged by its number alone, column 0 would be filled with that field.
    for (int column = 1; column < columns; ++column) {
        const INT fieldId = GetColumnField(column);
        if (fieldId < 0 || fieldId >= kGridHideColumn)
            continue;
        TrmStringW text;
        GetFieldText(m_pSpecification, record, fieldId, text);
        // A row just inserted has blank cells, so writing an empty text can be saved. An existing
        // row needs the write, or the old value would stay after the field was cleared.
        if (!blankRow || !text.IsEmpty())
            SetItemText(row, column, text);
    }
}

// Fills the count columns of a group B row. A record without an execution of its own has one
// count, repeated under the executions. A record with one stands for its group, and the members'
// counts go under their own executions. A performance that is not an integer, or is negative,
// counts as none.
void CSpecificationTable::UpdateGroupCounts(int row, IRecord* record) {
    TRMVariant performance;
    const bool ownExecution = record->GetField(kSpcFieldPerformance, performance) &&
                              performance.GetType() == TRMVT_INT && performance.ToInt() >= 0;
    TrmStringW count;
    GetFieldText(m_pSpecification, record, kSpcFieldCount, count);
    if (!ownExecution)
        InitShownExecutions();
    const int columns = CountColumns();
    for (int column = 1; column < columns; ++column) {
        // Each count cell is rewritten before the group is read: with no own execution by the
        // shared count up to `m_nShownExecutions`, else by an empty text. With the limit at 2, a
        // count of 4 appears under "00", "01" and "02" and a "03" cell is emptied. Clearing the
        // cells first keeps the count of a member that has left the group from staying behind.
        const int execution = ExecutionOfCaption(column);
        if (execution >= 0 && !ownExecution)
            SetItemText(row, column, execution <= m_nShownExecutions ? count : TrmStringW());
        else if (execution >= 0)
            SetItemText(row, column, u"");
    }
    if (!ownExecution)
        return;
    SpcIdList group;
    m_pSpecification->QueryRecordIds(group, 4, record->GetId());
    for (INT i = 0; i < group.GetSize(); ++i) {
        IRecord* member = m_pSpecification->GetRecord(group.ElementAt(i));
        TRMVariant memberPerformance;
        TrmStringW memberCount;
        // A member without a valid execution or without a count is passed over, which leaves its
        // cell blank.
        if (!member || !member->GetField(kSpcFieldPerformance, memberPerformance) || memberPerformance.ToInt() < 0 ||
            !GetFieldText(m_pSpecification, member, kSpcFieldCount, memberCount) || memberCount.IsEmpty())
            continue;
        // The execution is turned into the same two-digit text the column was captioned with:
        // performance 3 is looked for as "03". A member whose execution has no column is not
        // shown.
        const TrmStringW caption = TwoDigits(memberPerformance.ToInt());
        for (int column = 1; column < columns; ++column) {
            if (ExecutionOfCaption(column) >= 0 && ColumnCaption(column) == caption)
                SetItemText(row, column, memberCount);
        }
    }
}

void CSpecificationTable::UpdateLeaderCells(int row, IRecord* record) {
    SpcRecordContent content;
    const INT item = GetRowLeaderItem(row);
    // The position was noted when the row was filled, while the content is read afresh here, so it
    // is checked against the present number of items before use.
    if (!LeaderContent(content) || item < 0 || item >= content.Items.GetSize())
        return;
    const SpcLeaderItem& leaderItem = content.Items.ElementAt(item);
    const int hide = FindColumnByField(kGridHideColumn);
    if (hide >= 0)
        SetItemText(row, hide, leaderItem.Shown ? u"" : u"x");
    const int count = FindColumnByField(kGridLeaderCountColumn);
    TrmStringW text;
    // A count below 1 leaves `text` empty, and the cell is cleared rather than showing a zero.
    if (leaderItem.Count >= 1)
        text.Format(u"%i", leaderItem.Count);
    if (count >= 0)
        SetItemText(row, count, text);
    const int countField = FindColumnByField(kSpcFieldCount);
    if (m_bLeaderCounts && countField >= 0 && GetFieldText(m_pSpecification, record, kSpcFieldCount, text))
        SetItemText(row, countField, text);
}

bool CSpecificationTable::GetFieldText(CSpecification* specification, IRecord* record, INT fieldId, TrmStringW& text) {
    return FormatRecordField(specification, record, fieldId, text);
}

bool FormatRecordField(CSpecification* specification, IRecord* record, INT fieldId, TrmStringW& text) {
    // Cleared first, so a caller that ignores the result, as UpdateRecordCells does, gets an empty
    // cell when the field is missing.
    text.Empty();
    TRMVariant value;
    // A missing field has no text, with one exception: the additional partition is let through
    // with its empty value and is shown below as the base one.
    if (!specification || !record || (!record->GetField(fieldId, value) && fieldId != kSpcFieldAdditionalPartition))
        return false;
    switch (fieldId) {
    case kSpcFieldPartition:
        text = specification->GetPartitionName(value.ToInt());
        break;
    case kSpcFieldPosition:
        // Zero and negative positions give an empty text. GetRecordImage tests for the value -1 on
        // its own.
        if (value.ToInt() > 0)
            text.Format(u"%i", value.ToInt());
        break;
    case kSpcFieldPerformance:
        // The value -1 is shown as a word; other numbers get at least two digits, so 3 reads "03"
        // like the caption of a count column.
        if (value.ToInt() == -1)
            text = LoadModuleString(IDS_GRID_BASE_PERFORMANCE);
        else
            text.Format(u"%02i", value.ToInt());
        break;
    case kSpcFieldAdditionalPartition:
        text = value.GetType() == TRMVT_INT && value.ToInt() != 0 ? LoadModuleString(IDS_GRID_ADDITIONAL)
                                                                  : LoadModuleString(IDS_GRID_BASE_PERFORMANCE);
        break;
    case kSpcFieldCount:
        // A count a file brings that no person could type (-3, "nan") is no count: nothing is
        // shown, and the record keeps what it holds.
        if (!std::isfinite(value.ToDouble()) || value.ToDouble() < 0)
            break;
        // A count that is not stored as a double is shown as its own text, without being put
        // through a number format.
        if (value.GetType() != TRMVT_DOUBLE) {
            text = value.ToText();
            break;
        }
        // Counts are read by people: a small or huge one keeps all its digits, no exponent.
        text.Format(u"%.11g", value.ToDouble());
        // "%.11g" changes to an exponent below 0.0001 and from 1e11 up: 0.00005 comes out as
        // "5e-05". The letter found here sends such a value to PlainNumberText.
        if (std::char_traits<WCHAR>::find(text.GetString(), text.GetLength(), u'e'))
            text = PlainNumberText(value.ToDouble());
        break;
    default:
        if (value.GetType() == TRMVT_DOUBLE)
            text.Format(u"%.11g", value.ToDouble());
        else
            text = value.ToText();
    }
    return true;
}

INT CSpecificationTable::GetRecordImage(IRecord* record) {
    // The reactor has the first say. An answer of -1 means it has no picture for this record, and
    // the record's own fields decide.
    if (m_pReactor) {
        const INT image = m_pReactor->RecordImage(record);
        if (image != -1)
            return image;
    }
    TRMVariant value;
    INT image = kImageRecord;
    if (record->GetField(kSpcFieldFlags, value) && (value.ToInt() & kSpcRecordFromObject))
        image = kImageStandardPart;
    else if (record->GetField(kSpcFieldKpxId, value) && value.ToBool())
        image = kImagePdm;
    else if (record->GetField(kSpcFieldPosition, value) && value.ToInt() == -1)
        image = -1;
    // Tested last and outside the chain above, so a linked file replaces whichever picture was
    // chosen there.
    if (record->GetField(kSpcFieldFile, value) && !value.ToText().IsEmpty())
        image = kImageLinkedFile;
    return image;
}

// ---------------------------------------------------------------------------------------------
// Keys, mass and executions

INT CSpecificationTable::GetRowKey(int row) {
    // The leader view has no headers to search, so the key is the partition of the selected
    // record, or -1 when there is no such record or partition.
    if (m_nViewMode == kViewLeader) {
        IRecord* record = RowRecord(GetSelectedItem());
        TRMVariant partition;
        return record && record->GetField(kSpcFieldPartition, partition) ? partition.ToInt() : -1;
    }
    // A record belongs to the nearest action header above it: with a header in row 4 and records
    // in rows 5 to 7, row 7 yields the key of row 4. A row past the end steps down into the list
    // first, and a header row yields its own key.
    for (; row >= 0; --row) {
        if (row < GetItemCount() && IsActionHeader(row))
            return static_cast<INT>(KeyOfRow(*this, row));
    }
    return -1;
}

INT CSpecificationTable::GetRowAdditionalPartition(int row) {
    if (row < 0 || row >= GetItemCount())
        return 0;
    // For a header the answer is the high half of its key, so the partition headers under the set,
    // such as 0x10005, give 1.
    if (IsHeaderRow(row))
        return static_cast<INT>(KeyOfRow(*this, row) >> 16);
    IRecord* record = RowRecord(row);
    TRMVariant value;
    // A missing value, or one that is not an integer, counts as 0, the base part.
    return record && record->GetField(kSpcFieldAdditionalPartition, value) && value.GetType() == TRMVT_INT ? value.ToInt() : 0;
}

void CSpecificationTable::ShowTotalMass() {
    if (!m_pSpecification || !GetSafeHwnd())
        return;
    // The field belongs to the window that holds the grid. A window without such a field shows no
    // mass, and the total is not worked out for it.
    HWND massField = ::GetDlgItem(::GetParent(m_hWnd), 30028);
    if (!massField)
        return;
    TrmStringW text;
    // The formatted text is compared with "0", so a zero mass leaves the field blank instead of
    // showing a figure.
    text.Format(u"%.14g", m_pSpecification->GetTotalMass());
    ::SetWindowTextW(massField, text == TrmStringW(u"0") ? u"" : text.GetString());
}

void CSpecificationTable::InitShownExecutions() {
    if (!m_pSpecification || m_pSpecification->GetSpecificationType() != kSpcTypeGroupB || m_nShownExecutions >= 0)
        return;
    // Keeps the result at 0 or above, because a negative value means "not worked out yet" and
    // would make each call ask the specification again.
    m_nShownExecutions = std::max<INT>(m_pSpecification->GetMaxExecution(), 0);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing headers

int CSpecificationTable::InsertRecordRowBelow(int row, INT recordId) {
    const int inserted = InsertRowKeepingSelection(row + 1, -2, u"");
    if (inserted < 0)
        return inserted;
    // UpdateRow finds the record through this id, so it has to be set before that call.
    SetItemData(inserted, static_cast<DWORD_PTR>(recordId));
    SetRecordLinkedData(inserted, static_cast<UINT>(recordId), nullptr);
    UpdateRow(inserted, true);
    return inserted;
}

// Opens or closes the header in `row`. A `how` of 107 can only open and 109 can only close; other
// values, such as the -1 from RestoreOpenedHeaders, reverse the present state. Returns 0 in the
// leader view, without a specification or for a row outside the list, and 1 otherwise, even if
// nothing had to change.
int CSpecificationTable::RecordAction(int row, int column, int how) {
    if (m_nViewMode == kViewLeader || !m_pSpecification || row < 0 || row >= GetItemCount())
        return 0;
    (void)column;
    SelectItem(row, -1);
    const bool top = GetRecordAttributes(row) & kRowTopHeader;
    const int image = GetItemImage(row);
    if ((m_nViewMode == kSpcTypeGroupA || m_nViewMode == kSpcTypeWiring) && top) {
        if (image != kImageClosed || how == 109) {
            if (how != 107) {
                // The order the user gave the records exists in the rows alone, so it is stored
                // before they are deleted.
                StoreOrder();
                // Removes the partition headers together with their records, down to the next top
                // header or the end. The row index stays at `row` + 1 because the rows below move
                // up after each deletion.
                while (row + 1 < GetItemCount() && !(GetRecordAttributes(row + 1) & kRowTopHeader))
                    DeleteItem(row + 1);
                SetItemImage(row, kImageClosed);
            }
        } else {
            OpenTopHeader(row);
        }
    } else if (image == kImageClosed && how != 109) {
        OpenHeader(row);
    } else if (image == kImageOpen && how != 107) {
        CloseHeader(row);
    }
    SelectItem(row, -1);
    UpdateRow(row);
    return 1;
}

// Puts a closed or empty header for each partition below a top header. They are inserted at `row`
// + 1 from the last to the first, each pushing the earlier ones down: partitions 5, 10 and 15 go
// in as 15, 10, 5 and end up as 5, 10, 15.
int CSpecificationTable::OpenTopHeader(int row) {
    const UINT key = KeyOfRow(*this, row);
    const INT partitions = m_pSpecification->GetPartitionCount();
    for (INT index = partitions - 1; index >= 0; --index) {
        const INT partition = m_pSpecification->GetPartitionId(index);
        // Partition 5 under execution 2, whose key is 0x2FFFF, gets 0x20005. In the wiring view
        // the parent's key is not used, and partition 5 gets 0x10005.
        const UINT childKey = m_nViewMode == kSpcTypeGroupA ? KeyWithPartition(partition, key)
                                                            : static_cast<UINT>(partition) + 0x10000u;
        SpcIdList ids;
        m_pSpecification->QueryRecordIds(ids, 1, static_cast<INT>(childKey));
        const int child = CTableCtrl::InsertItem(row + 1, ids.GetSize() ? kImageClosed : kImageEmpty, u"");
        SetItemData(child, static_cast<DWORD_PTR>(-1));
        SetRecordAttributes(child, kPartitionHeaderAttributes);
        SetRecordLinkedData(child, childKey, nullptr);
        // Writes the partition's name from the key, so the mark, the attributes and the key above
        // must be set first.
        UpdateRow(child);
    }
    SetItemImage(row, kImageOpen);
    return 1;
}

int CSpecificationTable::OpenHeader(int row) {
    SpcIdList ids;
    m_pSpecification->QueryRecordIds(ids, 1, static_cast<INT>(KeyOfRow(*this, row)));
    // In this view the members of a group share one row, whose count columns UpdateGroupCounts
    // fills, so their repeats are taken out of the list before rows are made.
    if (m_nViewMode == kSpcTypeGroupB)
        m_pSpecification->RemoveGroupRepeats(ids);
    // Each row goes below the one before it: only the rows after the header move, once each.
    for (INT i = 0; i < ids.GetSize(); ++i)
        InsertRecordRowBelow(row + i, ids.ElementAt(i));
    SetItemImage(row, kImageOpen);
    return 1;
}

// Deletes the record rows below a header, after StoreOrder has taken down their order. The picture
// is set last, because StoreOrder may itself have marked this header as empty.
void CSpecificationTable::CloseHeader(int row) {
    StoreOrder();
    bool deleted = false;
    // Stops at the first fixed row, which is the next header, or at the end of the list.
    while (row + 1 < GetItemCount() && !(GetRecordAttributes(row + 1) & kRowFixed)) {
        DeleteItem(row + 1);
        deleted = true;
    }
    SetItemImage(row, deleted ? kImageClosed : kImageEmpty);
}

// Marks the header just above `row` as empty when no record stands between them. With headers in
// rows 3 and 4, a call with 4 marks row 3; if row 4 holds a record, nothing changes. A `row` equal
// to the row count is allowed and tests the last header.
void CSpecificationTable::MarkEmptyHeaderAbove(int row) {
    if (row <= 0)
        return;
    const bool endOfRun = row >= GetItemCount() || IsHeaderRow(row);
    if (endOfRun && IsActionHeader(row - 1))
        SetItemImage(row - 1, kImageEmpty);
}

// ---------------------------------------------------------------------------------------------
// Keeping the order and the opened headers

void CSpecificationTable::StoreOrder() {
    // The leader view shows the items of one leader and has no headers, so there is neither a
    // record order nor an opened header to store.
    if (m_nViewMode == kViewLeader || !m_pSpecification || !GetSafeHwnd())
        return;
    SpcIdList run;
    INT opened = 0;
    const bool keep = m_params.LeaderId.IsEmpty();
    // Goes one step past the last row: that step has no record and so hands over the final run,
    // which has no header after it.
    for (int row = 0; row <= GetItemCount(); ++row) {
        const bool record = row < GetItemCount() && !IsHeaderRow(row);
        if (record) {
            run.Add(static_cast<INT>(GetItemData(row)));
            continue;
        }
        // The records between two headers are ordered as a run of their own, so the order in one
        // partition does not touch that in the next.
        if (run.GetSize())
            m_pSpecification->OrderRecords(run, 1);
        run.RemoveAll();
        // What follows concerns opened headers alone; closed or empty ones and label rows just end
        // the run. The end of the list is tested first, because there is no row to look at there.
        if (row == GetItemCount() || !IsActionHeader(row) || GetItemImage(row) != kImageOpen)
            continue;
        // Headers beyond the limit stay open on the screen but are not remembered.
        if (keep && opened < kMaxOpenedHeaders)
            m_openedHeaders[opened++] = KeyOfRow(*this, row);
        const bool recordBelow = row + 1 < GetItemCount() && !IsHeaderRow(row + 1);
        // A partition header left open without records is shown as empty. A top header is exempt,
        // since what follows it is a partition header and not a record.
        if (!(GetRecordAttributes(row) & kRowTopHeader) && !recordBelow)
            SetItemImage(row, kImageEmpty);
    }
    m_openedHeaders[opened] = kOpenedTerminator;
    BYTE block[(kMaxOpenedHeaders + 1) * 4] = {};
    // The terminator is written along with the keys, low byte first, as RestoreOpenedHeaders reads
    // them. Three opened headers make four entries, or 16 bytes.
    for (INT i = 0; i <= opened; ++i) {
        for (int b = 0; b < 4; ++b)
            block[i * 4 + b] = static_cast<BYTE>(m_openedHeaders[i] >> (8 * b));
    }
    m_pSpecification->SetDataBlock(kOpenedHeadersBlock, block, (opened + 1) * 4);
}
