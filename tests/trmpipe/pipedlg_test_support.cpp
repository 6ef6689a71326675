// The pipe dialog tests' helpers.
#include "pipedlg_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/window.h"

namespace pipetest {

namespace {

// Plays scripted steps against a dialog and inspects its window while it is open. PlayDialog must
// come before the command that opens the dialog: it only queues a block, and the driver runs the
// steps later. Checks find the window by template id through FindDialog, whose enumeration uses
// this callback and stops at the first visible match.
BOOL CALLBACK MatchTemplate(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<std::pair<UINT, HWND>*>(param);
    if (trm::DialogTemplateId(window) != wanted->first || !IsWindowVisible(window))
        return TRUE;
    wanted->second = window;
    return FALSE;
}

}  // namespace

void PipeDialogTest::SetUp() {
    PipeTest::SetUp();
    // Temporary files of the dialogs go to the test's own folder.
    setenv("TMPDIR", TempDir().c_str(), 1);
}

// The environment variable and the interface language belong to the whole process, so both are put
// back for the next test.
void PipeDialogTest::TearDown() {
    unsetenv("TMPDIR");
    trm::SetUiLanguage(0x0409);
    PipeTest::TearDown();
}

void PipeDialogTest::PlayDialog(UINT templateId, const std::vector<DialogStep>& steps) {
    trm::ScriptAction block;
    block.kind = trm::ScriptAction::Kind::Dialog;
    block.number = templateId;
    block.source = "dialog " + std::to_string(templateId);
    for (const DialogStep& step : steps) {
        if (const auto* check = std::get_if<std::function<void(HWND)>>(&step)) {
            trm::ScriptAction action;
            action.kind = trm::ScriptAction::Kind::Callback;
            action.source = "check";
            // The id and the function are captured by value because the action runs after this
            // method has returned. The window is looked up only then, as it does not exist yet.
            action.onWindow = [templateId, fn = *check](trm::IDriverTarget&) { fn(FindDialog(templateId)); };
            block.body.push_back(std::move(action));
            continue;
        }
        std::vector<trm::ScriptAction> parsed;
        std::string error;
        // The parser needs a complete dialog block, so each text step is wrapped in one and its
        // body is moved into the shared block, keeping the order of steps.
        const std::string text = "dialog " + std::to_string(templateId) + "\n" + std::get<std::string>(step) + "\nend\n";
        // A parse error leaves only this method, before anything is queued; the calling test goes
        // on.
        ASSERT_TRUE(trm::ParseScript(text, parsed, error)) << error;
        for (trm::ScriptAction& action : parsed.front().body)
            block.body.push_back(std::move(action));
    }
    Driver().Queue(std::vector<trm::ScriptAction>{block});
}

void PipeDialogTest::ExpectPicture(HWND dialog, const std::string& name) {
    ASSERT_TRUE(dialog);
    const std::string path = TempDir() + "/" + name + ".png";
    ASSERT_TRUE(trm::RenderWindowToPng(dialog, path));
    // The picture is copied before it is checked, so one that fails is kept as well.
    if (const char* keep = std::getenv("TRM_KEEP_DIALOG_PNG")) {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes 16 to 23 of a PNG hold its width and height, so both can be read only from a file this
    // long.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    // PNG stores numbers with the high byte first: 00 00 01 2C is 300.
    auto be32 = [&](std::size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_EQ(be32(16), window.right - window.left);
    EXPECT_EQ(be32(20), window.bottom - window.top);
}

HWND FindDialog(UINT templateId) {
    std::pair<UINT, HWND> wanted{templateId, nullptr};
    EnumWindows(MatchTemplate, reinterpret_cast<LPARAM>(&wanted));
    // Null when no visible dialog has this template.
    return wanted.second;
}

std::string ItemText(HWND dialog, int id) {
    // The buffer starts zeroed, so an item that yields no text reads as an empty string.
    WCHAR text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return trm::ToUtf8(text);
}

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

}  // namespace pipetest
