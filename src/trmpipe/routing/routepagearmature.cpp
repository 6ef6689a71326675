// The wizard's armature step: the page window with its tool bar, the tree of the route's fitting
// categories and parts with their status icons and status menu, the owner-drawn list of the
// pipeline's parameters, the chosen bends' angles and the part's picture in the preview window.
#include "routepagearmature.h"

#include <algorithm>

#include "fittings/fitcatalog.h"
#include "pipe/pipedialogs.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "trmwinui.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/module.h"

namespace {

// High word of a category node's item data. A part's item keeps its category index in that place,
// so the two stay distinguishable only while category indices are below 0xFFFF.
constexpr UINT kCategoryTag = 0xFFFF;
constexpr UINT kTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOHSCROLL;
// Height in pixels of the parameter rows and of the status menu's items; the menu also uses it as
// the width of the icon column in front of the text.
constexpr INT kRowHeight = 18;
constexpr UINT kStateStatusChanged = 0x400 | 0x2;
constexpr double kAnyAngle = 360.0;

// Category 3 becomes 0xFFFF0003. ItemIndices takes the value apart again, and FindTreeItemByParam
// compares it whole.
LPARAM CategoryData(INT index) {
    return static_cast<LPARAM>((kCategoryTag << 16) | static_cast<UINT>(index));
}

// Category 2 with part 5 becomes 0x00020005, so both indices must fit in 16 bits. They are
// positions in the settings' arrays: once parts or categories are inserted or removed, the tree
// has to be refilled before its items are used again.
LPARAM ReferenceData(INT category, INT reference) {
    return static_cast<LPARAM>((static_cast<UINT>(category) << 16) | static_cast<UINT>(reference));
}

// Categories the step offers: not tubes, virtual breaks, assembled bends, work-plane fittings,
// cuttings-in or screws; joints of tubes only on weld pipelines.
bool IsShownCategory(INT code, INT kind) {
    if (code == kCategoryPipes || code == kCategoryVirtual || code == kCategoryAssembledBend ||
        code == kCategoryFlangeJoint || code == kCategoryCuttingIn)
        return false;
    if (code >= 28 && code <= 30)
        return false;
    return code != kCategoryTubeJoints || kind == kWeldJoint;
}

TrmStringW ResText(UINT id) {
    TrmStringW text;
    LoadResString(text, id);
    return text;
}

TrmStringW NumberText(double value) {
    TrmStringW text;
    text.Format(u"%g", value);
    return text;
}

// The angles joined with ","; "Custom angles" when any angle goes.
TrmStringW AnglesText(const TrmArray<double>& angles) {
    // The angles 30, 45 and 90 give "30,45,90". A 360 at any position discards what was joined so
    // far, and an empty list gives an empty text.
    TrmStringW text;
    for (INT i = 0; i < angles.GetSize(); ++i) {
        if (angles.GetAt(i) == kAnyAngle)
            return ResText(IDS_RW_CUSTOM_ANGLES);
        if (i > 0)
            text += u",";
        text += NumberText(angles.GetAt(i)).GetString();
    }
    return text;
}

// The text of an option value 1 or 2; empty for any other value.
TrmStringW OptionText(INT value, UINT first, UINT second) {
    return value == 1 ? ResText(first) : value == 2 ? ResText(second) : TrmStringW();
}

// Design 1 gives "1 - " followed by the no-groove text; a value other than 1 or 2 leaves the cell
// empty.
TrmStringW ConicDesignText(INT design) {
    TrmStringW text;
    if (design == 1 || design == 2)
        text.Format(u"%d - %s", design, OptionText(design, IDS_PS_NO_GROOVE, IDS_PS_WITH_GROOVE).GetString());
    return text;
}

// Shows a value from 1 to `last` and leaves the cell empty for the rest: with last = 3, 3 gives
// "3", while 0 and 4 give nothing.
TrmStringW SmallNumberText(INT value, INT last) {
    TrmStringW text;
    if (value >= 1 && value <= last)
        text.Format(u"%d", value);
    return text;
}

// Exactly the same angles in the same order.
bool SameAngles(const TrmArray<double>& a, const TrmArray<double>& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    for (INT i = 0; i < a.GetSize(); ++i)
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    return true;
}

// `how` is one of the TVGN_ codes. For TVGN_ROOT the item is not used, so callers pass null; the
// result is null when there is no such item.
HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

void SetItemImage(HWND tree, HTREEITEM item, INT image) {
    TVITEMW info{};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = item;
    // A tree view draws a selected item with its own image index, so both are set; otherwise the
    // status icon would change as soon as the item is selected.
    info.iImage = info.iSelectedImage = image;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info));
}

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const TrmStringW& text, LPARAM data, INT image) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    // Appending keeps the tree in the order of the settings' arrays.
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The control copies the text while it inserts the item, so the caller's string may go right
    // afterwards. The cast is there only because the structure has no const pointer.
    insert.item.pszText = const_cast<LPWSTR>(text.GetString());
    insert.item.lParam = data;
    insert.item.iImage = insert.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

