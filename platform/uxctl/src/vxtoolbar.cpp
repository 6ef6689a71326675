// VxToolBar: the bar is an ordinary "ToolbarWindow32" child of the placeholder's parent.
#include "uxctl/vxtoolbar.h"

#include <vector>

#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/resource.h"

namespace {

// Builds a toolbar from a toolbar resource in the place of a placeholder control and gives it
// images cut from bitmap strips. Create must come first: it finds the placeholder, makes the
// window and its buttons and records the image size. LoadIDR then cuts the strips to that size,
// and UpdatePosition moves the bar to where the placeholder now stands. The object owns both image
// lists and destroys them itself.
bool LoadToolbarTemplate(UINT resourceId, trm::ToolbarTemplate& out) {
    LPCWSTR name = MAKEINTRESOURCEW(resourceId);
    HMODULE module = AfxFindResourceHandle(name, RT_TOOLBAR);
    HRSRC resource = FindResourceW(module, name, RT_TOOLBAR);
    if (!resource)
        return false;
    const void* data = LockResource(LoadResource(module, resource));
    return data && trm::ReadToolbarTemplate(data, SizeofResource(module, resource), out);
}

std::vector<TBBUTTON> Buttons(const trm::ToolbarTemplate& bar) {
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (WORD command : bar.commands) {
        TBBUTTON button{};
        button.idCommand = command;
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = command ? BTNS_BUTTON : BTNS_SEP;
        // Separators (command 0) use up no picture, so commands 10, 0, 11 take images 0 and 1 for
        // the two real buttons.
        button.iBitmap = command ? image++ : 0;
        buttons.push_back(button);
    }
    return buttons;
}

}  // namespace

VxToolBar::~VxToolBar() {
    // The window goes first: a toolbar does not own its image lists and would otherwise be left
    // using destroyed ones.
    DestroyWindow();
    DropImages();
}

BOOL VxToolBar::Create(CWnd* parent, UINT placeholderId, UINT resourceId, BOOL secondIsDisabled) {
    m_secondIsDisabled = secondIsDisabled;
    m_placeholder = parent ? ::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(placeholderId)) : nullptr;
    trm::ToolbarTemplate bar;
    if (!m_placeholder || !LoadToolbarTemplate(resourceId, bar))
        return FALSE;
    // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
    // coordinates, hence the mapping of both corners.
    RECT place{};
    ::GetWindowRect(m_placeholder, &place);
    ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), reinterpret_cast<LPPOINT>(&place), 2);
    // CCS_NOPARENTALIGN and CCS_NORESIZE keep the control from moving and sizing itself along the
    // parent's edge, so the given rectangle holds.
    const DWORD style = WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_TRANSPARENT | CCS_NODIVIDER |
                        CCS_NOPARENTALIGN | CCS_NORESIZE;
    if (!CToolBarCtrl::Create(style, place, parent, resourceId))
        return FALSE;
    // A new child goes below its siblings: the placeholder must go behind the bar, or its blank
    // face covers the buttons.
    ::SetWindowPos(m_placeholder, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Kept for LoadStrip, which cuts bitmaps into images of this size.
    m_image = {bar.buttonWidth, bar.buttonHeight};
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(bar.buttonWidth, bar.buttonHeight));
    std::vector<TBBUTTON> buttons = Buttons(bar);
    SendMessage(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return TRUE;
}

HIMAGELIST VxToolBar::LoadStrip(UINT bitmapId, COLORREF mask) const {
    LPCWSTR name = MAKEINTRESOURCEW(bitmapId);
    HBITMAP bitmap = LoadBitmapW(AfxFindResourceHandle(name, RT_BITMAP), name);
    if (!bitmap)
        return nullptr;
    // Starts empty and grows as ImageList_AddMasked cuts the strip into pieces of the image width:
    // a strip 64 wide with images 16 wide gives 4. Pixels of the mask colour become transparent.
    HIMAGELIST list = ImageList_Create(m_image.cx, m_image.cy, ILC_COLOR24 | ILC_MASK, 0, 1);
    ImageList_AddMasked(list, bitmap, mask);
    // The image list holds its own copy of the pixels, so the bitmap is no longer needed.
    DeleteObject(bitmap);
    return list;
}

void VxToolBar::DropImages() {
    if (m_images)
        ImageList_Destroy(m_images);
    if (m_second)
        ImageList_Destroy(m_second);
    m_images = m_second = nullptr;
}

BOOL VxToolBar::LoadIDR(UINT bitmapId, COLORREF mask, UINT secondBitmapId, COLORREF secondMask) {
    if (!m_hWnd)
        return FALSE;
    HIMAGELIST images = LoadStrip(bitmapId, mask);
    HIMAGELIST second = secondBitmapId ? LoadStrip(secondBitmapId, secondMask) : nullptr;
    // Both strips are loaded before anything is replaced: if either fails, the one that did load
    // is freed and the bar keeps its present images.
    if (!images || (secondBitmapId && !second)) {
        if (images)
            ImageList_Destroy(images);
        if (second)
            ImageList_Destroy(second);
        return FALSE;
    }
    DropImages();
    m_images = images;
    m_second = second;
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
    if (m_second)
        SendMessage(m_secondIsDisabled ? TB_SETDISABLEDIMAGELIST : TB_SETHOTIMAGELIST, 0,
                    reinterpret_cast<LPARAM>(m_second));
    return TRUE;
}

CSize VxToolBar::CalcFixedLayout() const {
    SIZE size{};
    SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    return size;
}

void VxToolBar::UpdatePosition(int) {
    // IsWindow also rejects a null placeholder, which is what a Create that did not find it
    // leaves.
    if (!m_hWnd || !::IsWindow(m_placeholder))
        return;
    RECT place{};
    ::GetWindowRect(m_placeholder, &place);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&place), 2);
    // The placeholder gives only the top left corner; width and height come from the buttons.
    const CSize size = CalcFixedLayout();
    ::SetWindowPos(m_hWnd, nullptr, place.left, place.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
