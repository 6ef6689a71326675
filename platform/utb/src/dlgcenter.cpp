/*
 * Moves a dialog's controls to the places its template gives them, then tells the dialog with a
 * kSmartDlgLaidOut message. The activateDialog overloads reach LayOut through Activate, which
 * gFailActivation can make fail; the bindScriptGroup family calls LayOut directly and ignores that
 * flag. The options and the script group have no effect beyond the log. Each public call logs one
 * "dlgcenter" line after its work, so whatever the dialog logs while handling the message comes
 * first.
 */
#include "utb/dlgcenter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace {

TrmSmartDlgCenter gCenter;
// Once set it fails every activateDialog call until it is cleared or the reset hook runs.
bool gFailActivation = false;

// The variable exists for its initializer, which registers the hook once during static
// initialization.
const bool gResetHooked = [] {
    trm::AddResetHook([] { gFailActivation = false; });
    return true;
}();

// The quotes keep a group named none apart from a null group.
std::string GroupText(LPCWSTR group) {
    return group ? "\"" + trm::ToUtf8(trm::View(group)) + "\"" : "none";
}

// Every number brings its own leading space, so {1, 0} gives " 1 0" and can follow the id
// directly.
std::string Numbers(std::initializer_list<INT> values) {
    std::string text;
    for (INT value : values)
        text += " " + std::to_string(value);
    return text;
}

// The template id names the dialog in the log; window handles differ from run to run.
void Log(const std::string& call, UINT templateId, const std::string& arguments, const std::string& outcome) {
    // A failed call reads, for example, activateDialog 120 1 "main" 0 0 0 -> failed; a successful
    // one ends after the arguments.
    std::string text = call + " " + std::to_string(templateId) + arguments;
    if (!outcome.empty())
        text += " -> " + outcome;
    trm::LogEvent("dlgcenter", std::move(text));
}

// The template comes from the module that owns the window, and id 0 counts as having no template.
bool LoadTemplate(HWND dialog, UINT templateId, trm::DialogTemplate& out) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
    return templateId != 0 && trm::LoadDialogTemplate(instance, MAKEINTRESOURCEW(templateId), out);
}

// Static texts and frames share the id -1, so they cannot be told apart by it.
bool HasOwnId(const trm::DialogControlTemplate& control) {
    // The id -1 can arrive as 16 or 32 bits wide, so both forms are tested.
    return control.id != 0xFFFF && control.id != 0xFFFFFFFF;
}

// Template coordinates are dialog units; MapDialogRect turns both corners into pixels for this
// dialog's font.
RECT PixelRect(HWND dialog, const trm::DialogControlTemplate& control) {
    RECT rect{control.x, control.y, control.x + control.cx, control.y + control.cy};
    MapDialogRect(dialog, &rect);
    return rect;
}

void PlaceControls(HWND dialog, const trm::DialogTemplate& dialogTemplate) {
    for (const trm::DialogControlTemplate& control : dialogTemplate.controls) {
        if (!HasOwnId(control))
            continue;
        // A template control without a window in the dialog is skipped, not treated as an error.
        HWND window = GetDlgItem(dialog, static_cast<int>(control.id));
        if (!window)
            continue;
        const RECT rect = PixelRect(dialog, control);
        MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }
}

HRESULT LayOut(HWND dialog, UINT templateId) {
    // A bad window is the only failure here: without a template nothing moves, but the message is
    // still sent and the result is S_OK.
    if (!IsWindow(dialog))
        return E_INVALIDARG;
    trm::DialogTemplate dialogTemplate;
    if (LoadTemplate(dialog, templateId, dialogTemplate))
        PlaceControls(dialog, dialogTemplate);
    // Sent after the moves, so the handler sees the final positions, and synchronously, so it has
    // finished before the caller writes its log line.
    SendMessageW(dialog, kSmartDlgLaidOut, 0, 0);
    return S_OK;
}

// The flag is tested first: a forced failure moves no control and sends no message.
HRESULT Activate(HWND dialog, UINT templateId) {
    if (gFailActivation)
        return E_FAIL;
    return LayOut(dialog, templateId);
}

