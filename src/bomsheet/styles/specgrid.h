// `CSpecificationTable`: the grid of the specification editor and of the position dialog. It
// shows a specification as an outline of headers (partitions, executions, sets) over record
// rows, or the records of one position leader as a flat list, and edits, moves and carries the
// records. Outline and display: specgrid.cpp; drawing: specgriddraw.cpp; cell editing:
// specgridedit.cpp; record operations: specgridrecords.cpp; editor commands: specgridcmds.cpp.
#pragma once

#include "iptextedit.h"
#include "ipcomboedit.h"
#include "tablectrl.h"
#include "trmspecification/specification.h"

class ITmSpcProjectInteract;

// Messages the grid sends its parent besides those of the table control.
inline constexpr UINT kMsgRecordRemovedFromTree = WM_USER + 10;  // record id
inline constexpr UINT kMsgRecordAdded = WM_USER + 11;            // record id
inline constexpr UINT kMsgRecordRemoved = WM_USER + 12;          // record id
inline constexpr UINT kMsgRecordMoved = WM_USER + 13;            // record id, old partition
inline constexpr UINT kMsgGridHelp = WM_USER + 8;

// Column numbers that are no field ids.
inline constexpr INT kGridHideColumn = 1000000000;
inline constexpr INT kGridCountColumnBase = 1000000001;
inline constexpr INT kGridLeaderCountColumn = 1000010011;

// Row attributes of the grid beyond those of the table control.
inline constexpr BYTE kRowTopHeader = 8;
inline constexpr BYTE kPartitionHeaderAttributes = kRowAction | kRowFixed | kRowReadOnly;
inline constexpr BYTE kTopHeaderAttributes = kPartitionHeaderAttributes | kRowTopHeader;
inline constexpr BYTE kLabelRowAttributes = kRowTopHeader | kRowReadOnly | kRowFixed;

// Row images.
inline constexpr int kImageClosed = 12;
inline constexpr int kImageOpen = 13;
inline constexpr int kImageEmpty = 14;
inline constexpr int kImageRecord = 15;
inline constexpr int kImageStandardPart = 16;
inline constexpr int kImageLinkedFile = 18;
inline constexpr int kImagePdm = 25;

inline constexpr INT kViewLeader = 3;
inline constexpr INT kMaxOpenedHeaders = 49;
inline constexpr UINT kOpenedTerminator = 0xFFFEFFFE;
inline constexpr LPCWSTR kOpenedHeadersBlock = u"Bomsheet.OpenedPartitions";

// A row of the leader view remembers the leader item it shows, so that items left out of the
// rows (hidden records) and rows inserted anywhere never shift the match.
class LeaderItemLink : public TableLinkedData {
public:
    explicit LeaderItemLink(INT item) : m_nItem(item) {}
    INT m_nItem;
};

// The grid's standard caption of a field: text (owned), header image and width.
struct SpcColumnCaption {
    INT image = -2;
    TrmStringW caption;
    INT width = 10;
};
// 0 without a specification or for a field whose type it does not know.
INT GetFieldColumnCaption(CSpecification* specification, INT fieldId, SpcColumnCaption& caption);
// The style settings of the specification's style (the defaults without one).
SpcStyleSettings StyleSettingsOf(CSpecification* specification);
// The display text of a field of a record; false when the record has no value.
bool FormatRecordField(CSpecification* specification, IRecord* record, INT fieldId, TrmStringW& text);
// The material texts as one Name: "a|b|c", the empty ones kept as empty places.
TrmStringW JoinMaterialName(const TrmStringW& a, const TrmStringW& b, const TrmStringW& c);

struct SpcTypedValue;

class CSpecificationTable : public CTableCtrl {
public:
    CSpecificationTable();
    ~CSpecificationTable() override;

    void SetSpecification(CSpecification* specification);
    CSpecification* GetSpecification() const { return m_pSpecification; }
    void SetReactor(ISpcDlgReactor* reactor);
    ISpcDlgReactor* GetReactor() const { return m_pReactor; }
    void SetEditorParams(const SpcEditorParams* params);
    TRMVariant GetLeaderId() const { return m_params.LeaderId; }
    // The record content of the leader; a leader that has none yet (one just placed) writes its
    // own first, so that the records made for it become its items. False without a leader.
    bool EnsureLeaderContent(SpcRecordContent& content);
    const SpcEditorParams& GetEditorParams() const { return m_params; }
    INT GetViewMode() const { return m_nViewMode; }
    INT SetViewMode(INT mode);
    INT GetPendingCutRecord() const { return m_nCutRecord; }
    // A record cut and never pasted leaves the specification.
    void DropCutRecord();
    INT GetInsertedRecord() const { return m_nInsertedRecord; }
    INT GetShownExecutionLimit() const { return m_nShownExecutions; }
    bool LeaderCountsOption() const { return m_bLeaderCounts; }

