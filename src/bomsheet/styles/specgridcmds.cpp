// The editor commands the specification grid handles itself: numbering, sorting, the exports,
// refreshing, finding a record's leader, file links, leaders, filling a record from the PDM
// product or the material chooser, and changing the style's template or settings.
#include "specgrid.h"

#include "bomsheetmodule.h"
#include "specification/spcleaders.h"
#include "resource.h"
#include "specification/fieldcarry.h"
#include "selectspectemplate.h"
#include "specification/specstyle.h"
#include "specification/stylenames.h"
#include "specification/stylestorage.h"
#include "tmtyp/kpx.h"
#include "trmdialog.h"
#include "trmspecification/spcservices.h"
#include "uxctl/uxctl.h"
#include "win/module.h"

namespace {

// The export kinds handed to Export: OnExportToDrawing passes 0 after hiding the editor,
// OnExportKordapex passes 2 and rebuilds the rows afterwards.
constexpr INT kExportDrawing = 0;
constexpr INT kExportPdm = 2;
constexpr DWORD kDraftingFlags = 0x400000;

// Clears the settings before anything can fail, so a specification without a style, or with no
// usable block, yields cleared values. ApplyNewStyle depends on that when it compares the
// templates before and after a change.
void ReadTemplates(CSpecification* specification, SpcTableExportSettings& settings) {
    settings.Clear();
    ISpecificationStyle* style = specification->GetStyle();
    if (!style)
        return;
    BYTE bytes[SpcTableExportSettings::kSize] = {};
    // The block is accepted only at its exact size. A missing block or one of another length
    // leaves the cleared settings in place instead of a half-read mixture.
    if (style->GetDataBlock(kSpcBlockTableExport, bytes, sizeof(bytes)) == SpcTableExportSettings::kSize)
        settings.FromBytes(bytes);
    style->Release();
}

// The drafting variant keeps no zone settings in the styles it takes.
void ClearZonesForDrafting(ISpecificationStyle* style) {
    // The whole flags word is compared, not one bit of it, so a word with further bits set does
    // not count as the drafting variant.
    if (PlatformFlagsWord() != kDraftingFlags)
        return;
    // The settings are read, changed and written back whole, so the ones that have nothing to do
    // with zones survive.
    SpcStyleSettings settings = ReadStyleSettings(style);
    settings.AutofillZone = 0;
    settings.SortZones = 0;
    settings.ShowZoneLocationSheet = 0;
    WriteStyleSettings(style, settings);
}

// The folder of this library's own file, with its trailing separator; empty when unknown.
TrmStringW OwnFolder() {
    WCHAR path[1024] = {};
    HMODULE own = BomsheetModule();
    if (!own || !GetModuleFileNameW(own, path, 1024))
        return TrmStringW();
    TrmStringW folder(path);
    int cut = folder.GetLength();
    // Walks back to just behind the last separator of either kind. For C:\App\a.dll the cut stops
    // at 7 and the result is C:\App\, ready to have a file name appended. A path with no separator
    // gives an empty string.
    while (cut > 0 && path[cut - 1] != u'\\' && path[cut - 1] != u'/')
        --cut;
    return TrmStringW(path, cut);
}

}  // namespace

// Rewrites just the position cells from the records, leaving the rest of each row alone. Rows
// without a record, and records whose position cannot be read as text, keep what they show;
// without a position column there is nothing to do.
void CSpecificationTable::RefreshPositions() {
    const int column = FindColumnByField(kSpcFieldPosition);
    if (column < 0)
        return;
    for (int row = 0; row < GetItemCount(); ++row) {
        TrmStringW text;
        if (IRecord* record = RowRecord(row); record && GetFieldText(m_pSpecification, record, kSpcFieldPosition, text))
            SetItemText(row, column, text);
    }
}

