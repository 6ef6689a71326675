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
std::string ItemText(HWND window, int id);
// Renders the window to a PNG in `folder` (kept in TRM_KEEP_DIALOG_PNG when set) and checks the
// file is a picture of the window's size.
void ExpectPicture(HWND window, const std::string& folder, const std::string& name);

}  // namespace bomsheet::test