    // Outline and display.
    void Rebuild();
    void BuildColumns();
    void SaveColumnWidths();
    void FillRows();
    // `blankRow`: a row just inserted, whose cells are still empty.
    void UpdateRow(int row, bool blankRow = false);
    void StoreOrder();
    int RecordAction(int row, int column, int how) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    INT GetRowKey(int row);
    INT GetRowAdditionalPartition(int row);
    INT GetRecordImage(IRecord* record);
    bool GetFieldText(CSpecification* specification, IRecord* record, INT fieldId, TrmStringW& text);
    int FindColumnByField(INT fieldId);
    INT GetColumnField(int column);
    bool TakesNumber(INT fieldId) const;
    SpcTypedValue ReadTypedNumber(INT fieldId, const TrmStringW& text) const;
    void ShowTotalMass();
    void InitShownExecutions();
    // The leader item a row of the leader view stands for; -1 for none.
    INT GetRowLeaderItem(int row);

    // Cell editing.
    int BeforeEdit(int row, int column) override;
    void AfterEdit(int row, int column) override;
    virtual INT RebindLeaderItem(INT& recordId, INT fieldId, LPCWSTR text, int row);
    // Stores `text` in the field; a text the field refuses leaves it as it was and, with
    // `refusals`, adds the words that say why as a line of their own.
    INT SetFieldText(CSpecification* specification, IRecord* record, INT fieldId, LPCWSTR text,
                     TrmStringW* refusals = nullptr);
    static INT CanEditStandardName(IRecord* record, INT fieldId);
    static void RegisterDocumentNames();

    // Record operations.
    int SwapRecords(int first, int second) override;
    void MoveRecord(int from, int to, int before) override;
    int CanMove(int dragged, int target, int above) override;
    void OnCutRecord() override;
    void OnCopyRecord() override;
    void OnPasteRecord() override;
    int OnInsertRecord() override;
    void DeleteRecord() override;
    virtual INT CanCopy();
    int InsertNewRecord();
    void ChangePartition(UINT commandId);
    void SetMainPerformance(bool yes);
    void SplitCommonRecord(IRecord* record);
    void SetNewSheet(bool yes);
    void AddPositionOrPerformance();

