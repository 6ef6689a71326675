// Driving a dialog in a test: steps of the action language mixed with C++ checks, the visible
// dialog of a template, and its picture.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "win/types.h"

namespace trm {
class ScriptDriver;
}

namespace trm::test {

// A step in the dialog's block: action-language lines, or a check run on the dialog window.
using DialogStep = std::variant<std::string, std::function<void(HWND)>>;

// Queues one dialog block for the dialog of `templateId` with the steps in order.
void PlayDialog(ScriptDriver& driver, UINT templateId, const std::vector<DialogStep>& steps);
// The visible dialog made from that template, or null.
HWND FindDialog(UINT templateId);
// Renders the dialog to <test temp>/<name>.png (kept in $TRM_KEEP_DIALOG_PNG) and checks what it
// shows, as the overload with expectations in trmtest/dialogpicture.h does with none.
void ExpectDialogPicture(HWND dialog, const std::string& name);

}  // namespace trm::test
