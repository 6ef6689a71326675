// The shared steps of the library's dialogs and the tool bars of image buttons they carry.
#include "dlgservices.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

#include "dlgbevelgeom.h"
#include "dlgbevelinit.h"
#include "dlggearsresult.h"
#include "dlgspurcalc.h"
#include "dlgspurtest.h"
#include "engine/gearaccuracy.h"
#include "engine/gearmaterial.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "trmdialog.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "trmtypes.h"
#include "utb/dlgcenter.h"
#include "win/afxcmn.h"
#include "win/afxwin.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/resetgeneration.h"
#include "win/window.h"

namespace {

// Both free functions pass this name to the allocator's Free, together with the line of the call.
constexpr char kSourceName[] = "dlgservices";
constexpr UINT kButtonStripId = 225;
// The colour that becomes see-through when a bitmap is added to an image list, both for the shared
// strip and for the scheme pictures.
constexpr COLORREF kTransparent = RGB(0xC0, 0xC0, 0xC0);
constexpr UINT kSmallIconId = 101;
// The width and height of one picture in the shared strip, also the answer of ImageSize when a
// list cannot tell its own.
constexpr SIZE kButtonImage = {16, 15};

// The shared strip of button images: made on the first tool bar, let go when the platform
// started afresh since (its handles went with it) and destroyed when the library unloads. No
// reset hook: a hook of an unloaded library would be left behind in the platform.
CImageList& ButtonImages() {
    static CImageList images;
    // Set on the first call, together with the empty list, so the comparison below finds a
    // difference only after a later reset.
    static unsigned generation = trm::ResetGeneration();
    if (generation != trm::ResetGeneration()) {
        // Detach forgets the handle without destroying it, since it went with the earlier start.
        // The list then has no handle, which makes EnsureButtonImages build it anew.
        images.Detach();
        generation = trm::ResetGeneration();
    }
    return images;
}

// Must succeed before ButtonImages is given to a bar. A list that already has a handle is taken as
// complete, so each failing path has to leave it without one, and the next call then tries again.
bool EnsureButtonImages() {
    CImageList& images = ButtonImages();
    if (images.GetSafeHandle())
        return true;
    // The list starts with no images and grows by 50 at a time. The mask is needed for the
    // transparent colour given to Add.
    if (!images.Create(kButtonImage.cx, kButtonImage.cy, ILC_COLOR24 | ILC_MASK, 0, 50))
        return false;
    CBitmap strip;
    // Add cuts the bitmap into images by the list's width, so a strip 160 pixels wide gives images
    // 0 to 9. It returns the index of the first one, or -1 on failure.
    if (!strip.LoadBitmap(kButtonStripId) || images.Add(&strip, kTransparent) < 0) {
        // Without this the empty list would keep its handle, and the next call would report it as
        // ready.
        images.DeleteImageList();
        return false;
    }
    return true;
}

// Measures image 0, which stands for the whole list because the images of a list share one size. A
// null or empty list gives the size of the shared strip's buttons.
SIZE ImageSize(CImageList* imageList) {
    IMAGEINFO info{};
    if (!imageList || !imageList->GetImageInfo(0, &info))
        return kButtonImage;
    return {info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top};
}

// Works in two passes: the buttons are put in first, then styled by index, as a style can only be
// set on a button that exists. `images` and `commands` need `count` entries each, and so does
// `extraStyles` unless it is null.
void AddButtons(CToolBar& bar, int count, const int* images, const UINT* commands, const UINT* extraStyles) {
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        button.iBitmap = images[i];
        button.idCommand = static_cast<int>(commands[i]);
        button.fsState = TBSTATE_ENABLED;
        bar.AddButtons(1, &button);
    }
    for (int i = 0; i < count; ++i) {
        const UINT style = commands[i] == 0 ? TBBS_SEPARATOR : 0;
        bar.SetButtonStyle(i, style | (extraStyles ? extraStyles[i] : 0));
    }
}

