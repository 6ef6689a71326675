// The Involca test fixture and its helpers.
#include "involcatest.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gearmaterialmanager.h"
#include "tmtyp/objmanager.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/gdi.h"
#include "win/window.h"

namespace involca::test {

void InvolcaTest::SetUp() {
    PlatformTest::SetUp();
    m_module = LoadLibraryW(u"Involca.dll");
    ASSERT_NE(m_module, nullptr);
    gInvolcaModule = m_module;
}

void InvolcaTest::TearDown() {
    for (INT i = 0; i < m_made.GetSize(); ++i)
        m_made.GetAt(i)->Release();
    m_made.RemoveAll();
    SetGearDialogRunners(GearDialogRunners{});
    // What the started plug-in made (analyses of documents, classes) goes while its code is
    // still loaded.
    if (m_started)
        trm::ResetPlatform();
    gInvolcaModule = nullptr;
    if (m_module)
        FreeLibrary(m_module);
    PlatformTest::TearDown();
}

void InvolcaTest::RegisterMaterialDatabase() {
    gpTmObjManager->registerClass(CLSID_TmGearMaterialManager, CreateGearMaterialManager, nullptr, -1, nullptr, 0);
}

void InvolcaTest::StartPlugin() {
    const auto start = trm::ProcAs<void (*)()>(GetProcAddress(m_module, "TRMInit"));
    ASSERT_NE(start, nullptr);
    start();
    m_started = true;
}

ITmGearCalculator* InvolcaTest::Make(HRESULT (*factory)(ITmObject**)) {
    ITmObject* object = nullptr;
    EXPECT_EQ(factory(&object), S_OK);
    ITmGearCalculator* calculator = dynamic_cast<ITmGearCalculator*>(object);
    m_made.Add(calculator);
    return calculator;
}

double InvolcaTest::Number(ITmGearCalculator* calculator, INT id) {
    TRMVariant value;
    calculator->GetParam(value, id);
    return value.ToDouble();
}

std::string InvolcaTest::Display(ITmGearCalculator* calculator, INT id) {
    TRMVariant value;
    calculator->GetDisplayValue(value, id);
    return Utf8(value.ToText());
}

void InvolcaTest::Set(ITmGearCalculator* calculator, INT id, const TRMVariant& value) {
    EXPECT_EQ(calculator->SetParam(value, id), S_OK) << id;
}

}  // namespace involca::test

namespace involca::test {

void InvolcaTest::PlayDialog(UINT templateId, const std::vector<DialogStep>& steps) {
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
    Driver().Queue(std::vector<trm::ScriptAction>{block});
}

void InvolcaTest::ExpectPicture(HWND dialog, const std::string& name) {
    ASSERT_TRUE(dialog);
    const std::string path = TempDir() + "/" + name + ".png";
    ASSERT_TRUE(trm::RenderWindowToPng(dialog, path));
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

std::string ItemText(HWND dialog, int id) {
    WCHAR text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return trm::ToUtf8(text);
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

}  // namespace involca::test
