// The pipeline settings page: creation with its lists, tool bar and in-place editor, the choice
// of the pipeline type, the tube list and the current tube with its standard sizes, the list
// of parameter rows, and the layout.
#include "routepagesettings.h"

#include <algorithm>
#include <cmath>

#include "resource.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "route/routeobj.h"
#include "routewiz.h"
#include "fittings/fitcatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/module.h"

namespace {

// Sizes closer than this count as equal: 10.00005 matches a standard 10, while 10.001 does not.
constexpr double kSizeTolerance = 1e-4;
// Indices into tubeImages. FillTubes gives the current image to references of kind 1, the exchange
// image to kind 2 and the reserved image to every other kind.
constexpr INT kCurrentImage = 4;
constexpr INT kExchangeImage = 3;
constexpr INT kReservedImage = 2;
// The state image in front of a tube's first cell.
constexpr INT kStateImageWidth = 16;
// Bits of the route header's state. The first is read for the yes/no text in ValueText; the second
// is set by ApplyTube while the current tube has no pipeline entry.
constexpr UINT kDivideLongBit = 0x1000;
constexpr UINT kMissingEntryBit = 0x20000000;

// The parameter rows in the order they are listed.
struct ParameterRow {
    // A single bit with three uses: RowListed tests it against the type's typeFlags, ValueText
    // picks the value by it, and the list row carries it as item data. A new row needs a bit no
    // other row has.
    INT code;
    UINT label;
};
// Rows that are not listed leave no gap, so a row number in the list is not an index into this
// table; the code in the item data identifies the parameter.
constexpr ParameterRow kRows[] = {
    {0x10000, IDS_PS_ROUTE_CAPTION}, {0x40, IDS_PS_TUBE_MAKING},    {0x4000, IDS_PS_SERIES},
    {0x8000, IDS_PS_PASSAGE},        {0x1, IDS_PS_DIAMETER},        {0x2, IDS_BEND_WALL},
    {0x4, IDS_PS_MIN_BEND_RADIUS},   {0x8, IDS_PS_MIN_STRAIGHT},    {0x10, IDS_PS_MIN_PIPE},
    {0x20, IDS_PS_MAX_PIPE},         {0x20000, IDS_PS_DIVIDE_LONG}, {0x80, IDS_PS_ENVIRONMENT},
    {0x100, IDS_PS_NIPPLE_SHAPE},    {0x400, IDS_PS_MOUNTING},      {0x800, IDS_PS_GROUP},
    {0x1000, IDS_PS_CONIC_DESIGN},   {0x2000, IDS_PS_GOST_DESIGN},
};

// GetModuleHandleW adds no reference to the module, so the handle must not be passed to
// FreeLibrary.
HINSTANCE PipeModule() {
    return GetModuleHandleW(u"TrmPipe.dll");
}

TrmStringW Number(double value) {
    TrmStringW text;
    text.Format(u"%g", value);
    return text;
}

// The text of option `value` among the texts of options 1, 2, ...; empty outside.
TrmStringW OptionText(INT value, std::initializer_list<UINT> texts) {
    if (value < 1 || value > static_cast<INT>(texts.size()))
        return TrmStringW();
    return ResString(texts.begin()[value - 1]);
}

INT InsertColumn(HWND list, INT index, UINT title, INT width) {
    const TrmStringW text = ResString(title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // The structure wants a writable pointer, but inserting a column only reads the text and the
    // list keeps its own copy, so the local string may end with this call.
    column.pszText = const_cast<LPWSTR>(text.GetString());
    column.cx = width;
    return static_cast<INT>(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

INT ClientWidth(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect.right - rect.left;
}

INT AddRow(HWND list, INT row, const TrmStringW& text, LPARAM value, INT image) {
    LVITEMW item{};
    // A negative image leaves LVIF_IMAGE out of the mask, so iImage is ignored. With the flag set,
    // -1 would mean that the list asks its parent for the image.
    item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(text.GetString());
    item.lParam = value;
    item.iImage = image;
    return static_cast<INT>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// The message changes the text of an existing row only, so AddRow has to come first for the row.
void SetCell(HWND list, INT row, INT column, const TrmStringW& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text.GetString());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// What a cell needs to show a text whole: the text in the list's font and the margins.
INT CellWidth(HWND list, const TrmStringW& text) {
    constexpr INT kCellMargins = 12;
    return static_cast<INT>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.GetString()))) +
           kCellMargins;
}

// Two columns that fill the list: the first as wide as `wanted`, within `least` and `most`
// hundredths of the list, the second the rest. A text longer than its column keeps its label tip.
// Widths already right are left alone: a change ends an edit in the list, and that refills it.
void SplitColumns(HWND list, INT wanted, INT least, INT most) {
    const INT width = ClientWidth(list);
    // In a list 200 wide with limits 30 and 50, a wanted 120 is cut to 100 and a wanted 40 is
    // raised to 60. The second column takes what is left, so the two always add up to the list's
    // width.
    const INT first = std::clamp(wanted, width * least / 100, width * most / 100);
    const INT widths[2] = {first, width - first};
    for (INT column = 0; column < 2; ++column) {
        if (SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0) != widths[column])
            SendMessageW(list, LVM_SETCOLUMNWIDTH, column, widths[column]);
    }
}

// The catalogue element's comment, its third text; empty when the database has no such element.
TrmStringW ElementComment(double key) {
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext ? gpTmContext->getDatabase() : nullptr;
    TrmStringW comment;
    if (!database)
        return comment;
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, key, 0));
    if (element.p)
        element->getText(2, comment);
    return comment;
}