// The bar sized by its buttons, the placeholder sized to it, and the bar filling the placeholder.
void FitToPlaceholder(CToolBar& bar, CWnd& placeholder, CDialog& dialog) {
    // The size follows from the buttons and their sizes, so both must be set on the bar before
    // this function runs.
    const CSize size = bar.CalcFixedLayout(FALSE, FALSE);
    CRect place;
    placeholder.GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, while MoveWindow on a child takes those of its
    // parent's client area.
    dialog.ScreenToClient(&place);
    placeholder.MoveWindow(place.left, place.top, size.cx, size.cy);
    // The bar is a child of the placeholder, so 0, 0 is the placeholder's own corner, not the
    // dialog's.
    bar.MoveWindow(0, 0, size.cx, size.cy);
    // The bar's parent is the placeholder. Making the dialog its owner sends the button commands
    // to the dialog, which handles them.
    bar.SetOwner(&dialog);
    // A placeholder with a border has a client area smaller than its window: 30 pixels wide with a
    // 1 pixel border leaves 28. The bar is therefore sized again to what can be seen.
    CRect client;
    placeholder.GetClientRect(&client);
    bar.MoveWindow(0, 0, client.Width(), client.Height());
}

// Null without a platform context or when the context gives no section. A section that is returned
// must be released by the caller, as each user below does.
ITmSettingsSection* GearSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"Involca.dll") : nullptr;
}

// The name "Spur" with the suffix "List" gives "dlgSpurList". `name` must not be null. Callers
// pass c_str() of the temporary straight into a call, which keeps it alive until that call
// returns.
std::u16string DialogKey(LPCWSTR name, const char16_t* suffix = u"") {
    return std::u16string(u"dlg") + name + suffix;
}

}  // namespace

// The previous handle is read in the initializer, before the body replaces it. Nested scopes must
// end in reverse order, which they do as local objects.
InvolcaResourceScope::InvolcaResourceScope() : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(gInvolcaModule);
}

InvolcaResourceScope::~InvolcaResourceScope() {
    AfxSetResourceHandle(m_previous);
}

