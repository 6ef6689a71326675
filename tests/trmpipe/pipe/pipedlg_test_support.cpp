// The pipe dialog tests' helpers.
#include "pipedlg_test_support.h"


#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace pipetest {

void PipeDialogTest::PlayDialog(UINT templateId, const std::vector<DialogStep>& steps) {
    trm::test::PlayDialog(Driver(), templateId, steps);
}

void PipeDialogTest::ExpectPicture(HWND dialog, const std::string& name) {
    trm::test::ExpectDialogPicture(dialog, name);
}

void PipeDialogTest::SetUp() {
    PipeTest::SetUp();
    // Temporary files of the dialogs go to the test's own folder.
    setenv("TMPDIR", TempDir().c_str(), 1);
}

void PipeDialogTest::TearDown() {
    unsetenv("TMPDIR");
    // Back to US English, so that a test that switched the language does not pass it on to the
    // next.
    trm::SetUiLanguage(0x0409);
    PipeTest::TearDown();
}




std::string ItemText(HWND dialog, int id) {
    WCHAR text[1024] = {};
    // Text beyond 1023 characters is cut, as the buffer also holds the terminating zero.
    GetDlgItemTextW(dialog, id, text, 1024);
    return trm::ToUtf8(text);
}

bool IsChecked(HWND dialog, int id) {
    // A three-state box in its indeterminate state counts as not checked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id) {
    // Any nonzero BOOL means enabled, hence the comparison with FALSE.
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

}  // namespace pipetest