void SelectRow(HWND list, INT row) {
    LVITEMW item{};
    // The mask limits the change to these two bits. When they do change, the list sends
    // LVN_ITEMCHANGED before this call returns, and for the tube list that runs OnTubeChanged.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = item.stateMask;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The standard value nearest to the wanted one; the first of two equally near.
double Nearest(const TrmArray<double>& values, double wanted) {
    // Needs at least one value; TakeStandard checks for an empty list first. The strict comparison
    // below keeps the earlier of two equal distances: 10 and 12 with a wanted 11 give 10.
    double best = values.GetAt(0);
    for (INT i = 1; i < values.GetSize(); ++i)
        if (std::fabs(values.GetAt(i) - wanted) < std::fabs(best - wanted))
            best = values.GetAt(i);
    return best;
}

// Leaves `value` untouched when the list has no such parameter, so a caller can preset the
// fallback, as ApplyMinBendRadius does with 0.
bool ParamNumber(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

bool Contains(const TrmArray<double>& values, double value) {
    for (INT i = 0; i < values.GetSize(); ++i)
        if (std::fabs(values.GetAt(i) - value) <= kSizeTolerance)
            return true;
    return false;
}

}  // namespace

// The callback belongs to the page, not to its window: CreateEditor points it at the new edit
// window, OnDestroy clears that pointer, and the page's reference is released only in the
// destructor.
PipelineTypePage::PipelineTypePage() : editorCallback(new ITubeRichEditOleCallback()) {}

PipelineTypePage::~PipelineTypePage() {
    // The window goes first, because its WM_DESTROY runs OnDestroy, which still writes to the
    // callback released below.
    if (IsWindow(window))
        DestroyWindow(window);
    editorCallback->Release();
}

INT ShowPipelineTypePage(PipelineTypePage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_SETTINGS_PAGE, command, parent, PipelineTypePage::PipelineTypePageProc);
}

// A null command is refused and the page keeps the one it had. The page's methods use the command
// without a check, so it has to be set before the dialog is initialised.
bool PipelineTypePage::AttachCommand(PipelineTypePage& page, trmCmdPiping* command) {
    if (!command)
        return false;
    page.command = command;
    return true;
}

// This is the route's own list, so changes through the reference change the route. FillTypes and
// OnTypeChosen may replace the whole settings, so references to its elements must not be kept
// across them.
TrmArray<FittingCategory>& PipelineTypePage::Categories() {
    return command->Route().GetPipelineSettings().categories;
}

// ---------------------------------------------------------------------------------------------
// Messages

INT_PTR CALLBACK PipelineTypePage::PipelineTypePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = WizardPageRecord<PipelineTypePage>(window, message, lParam);
    if (message == WM_INITDIALOG) {
        page->OnInitDialog();
        // FALSE tells the dialog manager not to move the keyboard focus to the page's first
        // control.
        return FALSE;
    }
    // OnDestroy clears page->window, so the messages that still follow WM_DESTROY no longer reach
    // a page whose controls are gone.
    return page && page->window == window ? page->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR PipelineTypePage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_SIZE: OnSize(); return FALSE;
    case WM_NOTIFY: OnNotify(reinterpret_cast<NMHDR*>(lParam)); return FALSE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return FALSE;
    case kAskStandardValues:
        // Only the row of the maximum pipe length (Lmax) answers yes. FillParameters resets
        // editedCode to 0, so the answer is also no after a refill.
        if (editedCode != 0x20)
            return FALSE;
        // A dialog procedure's return value only says that the message was handled; the sender
        // gets the result stored here, which counts only together with TRUE.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
        return TRUE;
    default: return FALSE;
    }
}