// The grid takes the focus before the records change, so an open cell editor has lost it by the
// time the new numbers are put into the cells.
void CSpecificationTable::OnDoNumbering() {
    if (!m_pSpecification)
        return;
    SetFocus();
    m_pSpecification->Renumber();
    RefreshPositions();
}

// Sorts the partition and execution that the selected row belongs to, then deals the sorted ids
// out again to the rows already standing under that group's header. Rows are neither added nor
// removed, so the number of ids has to fit the rows shown.
void CSpecificationTable::OnSort() {
    if (!m_pSpecification)
        return;
    const int selected = GetSelectedItem();
    const INT key = GetRowKey(selected);
    m_pSpecification->SortPartition(PartitionOfKey(key), ExecutionOfKey(key));
    SpcIdList ids;
    m_pSpecification->QueryRecordIds(ids, 1, key);
    // Climbs from the selection to the header that owns it. If none is found, header ends at -1
    // and the rows are refilled from row 0.
    int header = selected;
    while (header >= 0 && !IsActionHeader(header))
        --header;
    // A group that is not open shows no records below its header, so the new order needs no rows
    // changed.
    if (header >= 0 && GetItemImage(header) != kImageOpen)
        return;
    // In Group type B one row stands for a whole group of records. The repeats have to leave the
    // list, or a group's second record would take the row of the next group.
    if (m_nViewMode == kSpcTypeGroupB)
        m_pSpecification->RemoveGroupRepeats(ids);
    // Stops at whichever comes first: the end of the ids, the end of the grid or the next header.
    // With the header in row 4 and three ids, rows 5, 6 and 7 are filled.
    for (INT i = 0; i < ids.GetSize() && header + 1 + i < GetItemCount() && !IsHeaderRow(header + 1 + i); ++i) {
        // The row's data is the record id that AfterEdit reads back, so it is replaced before the
        // row's texts are rebuilt.
        SetItemData(header + 1 + i, static_cast<DWORD_PTR>(ids.ElementAt(i)));
        UpdateRow(header + 1 + i);
    }
}

void CSpecificationTable::OnExport(INT kind) {
    if (m_pSpecification)
        m_pSpecification->Export(kind);
}

// Every row is rebuilt after the export, so the grid shows what the records hold once Export has
// finished with them.
void CSpecificationTable::OnExportKordapex() {
    if (!m_pSpecification)
        return;
    m_pSpecification->Export(kExportPdm);
    for (int row = 0; row < GetItemCount(); ++row)
        UpdateRow(row);
    Invalidate();
}

// The editor window steps aside while the drawing is worked on, and comes back modal.
void CSpecificationTable::StepAside(bool away) {
    // A parent of another class has no pick mode, and then both the hiding and the return do
    // nothing.
    auto* dialog = dynamic_cast<CTrmDialog*>(GetParent());
    if (!dialog)
        return;
    if (away) {
        // The return runs in the reverse order: the window is shown first and the pick ended after
        // it. Each call with true needs its call with false, or the editor stays hidden.
        dialog->BeginPick();
        dialog->ShowWindow(SW_HIDE);
    } else {
        dialog->ShowWindow(SW_SHOW);
        dialog->EndPick();
    }
}

void CSpecificationTable::OnExportToDrawing() {
    if (!m_pSpecification || !GetParent())
        return;
    StepAside(true);
    m_pSpecification->Export(kExportDrawing);
    StepAside(false);
}

// The order matters: the records are first brought up to date from the drawing, then the order is
// stored, and last the reactor, if there is one, carries the result back to the drawing.
void CSpecificationTable::OnRefresh() {
    if (!m_pSpecification)
        return;
    SetFocus();
    m_pSpecification->UpdateFromDrawing(0);
    StoreOrder();
    if (m_pReactor)
        m_pReactor->ApplyToDrawing(m_pSpecification);
}