    // Editor commands.
    void OnDoNumbering();
    void OnSort();
    void OnExport(INT kind);
    void OnExportToDrawing();
    void OnRefresh();
    void OnFindInDrawing();
    void OnLinkFile();
    void OnBreakFileLink();
    void OnFileLinkInfo();
    void OnSelectFromKpx();
    void OnAddMaterial();
    void OnAddLeader(bool existing);
    void OnChangeTemplate();
    void OnSpecificationSettings();
    INT LinkRecordFile(IRecord* record);
    bool SelectMaterial(TrmStringW& name, TrmStringW& standard, TrmStringW& grade, HWND window);

protected:
    void PreSubclassWindow() override;
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnExportExcel() { OnExport(1); }
    void OnExportKordapex();
    void OnExportProject() { OnExport(5); }
    void OnExportDbf() { OnExport(3); }
    void OnAddNewLeader() { OnAddLeader(false); }
    void OnAddToExistingLeader() { OnAddLeader(true); }
    void OnNewSheetYes() { SetNewSheet(true); }
    void OnNewSheetNo() { SetNewSheet(false); }
    void OnMainPerformanceYes() { SetMainPerformance(true); }
    void OnMainPerformanceNo() { SetMainPerformance(false); }
    void OnCutCmd() { OnCutRecord(); }
    LRESULT OnHelpRequest(WPARAM, LPARAM);
    void OnChangePartitionCmd(UINT id) { ChangePartition(id); }
    DECLARE_MESSAGE_MAP()

private:
    // Outline helpers.
    void ConfigureEditors();
    void AddLeadingColumns();
    void AddGridColumn(int image, LPCWSTR caption, int width, CInPlaceEdit* editor, INT number);
    void AddStyleColumn(ISpecificationStyle* style, INT fieldId, INT selector);
    void AddCountColumns(INT width);
    void GatherRecordIds(SpcIdList& ids);
    int AppendHeader(LPCWSTR text, BYTE attributes, UINT key, int image);
    int AppendPartitionHeader(INT key);
    void AppendHeaders();
    void RestoreOpenedHeaders();
    TrmStringW ExecutionHeaderText(INT number);
    TrmStringW SetHeaderText();
    void UpdateHeaderRow(int row);
    void UpdateRecordCells(int row, IRecord* record, bool blankRow);
    void UpdateGroupCounts(int row, IRecord* record);
    // Widens the count columns to show the row's counts whole: a count is never cut to fewer digits.
    void ShowCountsWhole(int row);
    void UpdateLeaderCells(int row, IRecord* record);
    int InsertRecordRowBelow(int row, INT recordId);
    int OpenTopHeader(int row);
    int OpenHeader(int row);
    void CloseHeader(int row);
    IRecord* RowRecord(int row);
    bool IsHeaderRow(int row);
    bool IsActionHeader(int row) { return (GetRecordAttributes(row) & kRowAction) != 0; }
    void Notify(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int ExecutionOfCaption(int column);
    TrmStringW ColumnCaption(int column);
    bool LeaderContent(SpcRecordContent& content);
    void MarkEmptyHeaderAbove(int row);

    // Editing helpers.
    bool BeforeEditGroupCount(IRecord* record, int column);
    int BeforeEditByType(int row, int column, IRecord* record, INT fieldId);
    bool EditablePositionOrName(IRecord* record, INT fieldId);
    int FinalKindCheck(int row, int column, IRecord* record, INT fieldId);
    void RestoreCell(int row, int column, IRecord* record, INT fieldId);
    bool ApplyLeaderCount(int row, int column);
    bool ApplyPosition(int row, int column, IRecord* record, SpcIdList& changed);
    bool ApplyPerformance(int row, int column, IRecord* record);
    void ApplyGroupEdit(int row, int column, IRecord* record, INT fieldId);
    void ApplyCommon(int row, int column, IRecord* record, INT fieldId, const SpcIdList& changed);
    // Every item of the records taken out of the leaders, or only out of `onlyLeader` when given.
    void RemoveRecordsFromLeaders(const SpcIdList& removed, const TRMVariant* onlyLeader = nullptr);
    void SyncLeadersOf(const SpcIdList& records);
    void SyncLeader(const TRMVariant& leaderId);
    TrmStringW ValueListPartition(IRecord* record);
    bool ClickCell(CPoint point);
    void ReportRemoved(INT recordId);

    // Record helpers.
    bool SelectedRecordRow(int& row, IRecord*& record);
    void AskDelete(int row, bool& go);
    void RemoveDeletedRecord(INT recordId);
    void PasteClipboardFields(INT recordId);
    // The values a paste or an import could not store, said in one message.
    static void TellRefusals(TrmStringW refusals);
    void PasteCutRecord(int row);
    void MoveIntoHeader(int from, int header, INT partition, INT execution);
    int AddLeaderItemRow(INT recordId);
    bool AddFreeExecution(SpcIdList& free);
    void AddChosenToLeader(INT recordId);
    // The item of a record added to the leader, with the leader's zone; returns its index.
    INT AppendLeaderItem(SpcRecordContent& content, INT recordId);

    // Command helpers.
    void RefreshPositions();
    IRecord* TargetRecordForFill();
    void StepAside(bool away);
    void ApplyNewStyle(ISpecificationStyle* style, const SpcTableExportSettings& before, INT typeBefore);

    SpcEditorParams m_params;
    ISpcDlgReactor* m_pReactor = nullptr;
    CSpecification* m_pSpecification = nullptr;
    INT m_nViewMode = 0;
    INT m_nCutRecord = -1;
    UINT m_openedHeaders[kMaxOpenedHeaders + 1] = {kOpenedTerminator};
    CIPTextEdit m_textEdit;
    CIPTextEdit m_nameEdit;
    CIPTextEdit m_numberEdit;
    CIPComboEdit m_listEdit;
    CIPComboEdit m_valueListEdit;
    CIPBoolEdit m_boolEdit;
    INT m_nInsertedRecord = -1;
    ITmSpcProjectInteract* m_pProject = nullptr;
    INT m_nShownExecutions = -1;
    bool m_bLeaderCounts = false;
    TrmArray<INT> m_columnFields;
};