// Needs the dialog's window to exist, since its handle is used for the placement. Each call that
// gets past the context check raises the open-dialog count, so it has to be matched by one
// CloseGearDialog.
void OpenGearDialog(CDialog& dialog, LPCWSTR name, UINT templateId) {
    if (!gpTmContext)
        return;
    dialog.SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    gpTmContext->enterDialog(0);
    if (ITmSettingsSection* section = GearSection()) {
        section->restoreWindowPlacement(DialogKey(name).c_str(), dialog.m_hWnd);
        section->Release();
    }
    // Done after the placement is restored, so the layout service meets the window where the user
    // left it. With template id 0 the step is left out, and ActivateGearDialog can do it later.
    if (templateId && gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(dialog.m_hWnd, templateId);
}

void ActivateGearDialog(CDialog& dialog, UINT templateId) {
    if (gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(dialog.m_hWnd, templateId);
}

// Without a section `value` is not touched, so a caller can set its default beforehand.
bool ReadGearDialogInt(LPCWSTR name, INT& value) {
    ITmSettingsSection* section = GearSection();
    if (!section)
        return false;
    const bool read = section->readInt(DialogKey(name).c_str(), value);
    section->Release();
    return read;
}

void WriteGearDialogInt(LPCWSTR name, INT value) {
    if (ITmSettingsSection* section = GearSection()) {
        section->writeInt(DialogKey(name).c_str(), value);
        section->Release();
    }
}

// Call it while the window still exists, because the placement is read from its handle.
void CloseGearDialog(CDialog& dialog, LPCWSTR name) {
    if (!gpTmContext)
        return;
    // Comes before the section is asked for, so the count raised by OpenGearDialog goes down even
    // when there are no settings to save to.
    gpTmContext->leaveDialog();
    if (ITmSettingsSection* section = GearSection()) {
        section->saveWindowPlacement(DialogKey(name).c_str(), dialog.m_hWnd);
        section->Release();
    }
}

void RestoreGearListLayout(LPCWSTR name, HWND list) {
    if (ITmSettingsSection* section = GearSection()) {
        section->restoreListLayout(DialogKey(name, u"List").c_str(), list);
        section->Release();
    }
}

void SaveGearListLayout(LPCWSTR name, HWND list) {
    if (ITmSettingsSection* section = GearSection()) {
        section->saveListLayout(DialogKey(name, u"List").c_str(), list);
        section->Release();
    }
}

// The id goes along with the loaded text, so the message box receives both.
int GearMessageBox(CWnd* owner, UINT textId, UINT style) {
    return GearMessageBoxText(owner, LoadResourceText(textId), style, textId);
}

int GearMessageBoxText(CWnd* owner, LPCWSTR text, UINT style, UINT textId) {
    const WCHAR* caption = gpTmContext ? gpTmContext->getHostTitle(0) : u"Involca.dll";
    return trm::ShowMessageBox(owner ? owner->m_hWnd : nullptr, text ? text : u"", caption, style, textId);
}

// Returns the answer of whichever box was shown. The calculator's own text comes from no string of
// this library, so its box carries the default text id 0.
int GearFailureBox(CWnd* owner, ITmGearCalculator& calculator, HRESULT status) {
    TrmStringW text;
    if (!calculator.GetErrorText(text, status))
        return GearMessageBox(owner, IDS_GEAR_ERROR, MB_OK | MB_ICONERROR);
    return GearMessageBoxText(owner, text, MB_OK | MB_ICONERROR);
}

void ShowGearHelp(LPCWSTR topic, CWnd* owner) {
    if (gpTmContext)
        gpTmContext->showHelp(topic, owner ? owner->m_hWnd : nullptr);
}

// The order matters: the bar needs its parent, then its images, buttons and sizes, and only then
// can it be measured and fitted. The checks that can fail come first, so a FALSE leaves the
// placeholder where it was.
BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int count, const int* images,
                         const UINT* commands, const UINT* extraStyles, CImageList* imageList) {
    if (!imageList && !EnsureButtonImages())
        return FALSE;
    CWnd* placeholder = dialog.GetDlgItem(static_cast<int>(placeholderId));
    if (!placeholder)
        return FALSE;
    if (!bar.CreateEx(placeholder, TBSTYLE_FLAT, 0x50002012, CRect(), 0))
        return FALSE;
    // The bar refers to the image list without owning it, so a list given by the caller must
    // outlive the bar.
    bar.SetImageList(imageList ? imageList : &ButtonImages());
    const SIZE image = imageList ? ImageSize(imageList) : kButtonImage;
    AddButtons(bar, count, images, commands, extraStyles);
    // A button is its image plus 7 pixels across and 6 down, the room the framework asks for
    // around it: a 16 by 15 image gives a 23 by 21 button.
    bar.SetSizes(CSize(image.cx + 7, image.cy + 6), image);
    FitToPlaceholder(bar, *placeholder, dialog);
    return TRUE;
}

BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int image, UINT command,
                         CImageList* imageList) {
    // The addresses of the two parameters serve as arrays of one entry. They are read only during
    // this call.
    return CreateDialogToolBar(bar, dialog, placeholderId, 1, &image, &command, nullptr, imageList);
}

// The object is constructed in memory of the runtime's allocator, so it must be ended with
// FreeDialogToolBar and not with delete. `file` and `line` are recorded with the allocation
// request.
CToolBar* NewDialogToolBar(CDialog& dialog, UINT placeholderId, int image, UINT command, const char* file, int line) {
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), file, line, 0);
    if (!memory)
        return nullptr;
    CToolBar* bar = new (memory) CToolBar();
    if (CreateDialogToolBar(*bar, dialog, placeholderId, image, command))
        return bar;
    FreeDialogToolBar(bar);
    return nullptr;
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing.
void FreeDialogToolBar(CToolBar*& bar) {
    if (!bar)
        return;
    // The window goes first, while the object is still whole. The destructor is then called by
    // hand, because the object was built with placement new, and the memory is given back last.
    bar->DestroyWindow();
    bar->~CToolBar();
    GetTrmMem()->Free(bar, kSourceName, __LINE__, 0);
    bar = nullptr;
}

