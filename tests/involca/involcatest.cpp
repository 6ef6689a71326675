// The Involca test fixture and its helpers.
#include "involcatest.h"


#include "dialogs/dlgservices.h"
#include "engine/gearmaterialmanager.h"
#include "resource.h"
#include "tmtyp/objmanager.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/window.h"

namespace involca::test {

void InvolcaTest::PlayDialog(UINT templateId, const std::vector<DialogStep>& steps) {
    trm::test::PlayDialog(Driver(), templateId, steps);
}

void InvolcaTest::ExpectPicture(HWND dialog, const std::string& name) {
    trm::test::ExpectDialogPicture(dialog, name);
}

void InvolcaTest::Pictures(UINT templateId, const std::string& name, const std::string& close, INT closed,
                           const std::function<INT()>& run) {
    // For each language the steps are queued before run is called, because run returns only once
    // the dialog is closed. The picture name is captured by value since the step is played later.
    for (const auto& [language, suffix] : {std::pair<LANGID, const char*>{0x0409, "_en"}, {0x0419, "_ru"}}) {
        trm::SetUiLanguage(language);
        const std::string picture = name + suffix;
        PlayDialog(templateId, {[this, picture](HWND dialog) { ExpectPicture(dialog, picture); }, close});
        EXPECT_EQ(run(), closed) << picture;
    }
    // Puts English back for the rest of the test. The checks in the loop do not return early, so
    // this line is reached after a mismatch too.
    trm::SetUiLanguage(0x0409);
}

void InvolcaTest::SetUp() {
    PlatformTest::SetUp();
    m_module = LoadLibraryW(u"Involca.dll");
    // A failed load ends the set-up here, but TearDown still runs, which is why it tests the
    // handle before freeing it.
    ASSERT_NE(m_module, nullptr);
    gInvolcaModule = m_module;
    InstallGearDialogs();
}

void InvolcaTest::TearDown() {
    // The calculators are released first, while the platform and the plug-in they may use are
    // still there.
    for (INT i = 0; i < m_made.GetSize(); ++i)
        m_made.GetAt(i)->Release();
    m_made.RemoveAll();
    // Runners set by a test must not outlive it, as they may refer to data of its fixture.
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
    // Tells TearDown to reset the platform before it frees the library.
    m_started = true;
}

// The fixture keeps the reference the factory gives and releases it in TearDown, so a test must
// not release the result itself.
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

// Reads the value as it is displayed, where Number reads the stored one.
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



std::string ItemText(HWND dialog, int id) {
    WCHAR text[1024] = {};
    // Text beyond 1023 characters is cut off, since the buffer also holds the closing zero.
    GetDlgItemTextW(dialog, id, text, 1024);
    return trm::ToUtf8(text);
}

// Builds one dialog block: choose row 0, press delete on the toolbar, agree to the question, then
// close. The closing text goes in unchanged before the end line, so it may hold several lines.
std::string DeleteFirstMaterialThen(const std::string& close) {
    return "dialog " + std::to_string(IDD_MATERIALS) + "\n choose " + std::to_string(IDC_MAT_LIST) + " 0\n press " +
           std::to_string(IDC_MAT_TOOLBAR) + " " + std::to_string(ID_MAT_DELETE) + "\n answer " +
           std::to_string(IDS_DELETE_MATERIAL) + " yes\n " + close + "\nend";
}

int ComboCount(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
}
}  // namespace involca::test