// The leader id passed in is empty on each call, so the grid carries no place in the search over
// from one call to the next.
void CSpecificationTable::OnFindInDrawing() {
    IRecord* record = RowRecord(GetSelectedItem());
    TRMVariant current;
    if (record && m_pReactor)
        m_pReactor->ShowRecordLeader(m_pSpecification, record, current);
}

// ---------------------------------------------------------------------------------------------
// File links

INT CSpecificationTable::LinkRecordFile(IRecord* record) {
    // The specification is used without a check here; OnLinkFile has already got a record from it.
    // The manager obtained here is released on the way out, whether or not the link succeeded.
    ILinkedFileManager* files = m_pSpecification->GetLinkedFileManager();
    if (!files)
        return 0;
    TRMVariant current;
    record->GetField(kSpcFieldFile, current);
    TrmStringW path = current.ToText();
    INT linked = 0;
    // The path is stored again after the call, so the record holds the text as LinkFile leaves it.
    // When linking fails the record is not touched and 0 is returned.
    if (files->LinkFile(path)) {
        record->SetField(kSpcFieldFile, TRMVariant(path));
        m_pSpecification->LinkFile(record);
        // The file's time is read while the file is still open and is kept as a signed 64-bit
        // number in the link id field.
        ULONGLONG time = 0;
        files->GetFileTime(&time);
        record->SetField(kSpcFieldLinkId, TRMVariant(static_cast<LONGLONG>(time)));
        files->CloseFile();
        linked = 1;
    }
    files->Release();
    return linked;
}

// Serves the menu command and also BeforeEditByType, which selects the row and calls it when a
// File cell is opened. Rows with the standard part image are left out.
void CSpecificationTable::OnLinkFile() {
    const int row = GetSelectedItem();
    IRecord* record = RowRecord(row);
    if (!record || GetItemImage(row) == kImageStandardPart)
        return;
    // Linking may give the record another partition, so a valid one is remembered and put back
    // outside the leader view. A record with no partition, or -1, keeps whatever the link gave it.
    TRMVariant partition;
    const bool kept = record->GetField(kSpcFieldPartition, partition) && partition.GetType() == TRMVT_INT &&
                      partition.ToInt() >= 0;
    if (!LinkRecordFile(record))
        return;
    if (m_nViewMode != kViewLeader && kept)
        record->SetField(kSpcFieldPartition, partition);
    UpdateRow(row);
    RedrawItems(row, row);
    // One after-edit notice goes out for the partition, the name and the mark, since linking can
    // change all three at once. A field without a column is reported with a negative column
    // number.
    for (INT field : {kSpcFieldPartition, kSpcFieldName, kSpcFieldMark})
        Notify(kMsgAfterEdit, static_cast<WPARAM>(row), static_cast<LPARAM>(FindColumnByField(field)));
    Notify(kMsgTableChanged);
}

// The path and the link id are cleared together because they describe one link. With the path
// empty, FinalKindCheck no longer closes the name and mass cells for the sake of the file.
void CSpecificationTable::OnBreakFileLink() {
    const int row = GetSelectedItem();
    IRecord* record = RowRecord(row);
    if (!record)
        return;
    record->SetField(kSpcFieldFile, TRMVariant());
    record->SetField(kSpcFieldLinkId, TRMVariant());
    UpdateRow(row);
    RedrawItems(row, row);
    Notify(kMsgTableChanged);
}

void CSpecificationTable::OnFileLinkInfo() {
    IRecord* record = RowRecord(GetSelectedItem());
    TRMVariant path;
    if (!record || !record->GetField(kSpcFieldFile, path) || path.ToText().IsEmpty())
        return;
    ILinkedFileManager* files = m_pSpecification->GetLinkedFileManager();
    if (!files)
        return;
    // A negative result means the file did not open; the format check and the close belong to an
    // opened file, while the manager is released either way.
    if (files->OpenFile(path.ToText(), nullptr, trmWorkID(), 1) >= 0) {
        files->CheckFormat();
        files->CloseFile();
    }
    files->Release();
}