// The default branch serves kStatusReserved and also any status value not listed here. ApplyStatus
// holds the opposite mapping for the three icons the menu offers, so the two must be changed
// together.
INT StatusIcon(INT status) {
    switch (status) {
    case kStatusDefault: return kIconDefault;
    case kStatusExchange: return kIconExchange;
    case kStatusUnusable: return kIconUnusable;
    default: return kIconReserved;
    }
}

// OnDestroy sets `window` to null, so a page whose window has already gone is not destroyed a
// second time here.
ArmaturePage::~ArmaturePage() {
    if (IsWindow(window))
        DestroyWindow(window);
}

INT ShowArmaturePage(ArmaturePage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_ARMATURE_PAGE, command, parent, ArmaturePage::ArmaturePageProc);
}

INT_PTR CALLBACK ArmaturePage::ArmaturePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The record can still be null for messages that a dialog receives before WM_INITDIALOG; those
    // fall through to the default handling.
    auto* page = WizardPageRecord<ArmaturePage>(window, message, lParam);
    if (message == WM_INITDIALOG) {
        page->OnInitDialog();
        // FALSE tells the dialog manager not to move the keyboard focus to the page's first
        // control.
        return FALSE;
    }
    return page ? page->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR ArmaturePage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_SIZE: OnSize(); return TRUE;
    // FALSE leaves the default handling of the message in place. RefreshPreview also sends this
    // message to the page itself to get the preview window positioned and shown.
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0); return FALSE;
    case WM_NOTIFY: OnNotify(*reinterpret_cast<NMHDR*>(lParam), lParam); return TRUE;
    case WM_MEASUREITEM: MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
        // The high word is 0 for menu choices and button clicks, tool bar buttons included. Other
        // notification codes of child controls are swallowed without an action.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return TRUE;
    case kPreviewClosed: OnPreviewClosed(); return TRUE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation, layout and destruction

void ArmaturePage::OnInitDialog() {
    // Cleared before Reload, because selecting the first category there already runs
    // RefreshPreview, at a moment when the preview window has not been created yet.
    previewOn = false;
    const TBBUTTON buttons[] = {ToolbarButton(0, ID_PS_ADD_REFERENCE), ToolbarButton(1, ID_PS_ERASE_REFERENCE),
                                ToolbarButton(2, ID_PS_EDIT_PARAMETERS),
                                ToolbarButton(3, ID_RW_SHOW_PREVIEW, TBSTATE_ENABLED, TBSTYLE_CHECK)};
    toolImages = LoadToolbarImages(IDB_PS_TOOLS, 16, 15);
    disabledImages = LoadToolbarImages(IDB_PS_TOOLS_OFF, 16, 15);
    toolBar = CreateDialogToolbar(window, buttons, 4, IDC_RW_ARMATUREBAR, toolImages, disabledImages);
    SetUpParameterList();
    SetUpTree();
    // The tool bar, the list and the tree must exist by now: Reload fills both controls, and the
    // selection it makes enables or disables the tool bar's buttons.
    Reload();
    ShowPreviewWindow(preview, gpTmContext ? gpTmContext->getMainWindow() : nullptr, window);
    // The window is created ahead of need and kept hidden; OnShowWindow places it and makes it
    // visible once the preview is switched on.
    ShowWindow(preview.window, SW_HIDE);
}