void PipelineTypePage::OnCommand(INT id, INT code) {
    // The combo is handled before the test on the code, because its notifications carry non-zero
    // codes that the test would drop.
    if (id == IDC_RW_TYPE_COMBO) {
        if (code == CBN_SELCHANGE)
            OnTypeChosen();
        return;
    }
    // Button clicks and menu choices come with code 0; notifications of other controls, such as
    // the editor's text changes, stop here.
    if (code != 0)
        return;
    switch (id) {
    case ID_PS_ADD_REFERENCE: AddReference(); break;
    case ID_PS_ERASE_REFERENCE: EraseReference(); break;
    case ID_PS_EDIT_PARAMETERS: EditReferenceParameters(); break;
    default: OnEditorCommand(id); break;
    }
}

void PipelineTypePage::OnNotify(NMHDR* header) {
    // Tool tip requests come from the tip window, not from a list, so they are recognised by their
    // code before the sender is compared.
    if (header->code == TTN_GETDISPINFOW) {
        ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(header));
        return;
    }
    if (header->hwndFrom == tubeList) {
        if (header->code == NM_CLICK)
            OnTubeClick(*reinterpret_cast<NMITEMACTIVATE*>(header));
        else if (header->code == LVN_ITEMCHANGED)
            OnTubeChanged(*reinterpret_cast<NMLISTVIEW*>(header));
        return;
    }
    if (header->hwndFrom == paramList && header->code == NM_CLICK) {
        OnParameterClick(*reinterpret_cast<NMITEMACTIVATE*>(header));
        return;
    }
    // Each of these can move or resize the cell under the in-place editor, so the editor is
    // hidden. HDN_ITEMCHANGINGW also follows widths set by code, which is why SplitColumns leaves
    // equal widths alone.
    const bool headerAction = header->code == HDN_BEGINTRACKW || header->code == HDN_DIVIDERDBLCLICKW ||
                              header->code == HDN_ITEMCLICKW || header->code == HDN_ITEMCHANGINGW ||
                              header->code == HDN_BEGINDRAG;
    if (header->hwndFrom == paramHeader && headerAction)
        ShowWindow(valueEditor, SW_HIDE);
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void PipelineTypePage::OnInitDialog() {
    typeCombo = GetDlgItem(window, IDC_RW_TYPE_COMBO);
    tubeList = GetDlgItem(window, IDC_RW_TUBE_LIST);
    paramList = GetDlgItem(window, IDC_RW_PARAM_LIST);
    paramHeader = reinterpret_cast<HWND>(SendMessageW(paramList, LVM_GETHEADER, 0, 0));
    CreateToolbar();
    SetUpLists();
    // The order matters from here: FillTypes may replace the route's settings, which the bend
    // radius and the tube list are then read from, and FillTubes finds the tube key that ApplyTube
    // looks up.
    FillTypes();
    command->SetBendRadius(command->Route().GetPipelineSettings().minBendRadius);
    FillTubes();
    ApplyTube();
    CreateEditor();
}

void PipelineTypePage::CreateToolbar() {
    toolbarImages = LoadToolbarImages(IDB_PS_TOOLS, 16, 15);
    toolbarDisabledImages = LoadToolbarImages(IDB_PS_TOOLS_OFF, 16, 15);
    const TBBUTTON buttons[] = {ToolbarButton(0, ID_PS_ADD_REFERENCE), ToolbarButton(1, ID_PS_ERASE_REFERENCE),
                                ToolbarButton(2, ID_PS_EDIT_PARAMETERS)};
    toolbar = CreateDialogToolbar(window, buttons, 3, IDC_RW_TUBEBAR, toolbarImages, toolbarDisabledImages);
}

