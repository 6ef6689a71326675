// The pipeline settings page's editing: the current tube chosen in the tube list, parameter
// values chosen from menus or typed in the in-place editor (with their limits), the editor's
// clipboard commands, and the tube references added, erased or given new parameters.
#include "routepagesettings.h"

#include <cmath>

#include "fittings/fitcatalog.h"
#include "pipe/pipeacadcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routepagearmature.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/database.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/msgbox.h"

namespace {

// Slack for limits such as the least pipe length: a typed value may fall short of its limit by
// this much and still be taken.
constexpr double kLimitTolerance = 1e-5;
constexpr double kSizeTolerance = 1e-4;
// The icon in the tube list also serves as state: a row showing this image is the current tube,
// and the click and selection handlers read it back through RowImage.
constexpr INT kCurrentImage = 4;
constexpr INT kReservedImage = 2;
constexpr UINT kDivideLongBit = 0x1000;
// Menu ids of standard sizes start here, well above 0, because TrackPopupMenu returns 0 when the
// menu is dismissed.
constexpr INT kStandardCommand = 1000;
// GetWindowTextW counts the terminating zero in this limit, so at most 511 characters of a typed
// text are read.
constexpr INT kMaxTypedText = 512;

// The row's own number: in the tube list it packs a category index and a reference index, in the
// parameter list it is the code of the parameter. The item starts zeroed, so a failed request
// gives 0.
LPARAM RowValue(HWND list, INT row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

INT RowImage(HWND list, INT row) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

void SetRowImage(HWND list, INT row, INT image) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

TrmStringW EditorText(HWND editor) {
    WCHAR text[kMaxTypedText + 1] = {};
    GetWindowTextW(editor, text, kMaxTypedText);
    return TrmStringW(text);
}

// The caption of a numeric row, which a refusal names.
UINT NumberRowCaption(INT code) {
    switch (code) {
    case 0x1: return IDS_PS_DIAMETER;
    case 0x2: return IDS_BEND_WALL;
    case 0x4: return IDS_PS_MIN_BEND_RADIUS;
    case 0x8: return IDS_PS_MIN_STRAIGHT;
    case 0x10: return IDS_PS_MIN_PIPE;
    default: return IDS_PS_MAX_PIPE;
    }
}

// The person is told why a typed value was not taken, the value named.
void RefuseBelowLimit(const TrmStringW& typed, double limit, double kept) {
    TrmStringW message;
    message.Format(ResString(IDS_VALUE_BELOW_LIMIT), typed.GetString(), FormatNumberInWords(limit, u"%.4lf").GetString(),
                   FormatNumberInWords(kept, u"%.4lf").GetString());
    gpTmContext->showMessage(message);
}

// The platform database with a reference held for the caller.
ITmDatabase* Database() {
    return gpTmContext ? gpTmContext->getDatabase() : nullptr;
}

// The list answers the new state with LVN_ITEMCHANGED, the same notification a selection by hand
// brings.
void SelectRow(HWND list, INT row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = item.stateMask;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// With a limit of 0.0001 a value of 0.00009 still passes, so rounding in a typed or computed
// length does not cause a refusal.
bool AtLeast(double value, double limit) {
    return value >= limit - kLimitTolerance;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tube list

void PipelineTypePage::OnTubeClick(const NMITEMACTIVATE& click) {
    // Makes the clicked tube current, but only for a click on the row's icon; elsewhere in the row
    // a click changes nothing here. With a single row there is no other tube to switch to.
    const INT rows = static_cast<INT>(SendMessageW(tubeList, LVM_GETITEMCOUNT, 0, 0));
    if (rows <= 1 || click.iItem < 0 || click.iItem >= rows || click.iSubItem < 0)
        return;
    // The click notification does not tell which part of the row was hit, so the list is asked
    // again with the same point.
    LVHITTESTINFO hit{};
    hit.pt = click.ptAction;
    SendMessageW(tubeList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (!(hit.flags & LVHT_ONITEMICON) || RowImage(tubeList, click.iItem) == kCurrentImage)
        return;
    TrmArray<FittingCategory>& categories = Categories();
    for (INT row = 0; row < rows; ++row) {
        // The row value is category * 0x10000 + reference: 0x20003 means category 2, reference 3.
        // It indexes the live arrays, so the list must be filled again whenever references are
        // added or removed.
        const LPARAM value = RowValue(tubeList, row);
        FittingReference& reference = categories.ElementAt(static_cast<INT>(value / 0x10000))
                                          .references.ElementAt(static_cast<INT>(value % 0x10000));
        const bool current = row == click.iItem;
        // All listed rows are rewritten, so exactly one of them ends with kind 1 and the current
        // image, whatever was marked before.
        reference.kind = current ? 1 : 0;
        SetRowImage(tubeList, row, current ? kCurrentImage : kReservedImage);
        if (current)
            tubeKey = reference.value;
    }
    // OnTubeChanged allows this command only on a row with the current image. The clicked row got
    // that image just now, without a new selection, so the button is enabled here.
    EnableToolbarButton(toolbar, ID_PS_EDIT_PARAMETERS, true);
    // Must come after the loop, which has put the new key into tubeKey.
    ApplyTube();
}

void PipelineTypePage::OnTubeChanged(const NMLISTVIEW& change) {
    // The list also reports lost selections and changes of image or text; only a row that becomes
    // selected is of interest.
    if (!(change.uChanged & LVIF_STATE) || !(change.uNewState & LVIS_SELECTED))
        return;
    EnableToolbarButton(toolbar, ID_PS_ERASE_REFERENCE, change.iItem >= 0);
    EnableToolbarButton(toolbar, ID_PS_EDIT_PARAMETERS, change.iItem >= 0 && RowImage(tubeList, change.iItem) == kCurrentImage);
    selectedTubeRow = change.iItem >= 0 ? change.iItem : -1;
}

// ---------------------------------------------------------------------------------------------
// Parameter list

void PipelineTypePage::OnParameterClick(const NMITEMACTIVATE& click) {
    // Only column 1, the values, reacts to a click. Lengths and the caption open the in-place
    // editor, the rest a menu; diameter and wall get a menu only when the tube has standard sizes
    // for them.
    const INT rows = static_cast<INT>(SendMessageW(paramList, LVM_GETITEMCOUNT, 0, 0));
    if (click.iItem < 0 || click.iItem >= rows || click.iSubItem != 1)
        return;
    const INT code = static_cast<INT>(RowValue(paramList, click.iItem));
    POINT at = click.ptAction;
    // TrackPopupMenu expects screen coordinates, while the click point is relative to the list.
    ClientToScreen(paramList, &at);
    const bool inPlace = code == 0x4 || code == 0x8 || code == 0x10 || code == 0x20 || code == 0x10000 ||
                         (code == 0x1 && standardDiameters.GetSize() == 0);
    if (inPlace) {
        BeginInPlaceEdit(click.iItem, code);
        return;
    }
    if (code == 0x2) {
        // The walls on offer depend on the current tube, so they are fetched anew before deciding
        // between menu and editor.
        RebuildWalls();
        if (standardWalls.GetSize() == 0) {
            BeginInPlaceEdit(click.iItem, code);
            return;
        }
    }
    ChooseByMenu(code, at);
}

// Shows the menu centred on the point and returns the chosen id, or 0 when it is dismissed. Both
// arrays must have the same length, and no id may be 0.
INT PipelineTypePage::PopupMenu(const TrmArray<TrmStringW>& texts, const TrmArray<INT>& ids, POINT at) {
    const HMENU menu = CreatePopupMenu();
    for (INT i = 0; i < texts.GetSize(); ++i)
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(ids.GetAt(i)), texts.GetAt(i).GetString());
    const INT chosen = static_cast<INT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

// A menu of standard sizes; the chosen size goes into the settings.
void PipelineTypePage::ChooseStandard(INT code, const TrmArray<double>& values, POINT at) {
    TrmArray<TrmStringW> texts;
    TrmArray<INT> ids;
    for (INT i = 0; i < values.GetSize(); ++i) {
        TrmStringW text;
        // The text is for display only and has six significant digits; the value taken later comes
        // from the array by its index.
        text.Format(u"%g", values.GetAt(i));
        texts.Add(text);
        ids.Add(kStandardCommand + i);
    }
    // The third entry has id 1002 and gives index 2; a dismissed menu gives 0 - 1000 = -1000 and
    // is turned away by the range check.
    const INT chosen = PopupMenu(texts, ids, at) - kStandardCommand;
    if (chosen < 0 || chosen >= values.GetSize())
        return;
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    const double value = values.GetAt(chosen);
    TouchResult& start = command->m_startTouch;
    if (code == 0x1) {
        settings.B = value;
        // A start point that lies on no object follows the new diameter; one joined to an object
        // keeps the size it has.
        if (start.objectId.IsNull())
            start.B = value;
        AfterSizeChosen();
    } else if (code == 0x2) {
        settings.s = value;
        FillParameters();
    } else {
        ChoosePassage(value);
    }
    // The settings are written to the tube's entry without reading back, so the chosen value
    // stands as it was picked.
    ApplyToEntry(false);
}

// A passage goes into the tube part, whose script answers with the diameter that belongs to it.
void PipelineTypePage::ChoosePassage(double value) {
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    TouchResult& start = command->m_startTouch;
    settings.Passage = value;
    if (start.objectId.IsNull())
        start.passage = value;
    PartSelection* entry = CurrentEntry();
    TmParamItem item;
    // Without an entry, or for a tube whose parameters have no "Passage", the diameter stays as it
    // was and only the passage is stored.
    if (entry && entry->parameters.Find(u"Passage", item)) {
        entry->parameters.SetDouble(u"Passage", value);
        const trmCmdPiping::FitPart part(static_cast<IUnknown*>(static_cast<ITmObject*>(entry->part)));
        // The parameters are read back only if the part accepted them, since the answer may hold a
        // different B, which the next step takes over.
        if (part && SUCCEEDED(part->setParameters(entry->parameters, 1)))
            part->getParameters(entry->parameters, 1);
        if (entry->parameters.Find(u"B", item)) {
            settings.B = item.number;
            if (!start.objectId.IsNull() && start.passage > 0.0)
                start.B = item.number;
        }
    }
    AfterSizeChosen();
}

// After a new diameter or passage: walls of the new size, the bend radius rule, the list.
void PipelineTypePage::AfterSizeChosen() {
    // The order counts: the callers have already stored the new B or passage, the wall, radius and
    // length limits are then brought into line with it, and the list is filled last so that it
    // shows the corrected values.
    TakeStandardWall();
    ApplyMinBendRadius();
    EnforceLengthLimits();
    FillParameters();
}

void PipelineTypePage::RebuildWalls() {
    // Uses tubeKey, so the key of the tube in question must be set before this is called.
    command->GetEntryWallThicknesses(tubeKey, standardWalls);
}

// The pipe length limits stay at least at the sizes they are checked against when typed, also
// when B or Lmin changed afterwards.
void PipelineTypePage::EnforceLengthLimits() {
    // With B 0.1, minSegmentLength 0.2, l_min 0.15 and Lmax 0.18, both l_min and Lmax become 0.2.
    // A limit of zero or less is left as it is. l_min has to be settled first, because Lmax is
    // measured against it.
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    const double shortest = std::max(settings.B, settings.minSegmentLength);
    if (settings.l_min > 0.0 && !AtLeast(settings.l_min, shortest))
        settings.l_min = shortest;
    const double longest = std::max(shortest, settings.l_min);
    if (settings.Lmax > 0.0 && !AtLeast(settings.Lmax, longest))
        settings.Lmax = longest;
}

// The option menus; a choice is a positive option number.
void PipelineTypePage::ChooseByMenu(INT code, POINT at) {
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    if (code == 0x1 || code == 0x2 || code == 0x8000) {
        // The parameter code picks the list: 0x1 diameters, 0x2 walls, 0x8000 passages. With an
        // empty list no menu appears.
        const TrmArray<double>& values = code == 0x1 ? standardDiameters : code == 0x2 ? standardWalls : standardPassages;
        if (values.GetSize() > 0)
            ChooseStandard(code, values, at);
        return;
    }
    if (code == 0x20000) {
        ChooseDivideLong(at);
        return;
    }
    // One row per option parameter: its code, the setting it writes and the captions in option
    // order. A caption id of 0 shows the bare option number instead of a text.
    struct OptionMenu {
        INT code;
        INT* value;
        std::initializer_list<UINT> texts;
    };
    // The position of a caption, counted from 1, is the value stored, so reordering captions
    // changes the meaning of saved settings. Codes 0x1000 and 0x2000 write the same setting,
    // tubeInt6.
    const OptionMenu menus[] = {
        {0x40, &settings.Tube_Type, {IDS_PS_MAKING_1, IDS_PS_MAKING_2, IDS_PS_MAKING_3, IDS_PS_MAKING_4, IDS_PS_MAKING_5}},
        {0x4000, &settings.Tube_Series, {IDS_PS_LIGHT, IDS_PS_NORMAL, IDS_PS_FORCED, IDS_PS_ROLLED_THREAD}},
        {0x80, &settings.tubeInt3, {IDS_PS_AGGRESSIVE, IDS_PS_NOT_AGGRESSIVE}},
        {0x100, &settings.tubeInt4, {IDS_PS_SPHERICAL, IDS_PS_HALF_SPHERICAL}},
        {0x400, &settings.tubeInt2, {IDS_PS_AXIAL, IDS_PS_RADIAL}},
        {0x800, &settings.tubeInt5, {0, 0, 0}},
        {0x1000, &settings.tubeInt6, {IDS_PS_NO_GROOVE, IDS_PS_WITH_GROOVE}},
        {0x2000, &settings.tubeInt6, {0, 0}},
    };
    for (const OptionMenu& menu : menus) {
        if (menu.code != code)
            continue;
        TrmArray<TrmStringW> texts;
        TrmArray<INT> ids;
        INT option = 1;
        for (const UINT text : menu.texts) {
            TrmStringW shown;
            if (text == 0)
                shown.Format(u"%d", option);
            else if (code == 0x1000)
                shown.Format(u"%d - %s", option, ResString(text).GetString());
            else
                shown = ResString(text);
            texts.Add(shown);
            // Ids run from 1, which keeps them apart from the 0 of a dismissed menu and lets the
            // id be stored directly as the option.
            ids.Add(option++);
        }
        const INT chosen = PopupMenu(texts, ids, at);
        if (chosen <= 0)
            return;
        *menu.value = chosen;
        // The series decides which walls are offered, so the wall is settled before the list is
        // filled and the entry written.
        if (code == 0x4000)
            TakeStandardWall();
        FillParameters();
        ApplyToEntry(false);
    }
}

// A new series keeps the wall only when the tube still offers it.
void PipelineTypePage::TakeStandardWall() {
    RebuildWalls();
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    bool standard = false;
    // Sizes are compared within 0.0001, as they may come from different calculations.
    for (INT i = 0; i < standardWalls.GetSize(); ++i)
        standard = standard || std::fabs(standardWalls.GetAt(i) - settings.s) <= kSizeTolerance;
    // If 0.0035 and 0.0045 are offered, a wall of 0.004 is off both by 0.0005 and becomes 0.0035,
    // the first one. With no standard walls the present value stays.
    if (standardWalls.GetSize() > 0 && !standard)
        settings.s = standardWalls.GetAt(0);
}

void PipelineTypePage::ChooseDivideLong(POINT at) {
    TrmArray<TrmStringW> texts;
    TrmArray<INT> ids;
    // The string ids double as menu ids, so the answer can be compared with them directly.
    texts.Add(ResString(IDS_PS_YES)), ids.Add(IDS_PS_YES);
    texts.Add(ResString(IDS_PS_NO)), ids.Add(IDS_PS_NO);
    const INT chosen = PopupMenu(texts, ids, at);
    if (chosen != IDS_PS_YES && chosen != IDS_PS_NO)
        return;
    // This choice is a bit in the route's header, not a pipeline setting. The other bits must
    // survive: state 0x1003 becomes 0x0003 for No and stays 0x1003 for Yes.
    UINT& state = command->Route().GetHeader().state;
    state = chosen == IDS_PS_YES ? state | kDivideLongBit : state & ~kDivideLongBit;
    FillParameters();
    ApplyToEntry(false);
}

// The route's settings go into the current tube's parameter set, and are read back from it.
void PipelineTypePage::ApplyToEntry(bool readBack) {
    PartSelection* entry = CurrentEntry();
    if (!entry)
        return;
    command->ApplyTubeParameters(*entry);
    // Reading back lets the entry's own version of the values replace those just written. Menu
    // choices pass false, typed sizes pass true.
    if (readBack)
        command->ReadTubeParameters(*entry);
}

// ---------------------------------------------------------------------------------------------
// In-place editor

void PipelineTypePage::BeginInPlaceEdit(INT row, INT code) {
    // CommitValue knows what is being edited only from editedCode, so these fields are set before
    // the editor gets the focus.
    editedRow = row;
    editedColumn = 1;
    editedCode = code;
    RECT cell{};
    // LVM_GETSUBITEMRECT takes its input in the rectangle itself: the column in top, the kind of
    // rectangle in left. Both are overwritten by the answer.
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    SendMessageW(paramList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    RECT client;
    GetClientRect(paramList, &client);
    // A column wider than the visible list would otherwise push the editor past the list's edge.
    cell.right = std::min(cell.right, client.right);
    // The editor is placed in the page window's coordinates, not the list's; the rectangle is
    // converted as two points.
    MapWindowPoints(paramList, window, reinterpret_cast<POINT*>(&cell), 2);
    // The editor stands slightly over the cell: for top 40 and bottom 58 it starts at 38 and is 21
    // high.
    SetWindowPos(valueEditor, HWND_TOP, cell.left, cell.top - 2, cell.right - cell.left, cell.bottom - cell.top + 3,
                 SWP_SHOWWINDOW);
    SetWindowTextW(valueEditor, ValueText(code).GetString());
    // The whole text is selected, so typing replaces the old value at once.
    SendMessageW(valueEditor, EM_SETSEL, 0, -1);
    SetFocus(valueEditor);
}

LRESULT CALLBACK PipelineTypePage::PipelineTypeEditorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
    // The page pointer has to be in the editor's user data before this procedure is installed,
    // since it is used for each message without a test.
    auto* page = reinterpret_cast<PipelineTypePage*>(GetWindowLongPtrW(editor, GWLP_USERDATA));
    const auto old = reinterpret_cast<WNDPROC>(page->oldEditorProc);
    switch (message) {
    // Without this the dialog would take Enter and Esc for its default and cancel buttons, and
    // they would not reach the editor.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            // The commit comes before the hiding, because hiding refills the parameter list from
            // the settings.
            page->CommitValue();
            ShowWindow(editor, SW_HIDE);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            page->cancelEdit = 1;
            ShowWindow(editor, SW_HIDE);
            return 0;
        }
        break;
    // A focus loss caused by hiding the editor finds it invisible and commits nothing, so Esc does
    // not end in a commit after all.
    case WM_KILLFOCUS:
        // Leaving the editor with the mouse commits the value like Enter.
        if (IsWindowVisible(editor)) {
            page->CommitValue();
            ShowWindow(editor, SW_HIDE);
        }
        break;
    // Enter, Esc and a loss of focus all end by hiding the editor, so the list is refilled in this
    // one place and shows the value in force, whether the typed one was taken or refused.
    case WM_SHOWWINDOW:
        if (!wParam)
            page->FillParameters();
        break;
    default: break;
    }
    return CallWindowProcW(old, editor, message, wParam, lParam);
}

// The typed value is taken only when it is a number that passes its limit; every limit is
// checked against the settings as they are now. A value not taken is named to the person.
void PipelineTypePage::CommitValue() {
    TrmStringW text = EditorText(valueEditor);
    // The caption is free text: it may be empty, has no limit and goes to the command rather than
    // into the pipeline settings.
    if (editedCode == 0x10000) {
        text.Trim(u" \t\r\n");
        command->m_caption = text;
        return;
    }
    // Every value here is a length: a text that is no finite number, or a number too large for
    // the path's geometry, is named with its reason.
    text.Trim(u" \t\r\n");
    double value = 0.0;
    if (!TakeTypedLength(text.GetString(), value, ResString(NumberRowCaption(editedCode)).GetString()))
        return;
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    // Lower bound for both pipe length limits. With B 0.1 and minSegmentLength 0.05 it is 0.1, so
    // an l_min of 0.08 is refused; with l_min 0.3, Lmax must reach 0.3.
    const double shortest = std::max(settings.B, settings.minSegmentLength);
    // The switch picks the setting and its limit together, so one check and one assignment serve
    // all the lengths.
    double* target = nullptr;
    double limit = 0.0;
    switch (editedCode) {
    case 0x1: target = &settings.B, limit = 0.0003; break;
    case 0x2: target = &settings.s, limit = 0.0001; break;
    case 0x4: target = &settings.minBendRadius, limit = settings.B; break;
    case 0x8: target = &settings.minSegmentLength, limit = 0.0001; break;
    case 0x10: target = &settings.l_min, limit = shortest; break;
    case 0x20: target = &settings.Lmax, limit = std::max(shortest, settings.l_min); break;
    default: return;
    }
    if (!AtLeast(value, limit)) {
        // Nothing has been assigned yet, so *target is still the old value, which the message
        // gives as the one kept.
        RefuseBelowLimit(text, limit, *target);
        return;
    }
    *target = value;
    if (editedCode == 0x1) {
        if (command->m_startTouch.objectId.IsNull())
            command->m_startTouch.B = value;
        ApplyMinBendRadius();
    }
    // B and minSegmentLength are what the length limits are measured against, so the limits are
    // raised before the entry is written.
    if (editedCode == 0x1 || editedCode == 0x8)
        EnforceLengthLimits();
    // Diameter, wall and the two pipe length limits are read back from the entry; the bend radius
    // and the least straight are only written to it.
    const bool readBack = editedCode == 0x1 || editedCode == 0x2 || editedCode == 0x10 || editedCode == 0x20;
    ApplyToEntry(readBack);
}

// The editor's context menu: clipboard commands and the standard lengths.
void PipelineTypePage::OnEditorCommand(INT id) {
    if (id == kCutCommand) {
        // The selection is copied before it is replaced by nothing; the TRUE lets the edit be
        // undone.
        editorCallback->CopySelection();
        SendMessageW(valueEditor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
    } else if (id == kCopyCommand) {
        editorCallback->CopySelection();
    } else if (id == kPasteCommand) {
        editorCallback->PasteText();
    } else if (id >= kStandardValueCommand && id < kStandardValueCommand + editorCallback->m_standardValues.GetSize()) {
        TrmStringW text;
        // The value replaces the selection, or is inserted at the caret if nothing is selected. It
        // is checked later, like typed text, by CommitValue.
        text.Format(u"%d", editorCallback->m_standardValues.GetAt(id - kStandardValueCommand));
        SendMessageW(valueEditor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
    }
}

// ---------------------------------------------------------------------------------------------
// References

void PipelineTypePage::AddReference() {
    // Lets the user choose a catalogue element, stores a copy of it in the tube category and lists
    // the copy as a reference. Leaving at any step before the copy is stored changes no list.
    TObjPtr<ITmDatabase> database;
    database.Attach(Database());
    if (tubeCategoryIndex < 0 || !database.p)
        return;
    PipeCommandStateBase request;
    request.mode = 1;
    TObjPtr<IDBElement> current;
    current.Attach(database->getElement(0, tubeKey, 0));
    // The request starts from the current tube if the database finds it; otherwise it goes out
    // with just the mode set.
    if (current.p)
        current->fillRequest(request);
    TObjPtr<IDBElementList> chosen;
    chosen.Attach(database->chooseElements(request));
    TObjPtr<IDBElement> element;
    if (chosen.p && chosen->getCount() > 0)
        element.Attach(chosen->getAt(0));
    if (!element.p)
        return;
    if (command->PipelineEntries().IndexOf(element->getKey()) >= 0 || IsReference(element->getKey())) {
        gpTmContext->showMessage(ResString(IDS_PS_REFERENCE_EXISTS));
        return;
    }
    TObjPtr<IDBElement> copy;
    if (!CopyIntoCategory(*database.p, element, Categories().GetAt(tubeCategoryIndex).extra, copy))
        return;
    // The key is noted only once the copy is stored, so DropAddedElements has nothing to delete
    // for a failed copy.
    m_addedKeys.Add(copy->getKey());
    AppendReference(copy);
}

// A new element of the tube category's node filled from the chosen one and stored: the chosen
// element may come from any folder the chooser shows, the route's tubes live in their category's.
bool PipelineTypePage::CopyIntoCategory(ITmDatabase& database, IDBElement* source, LONG nodeId,
                                        TObjPtr<IDBElement>& copy) {
    TObjPtr<IDBTable> table;
    table.Attach(database.getTable(source->getTableId()));
    TObjPtr<ITmDbNode> node;
    node.Attach(database.getNode(nodeId));
    // Table and target node are checked before a new element is created.
    if (!table.p || !node.p)
        return false;
    copy.Attach(database.newElement());
    if (!copy.p || FAILED(database.copyElement(copy, source, table)) || !database.isElementValid(copy))
        return false;
    // Set after copying, so the copy belongs to the category's node wherever its source came from.
    database.setNodeId(copy, nodeId);
    return SUCCEEDED(database.storeElement(copy));
}

bool PipelineTypePage::IsReference(double key) {
    const TrmArray<FittingReference>& references = Categories().GetAt(tubeCategoryIndex).references;
    for (INT i = 0; i < references.GetSize(); ++i)
        if (references.GetAt(i).value == key)
            return true;
    return false;
}

void PipelineTypePage::AppendReference(IDBElement* element) {
    FittingReference reference;
    reference.categoryCode = kCategoryPipes;
    element->getName(reference.name);
    element->getText(1, reference.secondText);
    reference.value = element->getKey();
    // A new reference is not current; the tube in use changes only when its icon is clicked.
    reference.kind = 0;
    TrmArray<TrmArray<FittingCategory>*> lists = CategoryLists(true);
    for (INT i = 0; i < lists.GetSize(); ++i)
        if (FittingCategory* category = TubeCategory(*lists.GetAt(i)))
            category->references.Add(reference);
    FillTubes();
    // The reference was added at the end of its category, and the refilled list is expected to
    // show it as the last row.
    const INT row = static_cast<INT>(SendMessageW(tubeList, LVM_GETITEMCOUNT, 0, 0)) - 1;
    SendMessageW(tubeList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    SelectRow(tubeList, row);
}

// The route's categories, those of the current pipeline type and, with `shared`, those of the
// same type in the library's shared copy, which the next run's pipeline types are made from.
TrmArray<TrmArray<FittingCategory>*> PipelineTypePage::CategoryLists(bool shared) {
    // The order is a rule others rely on: the route's list is first, the pipeline type's second,
    // the library's from index 2. The pointers lead into live arrays and must not be kept once
    // those arrays change size.
    TrmArray<TrmArray<FittingCategory>*> lists;
    lists.Add(&Categories());
    TrmArray<PipelineSettings>& types = command->m_pipelineTypes;
    if (typeIndex < 0 || typeIndex >= types.GetSize())
        return lists;
    lists.Add(&types.ElementAt(typeIndex).categories);
    const INT kind = types.GetData()[typeIndex].kind;
    for (INT i = 0; shared && gConnectionTypes && i < gConnectionTypes->GetSize(); ++i)
        if (gConnectionTypes->GetData()[i].kind == kind)
            lists.Add(&gConnectionTypes->ElementAt(i).categories);
    return lists;
}

FittingCategory* PipelineTypePage::TubeCategory(TrmArray<FittingCategory>& categories) {
    for (INT i = 0; i < categories.GetSize(); ++i)
        if (categories.GetAt(i).code == kCategoryPipes)
            return &categories.ElementAt(i);
    return nullptr;
}

// The reference leaves the route and the pipeline type only. The catalogue element stays: other
// routes and documents use it; only an element this page added in this run is deleted with it.
void PipelineTypePage::EraseReference() {
    if (selectedTubeRow < 0 || tubeCategoryIndex < 0)
        return;
    // The last reference cannot be erased, so MakeFirstCurrent always has one left to choose.
    if (SendMessageW(tubeList, LVM_GETITEMCOUNT, 0, 0) <= 1) {
        gpTmContext->showMessage(ResString(IDS_PS_LAST_REFERENCE));
        return;
    }
    const LPARAM value = RowValue(tubeList, selectedTubeRow);
    // A copy on purpose: its key and kind are still needed after the element itself has been
    // removed from the array.
    const FittingReference reference =
        Categories().GetAt(static_cast<INT>(value / 0x10000)).references.GetAt(static_cast<INT>(value % 0x10000));
    // No is the default button, so a hasty Enter erases nothing.
    const INT answer = MessageBoxW(window, ResString(IDS_PS_ARE_YOU_SURE).GetString(),
                                   ResString(ID_PS_ERASE_REFERENCE).GetString(),
                                   MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    TrmArray<TrmArray<FittingCategory>*> lists = CategoryLists(true);
    for (INT i = 0; i < lists.GetSize(); ++i)
        if (FittingCategory* category = TubeCategory(*lists.GetAt(i)))
            RemoveReference(category->references, reference.value);
    ForgetAddedElement(reference.value);
    const bool wasCurrent = reference.kind == 1;
    if (wasCurrent)
        MakeFirstCurrent();
    // Row numbers shift with the removal, so the old selection no longer means anything.
    selectedTubeRow = -1;
    FillTubes();
    if (wasCurrent)
        ApplyTube();
}

void PipelineTypePage::RemoveReference(TrmArray<FittingReference>& references, double key) {
    // Going backwards keeps the remaining indexes valid after a removal, and duplicates of the key
    // go too.
    for (INT i = references.GetSize() - 1; i >= 0; --i)
        if (references.GetAt(i).value == key)
            references.RemoveAt(i);
}

void PipelineTypePage::MakeFirstCurrent() {
    // Works on the route and the pipeline type, not on the library's copy. It clears no other
    // mark, so the former current reference must already be gone.
    TrmArray<TrmArray<FittingCategory>*> lists = CategoryLists(false);
    for (INT i = 0; i < lists.GetSize(); ++i) {
        FittingCategory* category = TubeCategory(*lists.GetAt(i));
        if (category && category->references.GetSize() > 0) {
            category->references.ElementAt(0).kind = 1;
            tubeKey = category->references.GetAt(0).value;
        }
    }
}

// An element this page stored in this run is nobody else's: it goes with its reference.
void PipelineTypePage::ForgetAddedElement(double key) {
    // Does nothing for a key this page did not add, so EraseReference can call it for any
    // reference.
    for (INT i = m_addedKeys.GetSize() - 1; i >= 0; --i) {
        if (m_addedKeys.GetAt(i) != key)
            continue;
        m_addedKeys.RemoveAt(i);
        TrmArray<TrmArray<FittingCategory>*> lists = CategoryLists(true);
        // Starts at 2 to reach the library's lists alone; the route's and the type's come before
        // them.
        for (INT j = 2; j < lists.GetSize(); ++j)
            if (FittingCategory* category = TubeCategory(*lists.GetAt(j)))
                RemoveReference(category->references, key);
        TObjPtr<ITmDatabase> database;
        database.Attach(Database());
        if (database.p)
            database->deleteElement(key);
        command->PipelineEntries().RemoveKey(key);
    }
}

// A run that ends without committing takes the elements it added back out of the catalogue.
void PipelineTypePage::DropAddedElements() {
    // Each pass takes its key out of m_addedKeys, which is what ends the loop. The newest element
    // goes first.
    while (m_addedKeys.GetSize() > 0)
        ForgetAddedElement(m_addedKeys.GetAt(m_addedKeys.GetSize() - 1));
}

void PipelineTypePage::EditReferenceParameters() {
    if (selectedTubeRow < 0)
        return;
    const LPARAM value = RowValue(tubeList, selectedTubeRow);
    FittingReference& reference =
        Categories().ElementAt(static_cast<INT>(value / 0x10000)).references.ElementAt(static_cast<INT>(value % 0x10000));
    const INT index = command->FindPipelineEntry(reference.value);
    // The entry is worked on as a copy, so a dialog that fails or changes nothing leaves the
    // stored one untouched.
    PartSelection entry;
    if (!command->PipelineEntries().GetAt(index, entry) || !entry.part)
        return;
    const trmCmdPiping::FitPart part(static_cast<IUnknown*>(static_cast<ITmObject*>(entry.part)));
    if (!part)
        return;
    // Copies taken before the dialog, as it changes the part itself and there would be nothing
    // left to compare with.
    const TmParamList parametersBefore = part->parameters, stateBefore = part->stateList;
    // The key is a double used as an identity; its bits are compared, which makes the test for the
    // two templates with a script dialog exact.
    const ULONGLONG templateKey = std::bit_cast<ULONGLONG>(entry.key);
    const bool scriptDialog = templateKey == 0x42B1C58F08700A00ull || templateKey == 0x494D0E8B7978D90Bull;
    if (FAILED(part->fireEvent(scriptDialog ? u"OnScriptDialog" : u"OnDialog", nullptr)))
        return;
    TmParamList changed;
    // The edit is dropped only if neither the parameters nor the state list changed; a change in
    // one of them is enough to save.
    if (!CollectChangedParameters(part->parameters, changed, parametersBefore) &&
        !CollectChangedParameters(part->stateList, changed, stateBefore))
        return;
    // The reference keeps the part's own record of its sizes: the route's tube is built from it.
    part->getParameters(entry.parameters, 1);
    command->PipelineEntries().m_entries.ElementAt(index) = entry;
    SavePartInto(*part, reference);
    // The route's settings describe the current tube, so they are reloaded only if that is the one
    // edited.
    if (reference.value == tubeKey) {
        command->ReadTubeParameters(entry);
        FillParameters();
    }
}
