// Gear calculations run from the host: the "analysis" command starts a calculator of the
// catalogue, its input dialog is filled, the calculation runs, the results dialog shows the
// values and the analysis is kept in the document; and the example script, played as the
// host plays it, down to the spur gear table it places in the drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/script.h"

namespace involca::test {
namespace {

int Rows(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_RES_LIST, LVM_GETITEMCOUNT, 0, 0));
}

class AnalysisCommand : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        StartPlugin();
        ASSERT_TRUE(gpTmDocManager->newDocument());
    }
    // The names of the analyses of the document, of every class.
    static std::vector<std::string> AnalysisNames() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        auto* manager = dynamic_cast<ITmAnalysisManager*>(object.Get());
        trmWorkIDArray ids;
        manager->getAnalysisIds(ids);
        std::vector<std::string> names;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            ITmCalculator* analysis = nullptr;
            manager->getAnalysis(&analysis, ids.GetAt(i));
            TRMVariant name;
            analysis->GetParam(name, kParamName);
            names.push_back(Utf8(name.ToText()));
            analysis->Release();
        }
        return names;
    }
    static std::optional<HRESULT> Command(const char16_t* id) {
        return trm::RunRegisteredCommand(u"analysis", {id});
    }
};

TEST_F(AnalysisCommand, EachCalculatorRunsThroughItsDialogsIntoTheDocument) {
    const struct {
        const char16_t* id;
        UINT input;
        std::vector<DialogStep> steps;
        const char* caption;
    } cases[] = {
        {u"44F3F69FF83E4F54", IDD_SPUR_CALC, {"set 1610 \"250\"", "click ok"}, "One-stage spur"},
        {u"52DDAFC1E7D12E47", IDD_SPUR_TEST,
         {"choose 1646 0", "set 1638 \"20\"", "set 1639 \"40\"", "set 1649 \"2\"", "set 1640 \"0\"",
          "set 1641 \"0\"", "set 1648 \"60\"", "set 1658 \"7-8-9-Ab\"", "click ok"},
         "Validation"},
        {u"4B63948888925199", IDD_BEVEL_GEOM, {"click ok"}, "One-stage bevel gear transmission geometric"},
        {u"49850EA56175CFFD", IDD_BEVEL_INIT, {"click ok"}, "One-stage bevel gear transmission strength"},
    };
    size_t kept = 0;
    for (const auto& c : cases) {
        PlayDialog(c.input, c.steps);
        PlayDialog(IDD_GEARS_RESULT, {
            [&c](HWND dialog) {
                EXPECT_NE(ItemText(dialog, IDC_RES_NAME).size(), 0u);
                EXPECT_GT(Rows(dialog), 5) << c.caption;
                WCHAR caption[256] = {};
                GetWindowTextW(dialog, caption, 256);
                EXPECT_NE(trm::ToUtf8(caption).find(c.caption), std::string::npos) << trm::ToUtf8(caption);
            },
            "click ok",
        });
        EXPECT_EQ(Command(c.id), S_OK) << c.caption;
        EXPECT_EQ(AnalysisNames().size(), ++kept) << c.caption;
    }
}

// A calculator the catalogue does not know is refused; a cancelled input dialog keeps nothing;
// "Back" from the results returns to the input dialog.
TEST_F(AnalysisCommand, CancelledAndUnknownAnalysesKeepNothing) {
    EXPECT_EQ(Command(u"0000000000000000"), E_INVALIDARG);
    EXPECT_EQ(trm::RunRegisteredCommand(u"analysis", {}), E_INVALIDARG);
    PlayDialog(IDD_BEVEL_GEOM, {"click cancel"});
    EXPECT_EQ(Command(u"4B63948888925199"), 1);
    PlayDialog(IDD_BEVEL_GEOM, {"click ok"});
    PlayDialog(IDD_GEARS_RESULT, {"click 1023"});
    PlayDialog(IDD_BEVEL_GEOM, {"click cancel"});
    EXPECT_EQ(Command(u"4B63948888925199"), 1);
    EXPECT_TRUE(AnalysisNames().empty());
}

// The shipped script, played as trmhost plays it (top-level commands to the host, the rest to
// the waits), leaves both analyses in the document with the names typed into the results.
TEST_F(AnalysisCommand, TheExampleScriptKeepsBothAnalyses) {
    // Its pictures go to build/demo under the test's own folder.
    std::filesystem::create_directories(TempDir() + "/build/demo");
    PlayScriptFile(std::string(TRM_EXAMPLES_DIR) + "/gears.trms", TempDir(), [](const trm::HostStep& step) {
        // The drawing's picture is the host's own command (here of the whole drawing).
        if (step.command == u"drawingPicture")
            EXPECT_TRUE(trm::WriteDocumentDrawingPng(gpTmDocManager->getActiveDocument(), trm::ToUtf8(step.args.at(0).c_str())));
        else
            EXPECT_EQ(trm::RunRegisteredCommand(step.command, step.args), S_OK);
    });
    EXPECT_EQ(AnalysisNames(), (std::vector<std::string>{"Mixer drive", "Conveyor bevel pair", "Mixer drive check",
                                                "Conveyor bevel geometry", "Conveyor circular bevel geometry"}));
    EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/gear_spur_results.png"));
    for (const char* table : {"gear_spur_table.png", "gear_bevel_table.png", "gear_bevel_ctable.png"})
        EXPECT_TRUE(std::filesystem::exists(TempDir() + "/build/demo/" + table)) << table;
}

}  // namespace
}  // namespace involca::test
