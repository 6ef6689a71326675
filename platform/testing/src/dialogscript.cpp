// Driving a dialog in a test: dialog blocks, finding the dialog, its picture.
#include "trmtest/dialogscript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/dialog.h"
#include "win/gdi.h"
#include "win/script.h"

namespace trm::test {

void PlayDialog(ScriptDriver& driver, UINT templateId, const std::vector<DialogStep>& steps) {
    ScriptAction block;
    block.kind = ScriptAction::Kind::Dialog;
    block.number = templateId;
    block.source = "dialog " + std::to_string(templateId);
    for (const DialogStep& step : steps) {
        if (const auto* check = std::get_if<std::function<void(HWND)>>(&step)) {
            ScriptAction action;
            action.kind = ScriptAction::Kind::Callback;
            action.source = "check";
            action.onWindow = [templateId, fn = *check](IDriverTarget&) { fn(FindDialog(templateId)); };
            block.body.push_back(std::move(action));
            continue;
        }
        std::vector<ScriptAction> parsed;
        std::string error;
        const std::string text = "dialog " + std::to_string(templateId) + "\n" + std::get<std::string>(step) + "\nend\n";
        ASSERT_TRUE(ParseScript(text, parsed, error)) << error;
        for (ScriptAction& action : parsed.front().body)
            block.body.push_back(std::move(action));
    }
    driver.Queue(std::vector<ScriptAction>{block});
}

namespace {

BOOL CALLBACK MatchTemplate(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<std::pair<UINT, HWND>*>(param);
    if (DialogTemplateId(window) != wanted->first || !IsWindowVisible(window))
        return TRUE;
    wanted->second = window;
    return FALSE;
}

}  // namespace

HWND FindDialog(UINT templateId) {
    std::pair<UINT, HWND> wanted{templateId, nullptr};
    EnumWindows(MatchTemplate, reinterpret_cast<LPARAM>(&wanted));
    return wanted.second;
}

void ExpectDialogPicture(HWND dialog, const std::string& name) {
    ASSERT_TRUE(dialog);
    const std::string path = testing::TempDir() + "/" + name + ".png";
    ASSERT_TRUE(RenderWindowToPng(dialog, path));
    if (const char* keep = std::getenv("TRM_KEEP_DIALOG_PNG")) {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(path, std::string(keep) + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    auto be32 = [&](std::size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_EQ(be32(16), window.right - window.left);
    EXPECT_EQ(be32(20), window.bottom - window.top);
}

}  // namespace trm::test
