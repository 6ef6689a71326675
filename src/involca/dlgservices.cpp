// The shared steps of the library's dialogs and the tool bars of image buttons they carry.
#include "dlgservices.h"

#include <new>
#include <string>

#include "gearservices.h"
#include "tmtyp/context.h"
#include "trmtypes.h"
#include "utb/dlgcenter.h"
#include "win/afxcmn.h"
#include "win/eventlog.h"

namespace {

// Carries out the steps the dialogs share: entering and leaving the platform's dialog state,
// keeping layouts, showing messages and help, and building tool bars over placeholder controls.
// OpenGearDialog and CloseGearDialog must be called in pairs, since one calls enterDialog and the
// other leaveDialog. A missing gpTmContext is tolerated: these steps are then skipped, and message
// boxes use a fixed caption. A bar from NewDialogToolBar has to end in FreeDialogToolBar, which
// undoes both its window and its allocation.
constexpr char kSourceName[] = "dlgservices";
constexpr UINT kButtonStripId = 225;
// Pixels of this grey in the strip become the mask when it is added to the image list.
constexpr COLORREF kTransparent = RGB(0xC0, 0xC0, 0xC0);
constexpr UINT kSmallIconId = 101;
constexpr SIZE kButtonImage = {16, 15};

// The shared strip of button images: made on the first tool bar, let go when the platform
// starts afresh (its handles go with it) and destroyed when the library unloads.
CImageList& ButtonImages() {
    static CImageList images;
    // The comma expression registers the hook once, on the first call, and gives the static its
    // value. Detach drops the handle without destroying it, so EnsureButtonImages then finds none
    // and builds the strip again.
    static const bool hooked = (trm::AddResetHook([] { images.Detach(); }), true);
    (void)hooked;
    return images;
}

bool EnsureButtonImages() {
    CImageList& images = ButtonImages();
    if (images.GetSafeHandle())
        return true;
    if (!images.Create(kButtonImage.cx, kButtonImage.cy, ILC_COLOR24 | ILC_MASK, 0, 50))
        return false;
    CBitmap strip;
    if (!strip.LoadBitmap(kButtonStripId) || images.Add(&strip, kTransparent) < 0) {
        // An empty list left behind would have a handle, and the next call would take it for a
        // finished strip.
        images.DeleteImageList();
        return false;
    }
    return true;
}

// The first image stands for the whole list; a null list, or one without images, gives the 16 by
// 15 default.
SIZE ImageSize(CImageList* imageList) {
    IMAGEINFO info{};
    if (!imageList || !imageList->GetImageInfo(0, &info))
        return kButtonImage;
    return {info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top};
}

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
    const CSize size = bar.CalcFixedLayout(FALSE, FALSE);
    CRect place;
    placeholder.GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of its
    // parent's client area.
    dialog.ScreenToClient(&place);
    placeholder.MoveWindow(place.left, place.top, size.cx, size.cy);
    bar.MoveWindow(0, 0, size.cx, size.cy);
    // The bar is a child of the placeholder, so without this its commands would go there and not
    // reach the dialog.
    bar.SetOwner(&dialog);
    CRect client;
    placeholder.GetClientRect(&client);
    // The placeholder's client area can be smaller than its window if it has a border, so the bar
    // is fitted again to what is left.
    bar.MoveWindow(0, 0, client.Width(), client.Height());
}

// Null without a platform context. A section that is returned must be released by the caller.
ITmSettingsSection* GearSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"Involca.dll") : nullptr;
}

// For example, EditParam gives dlgEditParam, and with the suffix List it gives dlgEditParamList.
// Changing the scheme would orphan the layouts already saved.
std::u16string DialogKey(LPCWSTR name, const char16_t* suffix = u"") {
    return std::u16string(u"dlg") + name + suffix;
}

}  // namespace

InvolcaResourceScope::InvolcaResourceScope() : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(gInvolcaModule);
}

InvolcaResourceScope::~InvolcaResourceScope() {
    AfxSetResourceHandle(m_previous);
}

void OpenGearDialog(CDialog& dialog, LPCWSTR name, UINT templateId) {
    if (!gpTmContext)
        return;
    dialog.SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    gpTmContext->enterDialog(0);
    if (ITmSettingsSection* section = GearSection()) {
        section->restoreWindowPlacement(DialogKey(name).c_str(), dialog.m_hWnd);
        section->Release();
    }
    if (templateId && gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(dialog.m_hWnd, templateId);
}

void CloseGearDialog(CDialog& dialog, LPCWSTR name) {
    if (!gpTmContext)
        return;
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

int GearMessageBox(CWnd* owner, UINT textId, UINT style) {
    const TrmStringW text = LoadResourceText(textId);
    const WCHAR* caption = gpTmContext ? gpTmContext->getHostTitle(0) : u"Involca.dll";
    return trm::ShowMessageBox(owner ? owner->m_hWnd : nullptr, text.GetString(), caption, style, textId);
}

void ShowGearHelp(LPCWSTR topic, CWnd* owner) {
    if (gpTmContext)
        gpTmContext->showHelp(topic, owner ? owner->m_hWnd : nullptr);
}

BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int count, const int* images,
                         const UINT* commands, const UINT* extraStyles, CImageList* imageList) {
    // The shared strip is needed only when the caller brings no image list of its own.
    if (!imageList && !EnsureButtonImages())
        return FALSE;
    CWnd* placeholder = dialog.GetDlgItem(static_cast<int>(placeholderId));
    if (!placeholder)
        return FALSE;
    if (!bar.CreateEx(placeholder, TBSTYLE_FLAT, 0x50002012, CRect(), 0))
        return FALSE;
    bar.SetImageList(imageList ? imageList : &ButtonImages());
    const SIZE image = imageList ? ImageSize(imageList) : kButtonImage;
    AddButtons(bar, count, images, commands, extraStyles);
    // MFC needs room around the image, 7 pixels in width and 6 in height: a 16 by 15 image makes a
    // 23 by 21 button.
    bar.SetSizes(CSize(image.cx + 7, image.cy + 6), image);
    FitToPlaceholder(bar, *placeholder, dialog);
    return TRUE;
}

BOOL CreateDialogToolBar(CToolBar& bar, CDialog& dialog, UINT placeholderId, int image, UINT command,
                         CImageList* imageList) {
    return CreateDialogToolBar(bar, dialog, placeholderId, 1, &image, &command, nullptr, imageList);
}

CToolBar* NewDialogToolBar(CDialog& dialog, UINT placeholderId, int image, UINT command, const char* file, int line) {
    // The object is constructed in memory from the runtime's allocator, so it must not be deleted;
    // FreeDialogToolBar runs the destructor and returns the memory to the same allocator.
    void* memory = GetTrmMem()->Alloc(sizeof(CToolBar), file, line, 0);
    if (!memory)
        return nullptr;
    CToolBar* bar = new (memory) CToolBar();
    if (CreateDialogToolBar(*bar, dialog, placeholderId, image, command))
        return bar;
    // This also suits a bar whose window was never created, as DestroyWindow then does nothing.
    FreeDialogToolBar(bar);
    return nullptr;
}

void FreeDialogToolBar(CToolBar*& bar) {
    if (!bar)
        return;
    // The window goes first, while the object that manages it still exists, then the object, then
    // its memory. Clearing the caller's pointer makes a second call harmless.
    bar->DestroyWindow();
    bar->~CToolBar();
    GetTrmMem()->Free(bar, kSourceName, __LINE__, 0);
    bar = nullptr;
}