void ArmaturePage::SetUpParameterList() {
    parameters = GetDlgItem(window, IDC_RW_PARAM_LIST);
    RECT client;
    GetClientRect(parameters, &client);
    // Multiplying before dividing keeps the integer shares exact enough: a width of 300 gives 180
    // and 120, whereas 60 / 100 on its own would be 0.
    const INT widths[] = {client.right * 60 / 100, client.right * 40 / 100};
    const UINT names[] = {IDS_POINTFIT_PARAMETER, IDS_POINTFIT_VALUE};
    for (INT column = 0; column < 2; ++column) {
        TrmStringW name = ResText(names[column]);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.cx = widths[column];
        info.pszText = const_cast<LPWSTR>(name.GetString());
        SendMessageW(parameters, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
    }
    // These colours cover the area outside the rows. DrawParameterRow paints the rows with the
    // same two fields, so the list looks uniform.
    SendMessageW(parameters, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(listBackground));
    SendMessageW(parameters, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(listBackground));
    SendMessageW(parameters, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(listText));
    // With this style the list asks the page to paint each row through WM_DRAWITEM, which ends in
    // DrawParameterRow.
    SetWindowLongW(parameters, GWL_STYLE, GetWindowLongW(parameters, GWL_STYLE) | LVS_OWNERDRAWFIXED);
    SendMessageW(parameters, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

void ArmaturePage::SetUpTree() {
    tree = GetDlgItem(window, IDC_RW_FITTINGS_TREE);
    // FittingIcon values are used directly as indices into this list, so the order of the images
    // in the bitmap must follow that enumeration. The status menu draws from the same list.
    treeImages = LoadToolbarImages(IDB_PS_TUBE_STATES, 15, 15);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(treeImages));
    SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) | static_cast<LONG>(kTreeStyle));
}

