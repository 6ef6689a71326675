// The dialog helpers of the Bomsheet tests.
#include "dialogtest.h"

#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/strings.h"
#include "win/text.h"

namespace bomsheet::test {

std::string ItemText(HWND window, int id) {
    // The buffer holds 1023 characters and the terminator; longer control text comes back cut.
    WCHAR text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return trm::ToUtf8(text);
}

namespace {

bool IsTipWindow(HWND window) {
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    return lstrcmpiW(name, TOOLTIPS_CLASSW) == 0;
}

struct TipSearch {
    HWND owner;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first visible tip wins; hidden tip windows are
// passed over. The owner in the search is not looked at.
BOOL CALLBACK FindShownTip(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TipSearch*>(param);
    if (!IsTipWindow(window) || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// Visibility is not asked for here, since a tip window holds its tools while hidden too.
BOOL CALLBACK FindOwnedTip(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TipSearch*>(param);
    if (!IsTipWindow(window) || GetWindow(window, GW_OWNER) != search->owner)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

std::string ShownTip() {
    // With no tip found the zero-filled buffer stays as it is and converts to an empty string.
    TipSearch search{nullptr, nullptr};
    EnumWindows(FindShownTip, reinterpret_cast<LPARAM>(&search));
    WCHAR text[128] = {};
    if (search.found)
        GetWindowTextW(search.found, text, 128);
    return trm::ToUtf8(text);
}

int ToolCountOwnedBy(HWND owner) {
    TipSearch search{owner, nullptr};
    EnumWindows(FindOwnedTip, reinterpret_cast<LPARAM>(&search));
    // 0 therefore means a tip window without tools, distinct from -1.
    return search.found ? static_cast<int>(SendMessageW(search.found, TTM_GETTOOLCOUNT, 0, 0)) : -1;
}

}  // namespace bomsheet::test
