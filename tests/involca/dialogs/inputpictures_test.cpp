// The input, results and set dialogs shown from their templates in English and in Russian and
// rendered to PNG pictures (kept in the folder TRM_KEEP_DIALOG_PNG names); and the tool tips
// of the gear dialogs, read from the tip that shows when the mouse rests on a button.
#include <gtest/gtest.h>

#include "dialogs/dlgeditparam.h"
#include "dialogs/dlgservices.h"
#include "dialogs/dlgspurinittest.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/commctrl.h"
#include "win/resource.h"

namespace involca::test {
namespace {

// Cuts titles longer than 255 characters to fit the buffer. Picture compares only the start of a
// title, so the cut matters only for expected captions that long.
std::string Caption(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return trm::ToUtf8(text);
}

// Returning TRUE lets EnumWindows go on to the next window, and FALSE stops it at the first
// visible tool tip. The string behind param is written only on a match, so the caller's initial
// value stands for "no tip".
BOOL CALLBACK FindShownTip(HWND window, LPARAM param) {
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window))
        return TRUE;
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    *reinterpret_cast<std::string*>(param) = trm::ToUtf8(text);
    return FALSE;
}

// The text of the tool tip shown now; empty when none shows.
std::string ShownTip() {
    std::string text;
    // The result is ignored on purpose: EnumWindows also returns FALSE when the callback stops it,
    // which here means a tip was found.
    EnumWindows(FindShownTip, reinterpret_cast<LPARAM>(&text));
    return text;
}

// The id is what SetUiLanguage takes; the suffix ends the picture names and marks failure
// messages.
struct Language {
    LANGID id;
    const char* suffix;
};
// The order matters: captions and headers in the tests below are indexed by the same position, 0
// for English and 1 for Russian.
constexpr Language kLanguages[] = {{0x0409, "en"}, {0x0419, "ru"}};

class InputPictures : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
    }
    // Only queues the steps for the next dialog made from this template, so it must be called
    // before the function that shows the dialog, which returns once the cancel step has closed it.
    // The name and caption are captured by value because the step runs after Picture has returned.
    void Picture(UINT templateId, const std::string& name, const std::string& caption) {
        PlayDialog(templateId, {
            [this, name, caption](HWND dialog) {
                // A failed ASSERT leaves only this step, not the test that called Picture.
                ASSERT_TRUE(dialog) << name;
                // Compares the beginning alone, since some titles go on after the expected text:
                // the results caption in the table ends at an opening quote.
                EXPECT_EQ(Caption(dialog).substr(0, caption.size()), caption) << name;
                ExpectPicture(dialog, name);
            },
            "click cancel",
        });
    }
};

