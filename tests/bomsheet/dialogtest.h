// Helpers of the tests that run Bomsheet's dialogs: a dialog block made of script lines and
// checks, the open dialog of a template, its controls' texts and its PNG picture.
#pragma once

#include "trmtest/dialogscript.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "trmtest/fixture.h"
#include "win/window.h"

namespace bomsheet::test {

// One step of a dialog block: a line of the action language, or a check run with the dialog's
// window when the dialog waits at that point.
using trm::test::DialogStep;

// Queues on `driver` the block of dialog `templateId` made of these steps.
using trm::test::PlayDialog;
// The visible top-level dialog built from template `templateId`; null when none is open.
using trm::test::FindDialog;
// Renders the dialog to a PNG in the test's folder and checks it.
using trm::test::ExpectDialogPicture;
std::string ItemText(HWND window, int id);
// The text of the tool tip shown now; empty when none shows.
std::string ShownTip();
// The number of tools of the tip window that `owner` owns; -1 when it owns none.
int ToolCountOwnedBy(HWND owner);

}  // namespace bomsheet::test
