// The armature step's preview window: a square window as high as the wizard, a sunken picture
// control filled by a platform display object, and the owner told when it closes.
#include "routepreviewwnd.h"

#include "resource.h"
#include "route/routeobj.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/module.h"

namespace {

constexpr INT kPreviewIcon = 101;
constexpr DWORD kPictureStyle = 0x5000120E;  // child, visible, sunken, centred bitmap
constexpr COLORREF kBackground = 0xFFFFFF;
constexpr COLORREF kSecondColour = 0xEE010101;

}  // namespace

PreviewWindow::~PreviewWindow() {
    // DestroyWindow delivers WM_DESTROY before it returns, so OnDestroy still runs on a live
    // object here and tells a visible owner.
    if (IsWindow(window))
        DestroyWindow(window);
    display.Release();
}

INT ShowPreviewWindow(PreviewWindow& preview, HWND parent, HWND owner) {
    preview.owner = owner;
    // The dialog keeps the address of preview for its whole life, so the object must stay in place
    // while the window is open.
    CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDD_RW_PREVIEW), parent,
                       PreviewWindow::PreviewWindowProc, reinterpret_cast<LPARAM>(&preview));
    return 0;
}

bool PreviewWindow::SetPicture(const VxImage& image) {
    // There is no display before the window opens, after it closes, or when MakeDisplay failed.
    if (!display)
        return false;
    display->setImage(image);
    display->showImage(image);
    display->fit(2, -1, -1);
    display->update(0, 1);
    return true;
}

INT_PTR CALLBACK PreviewWindow::PreviewWindowProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* preview = reinterpret_cast<PreviewWindow*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        preview->window = window;
        preview->OnInitDialog();
        return FALSE;
    }
    auto* preview = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG find no stored pointer and get the default
    // handling.
    if (!preview)
        return FALSE;
    switch (message) {
    case WM_SIZE: preview->OnSize(); break;
    // The dialog is modeless, so it is ended with DestroyWindow, not EndDialog.
    case WM_CLOSE: DestroyWindow(window); break;
    case WM_DESTROY: preview->OnDestroy(); break;
    default: break;
    }
    return FALSE;
}

void PreviewWindow::OnInitDialog() {
    SetWindowPos(window, nullptr, 0, 0, gWizardPreviewSize, gWizardPreviewSize, SWP_NOMOVE | SWP_NOZORDER);
    TrmStringW caption;
    LoadResString(caption, IDS_RW_PREVIEW);
    SetWindowTextW(window, caption.GetString());
    if (gpTmContext)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpTmContext->getIcon(kPreviewIcon)));
    picture = GetDlgItem(window, IDC_RW_PREVIEW_PICTURE);
    SetWindowLongW(picture, GWL_STYLE, static_cast<LONG>(kPictureStyle));
    // The resize above can send WM_SIZE while picture is still null, so the layout is done here
    // once the control is known, before the display attaches to it.
    OnSize();
    if (!display)
        MakeDisplay();
}

void PreviewWindow::MakeDisplay() {
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTempDisplay, 1) : nullptr;
    if (!object)
        return;
    display = static_cast<IUnknown*>(object.Get());
    if (!display)
        return;
    if (FAILED(display->attach(picture, 3, 6, false))) {
        // Dropping an unattached display keeps the rule the other methods test: a non-null display
        // is bound to the picture control.
        display.Release();
        return;
    }
    display->setBackgroundColors(kBackground, kSecondColour);
}

// The picture fills the window less the wide margin.
void PreviewWindow::OnSize() {
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so right and bottom are its size: 300 by 300 with a margin
    // of 10 gives 290 by 290.
    const INT width = client.right - gWizardWideMargin, height = client.bottom - gWizardWideMargin;
    SetWindowPos(picture, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    if (!display)
        return;
    SetWindowPos(display->getWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    display->update(0, 1);
}

void PreviewWindow::OnDestroy() {
    // WM_DESTROY reaches the dialog before its children go, so the display is released while its
    // picture control still exists.
    display.Release();
    window = nullptr;
    picture = nullptr;
    // SendMessageW waits for the owner, which therefore sees the handles already cleared; a hidden
    // owner is not told.
    if (IsWindow(owner) && IsWindowVisible(owner))
        SendMessageW(owner, kPreviewClosed, 0, 0);
}