TEST_F(InputPictures, EveryDialogShowsInEnglishAndRussian) {
    // One row for each language, in the order of kLanguages. The columns do not follow the order
    // the dialogs are shown in: column 2 is the input error dialog, shown after the results dialog
    // of column 5.
    const char* captions[][8] = {
        {"One-stage spur gear transmission analysis", "Validation test analysis of one-stage spur gear transmission",
         "Error by entering initial data", "Bevel gear transmission analysis",
         "Geometric parameters and elements of gearing of bevel transmission analysis", "Analysis results \"",
         "Set of parameter", "Change of parameter"},
        {"Расчёт одноступенчатой цилиндрической зубчатой передачи",
         "Проверочный расчёт одноступенчатой цилиндрической зубчатой передачи", "Ошибка ввода исходных данных",
         "Расчёт конической зубчатой передачи",
         "Расчёт геометрических параметров и элементов зацепления конической передачи", "Результаты расчёта \"",
         "Набор параметров", "Изменение параметра"},
    };
    for (int l = 0; l < 2; ++l) {
        // Set before the calculators and dialogs of this pass are made, so that they all come up
        // in the same language.
        trm::SetUiLanguage(kLanguages[l].id);
        const std::string suffix = kLanguages[l].suffix;
        const char* const* caption = captions[l];
        ITmGearCalculator* spur = Make(CreateSpurGearCalc);
        // The results dialog and the parameter editor below work on this same calculator, so it is
        // calculated first.
        ASSERT_EQ(spur->Calculate(0), S_OK);

        Picture(IDD_SPUR_CALC, "spurcalc_" + suffix, caption[0]);
        EXPECT_EQ(ShowSpurCalcInputDialog(spur, nullptr), 1);
        Picture(IDD_SPUR_TEST, "spurtest_" + suffix, caption[1]);
        EXPECT_EQ(ShowSpurTestInputDialog(Make(CreateSpurGearTest), nullptr), 1);
        Picture(IDD_BEVEL_INIT, "bevelinit_" + suffix, caption[3]);
        EXPECT_EQ(ShowBevelInitDialog(Make(CreateBevelGearCalc), nullptr), 1);
        Picture(IDD_BEVEL_GEOM, "bevelgeom_" + suffix, caption[4]);
        EXPECT_EQ(ShowBevelGeomDialog(Make(CreateBevelGearGeom), nullptr), 1);
        Picture(IDD_GEARS_RESULT, "results_" + suffix, caption[5]);
        EXPECT_EQ(ShowGearsResultDialog(spur, nullptr), 1);

        // Lives to the end of the pass and so covers the two dialogs constructed directly here,
        // not through a Show function.
        InvolcaResourceScope resources;
        Picture(IDD_SPUR_INIT_TEST, "spurinittest_" + suffix, caption[2]);
        double entered = 62;
        CdlgSpurInitTest conflict(entered, 60.9256, 0, nullptr);
        EXPECT_EQ(conflict.DoModal(), IDCANCEL);
        Picture(IDD_EDIT_PARAM, "editparam_" + suffix, caption[7]);
        CdlgEditParam editor(spur, 54, nullptr);
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
        // The set editor opens from inside the results dialog, by a tool-bar press given as bar
        // and command. Both scripts must therefore be queued before the results dialog is shown;
        // the editor is cancelled first, then the results dialog under it.
        PlayDialog(IDD_GEARS_RESULT, {
            "press 1318 35003",
            "click cancel",
        });
        Picture(IDD_SET_EDIT, "setedit_" + suffix, caption[6]);
        EXPECT_EQ(ShowGearsResultDialog(spur, nullptr), 1);
    }
}

// Resting the mouse on a tool-bar button shows the button's text from the string table, in
// the dialog of the material database as in the input and results dialogs.
TEST_F(InputPictures, ToolBarButtonsShowTheirTips) {
    const struct {
        UINT dialog;
        int bar;
        UINT command;
        const char* tip;
    } cases[] = {
        {IDD_SPUR_CALC, IDC_SC_PINION_DB, ID_PINION_DB, "Select from database"},
        {IDD_SPUR_CALC, IDC_SC_HELPBAR, ID_GEAR_HELP, "Help"},
        {IDD_GEARS_RESULT, IDC_RES_SETBAR, ID_GEAR_REPORT, "Report"},
        {IDD_BEVEL_GEOM, IDC_BG_WIZARDBAR, ID_GEAR_WIZARD, "Analysis wizard"},
        {IDD_MATERIALS, IDC_MAT_TOOLBAR, ID_MAT_NEW, "New material"},
        {IDD_SPUR_CALC, IDC_SC_SCHEME, ID_SPUR_SCHEME_FIRST, ""},  // the scheme button has no tip
    };
    ITmGearCalculator* spur = Make(CreateSpurGearCalc);
    ASSERT_EQ(spur->Calculate(0), S_OK);
    for (const auto& c : cases) {
        std::string shown;
        // The tip appears only after the mouse has rested for a while, so the clock is moved on
        // between the hover and the reading. The variable shown is captured by reference and
        // outlives the modal call below, which runs these steps.
        PlayDialog(c.dialog, {
            "hover " + std::to_string(c.bar) + " " + std::to_string(c.command),
            "clock +600",
            [&shown](HWND) { shown = ShownTip(); },
            "click cancel",
        });
        switch (c.dialog) {
        case IDD_SPUR_CALC: ShowSpurCalcInputDialog(spur, nullptr); break;
        case IDD_GEARS_RESULT: ShowGearsResultDialog(spur, nullptr); break;
        case IDD_BEVEL_GEOM: ShowBevelGeomDialog(Make(CreateBevelGearGeom), nullptr); break;
        // The material dialog has no Show function here: ChooseRecord of a manager opens it, and
        // that fails unless Open came first.
        default: {
            ITmObject* object = nullptr;
            CreateGearMaterialManager(&object);
            auto* manager = dynamic_cast<ITmGearMaterialManager*>(object);
            manager->Open();
            INT index = 0;
            manager->ChooseRecord(index, nullptr);
            manager->Release();
        }
        }
        EXPECT_EQ(shown, c.tip) << c.dialog << " " << c.bar;
    }
}