// Lays the page out from top to bottom: the tree's label beside the right-aligned tool bar, the
// tree, the parameters' label, and the parameter list in what is left.
void ArmaturePage::OnSize() {
    RECT client, bar{};
    GetClientRect(window, &client);
    GetWindowRect(toolBar, &bar);
    const INT barWidth = bar.right - bar.left, barHeight = bar.bottom - bar.top;
    const INT m = gWizardMargin, M = gWizardWideMargin;
    RECT placeholder{};
    // The vertical start is read from this control and written back unchanged below, so repeated
    // resizing moves the row only sideways.
    GetWindowRect(GetDlgItem(window, IDC_RW_ARMATUREBAR), &placeholder);
    POINT top{placeholder.left, placeholder.top};
    ScreenToClient(window, &top);
    const INT barLeft = client.right - m - barWidth;
    SetWindowPos(toolBar, nullptr, barLeft, top.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(GetDlgItem(window, IDC_RW_ARMATUREBAR), nullptr, barLeft, top.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(GetDlgItem(window, IDC_RW_FITTINGS_LABEL), nullptr, m, top.y, barLeft - 2 * m, barHeight, SWP_NOZORDER);
    const INT treeTop = top.y + barHeight + m;
    // Margins and two rows of bar height are taken off before the tree gets three quarters. With a
    // client height of 500, a bar height of 26, m = 5 and M = 10 that is 418 * 3 / 4 = 313.
    const INT treeHeight = (client.bottom - 2 * m - 2 * barHeight - 2 * M) * 3 / 4;
    SetWindowPos(tree, nullptr, m, treeTop, client.right - M, treeHeight, SWP_NOZORDER);
    const INT labelTop = treeTop + treeHeight + m;
    SetWindowPos(GetDlgItem(window, IDC_RW_PARAMS_LABEL), nullptr, m, labelTop, client.right - M, barHeight, SWP_NOZORDER);
    const INT listTop = labelTop + barHeight + m;
    // The list's height is computed from its own top edge, so it absorbs the rounding of the
    // tree's share.
    SetWindowPos(parameters, nullptr, m, listTop, client.right - M, client.bottom - m - listTop, SWP_NOZORDER);
}

void ArmaturePage::OnDestroy() {
    // Set first, since deleting the items below can raise selection notifications, which must not
    // reach the handlers while the page is being taken down.
    filling = true;
    DestroyWindow(preview.window);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    SendMessageW(parameters, LVM_DELETEALLITEMS, 0, 0);
    // The child controls outlive this message and do not own the image lists, so the lists are
    // detached before they are destroyed.
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    SendMessageW(toolBar, TB_SETIMAGELIST, 0, 0);
    SendMessageW(toolBar, TB_SETDISABLEDIMAGELIST, 0, 0);
    for (HIMAGELIST* images : {&treeImages, &toolImages, &disabledImages}) {
        ImageList_RemoveAll(*images);
        ImageList_Destroy(*images);
        *images = nullptr;
    }
    tree = parameters = toolBar = nullptr;
    selectedItem = nullptr;
    // A null handle makes Reload and RefreshParameters return at once, so they may still be called
    // after the page has closed.
    window = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Messages

void ArmaturePage::OnNotify(const NMHDR& header, LPARAM lParam) {
    // The request for a tooltip's text comes from the tooltip control and not from the tree, so it
    // is answered before the test that lets only tree notifications through.
    if (header.code == TTN_GETDISPINFOW) {
        ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return;
    }
    if (header.hwndFrom != tree || filling)
        return;
    if (header.code == TVN_SELCHANGEDW) {
        OnSelectionChanged(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem);
    } else if (header.code == NM_CLICK) {
        TVHITTESTINFO hit{};
        // NM_CLICK does not carry the item, so it is found from the cursor: GetCursorPos gives
        // screen coordinates, while the hit test wants the tree's own. Only a click on the icon
        // opens the status menu; one on the text just selects.
        GetCursorPos(&hit.pt);
        ScreenToClient(tree, &hit.pt);
        SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem && (hit.flags & TVHT_ONITEMICON))
            ChooseStatus(hit.hItem);
    }
}

void ArmaturePage::OnCommand(INT id) {
    switch (id) {
    case ID_PS_ADD_REFERENCE: AddReference(); break;
    case ID_PS_ERASE_REFERENCE: EraseReference(); break;
    case ID_PS_EDIT_PARAMETERS: EditParameters(); break;
    case ID_RW_SHOW_PREVIEW: TogglePreview(); break;
    default: break;
    }
}

void ArmaturePage::OnSelectionChanged(HTREEITEM item) {
    // Stored before anything else, because RefreshPreview and AddChoiceRows read this field and
    // not the argument.
    selectedItem = item;
    INT categoryIndex = -1, referenceIndex = -1;
    const bool known = ItemIndices(item, categoryIndex, referenceIndex);
    const bool category = known && referenceIndex < 0, reference = known && referenceIndex >= 0;
    // `known` comes first so that the array is never indexed with -1. The result decides the
    // buttons: a category node allows adding, and a part allows erasing and editing, but in the
    // tube joints' category only editing remains.
    const bool joints = known && Settings().categories.GetData()[categoryIndex].code == kCategoryTubeJoints;
    EnableToolbarButton(toolBar, ID_PS_ADD_REFERENCE, category && !joints);
    EnableToolbarButton(toolBar, ID_PS_ERASE_REFERENCE, reference && !joints);
    EnableToolbarButton(toolBar, ID_PS_EDIT_PARAMETERS, reference);
    RefreshPreview();
    FillParameters();
}

// ---------------------------------------------------------------------------------------------
// The tree

PipelineSettings& ArmaturePage::Settings() {
    return command->Route().GetPipelineSettings();
}

PipelineSettings* ArmaturePage::CatalogueEntry() {
    return RouteWizard::PipelineEntry(*command, typeIndex);
}

bool ArmaturePage::ItemData(HTREEITEM item, LPARAM& data) const {
    if (!item)
        return false;
    TVITEMW info{};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
        return false;
    data = info.lParam;
    return true;
}

bool ArmaturePage::ItemIndices(HTREEITEM item, INT& categoryIndex, INT& referenceIndex) {
    LPARAM data = 0;
    if (!ItemData(item, data))
        return false;
    // 0xFFFF0003 splits into category 3 with reference -1, and 0x00020005 into category 2 with
    // reference 5. Both outputs are written before the range checks, so they mean something only
    // when the function returns true.
    const UINT high = (static_cast<UINT>(data) >> 16) & 0xFFFF, low = static_cast<UINT>(data) & 0xFFFF;
    categoryIndex = static_cast<INT>(high == kCategoryTag ? low : high);
    referenceIndex = high == kCategoryTag ? -1 : static_cast<INT>(low);
    const TrmArray<FittingCategory>& categories = Settings().categories;
    if (categoryIndex >= categories.GetSize())
        return false;
    // A category node passes with its -1, so callers that need a part must also test for a
    // negative reference index.
    return referenceIndex < categories.GetData()[categoryIndex].references.GetSize();
}

void ArmaturePage::Reload() {
    if (!IsWindow(window))
        return;
    // The angles come first because FillParameters displays them.
    UpdateBendAngles();
    FillTree();
    FillParameters();
    const HTREEITEM first = NextItem(tree, nullptr, TVGN_ROOT);
    if (!first)
        return;
    // FillTree has cleared `filling` by now, so this selection reaches OnSelectionChanged and
    // brings the buttons, the preview and the parameters in line. With an empty tree no selection
    // follows, which is why the parameters were already filled above.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
}

void ArmaturePage::RefreshParameters() {
    if (!IsWindow(window))
        return;
    UpdateBendAngles();
    FillParameters();
}

void ArmaturePage::FillTree() {
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    // Emptying the tree can move the selection; the flag keeps those notifications from using
    // half-built contents. It is cleared only after the last insertion.
    filling = true;
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    selectedItem = nullptr;
    const PipelineSettings& settings = Settings();
    for (INT i = 0; i < settings.categories.GetSize(); ++i) {
        const FittingCategory& category = settings.categories.GetData()[i];
        if (!IsShownCategory(category.code, settings.kind) ||
            !IsCategoryAllowed(command->Catalogue(), settings, category.code))
            continue;
        // The data holds the index in the settings' array and not the position in the tree: when
        // category 1 is hidden, the second node still carries index 2. The icon assumes a default
        // part and is corrected after the loop over the parts.
        const HTREEITEM node = InsertItem(tree, TVI_ROOT, category.name, CategoryData(i), kIconCategory);
        bool hasDefault = false;
        for (INT j = 0; j < category.references.GetSize(); ++j) {
            const FittingReference& reference = category.references.GetData()[j];
            TrmStringW text;
            if (reference.secondText.IsEmpty())
                text.Format(u"%s", reference.name.GetString());
            else
                text.Format(u"%s [%s]", reference.name.GetString(), reference.secondText.GetString());
            InsertItem(tree, node, text, ReferenceData(i, j), StatusIcon(reference.kind));
            hasDefault |= reference.kind == kStatusDefault;
        }
        if (!hasDefault)
            SetItemImage(tree, node, kIconCategoryNoDefault);
    }
    filling = false;
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    // Switching redrawing back on does not repaint what changed in the meantime, so the whole
    // control is invalidated.
    InvalidateRect(tree, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------
// The parameters

void ArmaturePage::AddParameterRow(UINT bit, UINT nameId, const TrmStringW& value) {
    // A name id of 0 gives an empty label, which AddChoiceRows uses for its separating row.
    TrmStringW name = nameId ? ResText(nameId) : TrmStringW();
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The current row count is the position after the last row, so rows appear in the order of the
    // calls. The second column can be set only once the row exists, by the index that the
    // insertion returns.
    item.iItem = static_cast<INT>(SendMessageW(parameters, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(name.GetString());
    item.lParam = static_cast<LPARAM>(bit);
    const INT row = static_cast<INT>(SendMessageW(parameters, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(value.GetString());
    SendMessageW(parameters, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

void ArmaturePage::FillParameters() {
    SendMessageW(parameters, WM_SETREDRAW, FALSE, 0);
    SendMessageW(parameters, LVM_DELETEALLITEMS, 0, 0);
    const PipelineSettings& s = Settings();
    const UINT flags = static_cast<UINT>(s.typeFlags);
    // A row appears when its bit is set in typeFlags, in the order of this table: flags of 0x8003
    // show the passage, the diameter and the wall. Two entries read tubeInt6, one as a groove text
    // and one as a plain number, and their separate bits decide which is shown.
    const struct {
        UINT bit;
        UINT name;
        TrmStringW value;
    } rows[] = {
        {0x8000, IDS_PS_PASSAGE, NumberText(s.Passage)},
        {0x1, IDS_JOINT_TUBE_DIAMETER, NumberText(s.B)},
        {0x2, IDS_JOINT_TUBE_WALL, NumberText(s.s)},
        {0x200, IDS_RW_PARAM_BEND_ANGLES, AnglesText(s.bendAngles)},
        {0x400, IDS_PS_MOUNTING, OptionText(s.tubeInt2, IDS_PS_AXIAL, IDS_PS_RADIAL)},
        {0x800, IDS_PS_GROUP, SmallNumberText(s.tubeInt5, 3)},
        {0x80, IDS_PS_ENVIRONMENT, OptionText(s.tubeInt3, IDS_PS_AGGRESSIVE, IDS_PS_NOT_AGGRESSIVE)},
        {0x100, IDS_PS_NIPPLE_SHAPE, OptionText(s.tubeInt4, IDS_PS_SPHERICAL, IDS_PS_HALF_SPHERICAL)},
        {0x1000, IDS_PS_CONIC_DESIGN, ConicDesignText(s.tubeInt6)},
        {0x2000, IDS_PS_GOST_DESIGN, SmallNumberText(s.tubeInt6, 2)},
    };
    for (const auto& row : rows)
        if (flags & row.bit)
            AddParameterRow(row.bit, row.name, row.value);
    AddChoiceRows();
    SendMessageW(parameters, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(parameters, nullptr, TRUE);
}

// A chosen part shows its specification and, for a bend, the angles it offers.
void ArmaturePage::AddChoiceRows() {
    INT categoryIndex = -1, referenceIndex = -1;
    // Nothing is added for a category node or without a selection; FillTree clears selectedItem,
    // so no item of the previous tree is looked up.
    if (!ItemIndices(selectedItem, categoryIndex, referenceIndex) || referenceIndex < 0)
        return;
    const FittingReference& reference = Settings().categories.GetData()[categoryIndex].references.GetData()[referenceIndex];
    PartChoiceTable& choices = command->PartChoices();
    const PartChoice* choice = choices.Find(reference.value);
    if (!choice || !choice->part)
        return;
    // Asks the stored object for the interface that has the designation. If it does not offer it,
    // the row still appears with an empty value.
    TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(choice->part.p));
    AddParameterRow(0, 0, TrmStringW());
    AddParameterRow(0, IDS_RW_SPECIFICATION, part ? part->designation : TrmStringW());
    // This row has the same label as the pipeline's own angles row, but it lists only what the
    // selected part offers, while the pipeline's list gathers the angles of several bends.
    if (reference.categoryCode == kCategoryBends && choice->angles.GetSize() > 0)
        AddParameterRow(0x200, IDS_RW_PARAM_BEND_ANGLES, AnglesText(choice->angles));
}

// Only bends with the status Default or For exchange contribute: a default bend offering 90 and an
// exchange bend offering 30 and 45 give the stored list 30, 45, 90. If none of them has angles, an
// existing list is replaced by an empty one. Other pipelines and settings without a bend category
// keep their list untouched.
bool ArmaturePage::UpdateBendAngles() {
    PipelineSettings& settings = Settings();
    if (settings.kind != kWeldJoint)
        return false;
    const FittingCategory* bends = nullptr;
    for (INT i = 0; i < settings.categories.GetSize() && !bends; ++i)
        if (settings.categories.GetData()[i].code == kCategoryBends)
            bends = &settings.categories.GetData()[i];
    if (!bends)
        return false;
    TrmArray<double> angles;
    PartChoiceTable& choices = command->PartChoices();
    for (INT r = 0; r < bends->references.GetSize(); ++r) {
        const FittingReference& reference = bends->references.GetData()[r];
        // Reserved and unusable bends get a null choice here and so take the same way out as a
        // part without an entry in the table.
        const PartChoice* choice =
            reference.kind == kStatusDefault || reference.kind == kStatusExchange ? choices.Find(reference.value) : nullptr;
        if (!choice)
            continue;
        for (INT a = 0; a < choice->angles.GetSize(); ++a)
            angles.AddUnique(choice->angles.GetAt(a));
    }
    if (SameAngles(angles, settings.bendAngles))
        return false;
    std::sort(angles.GetData(), angles.GetData() + angles.GetSize());
    settings.bendAngles = angles;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The status menu

void ArmaturePage::ChooseStatus(HTREEITEM item) {
    INT categoryIndex = -1, referenceIndex = -1;
    if (!ItemIndices(item, categoryIndex, referenceIndex) || referenceIndex < 0)
        return;
    const FittingCategory& category = Settings().categories.GetData()[categoryIndex];
    const INT icon = StatusIcon(category.references.GetData()[referenceIndex].kind);
    // The default part gets no menu: it loses its status when another part is made the default,
    // and then ApplyStatus demotes it. A category with a single part therefore has nothing to
    // choose.
    if (category.references.GetSize() < 2 || icon == kIconDefault || icon == kIconUnusable)
        return;
    const HMENU menu = CreatePopupMenu();
    // The icon number serves both as the command id and as the item data that DrawStatusItem
    // receives. The three numbers are non-zero, so they cannot be confused with the 0 returned for
    // a cancelled menu.
    for (const INT id : {kIconDefault, kIconExchange, kIconReserved})
        AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(id), reinterpret_cast<LPCWSTR>(static_cast<INT_PTR>(id)));
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD delivers the choice as the return value. The page is still named as the owner
    // because it receives the measuring and drawing messages of the items.
    const INT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, window, nullptr);
    DestroyMenu(menu);
    if (chosen != kIconDefault && chosen != kIconExchange && chosen != kIconReserved)
        return;
    // Only the clicked item's icon is set here; ApplyStatus updates the data, the category's icon
    // and a demoted default.
    SetItemImage(tree, item, chosen);
    ApplyStatus(categoryIndex, referenceIndex, chosen);
}

// The status of the icon goes into the route's copy; a new Default puts the old one in reserve.
void ArmaturePage::ApplyStatus(INT categoryIndex, INT referenceIndex, INT icon) {
    FittingCategory& category = Settings().categories.ElementAt(categoryIndex);
    const INT status = icon == kIconDefault ? kStatusDefault : icon == kIconExchange ? kStatusExchange : kStatusReserved;
    category.references.ElementAt(referenceIndex).kind = status;
    command->Route().GetHeader().state |= kStateStatusChanged;
    // Mode 0 searches forward from the given item, so it has to start at the first root node to
    // reach every category.
    const HTREEITEM node = FindTreeItemByParam(tree, NextItem(tree, nullptr, TVGN_ROOT), CategoryData(categoryIndex), 0);
    // With the statuses Default, For exchange, Reserved, making the second part the default gives
    // Reserved, Default, Reserved. The loop runs through the whole category, so one default
    // remains even if there were several before.
    if (status == kStatusDefault) {
        for (INT j = 0; j < category.references.GetSize(); ++j) {
            if (j == referenceIndex || category.references.GetData()[j].kind != kStatusDefault)
                continue;
            category.references.ElementAt(j).kind = kStatusReserved;
            SetItemImage(tree, FindTreeItemByParam(tree, node, ReferenceData(categoryIndex, j), 1), kIconReserved);
        }
    }
    // Counted again after the change, so the category's icon shows whether a default part exists,
    // whichever status was chosen.
    bool hasDefault = false;
    for (INT j = 0; j < category.references.GetSize(); ++j)
        hasDefault |= category.references.GetData()[j].kind == kStatusDefault;
    SetItemImage(tree, node, hasDefault ? kIconCategory : kIconCategoryNoDefault);
    // Only a bend's status can alter the pipeline's angles, and the list is refilled only when
    // they were really replaced.
    if (category.code == kCategoryBends && UpdateBendAngles())
        FillParameters();
}

void ArmaturePage::MeasureItem(MEASUREITEMSTRUCT& measure) {
    // The height applies to list rows and menu items alike; only a menu also needs a width.
    measure.itemHeight = kRowHeight;
    if (measure.CtlType != ODT_MENU)
        return;
    const HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    INT widest = 0;
    for (const UINT id : {IDS_RW_STATUS_DEFAULT, IDS_RW_STATUS_EXCHANGE, IDS_RW_STATUS_RESERVED}) {
        const TrmStringW text = ResText(id);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
        widest = size.cx > widest ? size.cx : widest;
    }
    // The previous font goes back into the device context before it is released.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // The widest of the three labels plus the icon column: a label of 80 pixels gives 98. Each
    // item reports this same width.
    measure.itemWidth = static_cast<UINT>(widest + kRowHeight);
}

void ArmaturePage::DrawItem(const DRAWITEMSTRUCT& draw) {
    if (draw.CtlType == ODT_MENU)
        DrawStatusItem(draw);
    else if (draw.CtlID == IDC_RW_PARAM_LIST)
        DrawParameterRow(draw);
}

void ArmaturePage::DrawStatusItem(const DRAWITEMSTRUCT& draw) {
    const INT icon = static_cast<INT>(draw.itemData);
    const UINT textId = icon == kIconDefault ? IDS_RW_STATUS_DEFAULT
                        : icon == kIconExchange ? IDS_RW_STATUS_EXCHANGE : IDS_RW_STATUS_RESERVED;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const HBRUSH brush = GetSysColorBrush(selected ? COLOR_ACTIVECAPTION : COLOR_MENU);
    // An owner-drawn item gets no background from the system, so it is filled in both states;
    // otherwise the highlight would stay behind when the cursor moves on.
    FillRect(draw.hDC, &draw.rcItem, brush);
    SetBkMode(draw.hDC, TRANSPARENT);
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    ImageList_Draw(treeImages, icon, draw.hDC, draw.rcItem.left + 1, draw.rcItem.top + 1, ILD_TRANSPARENT);
    RECT text = draw.rcItem;
    text.left += kRowHeight;
    const TrmStringW label = ResText(textId);
    DrawTextW(draw.hDC, label.GetString(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void ArmaturePage::DrawParameterRow(const DRAWITEMSTRUCT& draw) {
    const HBRUSH background = CreateSolidBrush(listBackground);
    FillRect(draw.hDC, &draw.rcItem, background);
    DeleteObject(background);
    SetBkMode(draw.hDC, TRANSPARENT);
    SetTextColor(draw.hDC, listText);
    RECT label{}, value{};
    // On input, the rectangle's left field says which part of the row is wanted; the control then
    // overwrites it with coordinates.
    label.left = LVIR_LABEL;
    SendMessageW(parameters, LVM_GETITEMRECT, draw.itemID, reinterpret_cast<LPARAM>(&label));
    // For a subitem, the top field carries the column index and the left field the wanted part.
    value.top = 1;
    value.left = LVIR_BOUNDS;
    SendMessageW(parameters, LVM_GETSUBITEMRECT, draw.itemID, reinterpret_cast<LPARAM>(&value));
    // The distance from the row's edge to the label's text is repeated in the second column, so
    // both texts start with the same inset.
    const INT indent = label.left - draw.rcItem.left;
    value.left += indent;
    for (INT column = 0; column < 2; ++column) {
        WCHAR text[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        // The buffer holds 255 characters and the terminating zero; a longer text, such as a long
        // list of angles, is drawn cut off.
        item.cchTextMax = 256;
        SendMessageW(parameters, LVM_GETITEMTEXTW, draw.itemID, reinterpret_cast<LPARAM>(&item));
        RECT& cell = column == 0 ? label : value;
        DrawTextW(draw.hDC, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// ---------------------------------------------------------------------------------------------
// The preview

void ArmaturePage::RefreshPreview() {
    if (!previewOn) {
        if (IsWindowVisible(preview.window))
            ShowWindow(preview.window, SW_HIDE);
        return;
    }
    INT categoryIndex = -1, referenceIndex = -1;
    VxImage empty;
    if (ItemIndices(selectedItem, categoryIndex, referenceIndex) && referenceIndex >= 0)
        preview.SetPicture(Settings().categories.GetData()[categoryIndex].references.GetData()[referenceIndex].previewImage);
    else
        preview.SetPicture(empty);
    if (!IsWindowVisible(preview.window))
        SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
}

void ArmaturePage::TogglePreview() {
    // The button has the check style and has already changed its state when the command arrives,
    // so the state is read and not toggled here.
    previewOn = IsToolbarButtonChecked(toolBar, ID_RW_SHOW_PREVIEW);
    if (previewOn && !IsWindow(preview.window))
        ShowPreviewWindow(preview, gpTmContext ? gpTmContext->getMainWindow() : nullptr, window);
    RefreshPreview();
}

void ArmaturePage::OnPreviewClosed() {
    // The closing came from the preview and not from the button, so the button is released in
    // code; with previewOn cleared, later selections do not bring the window back.
    CheckToolbarButton(toolBar, ID_RW_SHOW_PREVIEW, false);
    previewOn = false;
}

// Beside the master window at its top: on the right while it fits in the work area.
void ArmaturePage::OnShowWindow(bool shown) {
    if (!IsWindow(preview.window))
        return;
    // The preview follows the page: it is hidden with it, and showing the page brings it back only
    // while the preview is switched on.
    if (!shown || !previewOn) {
        ShowWindow(preview.window, SW_HIDE);
        return;
    }
    RECT master{}, own{}, work{};
    GetWindowRect(GetParent(window), &master);
    GetWindowRect(preview.window, &own);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const INT width = own.right - own.left;
    // With a preview 300 wide and a work area 1280 wide the limit is 1275: a wizard ending at 900
    // gives 1200 and the preview opens at 900, while one ending at 1000 gives 1300 and the preview
    // goes to the left of it.
    const INT x = width + master.right < work.right - work.left - 5 ? master.right : master.left - width;
    const HWND host = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    // The size stays as it is, and neither this call nor the next activates the window, so the
    // keyboard focus remains where it was while the user moves through the parts.
    SetWindowPos(preview.window, host, x, master.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(preview.window, SW_SHOWNOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// Tree functions

INT CountTreeChildren(HWND tree, HTREEITEM item) {
    INT count = 0;
    for (HTREEITEM child = NextItem(tree, item, TVGN_CHILD); child; child = NextItem(tree, child, TVGN_NEXT))
        ++count;
    return count;
}

// The deeper modes reduce to the shallower ones: mode 2 runs mode 1 on each child, and mode 1 runs
// mode 0 from the first child. An item without children therefore passes null on, and the test at
// the top turns that into a null result.
HTREEITEM FindTreeItemByParam(HWND tree, HTREEITEM start, LPARAM data, INT mode) {
    if (!start)
        return nullptr;
    if (mode == 1)
        return FindTreeItemByParam(tree, NextItem(tree, start, TVGN_CHILD), data, 0);
    if (mode == 2) {
        for (HTREEITEM child = NextItem(tree, start, TVGN_CHILD); child; child = NextItem(tree, child, TVGN_NEXT))
            if (HTREEITEM found = FindTreeItemByParam(tree, child, data, 1))
                return found;
        return nullptr;
    }
    // Starts at the given item and only moves forward, so siblings in front of it are not
    // examined; the first match ends the search.
    for (HTREEITEM item = start; item; item = NextItem(tree, item, TVGN_NEXT)) {
        TVITEMW info{};
        info.mask = TVIF_PARAM;
        info.hItem = item;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        if (info.lParam == data)
            return item;
    }
    return nullptr;
}