void PipelineTypePage::SetUpLists() {
    const DWORD styles = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    for (HWND list : {tubeList, paramList})
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
    // Starting widths only: FillTubes and SizeParameterColumns divide the columns again by their
    // contents.
    const INT tubeWidth = ClientWidth(tubeList), paramWidth = ClientWidth(paramList);
    InsertColumn(tubeList, 0, IDS_KIT_GOST, tubeWidth / 2);
    InsertColumn(tubeList, 1, IDS_PS_COMMENT, tubeWidth / 2);
    InsertColumn(paramList, 0, IDS_POINTFIT_PARAMETER, paramWidth * 60 / 100);
    InsertColumn(paramList, 1, IDS_POINTFIT_VALUE, paramWidth * 40 / 100);
    tubeImages = LoadToolbarImages(IDB_PS_TUBE_STATES, 15, 15);
    SendMessageW(tubeList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(tubeImages));
}

// The types of the command; a route without a type (or of a type not offered) takes the first.
void PipelineTypePage::FillTypes() {
    SendMessageW(typeCombo, CB_RESETCONTENT, 0, 0);
    const TrmArray<PipelineSettings>& types = command->m_pipelineTypes;
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    typeIndex = -1;
    for (INT i = 0; i < types.GetSize(); ++i) {
        const PipelineSettings& type = types.GetData()[i];
        const INT at =
            static_cast<INT>(SendMessageW(typeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.name.GetString())));
        SendMessageW(typeCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), type.kind);
        // Kind 0 means that the route has no type yet and never matches. Of several types with the
        // same kind the first is taken. A match leaves the route's settings as they are.
        if (typeIndex < 0 && settings.kind != 0 && type.kind == settings.kind)
            typeIndex = i;
    }
    if (typeIndex < 0 && types.GetSize() > 0) {
        typeIndex = 0;
        // The whole settings are replaced, categories included. With no types at all this is
        // skipped, typeIndex stays -1 and the selection below is cleared.
        settings = types.GetAt(0);
    }
    // A position in the combo is used as an index into m_pipelineTypes, here and in OnTypeChosen,
    // so the combo must keep the order of that array and must not sort.
    SendMessageW(typeCombo, CB_SETCURSEL, static_cast<WPARAM>(typeIndex), 0);
}