// ---------------------------------------------------------------------------------------------
// Filling a record

// The selected record when it is still blank; otherwise a new record.
IRecord* CSpecificationTable::TargetRecordForFill() {
    IRecord* record = RowRecord(GetSelectedItem());
    TRMVariant name;
    TRMVariant mark;
    // Blank means that both name and mark are empty. A record that has just a position or a count
    // still qualifies and is filled instead of being left behind.
    const bool filled = record && ((record->GetField(kSpcFieldName, name) && !name.ToText().IsEmpty()) ||
                                   (record->GetField(kSpcFieldMark, mark) && !mark.ToText().IsEmpty()));
    if (record && !filled)
        return record;
    // The insertion reports its record through m_nInsertedRecord; a negative value means nothing
    // was added, and callers must then stop on the null result.
    OnInsertRecord();
    return m_nInsertedRecord >= 0 ? m_pSpecification->GetRecord(m_nInsertedRecord) : nullptr;
}

// The product is chosen before a target record is looked for, so an empty choice does not leave a
// blank record behind.
void CSpecificationTable::OnSelectFromKpx() {
    if (!m_pSpecification || !gpKpxGate)
        return;
    TmPdmSelection selection;
    gpKpxGate->selectFromPdm(selection, -1, 0);
    if (selection.isEmpty())
        return;
    IRecord* target = TargetRecordForFill();
    if (!target)
        return;
    TrmArray<TrmStringW> names;
    selection.getAttributeNames(names);
    TrmStringW refusals;
    // Attributes find their fields through the descriptor name, and those that match no field are
    // skipped. Refused values are gathered over the whole loop, so the person gets one message at
    // the end and the accepted values stay.
    for (INT i = 0; i < names.GetSize(); ++i) {
        TrmStringW value;
        TrmStringW descriptor;
        selection.getValue(names.ElementAt(i), value);
        selection.getDescriptorName(names.ElementAt(i), descriptor);
        const INT fieldId = m_pSpecification->FindFieldByName(descriptor);
        if (fieldId >= 0)
            SetFieldText(m_pSpecification, target, fieldId, value, &refusals);
    }
    // Name and mark are stored last, so the product's own name and designation win over attributes
    // that map to the same fields.
    SetFieldText(m_pSpecification, target, kSpcFieldName, selection.getItemName());
    SetFieldText(m_pSpecification, target, kSpcFieldMark, selection.getDesignation());
    UpdateRow(GetSelectedItem());
    TellRefusals(refusals);
}

// The chooser is found beside this library by its full path: never through the current
// directory, which belongs to the whole host.
bool CSpecificationTable::SelectMaterial(TrmStringW& name, TrmStringW& standard, TrmStringW& grade, HWND window) {
    BomsheetResourceScope resources;
    // A chooser already loaded in the process is used as it is. One loaded here is not freed, so
    // the next call finds it by its handle.
    HMODULE library = GetModuleHandleW(u"Uxctl.dll");
    const TrmStringW folder = OwnFolder();
    if (!library && !folder.IsEmpty()) {
        TrmStringW path = folder;
        path += u"Uxctl.dll";
        library = LoadLibraryW(path);
    }
    // A library without the expected function is treated like a missing library: the same message,
    // and false.
    FARPROC proc = library ? GetProcAddress(library, "SelectMaterialDlg") : nullptr;
    if (!proc) {
        ShowSpcMessage(LoadModuleString(IDS_GRID_UXCTL_NOT_LOADED), MB_ICONEXCLAMATION);
        return false;
    }
    // The chooser works on CString copies. The caller's three strings are overwritten only after a
    // result of 0, so any other result leaves them as they were.
    CString a(name.GetString());
    CString b(standard.GetString());
    CString c(grade.GetString());
    if (trm::ProcAs<SelectMaterialDlgProc>(proc)(&a, &b, &c, window) != 0)
        return false;
    name = a.GetString();
    standard = b.GetString();
    grade = c.GetString();
    return true;
}

