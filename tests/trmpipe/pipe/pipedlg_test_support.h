// What the pipe dialog tests share: dialog blocks mixing script lines with checks on the open
// window, the window of a template, a control's text, and a PNG picture of a dialog.
#pragma once

#include "trmtest/dialogscript.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pipe_test_support.h"

namespace pipetest {

class PipeDialogTest : public PipeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One step of a dialog block: a line of the action language, or a check run with the
    // dialog's window when the dialog waits at that point.
    using DialogStep = trm::test::DialogStep;
    void PlayDialog(UINT templateId, const std::vector<DialogStep>& steps);
    // Renders the dialog to a PNG in the test's folder (kept in TRM_KEEP_DIALOG_PNG when set)
    // and checks that the file is a picture of the window's size.
    void ExpectPicture(HWND dialog, const std::string& name);
};

using trm::test::FindDialog;
std::string ItemText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

}  // namespace pipetest