// Names and captions the fixed columns of the results and the set editor cut show whole in the
// tip where the mouse rests on them: parameters whose names begin alike are told apart there.
TEST_F(InputPictures, CutNamesShowWholeAsTips) {
    ITmGearCalculator* spur = Make(CreateSpurGearCalc);
    ASSERT_EQ(spur->Calculate(0), S_OK);
    std::vector<std::string> shown;
    // Each use of this step appends to the one vector, so the order of the entries is the order in
    // which the tips were read.
    const auto tip = [&shown](HWND) { shown.push_back(ShownTip()); };
    std::string name;  // of the fourth row, cut in both lists and languages
    const char* headers[] = {"Pinion/Common", "Шестерня/Общий"};
    for (int l = 0; l < 2; ++l) {
        trm::SetUiLanguage(kLanguages[l].id);
        // Exactly three tips are expected for each language, so those of the previous pass must
        // go.
        shown.clear();
        PlayDialog(IDD_GEARS_RESULT, {
            [&name](HWND dialog) {
                // Takes the expected name from the list itself: item 3 is the fourth row, counted
                // from zero, and subitem 1 the column hovered next.
                WCHAR text[256] = {};
                LVITEMW item{};
                item.iSubItem = 1;
                item.pszText = text;
                item.cchTextMax = 256;
                SendDlgItemMessageW(dialog, IDC_RES_LIST, LVM_GETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&item));
                name = trm::ToUtf8(text);
            },
            "hover 1312 3 1", "clock +600", tip,
            "hover 1312 header 2", "clock +600", tip,
            "press 1318 35003",
            "click cancel",
        });
        // Played while the results dialog is still open, between its press and its cancel. Its row
        // 3 is the same parameter, hence the name expected first and third, with the header
        // between.
        PlayDialog(IDD_SET_EDIT, {"hover 1321 3 0", "clock +600", tip, "click cancel"});
        EXPECT_EQ(ShowGearsResultDialog(spur, nullptr), 1);
        EXPECT_EQ(shown, (std::vector<std::string>{name, headers[l], name})) << kLanguages[l].suffix;
    }
    // The language outlives the loop, so English is put back.
    trm::SetUiLanguage(0x0409);
}

// The help button and F1 open the dialog's topic alike, the dialog owning the help.
TEST_F(InputPictures, HelpButtonAndF1OpenTheTopicOwnedByTheDialog) {
    const struct {
        UINT dialog;
        int bar;
        const char* topic;
        INT (*show)(ITmGearCalculator*, HWND);
        HRESULT (*create)(ITmObject**);
    } cases[] = {
        {IDD_SPUR_CALC, IDC_SC_HELPBAR, "TRM_HELP_GEARS_SPURCALC_INIT", ShowSpurCalcInputDialog, CreateSpurGearCalc},
        {IDD_SPUR_TEST, IDC_ST_HELPBAR, "TRM_HELP_GEARS_SPURTEST_INIT", ShowSpurTestInputDialog, CreateSpurGearTest},
        {IDD_BEVEL_INIT, IDC_BI_HELPBAR, "TRM_HELP_GEARS_BEVELCALC_INIT", ShowBevelInitDialog, CreateBevelGearCalc},
        {IDD_BEVEL_GEOM, IDC_BG_HELPBAR, "TRM_HELP_GEARS_BEVELGEOM_INIT", ShowBevelGeomDialog, CreateBevelGearGeom},
    };
    for (const auto& c : cases) {
        // Drops the events of the previous case, which would otherwise be counted below.
        trm::ClearEvents();
        PlayDialog(c.dialog, {"press " + std::to_string(c.bar) + " " + std::to_string(ID_GEAR_HELP), "key f1",
                              "click cancel"});
        EXPECT_EQ(c.show(Make(c.create), nullptr), 1);
        // For the first case this gives: showHelp "TRM_HELP_GEARS_SPURCALC_INIT" with owner.
        const std::string opened = "showHelp \"" + std::string(c.topic) + "\" with owner";
        std::vector<std::string> help;
        for (const std::string& event : EventsOf("context")) {
            // A prefix test: rfind from position 0 can match only at the start. Other context
            // events are passed over.
            if (event.rfind("showHelp", 0) == 0)
                help.push_back(event);
        }
        // Two equal entries, one from the button and one from F1; a missing or an extra call fails
        // as well as a wrong topic.
        EXPECT_EQ(help, (std::vector<std::string>{opened, opened})) << c.topic;
    }
}

}  // namespace
}  // namespace involca::test