void PipelineTypePage::CreateEditor() {
    // Created without WS_VISIBLE and with a token size: the editor stays hidden until a cell is
    // edited.
    valueEditor = CreateWindowExW(WS_EX_CLIENTEDGE, u"RichEdit", nullptr, WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL,
                                  0, 0, 10, 10, window, nullptr, PipeModule(), nullptr);
    SendMessageW(valueEditor, EM_SETEDITSTYLE, 1, 1);
    editorCallback->m_editWindow = valueEditor;
    SendMessageW(valueEditor, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(editorCallback));
    // The old procedure and user data are kept so that OnDestroy can put them back; the user data
    // now leads PipelineTypeEditorProc to this page.
    oldEditorProc = SetWindowLongPtrW(valueEditor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PipelineTypeEditorProc));
    oldEditorData = SetWindowLongPtrW(valueEditor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(valueEditor, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

void PipelineTypePage::OnDestroy() {
    SendMessageW(typeCombo, CB_RESETCONTENT, 0, 0);
    if (IsWindow(valueEditor)) {
        // The original procedure comes back before the window is destroyed, so the editor's last
        // messages do not reach PipelineTypeEditorProc while the page is being taken down.
        SetWindowLongPtrW(valueEditor, GWLP_WNDPROC, oldEditorProc);
        SetWindowLongPtrW(valueEditor, GWLP_USERDATA, oldEditorData);
        DestroyWindow(valueEditor);
    }
    editorCallback->m_editWindow = nullptr;
    SendMessageW(tubeList, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(paramList, LVM_DELETEALLITEMS, 0, 0);
    for (HIMAGELIST* list : {&tubeImages, &toolbarImages, &toolbarDisabledImages}) {
        if (*list) {
            ImageList_RemoveAll(*list);
            ImageList_Destroy(*list);
        }
        *list = nullptr;
    }
    DestroyWindow(toolbar);
    // The cleared handles make OnSize return at once and make FillTubes and FillParameters answer
    // -1 instead of working on dead windows.
    valueEditor = toolbar = typeCombo = tubeList = paramList = paramHeader = nullptr;
    // With the window cleared, the dialog procedure ignores later messages and the destructor does
    // not destroy the window a second time.
    window = nullptr;
}

// The combo and its label span the page; the tool bar stays at the right level with "Tubes:";
// the two lists share the height left, with "Parameters:" between them.
void PipelineTypePage::OnSize() {
    if (!typeCombo)
        return;
    RECT client;
    GetClientRect(window, &client);
    const INT width = client.right - client.left, height = client.bottom - client.top;
    const auto place = [&](INT id, INT x, INT y, INT w, INT h) {
        SetWindowPos(GetDlgItem(window, id), nullptr, x, y, w, h, SWP_NOZORDER);
    };
    const auto rectOf = [&](HWND control) {
        RECT rect;
        GetWindowRect(control, &rect);
        // Both corners are converted from screen to page coordinates, hence the count of 2;
        // SetWindowPos expects a child's position in its parent's client area.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT label = rectOf(GetDlgItem(window, IDC_PS_TYPE_LABEL)), combo = rectOf(typeCombo);
    place(IDC_PS_TYPE_LABEL, 0, label.top, width, label.bottom - label.top);
    place(IDC_RW_TYPE_COMBO, 0, combo.top, width, combo.bottom - combo.top);
    const RECT bar = rectOf(toolbar), tubes = rectOf(GetDlgItem(window, IDC_PS_TUBES_LABEL));
    const INT barWidth = bar.right - bar.left;
    // Only the position changes: SWP_NOSIZE makes the two zeros count for nothing, so the bar
    // keeps its own size.
    SetWindowPos(toolbar, nullptr, width - barWidth, bar.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    place(IDC_PS_TUBES_LABEL, 0, tubes.top, width - barWidth, tubes.bottom - tubes.top);
    const RECT list = rectOf(tubeList), params = rectOf(GetDlgItem(window, IDC_RW_PARAMS_LABEL));
    const INT labelHeight = params.bottom - params.top, gap = 4;
    // With a height of 400, the tube list at 80 and a label 12 high, each list gets (400 - 80 - 12
    // - 8) / 2 = 150 and the parameter list starts at 250. An odd pixel goes to the parameter
    // list, which runs to the bottom edge.
    const INT share = (height - list.top - labelHeight - 2 * gap) / 2;
    place(IDC_RW_TUBE_LIST, 0, list.top, width, share);
    place(IDC_RW_PARAMS_LABEL, 0, list.top + share + gap, width, labelHeight);
    const INT paramsTop = list.top + share + gap + labelHeight + gap;
    place(IDC_RW_PARAM_LIST, 0, paramsTop, width, height - paramsTop);
    ShowWindow(valueEditor, SW_HIDE);
}

// ---------------------------------------------------------------------------------------------
// Type and tube

// The user's Rmin and Lmin outlive a change of the pipeline type.
void PipelineTypePage::OnTypeChosen() {
    const INT chosen = static_cast<INT>(SendMessageW(typeCombo, CB_GETCURSEL, 0, 0));
    const TrmArray<PipelineSettings>& types = command->m_pipelineTypes;
    // Covers CB_ERR, which is -1, when nothing is selected.
    if (chosen < 0 || chosen >= types.GetSize())
        return;
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    // Read before the assignment below overwrites them. The kept bend radius is a lower bound
    // only: ApplyMinBendRadius may still raise it for the new tube.
    const double bendRadius = settings.minBendRadius, straight = settings.minSegmentLength;
    settings = types.GetAt(chosen);
    settings.minBendRadius = bendRadius;
    settings.minSegmentLength = straight;
    typeIndex = chosen;
    // FillTubes comes first because it sets tubeKey from the reference of kind 1; without such a
    // reference the key keeps its former value.
    FillTubes();
    ApplyTube();
}

INT PipelineTypePage::FillTubes() {
    if (!IsWindow(tubeList))
        return -1;
    // Painting is off while the rows are replaced. What is suppressed is not made up later, so the
    // list is invalidated once painting is on again.
    SendMessageW(tubeList, WM_SETREDRAW, FALSE, 0);
    SendMessageW(tubeList, LVM_DELETEALLITEMS, 0, 0);
    TrmArray<FittingCategory>& categories = Categories();
    INT row = 0, currentRow = -1, widest = 0;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        if (categories.GetData()[c].code != kCategoryPipes)
            continue;
        tubeCategoryIndex = c;
        const TrmArray<FittingReference>& references = categories.GetData()[c].references;
        // The item data packs the category index into the high word and the reference index into
        // the low one: category 2, reference 5 gives 0x20005. The reference index must therefore
        // stay below 0x10000.
        for (INT r = 0; r < references.GetSize(); ++r, ++row) {
            const FittingReference& reference = references.GetData()[r];
            const INT image = reference.kind == 1 ? kCurrentImage : reference.kind == 2 ? kExchangeImage : kReservedImage;
            // A tube's standard goes under "GOST" and the catalogue's words on it under "Comment".
            AddRow(tubeList, row, reference.secondText, static_cast<LPARAM>(c) * 0x10000 + r, image);
            SetCell(tubeList, row, 1, ElementComment(reference.value));
            widest = std::max(widest, CellWidth(tubeList, reference.secondText) + kStateImageWidth);
            if (reference.kind == 1) {
                tubeKey = reference.value;
                currentRow = r;
            }
        }
    }
    // The column title counts as well, so a list of short names, or an empty one, does not cut its
    // heading unless the upper limit of half the list does.
    SplitColumns(tubeList, std::max(widest, CellWidth(tubeList, ResString(IDS_KIT_GOST))), 30, 50);
    // tubeKey is already set here, before the selection's LVN_ITEMCHANGED reaches OnTubeChanged.
    if (currentRow >= 0) {
        SelectRow(tubeList, currentRow);
        SendMessageW(tubeList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(currentRow), FALSE);
    }
    SendMessageW(tubeList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tubeList, nullptr, TRUE);
    return 0;
}

// The current tube's entry itself, not a copy: the sizes written into its parameter set are
// what the route's tubes are made with.
PartSelection* PipelineTypePage::CurrentEntry() {
    // Null when the current tube has no entry, which ApplyTube marks with index -1. The pointer
    // leads into the table's own array, so it should be fetched again after the table changes.
    PartSelectionTable& entries = command->PipelineEntries();
    if (entryIndex < 0 || entryIndex >= entries.GetSize())
        return nullptr;
    return &entries.m_entries.ElementAt(entryIndex);
}

// The current tube's entry gives the sizes and the standard values the route is brought to.
INT PipelineTypePage::ApplyTube() {
    const HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RouteHeader& header = command->Route().GetHeader();
    entryIndex = command->FindPipelineEntry(tubeKey);
    const UINT missing = kMissingEntryBit;
    const bool wasMissing = (header.state & missing) != 0;
    // Only the one bit is set or cleared; the other bits of the state, such as the one for
    // dividing long pipes, are kept.
    header.state = entryIndex < 0 ? header.state | missing : header.state & ~missing;
    // The button is brought up to date when the entry is missing now or was missing before; a tube
    // found both times changes nothing there.
    if (command->m_wizard && (entryIndex < 0 || wasMissing))
        command->m_wizard->UpdateWarningButton();
    INT result = entryIndex < 0 ? -1 : 0;
    if (result == 0) {
        // The carrying must come before the sizes are taken, since TakeEntrySizes starts by
        // reading the entry that the carrying writes to.
        CarryPreviousSizes();
        PartSelection* entry = CurrentEntry();
        result = entry ? TakeEntrySizes(*entry) : -1;
    }
    SetCursor(cursor);
    return result;
}

// The sizes in force go over to a newly chosen tube.
void PipelineTypePage::CarryPreviousSizes() {
    PartSelectionTable& entries = command->PipelineEntries();
    // A previous key of 0 means that no tube has been in force yet, so the first one keeps its own
    // sizes. The same tube chosen again has nothing to carry.
    if (previousTubeKey != 0.0 && previousTubeKey != tubeKey) {
        PartSelection previous;
        PartSelection* current = CurrentEntry();
        if (entries.GetAt(entries.IndexOf(previousTubeKey), previous) && command->ReadTubeParameters(previous) &&
            current)
            command->ApplyTubeParameters(*current);
    }
    // Reached only for tubes that have an entry. After tube A, a tube B without an entry and then
    // C, it is A's sizes that go over to C.
    previousTubeKey = tubeKey;
}

// The entry's sizes, brought to its standard diameters and walls (the nearest, the first of
// two equally near), written back when they changed.
INT PipelineTypePage::TakeEntrySizes(PartSelection& entry) {
    command->ReadTubeParameters(entry);
    const TmParamList& list = entry.parameters;
    double value = 0.0;
    // Only the presence of each parameter matters here; the number read is dropped. The flags
    // decide in RowListed which rows the list shows.
    hasB = ParamNumber(list, u"B", value) ? 1 : 0;
    hasPassage = ParamNumber(list, u"Passage", value) ? 1 : 0;
    hasS = ParamNumber(list, u"s", value) ? 1 : 0;
    hasSeries = ParamNumber(list, u"Tube_Series", value) ? 1 : 0;
    hasTubeType = ParamNumber(list, u"Tube_Type", value) ? 1 : 0;
    noStandardDiameters = entry.diameters.GetSize() == 0 ? 1 : 0;
    command->GetEntryDiameters(tubeKey, standardDiameters);
    command->GetEntryPassages(tubeKey, standardPassages);
    command->GetEntryWallThicknesses(tubeKey, standardWalls);
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    bool changed = false;
    if (hasB) {
        double wanted = 0.0;
        ParamNumber(list, u"B", wanted);
        // A positive diameter at the start touch goes before the entry's own.
        if (command->m_startTouch.B > 0.0)
            wanted = command->m_startTouch.B;
        changed = TakeStandard(standardDiameters, wanted, settings.B);
        // The walls are asked for again once the diameter is settled, so that the choice of the
        // wall below works on the list as it stands after that.
        command->GetEntryWallThicknesses(tubeKey, standardWalls);
    }
    if (hasS) {
        double wanted = settings.s;
        ParamNumber(list, u"s", wanted);
        // A wall that is not standard gives way to the standard one nearest to the wall in force,
        // not to the one wanted. The call stands before `|| changed` on purpose: the other way
        // round, a changed diameter would skip it.
        changed = TakeStandard(standardWalls, wanted, settings.s, settings.s) || changed;
    }
    if (changed)
        command->ApplyTubeParameters(entry);
    // The bend radius follows the diameter and wall just settled, and the rows are filled last so
    // that they show the final values.
    ApplyMinBendRadius();
    FillParameters();
    return 0;
}

// A wanted size that is standard is taken; else the standard value nearest to `nearTo`.
bool PipelineTypePage::TakeStandard(const TrmArray<double>& values, double wanted, double& size) {
    return TakeStandard(values, wanted, size, wanted);
}

bool PipelineTypePage::TakeStandard(const TrmArray<double>& values, double wanted, double& size, double nearTo) {
    // With standards 10, 12 and 16 and a size of 10, a wanted 12 is taken as it is, and a wanted
    // 13 becomes 12 when `nearTo` is 13 too. Both report a change; an empty list leaves the size
    // alone and reports none.
    if (Contains(values, wanted)) {
        const bool changed = std::fabs(size - wanted) > kSizeTolerance;
        size = wanted;
        return changed;
    }
    if (values.GetSize() == 0)
        return false;
    size = Nearest(values, nearTo);
    // Reported as a change even if the size comes out as before: the wanted value was not
    // standard, so the entry has to be written.
    return true;
}

bool PipelineTypePage::ApplyMinBendRadius() {
    PipelineSettings& settings = command->Route().GetPipelineSettings();
    double tubeRadius = 0.0;
    if (const PartSelection* entry = CurrentEntry())
        ParamNumber(entry->parameters, u"R_isg", tubeRadius);
    // The radius is only ever raised, first to the tube's R_isg and then to the main size: 20 with
    // an R_isg of 30 and a main size of 25 ends at 30, with a main size of 40 at 40. Without an
    // entry or the parameter, R_isg counts as 0.
    if (tubeRadius - settings.minBendRadius > kSizeTolerance)
        settings.minBendRadius = tubeRadius;
    const double main = settings.GetMainSize();
    if (main - settings.minBendRadius > kSizeTolerance)
        settings.minBendRadius = main;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Parameter rows

bool PipelineTypePage::RowListed(INT code) const {
    const PipelineSettings& settings = command->Route().GetPipelineSettings();
    // The pipeline type decides first; the cases below only take away rows for which the current
    // tube lacks the parameter or standard diameters.
    if (!(settings.typeFlags & code))
        return false;
    switch (code) {
    case 0x40: return hasTubeType && !noStandardDiameters;
    case 0x4000: return hasSeries && !noStandardDiameters;
    case 0x8000: return hasPassage != 0;
    case 0x1: return hasB != 0;
    case 0x2: return hasS != 0;
    default: return true;
    }
}

TrmStringW PipelineTypePage::ValueText(INT code) {
    const PipelineSettings& p = command->Route().GetPipelineSettings();
    switch (code) {
    case 0x10000: return command->m_caption;
    case 0x40:
        return OptionText(p.Tube_Type, {IDS_PS_MAKING_1, IDS_PS_MAKING_2, IDS_PS_MAKING_3, IDS_PS_MAKING_4, IDS_PS_MAKING_5});
    case 0x4000: return OptionText(p.Tube_Series, {IDS_PS_LIGHT, IDS_PS_NORMAL, IDS_PS_FORCED, IDS_PS_ROLLED_THREAD});
    case 0x8000: return Number(p.Passage);
    case 0x1: return Number(p.B);
    case 0x2: return Number(p.s);
    case 0x4: return Number(p.minBendRadius);
    case 0x8: return Number(p.minSegmentLength);
    case 0x10: return Number(p.l_min);
    case 0x20: return Number(p.Lmax);
    // This value comes from the route header's state, not from the pipeline settings like most of
    // the others.
    case 0x20000: return ResString(command->Route().GetHeader().state & kDivideLongBit ? IDS_PS_YES : IDS_PS_NO);
    case 0x80: return OptionText(p.tubeInt3, {IDS_PS_AGGRESSIVE, IDS_PS_NOT_AGGRESSIVE});
    case 0x100: return OptionText(p.tubeInt4, {IDS_PS_SPHERICAL, IDS_PS_HALF_SPHERICAL});
    case 0x400: return OptionText(p.tubeInt2, {IDS_PS_AXIAL, IDS_PS_RADIAL});
    case 0x800: return p.tubeInt5 >= 1 && p.tubeInt5 <= 3 ? Number(p.tubeInt5) : TrmStringW();
    case 0x1000: {
        // The conic design and the GOST design below show the same field, here with a description
        // after the number and there as the bare number. Outside 1 and 2 both cells stay empty.
        if (p.tubeInt6 < 1 || p.tubeInt6 > 2)
            return TrmStringW();
        TrmStringW text;
        text.Format(u"%d - %s", p.tubeInt6, ResString(p.tubeInt6 == 1 ? IDS_PS_NO_GROOVE : IDS_PS_WITH_GROOVE).GetString());
        return text;
    }
    case 0x2000: return p.tubeInt6 >= 1 && p.tubeInt6 <= 2 ? Number(p.tubeInt6) : TrmStringW();
    default: return TrmStringW();
    }
}

// The values keep four tenths of the list, more where one needs it, down to what the captions
// listed need: so "Drawn or cold-rolled" and the longest caption both show whole. Only a list too
// narrow for both cuts a value, which its label tip then shows whole.
void PipelineTypePage::SizeParameterColumns(INT captions, INT values) {
    // With a width of 300 and captions needing 150, values needing 100 leave the first column at
    // 180, values needing 140 narrow it to 160, and values needing 160 narrow it only to 150, so
    // the longest value is cut.
    const INT width = ClientWidth(paramList);
    SplitColumns(paramList, std::max(captions, std::min(width * 60 / 100, width - values)), 0, 100);
}

INT PipelineTypePage::FillParameters() {
    if (!IsWindow(paramList))
        return -1;
    // The flag works once: this call clears it and keeps the rows as they are, and the next call
    // fills the list again.
    if (cancelEdit) {
        cancelEdit = 0;
    } else {
        SendMessageW(paramList, WM_SETREDRAW, FALSE, 0);
        SendMessageW(paramList, LVM_DELETEALLITEMS, 0, 0);
        INT row = 0;
        INT captions = CellWidth(paramList, ResString(IDS_POINTFIT_PARAMETER));
        INT values = CellWidth(paramList, ResString(IDS_POINTFIT_VALUE));
        for (const ParameterRow& entry : kRows) {
            if (!RowListed(entry.code))
                continue;
            const TrmStringW label = ResString(entry.label);
            AddRow(paramList, row, label, entry.code, -1);
            TrmStringW value = ValueText(entry.code);
            // Only the cell's text is shortened, before its width is measured; the value itself,
            // such as the route's caption, stays whole.
            if (value.GetLength() > 255)
                value = TrmStringW(value.GetString(), 255);
            SetCell(paramList, row++, 1, value);
            captions = std::max(captions, CellWidth(paramList, label));
            values = std::max(values, CellWidth(paramList, value));
        }
        SizeParameterColumns(captions, values);
        SendMessageW(paramList, WM_SETREDRAW, TRUE, 0);
    }
    InvalidateRect(paramList, nullptr, TRUE);
    // On both paths no cell counts as being edited any more, so code that needs the edited row or
    // code must read it before calling this.
    editedRow = editedColumn = -1;
    editedCode = 0;
    return 0;
}
