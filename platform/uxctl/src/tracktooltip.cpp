// The hover tip of the model: one tracking tool tip, moved to the cursor and given the
// object's text.
#include <string>

#include "uxctl/uxctl.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// Keeps one tool tip window with one registered tool and reuses it from hover to hover.
// TRM_TrackToolTip gets the window from TipWindow, which creates it on first use, then updates the
// tool's text, moves the tip and turns it on, or turns it off when there is no text. A handle
// whose window was destroyed fails the IsWindow test and is replaced.
HWND gTip = nullptr;

const bool gResetHooked = (trm::AddResetHook([] { gTip = nullptr; }), true);

// The control finds a tool by its hwnd and uId, so these must stay the same (null and 1) in each
// message about it.
TTTOOLINFOW ToolInfo(LPWSTR text) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.uId = 1;
    info.lpszText = text;
    return info;
}

HWND TipWindow() {
    if (gTip && IsWindow(gTip))
        return gTip;
    gTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                           0, nullptr, nullptr, UxctlModule(), nullptr);
    TTTOOLINFOW info = ToolInfo(const_cast<LPWSTR>(u""));
    SendMessageW(gTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    return gTip;
}

std::string IdText(const trmWorkID& id) {
    return std::to_string(id.part1) + ":" + std::to_string(id.part2) + ":" + std::to_string(id.index);
}

}  // namespace

void TRM_TrackToolTip(POINT cursor, LPCWSTR text, const trmWorkID& id, DWORD) {
    HWND tip = TipWindow();
    TTTOOLINFOW info = ToolInfo(const_cast<LPWSTR>(text ? text : u""));
    if (!text || !*text) {
        SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
        trm::LogEvent("uxctl", "tip hidden");
        return;
    }
    // Text and position are set before activation, so the tip does not first appear with the
    // previous object's text or place.
    SendMessageW(tip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(cursor.x, cursor.y));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    trm::LogEvent("uxctl", "tip " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) + " object " +
                               IdText(id) + " \"" + trm::ToUtf8(trm::View(text)) + "\"");
}

HWND TrackToolTipWindow() {
    return gTip && IsWindow(gTip) ? gTip : nullptr;
}