BOOL GearToolTipText(NMHDR* header, const GearTip* tips, int count) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    UINT_PTR id = header->idFrom;
    // With this flag idFrom holds a window handle instead of an id, and the handle has to be
    // turned into the control's id before the table is searched.
    if (info->uFlags & TTF_IDISHWND)
        id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    for (int i = 0; i < count; ++i) {
        if (tips[i].id != id)
            continue;
        const TrmStringW text = LoadResourceText(tips[i].textId);
        constexpr int kTipMax = 80;
        // Leaves room for the closing zero in the 80 characters of szText: a text of 120
        // characters is cut to 79, one of 30 is copied whole.
        const int length = text.GetLength() < kTipMax ? text.GetLength() : kTipMax - 1;
        std::copy(text.GetString(), text.GetString() + length, info->szText);
        info->szText[length] = 0;
        // Points into the request's own buffer, because `text` is destroyed when this function
        // returns.
        info->lpszText = info->szText;
        return TRUE;
    }
    return FALSE;
}

bool GearDialogAids::HelpCommand(CWnd& dialog, UINT command) const {
    if (command != ID_GEAR_HELP)
        return false;
    ShowGearHelp(helpTopic, &dialog);
    return true;
}

BOOL GearDialogAids::ShowHelp(CWnd& dialog) const {
    ShowGearHelp(helpTopic, &dialog);
    return TRUE;
}

BOOL GearDialogAids::ToolTipText(NMHDR* header, LRESULT* result) const {
    *result = 0;
    return GearToolTipText(header, tips, tipCount);
}

CStandardMenu* NewStandardMenu(const char* file, int line) {
    void* memory = GetTrmMem()->Alloc(sizeof(CStandardMenu), file, line, 0);
    if (!memory)
        return nullptr;
    auto* menu = new (memory) CStandardMenu();
    menu->Create(gInvolcaModule);
    return menu;
}

void FreeStandardMenu(CStandardMenu*& menu) {
    if (!menu)
        return;
    // Built with placement new in NewStandardMenu, so the destructor is called by hand before the
    // memory goes back to the allocator.
    menu->~CStandardMenu();
    GetTrmMem()->Free(menu, kSourceName, __LINE__, 0);
    menu = nullptr;
}

// `column` must not be 0, as it is a divisor below. The commands from firstCommand to firstCommand
// + count - 1 have to be free in the whole menu, since SeriesItemText later finds an item by
// command alone.
void InsertSeriesMenu(CMenu& menu, UINT position, UINT textId, const double* values, int count, UINT firstCommand,
                      int column) {
    CMenu popup;
    popup.CreatePopupMenu();
    for (int i = 0; i < count; ++i) {
        // With 25 values and a `column` of 10, the items 0, 10 and 20 carry the break, which gives
        // three columns of 10, 10 and 5.
        const UINT flags = MF_STRING | (i % column == 0 ? MF_MENUBREAK : 0);
        popup.AppendMenu(flags, firstCommand + static_cast<UINT>(i), FormatDouble(values[i]));
    }
    // Detach passes the pop-up's handle to the menu, which destroys it with itself. Otherwise
    // `popup` would destroy it at the end of this function.
    menu.InsertMenu(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()),
                    LoadResourceText(textId));
}

bool SeriesItemText(CMenu& menu, UINT command, TrmStringW& text) {
    CString found;
    // An item with an empty text counts as not found, and `text` is then left as it was.
    if (menu.GetMenuString(command, found, MF_BYCOMMAND) <= 0)
        return false;
    text = found.GetString();
    return true;
}

bool EditMenuCommand(CDialog& dialog, CStandardMenu* menu, UINT command, INT& edited) {
    // When the command is not carried out `edited` is kept, so TakeSeriesNumber can still be tried
    // with the same command. Ask this function first, because that one clears `edited`.
    if (!edited || !menu || !menu->Execute(command, dialog.GetDlgItem(edited)))
        return false;
    edited = 0;
    return true;
}

void TakeSeriesNumber(CDialog& dialog, CStandardMenu* menu, UINT command, INT& edited) {
    TrmStringW text;
    // The item's text is copied as it stands in the menu, without being parsed and formatted
    // again. A command that is no item of the menu changes no box.
    if (menu && SeriesItemText(*menu, command, text) && edited && dialog.GetDlgItem(edited))
        dialog.SetDlgItemText(edited, text);
    // Cleared on every path, even when nothing was written, so a later command cannot reach a box
    // from an earlier menu.
    edited = 0;
}

