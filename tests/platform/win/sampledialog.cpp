/*
 * Runs a sample dialog that logs its events and final values in one shared record. SampleProc
 * fills the controls at the start, notes each command and timer while the dialog is open, and
 * copies the controls' values just before it closes. One button opens a message box and then an
 * inner dialog, whose results go to the same record. The record outlives each dialog, so values
 * from an earlier run stay until they are overwritten.
 */
#include "sampledialog.h"

#include "win/module.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/text.h"

extern "C" const trm::ResourceTable* TrmModuleResources();

namespace trm::test {

namespace {

// Closes on OK or Cancel only, after copying the text, since the control must still exist when it
// is read. The id given to EndDialog becomes the result of DialogBoxParamW in SampleProc.
INT_PTR CALLBACK InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL))
        return FALSE;
    WCHAR text[64];
    GetDlgItemTextW(dialog, IDC_S_INNER_TEXT, text, 64);
    Sample().innerText = text;
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
}

void Fill(HWND dialog) {
    for (const char16_t* kind : {u"Pipe", u"Elbow", u"Tee"})
        SendDlgItemMessageW(dialog, IDC_S_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    for (const char16_t* item : {u"one", u"two", u"three"})
        SendDlgItemMessageW(dialog, IDC_S_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageW(dialog, IDC_S_EDITCOMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"10"));
    CheckRadioButton(dialog, IDC_S_FAST, IDC_S_SLOW, IDC_S_FAST);
    SetScrollRange(GetDlgItem(dialog, IDC_S_SCROLL), SB_CTL, 0, 100, FALSE);
    // The choice is read while the dialog is being set up, so startTimer must be set before it
    // opens.
    if (Sample().startTimer)
        SetTimer(dialog, 7, 100, nullptr);
}

void Keep(HWND dialog) {
    SampleRecord& record = Sample();
    WCHAR text[64];
    GetDlgItemTextW(dialog, IDC_S_NAME, text, 64);
    record.name = text;
    // With nothing chosen this is CB_ERR, which is -1; the list below likewise gives LB_ERR, also
    // -1.
    record.kind = static_cast<int>(SendDlgItemMessageW(dialog, IDC_S_KIND, CB_GETCURSEL, 0, 0));
    record.enabled = IsDlgButtonChecked(dialog, IDC_S_ENABLED);
    record.slow = IsDlgButtonChecked(dialog, IDC_S_SLOW);
    record.listItem = static_cast<int>(SendDlgItemMessageW(dialog, IDC_S_LIST, LB_GETCURSEL, 0, 0));
}

}  // namespace

HMODULE SampleModule() {
    static const HMODULE module = [] {
        // No anchor: the test program's addresses stay with the modules the loader's tests register.
        HMODULE handle = RegisterPlatformModule(u"WinUi.dll", nullptr, {});
        RegisterModuleResources(u"WINUI.DLL", TrmModuleResources());
        return handle;
    }();
    return module;
}

SampleRecord& Sample() {
    static SampleRecord record;
    return record;
}

std::string CommandName(int id, UINT code) {
    static const std::pair<int, const char*> edits[] = {{EN_SETFOCUS, "EN_SETFOCUS"}, {EN_KILLFOCUS, "EN_KILLFOCUS"},
                                                        {EN_CHANGE, "EN_CHANGE"},     {EN_UPDATE, "EN_UPDATE"},
                                                        {EN_MAXTEXT, "EN_MAXTEXT"}};
    // Indexed by the notification code itself, so the order matters; 0 has no name here.
    static const char* const combos[] = {"?", "CBN_SELCHANGE", "CBN_DBLCLK", "CBN_SETFOCUS", "CBN_KILLFOCUS",
                                         "CBN_EDITCHANGE", "CBN_EDITUPDATE", "CBN_DROPDOWN", "CBN_CLOSEUP",
                                         "CBN_SELENDOK", "CBN_SELENDCANCEL"};
    static const char* const lists[] = {"?", "LBN_SELCHANGE", "LBN_DBLCLK", "LBN_SELCANCEL", "LBN_SETFOCUS", "LBN_KILLFOCUS"};
    std::string name = std::to_string(code);
    // The same code means different things for different controls: 1 is CBN_SELCHANGE for
    // IDC_S_KIND, giving "1104 CBN_SELCHANGE", but LBN_SELCHANGE for IDC_S_LIST. A code with no
    // match stays a number.
    if (id == IDC_S_NAME || id == IDC_S_COUNT || id == IDC_S_INNER_TEXT) {
        for (const auto& [value, text] : edits) {
            if (static_cast<UINT>(value) == code)
                name = text;
        }
    } else if ((id == IDC_S_KIND || id == IDC_S_EDITCOMBO) && code <= 10) {
        name = combos[code];
    } else if (id == IDC_S_LIST && code <= 5) {
        name = lists[code];
    } else if (code == BN_CLICKED) {
        name = "BN_CLICKED";
    }
    return std::to_string(id) + " " + name;
}

INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    SampleRecord& record = Sample();
    switch (message) {
    case WM_INITDIALOG:
        Fill(dialog);
        return TRUE;
    case WM_TIMER:
        record.timers.push_back(static_cast<int>(wParam));
        // A timer repeats until killed, so this keeps it to one entry per start.
        KillTimer(dialog, wParam);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        record.commands.push_back(CommandName(id, HIWORD(wParam)));
        if (id == IDC_S_NESTED && HIWORD(wParam) == BN_CLICKED) {
            // Both calls wait for an answer, so the inner dialog opens only after the box is
            // closed.
            record.nestedBox = MessageBoxW(dialog, u"Continue?", u"Sample", MB_YESNO);
            record.nestedDialog = DialogBoxParamW(SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE_INNER), dialog, InnerProc, 0);
        }
        if (id == IDOK || id == IDCANCEL) {
            // Must come before EndDialog, while the controls can still be read.
            Keep(dialog);
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace trm::test
