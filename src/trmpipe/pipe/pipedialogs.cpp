// The resource scope, the tool bars and the path-not-stored message of TRMPipe's dialogs.
#include "pipedialogs.h"

#include <algorithm>
#include <cmath>

#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "utb/trmstring.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/window.h"

namespace {

constexpr COLORREF kToolbarMaskColour = 0xC0C0C0;

}  // namespace

// Resources load from TrmPipe.dll while the object lives. The destructor puts back the handle
// found here, so nested scopes must end in reverse order.
PipeResourceScope::PipeResourceScope() : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(GetModuleHandleW(u"TrmPipe.dll"));
}

PipeResourceScope::~PipeResourceScope() {
    AfxSetResourceHandle(m_previous);
}

// An empty text means the diameter can be stored. A value that is not finite gets its own message,
// because the other one prints the number.
TrmStringW DiameterFault(const CManipulationTools& tools) {
    if (IsPipeSize(tools.m_Dn))
        return TrmStringW();
    if (!std::isfinite(tools.m_Dn))
        return ResString(IDS_PIPE_DIAMETER_NOT_A_NUMBER);
    TrmStringW text;
    text.Format(ResString(IDS_PIPE_DIAMETER_NO_SIZE), FormatNumberInWords(tools.m_Dn).GetString(), kLargestPipeSize);
    return text;
}

TrmStringW PathSizeFault(const CManipulationTools& tools) {
    const TrmStringW diameter = DiameterFault(tools);
    // The diameter's fault comes first; the wall is looked at only when there is none. If both are
    // good, the empty text is returned.
    if (!diameter.IsEmpty() || IsStoredWall(tools.m_Wall))
        return diameter;
    TrmStringW text;
    text.Format(ResString(IDS_PIPE_WALL_NOT_STORED), FormatNumberInWords(tools.m_Wall).GetString());
    return text;
}

void ShowPathNotStored(const CManipulationTools& tools) {
    const TrmStringW fault = PathSizeFault(tools);
    gpTmContext->showMessage(fault.IsEmpty() ? ResString(IDS_PIPE_NOT_STORED) : fault);
}

HWND CreateDialogToolbar(HWND dialog, const TBBUTTON* buttons, INT count, INT placeholderId, HIMAGELIST images,
                         HIMAGELIST disabledImages) {
    const HWND placeholder = GetDlgItem(dialog, placeholderId);
    if (!buttons || !images || count <= 0 || !IsWindow(placeholder))
        return nullptr;
    const DWORD style = WS_CHILD | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | CCS_NODIVIDER |
                        CCS_NOPARENTALIGN | CCS_NORESIZE;
    const HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, dialog,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(placeholderId)),
                                         GetModuleHandleW(u"TrmPipe.dll"), nullptr);
    if (!toolbar)
        return nullptr;
    // The control has to know the structure's size before any button is added. The image lists
    // stay the caller's and must outlive the tool bar.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (disabledImages)
        SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabledImages));
    SendMessageW(toolbar, TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
    // A grid of the first button's size: a row more for each wrapping button.
    const DWORD size = static_cast<DWORD>(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
    // Five buttons with the wrap on the third give rows of 3 and 2, so the bar becomes 3 buttons
    // wide and 2 high.
    INT rows = 1, columns = 0, longest = 0;
    for (INT i = 0; i < count; ++i) {
        ++columns;
        longest = std::max(longest, columns);
        if (buttons[i].fsState & TBSTATE_WRAP) {
            ++rows;
            columns = 0;
        }
    }
    RECT place;
    GetWindowRect(placeholder, &place);
    // The rectangle is in screen coordinates, while a child window is placed in those of its
    // parent.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(toolbar, nullptr, place.left, place.top, LOWORD(size) * longest, HIWORD(size) * rows,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    // The tool bar takes the placeholder's place and its id.
    ShowWindow(placeholder, SW_HIDE);
    // Without the new id, GetDlgItem could still find the hidden placeholder instead of the tool
    // bar.
    SetDlgCtrlID(placeholder, -1);
    return toolbar;
}

INT GetToolbarButtonCount(HWND toolbar) {
    return static_cast<INT>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
}

// The button is cleared first, so a failed call leaves zeros rather than old values.
bool GetToolbarButton(HWND toolbar, INT index, TBBUTTON& button) {
    button = TBBUTTON{};
    return SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)) != 0;
}

// The caller owns the returned list, which is null if the bitmap cannot be loaded. Pixels of the
// mask colour become transparent, and since the list copies the strip, the bitmap can be deleted
// straight away.
HIMAGELIST LoadToolbarImages(UINT bitmapId, INT width, INT height) {
    const HBITMAP strip = LoadBitmapW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(bitmapId));
    if (!strip)
        return nullptr;
    const HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 1);
    if (list)
        ImageList_AddMasked(list, strip, kToolbarMaskColour);
    DeleteObject(strip);
    return list;
}

LRESULT ResTextHolder::Load(NMTTDISPINFOW* info) {
    // The tooltip control uses the pointer after this function returns, so the text must outlive
    // the call. Each call overwrites it, so an earlier pointer must not be kept.
    static TrmStringW text;
    if (!info || info->hdr.idFrom == 0)
        return 0;
    // The id of the hovered button is also the id of its string, so a new button needs a string
    // resource with the same number.
    text.LoadString(static_cast<UINT>(info->hdr.idFrom), GetModuleHandleW(u"TrmPipe.dll"));
    info->lpszText = const_cast<LPWSTR>(text.GetString());
    return 1;
}