// As with the PDM product, the choice comes first and the target record second, so giving up in
// the chooser adds no record. The three parts are joined into one text for the name field.
void CSpecificationTable::OnAddMaterial() {
    if (!m_pSpecification)
        return;
    TrmStringW name;
    TrmStringW standard;
    TrmStringW grade;
    if (!SelectMaterial(name, standard, grade, m_hWnd))
        return;
    IRecord* target = TargetRecordForFill();
    if (!target)
        return;
    target->SetField(kSpcFieldName, TRMVariant(JoinMaterialName(name, standard, grade)));
    UpdateRow(GetSelectedItem());
}

// ---------------------------------------------------------------------------------------------
// Leaders

void CSpecificationTable::OnAddLeader(bool existing) {
    IRecord* record = RowRecord(GetSelectedItem());
    // All the refusals come before the window steps aside, because from that point on the code
    // must reach the StepAside(false) at the end.
    if (!m_pSpecification || !GetParent() || !m_pReactor || !record)
        return;
    StepAside(true);
    TRMVariant leaderId;
    if (m_pReactor->PickLeader(m_pSpecification, record->GetId(), leaderId, existing ? 0 : 1) == 0 && !leaderId.IsEmpty()) {
        TRMVariant position;
        // A new leader resets the position to 0. An existing one does so only when the record has
        // none: 7 stays 7, while -1 becomes 0, which matters because FinalKindCheck refuses to
        // open a position cell holding -1.
        if (!existing || !record->GetField(kSpcFieldPosition, position) || position.ToInt() < 0)
            record->SetField(kSpcFieldPosition, TRMVariant(0));
        SpcRecordContent content;
        // The leader's content is read, extended and written back as a whole. The new item names
        // the record alone, with no drawing object.
        if (m_pSpecification->GetRecordContent(leaderId, content)) {
            SpcLeaderItem item;
            item.RecordId = record->GetId();
            content.Items.Add(item);
            m_pSpecification->SetRecordContent(content);
        }
        if (!existing) {
            // A new leader first gets its owner and its texts, then the content is updated from
            // it, and the second synchronising lets the leader take up what that update changed.
            // Graphics come last, and the reference is released here.
            if (ITmSpcLeader* leader = GetSpcLeader(leaderId.ToWorkID())) {
                leader->SetOwnerObjectId(m_pSpecification->GetOwnerId());
                leader->SyncWithSpecification(m_pSpecification, 0);
                m_pSpecification->UpdateRecordContent(leaderId);
                leader->SyncWithSpecification(m_pSpecification, 0);
                leader->UpdateGraphics();
                leader->Release();
            } else {
                TrmTraceA("Error: cant get leader.", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
            }
        }
        UpdateRow(GetSelectedItem());
        Notify(kMsgTableChanged);
    }
    StepAside(false);
}

// ---------------------------------------------------------------------------------------------
// The style

// The new style is taken; a change of templates asks the export to place new sheets, a change of
// type forgets the new-sheet marks.
void CSpecificationTable::ApplyNewStyle(ISpecificationStyle* style, const SpcTableExportSettings& before, INT typeBefore) {
    // The zones are cleared before SetStyle, so the specification receives the style already
    // adjusted.
    ClearZonesForDrafting(style);
    m_pSpecification->SetStyle(style);
    SpcTableExportSettings after;
    ReadTemplates(m_pSpecification, after);
    if (after.firstSheetTemplateId != before.firstSheetTemplateId || after.nextSheetTemplateId != before.nextSheetTemplateId)
        m_pSpecification->SetEditMode(1);
    // The type is read after SetStyle and compared with the one the caller saved earlier. If it is
    // unchanged, the marks stay; the wiring type gets one key opened again after the clearing.
    const INT type = m_pSpecification->GetSpecificationType();
    if (type != typeBefore) {
        m_pSpecification->ClearOpened();
        if (type == kSpcTypeWiring)
            m_pSpecification->SetOpenedByKey(0x1FFFF, true);
    }
}

void CSpecificationTable::OnChangeTemplate() {
    if (!m_pSpecification)
        return;
    // Templates and type are read before the dialog because ApplyNewStyle replaces the style,
    // after which the old values could not be compared.
    SpcTableExportSettings before;
    ReadTemplates(m_pSpecification, before);
    const INT typeBefore = m_pSpecification->GetSpecificationType();
    CSelectSpecTemplate dialog(GetParent());
    dialog.SetStyleName(m_pSpecification->GetStyleName());
    {
        // The resource scope covers the dialog alone and ends with these braces, before the style
        // is loaded or a message shown.
        BomsheetResourceScope resources;
        if (dialog.DoModal() != IDOK)
            return;
    }
    ISpecificationStyle* style = LoadStoredStyle(dialog.GetStyleName());
    // A template gone meanwhile, damaged or of a newer version: the specification keeps its own.
    if (!style) {
        TrmStringW message;
        message.Format(LoadModuleString(IDS_TEMPLATE_NOT_CHANGED).GetString(),
                       ShownStyleName(dialog.GetStyleName()).GetString(),
                       ShownStyleName(m_pSpecification->GetStyleName()).GetString());
        ShowSpcMessage(message, MB_ICONWARNING);
        return;
    }
    // Values the new template has no field for are dropped only when the person agrees.
    if (AgreeToValuesLost(*m_pSpecification, style)) {
        ApplyNewStyle(style, before, typeBefore);
        // The view follows the type of the style just taken, so it can be chosen only after
        // ApplyNewStyle.
        SetViewMode(m_pSpecification->GetSpecificationType());
    }
    style->Release();
}

void CSpecificationTable::OnSpecificationSettings() {
    if (!m_pSpecification)
        return;
    // The row order and the column widths are saved before anything can rebuild the grid; FillRows
    // and SetViewMode below come after them.
    StoreOrder();
    SaveColumnWidths();
    ISpecificationStyle* style = m_pSpecification->GetStyle();
    if (!style)
        return;
    // The zone settings are kept from before the edit, since the decision to read the drawing
    // again compares them with the new ones.
    const SpcStyleSettings zonesBefore = ReadStyleSettings(style);
    SpcTableExportSettings before;
    ReadTemplates(m_pSpecification, before);
    const INT typeBefore = m_pSpecification->GetSpecificationType();
    ReserveRecordFieldIds(*m_pSpecification);
    // The editor works on a copy; the specification takes it only after OK.
    ISpecificationStyle* edited = NewSpcStyle();
    // The original is released once its contents are copied. The copy is released at the end
    // whether or not the specification took it.
    edited->CopyFrom(style);
    style->Release();
    if (RunStyleEditor(edited) && AgreeToValuesLost(*m_pSpecification, edited)) {
        ApplyNewStyle(edited, before, typeBefore);
        const SpcStyleSettings zones = StyleSettingsOf(m_pSpecification);
        const bool zonesChanged = zones.AutofillZone != zonesBefore.AutofillZone || zones.SortZones != zonesBefore.SortZones ||
                                  zones.ShowZoneLocationSheet != zonesBefore.ShowZoneLocationSheet;
        // The drawing is read again only if zones are filled automatically now and one of the
        // three settings changed. Switching AutofillZone from 1 to 0 is a change too, but leaves
        // the zones as they are.
        if (zones.AutofillZone && zonesChanged) {
            m_pSpecification->UpdateFromDrawing(1);
            FillRows();
        }
        // The leader view does not depend on the style's type, so it stays; the other views are
        // switched to the type now in force.
        if (m_nViewMode != kViewLeader)
            SetViewMode(m_pSpecification->GetSpecificationType());
        ShowTotalMass();
    }
    edited->Release();
}
