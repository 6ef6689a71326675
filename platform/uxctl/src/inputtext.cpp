// The text input box and the material chooser: modal dialogs of the library's own
// templates, answered by the user as any dialog is.
#include <string>

#include "../uxctlres.h"
#include "uxctl/uxctl.h"
#include "win/dialog.h"

namespace {

// Runs two modal dialogs whose edited texts go back to the caller through pointers. The entry
// functions put those pointers in a small struct on their own stack and pass it as the dialog's
// lParam; WM_INITDIALOG stores it in DWLP_USER and fills the fields, and OK fetches it again to
// write the texts back. Cancel ends the dialog without touching the caller's strings.
std::u16string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    // One extra place holds the terminating null. GetWindowTextLengthW may report more than is
    // really copied, so the string is then cut to the copied count.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct InputBox {
    TrmStringW* text;
    LPCWSTR prompt;
    LPCWSTR title;
};

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<InputBox*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // A null title keeps the caption of the dialog template, while a null prompt blanks the
        // prompt field.
        if (box->title)
            SetWindowTextW(dialog, box->title);
        SetDlgItemTextW(dialog, IDC_VX_PROMPT, box->prompt ? box->prompt : u"");
        SetDlgItemTextW(dialog, IDC_VX_TEXT, box->text->GetString());
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const WORD id = LOWORD(wParam);
    if (id == IDOK) {
        auto* box = reinterpret_cast<InputBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
        *box->text = ItemText(dialog, IDC_VX_TEXT).c_str();
    }
    // OK comes here too, after its text is stored; the id becomes the result of DialogBoxParamW.
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

struct MaterialChoice {
    CString* texts[3];
};

// The order must match the name, standard, grade order in which SelectMaterialDlg fills texts,
// since both arrays are walked with one index.
const int kMaterialFields[3] = {IDC_VX_MATERIAL_NAME, IDC_VX_MATERIAL_STANDARD, IDC_VX_MATERIAL_GRADE};

INT_PTR CALLBACK MaterialProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* choice = reinterpret_cast<MaterialChoice*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        for (int i = 0; i < 3; ++i)
            SetDlgItemTextW(dialog, kMaterialFields[i], choice->texts[i]->GetString());
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const WORD id = LOWORD(wParam);
    if (id == IDOK) {
        auto* choice = reinterpret_cast<MaterialChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
        for (int i = 0; i < 3; ++i)
            *choice->texts[i] = ItemText(dialog, kMaterialFields[i]).c_str();
    }
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int VxInputTextWnd::getText(TrmStringW& text, LPCWSTR prompt, HWND owner, LPCWSTR title) {
    InputBox box{&text, prompt, title};
    const INT_PTR result = DialogBoxParamW(UxctlModule(), MAKEINTRESOURCEW(IDD_VX_INPUTTEXT), owner, InputBoxProc,
                                           reinterpret_cast<LPARAM>(&box));
    // Anything but OK gives 1, which covers Cancel and also a dialog that could not be created.
    return result == IDOK ? 0 : 1;
}

extern "C" int SelectMaterialDlg(CString* name, CString* standard, CString* grade, HWND parent) {
    // Checked before the dialog opens, as MaterialProc dereferences the three pointers without a
    // test.
    if (!name || !standard || !grade)
        return 1;
    MaterialChoice choice{{name, standard, grade}};
    const INT_PTR result = DialogBoxParamW(UxctlModule(), MAKEINTRESOURCEW(IDD_VX_SELECTMATERIAL), parent,
                                           MaterialProc, reinterpret_cast<LPARAM>(&choice));
    return result == IDOK ? 0 : 1;
}