std::string Outcome(HRESULT result) {
    return SUCCEEDED(result) ? std::string() : "failed";
}

// Smallest left edge in pixels over the template's controls, those with id -1 included. It reads
// the template, not the current window positions.
INT TreeLeft(HWND dialog) {
    trm::DialogTemplate dialogTemplate;
    if (!IsWindow(dialog) || !LoadTemplate(dialog, trm::DialogTemplateId(dialog), dialogTemplate))
        return 0;
    // INT_MAX stands for "no control seen", so an empty template answers 0.
    INT left = INT_MAX;
    for (const trm::DialogControlTemplate& control : dialogTemplate.controls)
        left = std::min<INT>(left, PixelRect(dialog, control).left);
    return left == INT_MAX ? 0 : left;
}

}  // namespace

TrmSmartDlgCenter* gpSmartDlgCenter = &gCenter;

HRESULT TrmSmartDlgCenter::activateDialog(HWND dialog, UINT templateId, INT option1, LPCWSTR scriptGroup,
                                          INT option2, INT option3, INT option4) {
    const HRESULT result = Activate(dialog, templateId);
    Log("activateDialog", templateId,
        Numbers({option1}) + " " + GroupText(scriptGroup) + Numbers({option2, option3, option4}), Outcome(result));
    return result;
}

HRESULT TrmSmartDlgCenter::activateDialog(HWND dialog, UINT templateId, LPCWSTR scriptGroup) {
    const HRESULT result = Activate(dialog, templateId);
    Log("activateDialog", templateId, " " + GroupText(scriptGroup), Outcome(result));
    return result;
}

HRESULT TrmSmartDlgCenter::bindScriptGroup(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                                           LPCWSTR scriptGroup, INT option4, INT option5, INT option6,
                                           INT option7) {
    const HRESULT result = LayOut(dialog, templateId);
    Log("bindScriptGroup", templateId,
        Numbers({option1, option2, option3}) + " " + GroupText(scriptGroup) +
            Numbers({option4, option5, option6, option7}),
        Outcome(result));
    return result;
}

// Logged under the same name as the longer overload; only the count of numbers after the group,
// three instead of four, tells them apart.
HRESULT TrmSmartDlgCenter::bindScriptGroup(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                                           LPCWSTR scriptGroup, INT option4, INT option5, INT option6) {
    const HRESULT result = LayOut(dialog, templateId);
    Log("bindScriptGroup", templateId,
        Numbers({option1, option2, option3}) + " " + GroupText(scriptGroup) + Numbers({option4, option5, option6}),
        Outcome(result));
    return result;
}

HRESULT TrmSmartDlgCenter::bindScriptGroupEx(HWND dialog, UINT templateId, INT option1, INT option2, INT option3,
                                             LPCWSTR scriptGroup, INT option4, INT option5, INT option6, INT extra1,
                                             INT extra2) {
    const HRESULT result = LayOut(dialog, templateId);
    Log("bindScriptGroupEx", templateId,
        Numbers({option1, option2, option3}) + " " + GroupText(scriptGroup) +
            Numbers({option4, option5, option6, extra1, extra2}),
        Outcome(result));
    return result;
}

// Queries other than kSmartDlgTreeLeft answer 0, which is also the answer for a window or template
// that can't be used.
INT TrmSmartDlgCenter::getPlacement(DWORD query, HWND dialog) {
    const INT answer = query == kSmartDlgTreeLeft ? TreeLeft(dialog) : 0;
    // The longest text is 38 characters, with eight hex digits and an eleven-character negative
    // number, so it fits with its terminator.
    char text[48];
    std::snprintf(text, sizeof text, "getPlacement 0x%08X -> %d", static_cast<unsigned>(query), answer);
    trm::LogEvent("dlgcenter", text);
    return answer;
}

namespace trm {

void FailSmartDlgActivation(bool fail) {
    gFailActivation = fail;
}

}  // namespace trm
