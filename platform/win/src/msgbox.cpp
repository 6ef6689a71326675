/*
 * Puts a message box to the user driver and returns the id of the button chosen. Both entry points
 * end in ShowMessageBox, the narrow one after converting its strings to UTF-16. The answer is
 * checked against the buttons the style offers, and the outcome is written to the event log before
 * the caller gets it.
 */
#include "win/msgbox.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "win/eventlog.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace trm {

// Only the bits under MB_TYPEMASK count, so icon flags change nothing: MB_YESNO | MB_ICONQUESTION
// gives {IDYES, IDNO}. An unlisted type gets OK alone.
std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

const char* ButtonName(int id) {
    static const char* const names[] = {"?", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    return id >= IDOK && id <= IDNO ? names[id] : names[0];
}

// The caption of a box whose owner gives none, in the session's language.
std::u16string DefaultCaption() {
    return UiLanguage() == 0x0419 ? u"Ошибка" : u"Error";
}

int ShowMessageBox(HWND, std::u16string_view text, const WCHAR* caption, UINT type, UINT stringId) {
    // Only a null caption brings in the default; an empty one stays empty.
    MessageBoxWait wait{std::u16string(text), caption ? std::u16string(View(caption)) : DefaultCaption(), type, stringId};
    IUserDriver& driver = GetUserDriver();
    int answer = driver.MessageBox(wait);
    const std::vector<int> offered = MessageBoxButtons(type);
    // A driver may answer with a button the box lacks, such as IDYES for MB_OKCANCEL. That is
    // reported, and the caller gets CancellingButton's choice instead.
    if (std::find(offered.begin(), offered.end(), answer) == offered.end()) {
        driver.ReportFailure("answer " + std::to_string(answer) + " is not a button of the " + DescribeWait(wait));
        answer = CancellingButton(type);
    }
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", type);
    // Appended piece by piece: "\"" + a temporary, inlined, makes g++ 12 warn of an overflow
    // that cannot happen.
    std::string line = "\"";
    line += ToUtf8(wait.text);
    line += "\" caption \"";
    line += ToUtf8(wait.caption);
    line += "\" style ";
    line += style;
    line += " -> ";
    line += ButtonName(answer);
    LogEvent("msgbox", line);
    return answer;
}

}  // namespace trm

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return trm::ShowMessageBox(owner, trm::View(text), caption, type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::u16string wideText = trm::FromCodePage(CP_ACP, text ? text : "");
    const std::u16string wideCaption = caption ? trm::FromCodePage(CP_ACP, caption) : std::u16string();
    // The null is passed on so that the default caption still applies.
    return trm::ShowMessageBox(owner, wideText, caption ? wideCaption.c_str() : nullptr, type);
}
