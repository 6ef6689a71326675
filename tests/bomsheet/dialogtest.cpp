// The dialog helpers of the Bomsheet tests.
#include "dialogtest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/dialog.h"
#include "win/gdi.h"
#include "win/text.h"

namespace bomsheet::test {

void PlayDialog(trm::ScriptDriver& driver, UINT templateId, const std::vector<DialogStep>& steps) {
    trm::ScriptAction block;
    block.kind = trm::ScriptAction::Kind::Dialog;
    block.number = templateId;
    block.source = "dialog " + std::to_string(templateId);
    for (const DialogStep& step : steps) {
        if (const auto* check = std::get_if<std::function<void(HWND)>>(&step)) {
            trm::ScriptAction action;
            action.kind = trm::ScriptAction::Kind::Callback;
            action.source = "check";
            action.onWindow = [templateId, fn = *check](trm::IDriverTarget&) { fn(FindDialog(templateId)); };
            block.body.push_back(std::move(action));
            continue;
        }
        std::vector<trm::ScriptAction> parsed;
        std::string error;
        const std::string text = "dialog " + std::to_string(templateId) + "\n" + std::get<std::string>(step) + "\nend\n";
        ASSERT_TRUE(trm::ParseScript(text, parsed, error)) << error;
        for (trm::ScriptAction& action : parsed.front().body)
            block.body.push_back(std::move(action));
    }
    driver.Queue(std::vector<trm::ScriptAction>{block});
}

namespace {

BOOL CALLBACK MatchTemplate(HWND window, LPARAM param) {
    auto* wanted = reinterpret_cast<std::pair<UINT, HWND>*>(param);
    if (trm::DialogTemplateId(window) != wanted->first || !IsWindowVisible(window))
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

std::string ItemText(HWND window, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return trm::ToUtf8(text);
}

void ExpectPicture(HWND window, const std::string& folder, const std::string& name) {
    ASSERT_TRUE(window);
    const std::string path = folder + "/" + name + ".png";
    ASSERT_TRUE(trm::RenderWindowToPng(window, path));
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
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(be32(16), rect.right - rect.left);
    EXPECT_EQ(be32(20), rect.bottom - rect.top);
}

}  // namespace bomsheet::test