namespace {

// The bottom of what a control shows: a closed drop-down list shows its field and its edges,
// while its window may reach down over the list it drops.
LONG ShownBottom(CWnd& control, const CRect& place) {
    WCHAR kind[16] = {};
    GetClassNameW(control.m_hWnd, kind, 16);
    // An exact comparison with the class name: any other control is taken at its full window
    // height.
    if (std::u16string_view(kind) != u"ComboBox")
        return place.bottom;
    // The index -1 asks for the height of the field itself, where 0 and up would mean the list's
    // items.
    const auto field = static_cast<LONG>(control.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // With the top at 100, a field of 16 and edges of 2, the answer is 120, even if the window
    // reaches down to 220. The smaller of the two is taken, so it is never below the window's own
    // bottom.
    return std::min<LONG>(place.bottom, place.top + field + 2 * GetSystemMetrics(SM_CYEDGE));
}

}  // namespace

void FitDialogToControl(CDialog& dialog, int controlId) {
    CWnd* control = dialog.GetDlgItem(controlId);
    if (!control)
        return;
    CRect window;
    CRect client;
    CRect bottom;
    dialog.GetWindowRect(&window);
    dialog.GetClientRect(&client);
    control->GetWindowRect(&bottom);
    dialog.ScreenToClient(&bottom);
    // MoveWindow takes the outer height, while the control's bottom is measured in the client
    // area. A window of 330 with a client area of 300 has a frame of 30, so a control ending at
    // 200 gives a new height of 234.
    const int frame = window.Height() - client.Height();
    dialog.MoveWindow(window.left, window.top, window.Width(), frame + ShownBottom(*control, bottom) + 4, TRUE);
}

// A missing control and an empty one both give an empty text.
TrmStringW DialogItemText(CWnd& dialog, int id) {
    CWnd* item = dialog.GetDlgItem(id);
    if (!item)
        return TrmStringW();
    CString text;
    item->GetWindowText(text);
    return TrmStringW(text.GetString());
}

void SetDialogItemNumber(CWnd& dialog, int id, double value) {
    dialog.SetDlgItemText(id, FormatDouble(value));
}

void FitComboListToItems(CWnd& dialog, int id) {
    constexpr int kListMargins = 8;
    // The cast is not checked at run time, so `id` must belong to a combo box.
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    if (!combo)
        return;
    HDC dc = ::GetDC(combo->m_hWnd);
    // A fresh device context does not carry the control's font, and widths measured without it
    // would be wrong. The old font is put back before the context is released.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(combo->SendMessage(WM_GETFONT)));
    int widest = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(combo->m_hWnd, dc);
    // In pixels: a widest text of 120 with a scroll bar of 17 gives 120 + 8 + 17 = 145.
    combo->SetDroppedWidth(static_cast<UINT>(widest + kListMargins + ::GetSystemMetrics(SM_CXVSCROLL)));
}

double DialogItemNumber(CWnd& dialog, int id) {
    return ParseDouble(DialogItemText(dialog, id));
}

bool IsDialogItemChecked(CWnd& dialog, int id) {
    // The undetermined state of a three-state box counts as not checked.
    return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

void CheckDialogItem(CWnd& dialog, int id, bool on) {
    dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

void EnableDialogItem(CWnd& dialog, int id, bool enable) {
    if (CWnd* item = dialog.GetDlgItem(id))
        item->EnableWindow(enable ? TRUE : FALSE);
}

// The items are tested in the order of `ids`, so that order decides which one is reported. A count
// of 0 gives true.
bool CheckNumberItems(CDialog& dialog, const int* ids, int count) {
    for (int i = 0; i < count; ++i) {
        const TrmStringW text = DialogItemText(dialog, ids[i]);
        if (IsNumberText(text))
            continue;
        // The focus is moved after the box has closed, so that it ends on the refused item.
        SayNotANumber(&dialog, text);
        if (CWnd* item = dialog.GetDlgItem(ids[i]))
            dialog.GotoDlgCtrl(item);
        return false;
    }
    return true;
}

void SayNotANumber(CWnd* owner, LPCWSTR text) {
    TrmStringW message;
    message.Format(LoadResourceText(IDS_NOT_A_NUMBER), text ? text : u"");
    GearMessageBoxText(owner, message, MB_OK | MB_ICONERROR, IDS_NOT_A_NUMBER);
}

void SayOutOfBounds(CWnd* owner, LPCWSTR name, LPCWSTR text, const NumberBounds& bounds) {
    UINT textId = 0;
    // OutOfBoundsText also fills in `textId`, so it has to run before the box is given the id.
    const TrmStringW message = OutOfBoundsText(name, text, bounds, textId);
    GearMessageBoxText(owner, message, MB_OK | MB_ICONERROR, textId);
}

bool CheckAccuracyDegrees(CWnd* owner, LPCWSTR name, const AccuracyGrade& grade) {
    // The first degree out of range ends the check: 7, 12, 8 is refused with the text "12", and
    // the third degree is not looked at.
    for (const int degree : {grade.kinematic, grade.smoothness, grade.contact}) {
        if (IsInBounds(degree, kAccuracyDegreeBounds))
            continue;
        TrmStringW text;
        text.Format(u"%d", degree);
        SayOutOfBounds(owner, name, text, kAccuracyDegreeBounds);
        return false;
    }
    return true;
}

const MaterialBound* MaterialBoundOf(double GearMaterial::*field) {
    // Static, so the pointers handed out stay valid after the call. CheckHardness relies on the
    // entries for H_0 and H_K being here.
    static constexpr MaterialBound kBounds[] = {
        {&GearMaterial::H_0, 40028, {1, 1500}},       {&GearMaterial::H_K, 40030, {1, 1500}},
        {&GearMaterial::SIG_Flimb, 40032, {1, 10000}}, {&GearMaterial::S_F, 40033, {1, 10}},
        {&GearMaterial::SIG_FSt, 40034, {1, 10000}},  {&GearMaterial::SIG_T, 40035, {1, 10000}},
        {&GearMaterial::Y_g, 40036, {0.1, 5}},        {&GearMaterial::Y_d, 40037, {0.1, 5}},
    };
    for (const MaterialBound& bound : kBounds) {
        if (bound.field == field)
            return &bound;
    }
    return nullptr;
}

bool CheckMaterialValue(CWnd* owner, double GearMaterial::*field, LPCWSTR text) {
    const MaterialBound* bound = MaterialBoundOf(field);
    // A field without an entry in the table has no range and is accepted whatever the text is.
    if (!bound || IsInBounds(ParseDouble(text), bound->bounds))
        return true;
    SayOutOfBounds(owner, LoadResourceText(bound->nameId), text, bound->bounds);
    return false;
}

NumberBounds HardnessBounds(INT unit) {
    // The position in the table is the unit's number, so the order must follow the units. A number
    // outside the table gets the widest range, 1 to 1500.
    static constexpr NumberBounds kByUnit[kHardnessUnitCount] = {{1, 70}, {1, 800}, {1, 1500}};
    return unit >= 0 && unit < kHardnessUnitCount ? kByUnit[unit] : NumberBounds{1, 1500};
}

// Stricter than CheckMaterialValue, which knows no unit: 75 passes there as within 1 to 1500, but
// with unit 0 it is refused here, as past 70.
bool CheckHardness(CWnd* owner, const GearMaterial& material) {
    const struct {
        double GearMaterial::*value;
        INT GearMaterial::*unit;
    } kHardness[] = {{&GearMaterial::H_0, &GearMaterial::H_0U}, {&GearMaterial::H_K, &GearMaterial::H_KU}};
    for (const auto& each : kHardness) {
        const NumberBounds bounds = HardnessBounds(material.*each.unit);
        if (IsInBounds(material.*each.value, bounds))
            continue;
        // The result is used without a null test, which holds only while both hardness fields have
        // an entry in MaterialBoundOf. The entry gives just the name; the range comes from the
        // unit.
        TrmStringW name = LoadResourceText(MaterialBoundOf(each.value)->nameId);
        name += u", ";
        name += HardnessUnitText(material.*each.unit);
        SayOutOfBounds(owner, name, FormatDouble(material.*each.value), bounds);
        return false;
    }
    return true;
}

bool CheckSteelName(CWnd* owner, LPCWSTR name) {
    TrmStringW text(name ? name : u"");
    // Only this copy is trimmed. A name of blanks alone is refused, while an accepted name keeps
    // its outer blanks in the caller's text.
    text.Trim(u" \t\r\n");
    if (!text.IsEmpty())
        return true;
    GearMessageBox(owner, IDS_NO_STEEL_NAME, MB_OK | MB_ICONERROR);
    return false;
}

namespace {

void FocusRefusedItem(CDialog& dialog, int id) {
    if (CWnd* item = dialog.GetDlgItem(id))
        dialog.GotoDlgCtrl(item);
}

}  // namespace

// A torque under a hundredth of a newton metre drives no wheel the analyses size (a bevel pair's
// analysis finds its data incorrect), and is no load of a power transmission either.
bool CheckTorqueItem(CDialog& dialog, int id, UINT nameId) {
    constexpr double kLeastTorque = 0.01;
    constexpr double kMostTorque = 1e7;
    const TrmStringW text = DialogItemText(dialog, id);
    const double torque = ParseDouble(text);
    // Both ends are accepted. The test asks for being inside, so a value that is not a number
    // fails it too.
    if (torque >= kLeastTorque && torque <= kMostTorque)
        return true;
    // The two strings take different arguments: the named one begins with the field's name, the
    // other has no place for it. Each must stay paired with its own Format call below.
    const UINT textId = nameId ? IDS_TORQUE_NAMED : IDS_TORQUE_NOT_POSITIVE;
    const TrmStringW least = FormatNumberInWords(kLeastTorque);
    const TrmStringW most = FormatNumberInWords(kMostTorque);
    TrmStringW message;
    if (nameId)
        message.Format(LoadResourceText(textId), LoadResourceText(nameId).GetString(), text.GetString(),
                       least.GetString(), most.GetString());
    else
        message.Format(LoadResourceText(textId), text.GetString(), least.GetString(), most.GetString());
    GearMessageBoxText(&dialog, message, MB_OK | MB_ICONERROR, textId);
    FocusRefusedItem(dialog, id);
    return false;
}

bool CheckPositiveItem(CDialog& dialog, int id, UINT nameId, double most, double least) {
    const TrmStringW text = DialogItemText(dialog, id);
    const double value = ParseDouble(text);
    // The test against 0 is needed besides `least`, whose default of 0 would let a zero through.
    if (value > 0 && value >= least && value <= most)
        return true;
    // With limits 0.01 and 1e6, a value of 2e6 or 0.001 gets the range message, while -5 goes on
    // to the one for numbers that are not positive. Without a least value, 2e6 gets the "above
    // most" text.
    if (value > 0 && least > 0) {
        SayOutOfBounds(&dialog, LoadResourceText(nameId), text, {least, most});
        FocusRefusedItem(dialog, id);
        return false;
    }
    const UINT textId = value > 0 ? IDS_ABOVE_MOST : IDS_NOT_POSITIVE;
    TrmStringW message;
    message.Format(LoadResourceText(textId), LoadResourceText(nameId).GetString(), text.GetString(),
                   FormatNumberInWords(most).GetString());
    GearMessageBoxText(&dialog, message, MB_OK | MB_ICONERROR, textId);
    FocusRefusedItem(dialog, id);
    return false;
}

// The item's number within its bounds, else refused naming the field `name` gives.
template <class Name>
bool CheckItemInBounds(CDialog& dialog, int id, const NumberBounds& bounds, Name&& name) {
    const TrmStringW text = DialogItemText(dialog, id);
    if (IsInBounds(ParseDouble(text), bounds))
        return true;
    // `name` is called only on a refusal, so no string is loaded for an accepted value.
    SayOutOfBounds(&dialog, name(), text, bounds);
    FocusRefusedItem(dialog, id);
    return false;
}

bool CheckNamedBoundsItem(CDialog& dialog, int id, UINT nameId, const NumberBounds& bounds) {
    return CheckItemInBounds(dialog, id, bounds, [&] { return LoadResourceText(nameId); });
}

bool CheckNamedBoundsItem(CDialog& dialog, int id, LPCWSTR name, const NumberBounds& bounds) {
    return CheckItemInBounds(dialog, id, bounds, [&] { return TrmStringW(name); });
}

bool CheckRunItems(CDialog& dialog, const RunItems& items) {
    // Evaluation stops at the first refusal, so the user gets one message at a time, in this
    // order. The forward torque passes no name and so gets the unnamed text.
    if (!CheckTorqueItem(dialog, items.torque) || !CheckPositiveItem(dialog, items.speed, IDS_NAME_SPEED, kMostSpeed, kLeastSpeed) ||
        !CheckPositiveItem(dialog, items.life, IDS_NAME_LIFE, kMostLife) ||
        !CheckPositiveItem(dialog, items.peak, IDS_NAME_PEAK, kMostPeak))
        return false;
    // With the box unticked the reverse fields are not looked at and may hold anything, so their
    // numbers should be read only while it is ticked.
    if (!IsDialogItemChecked(dialog, items.reverse))
        return true;
    return CheckTorqueItem(dialog, items.reverseTorque, IDS_NAME_REVERSE_TORQUE) &&
           CheckPositiveItem(dialog, items.reverseSpeed, IDS_NAME_REVERSE_SPEED, kMostSpeed, kLeastSpeed) &&
           CheckPositiveItem(dialog, items.reverseLife, IDS_NAME_REVERSE_LIFE, kMostLife);
}

void SetToolBarImage(CToolBar* bar, UINT command, int image) {
    if (!bar)
        return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    // The mask limits the change to the image; the button's other settings stay as they are.
    info.dwMask = TBIF_IMAGE;
    info.iImage = image;
    bar->SetButtonInfo(static_cast<int>(command), &info);
}

int ToolBarImage(CToolBar* bar, UINT command) {
    // The 0 for a missing bar is also a valid image index, so the answer does not tell the two
    // apart.
    if (!bar)
        return 0;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    return bar->GetButtonInfo(static_cast<int>(command), &info) ? info.iImage : 0;
}

CToolBar* NewSchemeToolBar(CDialog& dialog, UINT placeholderId, CImageList& images, UINT bitmapId, int width,
                           UINT command, const char* file, int line) {
    // The list belongs to the caller and is filled once. When it already has a handle, `bitmapId`
    // and `width` are not used. It must outlive the bar, which only refers to it.
    if (!images.GetSafeHandle() && !images.Create(bitmapId, width, 1, kTransparent))
        return nullptr;
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), file, line, 0);
    if (!memory)
        return nullptr;
    CToolBar* bar = new (memory) CToolBar();
    if (!CreateDialogToolBar(*bar, dialog, placeholderId, 0, command, &images)) {
        FreeDialogToolBar(bar);
        return nullptr;
    }
    // Cannot be null here, as CreateDialogToolBar has already found the same control.
    CWnd* placeholder = dialog.GetDlgItem(static_cast<int>(placeholderId));
    CRect place;
    placeholder->GetWindowRect(&place);
    dialog.ScreenToClient(&place);
    // The placeholder was just fitted to the bar. Only its size changes: the zeros for the
    // position are ignored because of SWP_NOMOVE, and the bar keeps its own size.
    placeholder->SetWindowPos(nullptr, 0, 0, place.Width() + 2, place.Height() + 2, SWP_NOMOVE | SWP_NOZORDER);
    return bar;
}

void InstallGearDialogs() {
    GearDialogRunners dialogs;
    dialogs.bevelInit = RunBevelInitDialog;
    dialogs.bevelGeom = RunBevelGeomDialog;
    dialogs.spurCalcInput = RunSpurCalcInputDialog;
    dialogs.spurTestInput = RunSpurTestInputDialog;
    dialogs.results = RunGearsResultDialog;
    SetLibraryGearDialogs(dialogs);
}
