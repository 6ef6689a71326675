// The shared set-up and teardown of the 3D pipe dialogs.
#include "pipe3dbase.h"

#include "pipeinvcmd.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"
#include "win/commctrl.h"

namespace {

// Shared plumbing for dialogs that lay tool bars over placeholder controls and remember where
// their window stood. CreateBars fills arrays owned by the caller, and DestroyBars and
// DestroyIcons release the entries and leave nulls. RestorePlacement and SavePlacement go through
// one settings section, which they release after use, and do nothing without a context. The
// placement key is kept as a bare pointer, so its string must outlive the dialog.
ITmSettingsSection* PipeSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"TRM_TRMPipe") : nullptr;
}

}  // namespace

TBBUTTON DialogButton(INT image, INT command, BYTE style) {
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = style;
    return button;
}

CPipe3DDialogBase::CPipe3DDialogBase(UINT templateId, CWnd* parent, LPCWSTR placementKey)
    : CDialog(templateId, parent), m_placementKey(placementKey) {}

CPipe3DDialogBase::~CPipe3DDialogBase() {
    if (m_hWnd)
        DestroyWindow();
}

CManipulationTools& CPipe3DDialogBase::Tools() const {
    return *gInvPipeCommand.tools;
}

void CPipe3DDialogBase::CreateBars(const DialogBarSpec* specs, INT count, HWND* bars, HIMAGELIST* images) {
    for (INT i = 0; i < count; ++i) {
        const DialogBarSpec& spec = specs[i];
        images[i] = LoadToolbarImages(spec.bitmap, spec.width, spec.height);
        bars[i] = CreateDialogToolbar(m_hWnd, spec.buttons, spec.count, spec.placeholder, images[i], nullptr);
    }
}

// The two counts are separate because a dialog can own image lists that belong to no bar. The
// entries are nulled, so a second call finds nothing to destroy.
void CPipe3DDialogBase::DestroyBars(HWND* bars, INT barCount, HIMAGELIST* images, INT imageCount) {
    for (INT i = 0; i < imageCount; ++i) {
        if (images[i])
            ImageList_Destroy(images[i]);
        images[i] = nullptr;
    }
    for (INT i = 0; i < barCount; ++i) {
        if (bars[i])
            ::DestroyWindow(bars[i]);
        bars[i] = nullptr;
    }
}

void CPipe3DDialogBase::DestroyIcons(HICON* icons, INT count) {
    for (INT i = 0; i < count; ++i) {
        if (icons[i])
            DestroyIcon(icons[i]);
        icons[i] = nullptr;
    }
}

void CPipe3DDialogBase::RestorePlacement() {
    if (ITmSettingsSection* section = PipeSection()) {
        section->restoreWindowPlacement(m_placementKey, m_hWnd);
        section->Release();
    }
}

void CPipe3DDialogBase::SavePlacement() {
    if (ITmSettingsSection* section = PipeSection()) {
        section->saveWindowPlacement(m_placementKey, m_hWnd);
        section->Release();
    }
}

// Only the focus moves: the message is not consumed, and the caller goes on translating it.
void CPipe3DDialogBase::HandFunctionKeyToHost(const MSG& msg) {
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_F2 || msg.wParam == VK_F3 || msg.wParam == VK_F4) &&
        GetParent())
        GetParent()->SetFocus();
}

bool CPipe3DDialogBase::AnswerTipText(UINT message, LPARAM lParam, LRESULT& result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // lParam points to an NMHDR only for WM_NOTIFY, so the message is tested before the header is
    // read.
    if (message != WM_NOTIFY || !header || header->code != TTN_NEEDTEXTW)
        return false;
    result = ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
    return true;
}
