// The gear examples played as trmhost plays them (the plug-ins loaded, the DWG-type host),
// and what the document holds afterwards: the gear parts' links and values, the analyses the
// part dialogs and the input dialogs made, and the pictures of the dialogs they played.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "trmhost/host.h"
#include "trmhost/platformsession.h"
#include "trmtest/dialogpicture.h"
#include "trmtest/fixture.h"
#include "win/pictureobserver.h"
#include "win/text.h"

#include "examplesession.h"

namespace {

// The gear examples on the DWG-type host, with the lines a person adds in the same session.
// Every dialog picture a play takes is looked at as it is written: what a person reads in it
// is whole, and nothing stands on anything else (trm::test::TextFitFaults).
class GearExample : public ExampleSession {
protected:
    int Play(const std::string& example, const std::string& more, std::function<void(ITmDocument&)> look) {
        return PlayChecked("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + example + "\"\n" + more, example,
                           std::move(look));
    }

    int PlayChecked(const std::string& script, const std::string& what, std::function<void(ITmDocument&)> look,
                    trm::host::Language language = trm::host::Language::English) {
        std::vector<std::string> faults;
        m_pictures = 0;
        trm::SetPictureObserver([&](HWND window, const std::string& path) {
            ++m_pictures;
            for (const std::string& fault : trm::test::TextFitFaults(window))
                faults.push_back(std::filesystem::path(path).filename().string() + ": " + fault);
        });
        const int exit = PlayText(script, trm::kDwgHost, "gears.trmdoc", std::move(look), language);
        trm::SetPictureObserver(nullptr);
        for (const std::string& fault : faults)
            ADD_FAILURE() << what << ": " << fault;
        return exit;
    }

    bool Pictured(const char* name) const { return std::filesystem::exists(TempDir() + "/build/demo/" + name); }

    // Plays an example on `document` in a new process and gives the cutter heads of the
    // document's bevel gear parts after it, in order; `more` looks at the document too. A failed
    // play fails the test.
    std::vector<double> HeadsAfter(const char* example, trm::HostIdentity host, const std::string& document,
                                   trm::host::Language language,
                                   const std::function<void(ITmDocument&, ITmIfaceEB98CA4F&)>& more = nullptr) {
        NewProcess();
        std::vector<double> heads;
        const auto look = [&](ITmDocument& opened) {
            for (ITmIfaceEB98CA4F* part : PartsNamed(opened, u"Bevel gear")) {
                heads.push_back(Number(*part, u"dCutter"));
                if (more)
                    more(opened, *part);
            }
        };
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + example + "\"\n", host, document, look,
                           language),
                  trm::host::kExitOk)
            << example << "\n" << m_err.str();
        return heads;
    }

    int m_pictures = 0;
};

// The analyses of the document by name, with one reference each (released by the caller).
struct Analyses {
    Analyses() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        auto* manager = dynamic_cast<ITmAnalysisManager*>(object.Get());
        trmWorkIDArray ids;
        if (!manager || FAILED(manager->getAnalysisIds(ids)))
            return;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            ITmCalculator* analysis = nullptr;
            if (FAILED(manager->getAnalysis(&analysis, ids.GetAt(i))))
                continue;
            TRMVariant name;
            analysis->GetParam(name, 1001);
            names.push_back(trm::ToUtf8(name.ToText().GetString()));
            calculators.push_back(analysis);
            this->ids.push_back(ids.GetAt(i));
        }
    }
    ~Analyses() {
        for (ITmCalculator* analysis : calculators)
            analysis->Release();
    }
    ITmCalculator* Named(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return calculators[i];
        }
        return nullptr;
    }
    trmWorkID IdOf(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return ids[i];
        }
        return trmWorkID::kNull;
    }

    std::vector<std::string> names;
    std::vector<ITmCalculator*> calculators;
    std::vector<trmWorkID> ids;
};

double Param(ITmCalculator& analysis, INT id) {
    TRMVariant value;
    analysis.GetParam(value, id);
    return value.ToDouble();
}

std::string Text(ITmCalculator& analysis, INT id) {
    TRMVariant value;
    analysis.GetParam(value, id);
    return trm::ToUtf8(value.ToText().GetString());
}

bool Linked(ITmIfaceEB98CA4F& part, const trmWorkID& id) {
    for (INT i = 0; i < part.links.GetSize(); ++i) {
        if (part.links.GetAt(i) == id)
            return true;
    }
    return false;
}

// The pinion of the gear parts example is geared with the gear part and linked to the
// validation test: edited again, its dialog opens on that test and OK keeps both links. The
// bevel part's "Table..." on the strength analysis made the geometry analysis beside it,
// whose values the part took, and placed its table.
TEST_F(GearExample, TheGearPartsKeepTheirLinksAndTheBevelStrengthAnalysisStays) {
    // The pinion is the object appended sixth from the end: the gear, the spur table, the
    // bevel strength analysis, the bevel part, its geometry analysis and its table came after.
    const std::string more = "edit object last-6\n"
                             "dialog 215\n"
                             "  click ok\n"
                             "end\n";
    bool geared = false, linked = false;
    std::vector<std::string> analyses;
    double bevelTeeth = 0, geometryTeeth = -1;
    const int exit = Play("gearparts.trms", more, [&](ITmDocument& document) {
        const Analyses all;
        analyses = all.names;
        const auto spur = PartsNamed(document, u"Spur gear");
        ASSERT_EQ(spur.size(), 2u);
        geared = Linked(*spur[0], spur[1]->getWorkID());
        linked = Linked(*spur[0], all.IdOf("Mixer drive check"));
        const auto bevel = PartsNamed(document, u"Bevel gear");
        ASSERT_EQ(bevel.size(), 1u);
        TmParamItem teeth;
        bevel[0]->parameters.Find(u"z", teeth);
        bevelTeeth = teeth.number;
        if (ITmCalculator* geometry = all.Named("Conveyor bevel geometry"))
            geometryTeeth = Param(*geometry, 302);
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(geared);
    EXPECT_TRUE(linked);
    EXPECT_EQ(analyses, (std::vector<std::string>{"Mixer drive", "Mixer drive check", "Conveyor bevel pair",
                                                  "Conveyor bevel geometry"}));
    EXPECT_EQ(bevelTeeth, geometryTeeth);
    for (const char* picture : {"gearpart_bevel.png", "gearpart_bevel_form.png", "gearpart_bevel_table.png"})
        EXPECT_TRUE(Pictured(picture)) << picture;
}

// Numbers past their ranges typed in the gear dialogs are each refused (the example answers
// every refusal by its message, so a number taken without one fails it): the analysis takes
// the torque typed after the negative one and keeps its stress cycles, the steel keeps its
// values, the parts theirs.
TEST_F(GearExample, NumbersPastTheirRangesAreRefusedWhereTheyAreTyped) {
    double torque = 0, ratio = 0, speed = 0, pinionHardness = 0, module = 0, shaftAngle = 0, cycles = 0, accuracy = 0;
    std::string pinionSteel;
    const int exit = Play("gearlimits.trms", "", [&](ITmDocument& document) {
        const Analyses all;
        if (ITmCalculator* design = all.Named("Mixer drive, typed within range")) {
            cycles = Param(*design, 5);
            accuracy = Param(*design, 83);
            torque = Param(*design, 173);
            ratio = Param(*design, 167);
            speed = Param(*design, 168);
            pinionSteel = Text(*design, 189);
            pinionHardness = Param(*design, 191);
        }
        TmParamItem item;
        const auto spur = PartsNamed(document, u"Spur gear");
        if (spur.size() == 1 && spur[0]->parameters.Find(u"m", item))
            module = item.number;
        const auto bevel = PartsNamed(document, u"Bevel gear");
        if (bevel.size() == 1 && bevel[0]->parameters.Find(u"sigma", item))
            shaftAngle = item.number;
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(torque, 250);
    EXPECT_EQ(ratio, 3.15);
    EXPECT_EQ(speed, 120);
    EXPECT_EQ(pinionSteel, "12Х2Н4ВА");
    EXPECT_EQ(pinionHardness, 58);
    EXPECT_EQ(module, 2);
    EXPECT_EQ(shaftAngle, 90);
    EXPECT_GT(cycles, 1e6);  // as the analysis computed them
    EXPECT_LT(cycles, 1e12);
    EXPECT_EQ(accuracy, 9);  // the degree the analysis chose for the speed
    for (const char* picture : {"gear_limits_cycles.png", "gear_limits_accuracy.png", "gear_limits_list.png",
                                "gear_limits_spur.png", "gear_limits_bevel.png"})
        EXPECT_TRUE(Pictured(picture)) << picture;
}

// A gear table asked for before the analysis it is built from says which analysis to run, in
// either language: the bevel table had ended without a word.
TEST_F(GearExample, ATableWithoutItsAnalysisSaysWhichToRun) {
    const std::string script = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/geartables.trms\"\n";
    for (const auto language : {trm::host::Language::English, trm::host::Language::Russian}) {
        const int exit = PlayChecked(script, "geartables.trms", [](ITmDocument&) {}, language);
        EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
    }
}

// "Remove gearing" on the pinion, the gear part picked: the part's script lets it go, the
// validation test stays linked, and neither the request nor the side is left as a property.
TEST_F(GearExample, RemoveGearingLetsTheGearPartGo) {
    const std::string more = "edit object last-6\n"
                             "dialog 215\n"
                             "  press 1437 35013\n"
                             "  pick object last-5\n"
                             "  click ok\n"
                             "end\n";
    bool geared = true, linked = false, stray = true;
    const int exit = Play("gearparts.trms", more, [&](ITmDocument& document) {
        const Analyses all;
        const auto spur = PartsNamed(document, u"Spur gear");
        ASSERT_EQ(spur.size(), 2u);
        geared = Linked(*spur[0], spur[1]->getWorkID());
        linked = Linked(*spur[0], all.IdOf("Mixer drive check"));
        TmParamItem item;
        stray = spur[0]->parameters.Find(u"idToDisconnect", item) || spur[0]->parameters.Find(u"isGear", item);
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_FALSE(geared);
    EXPECT_TRUE(linked);
    EXPECT_FALSE(stray);
}

// The input dialogs' helpers as a person reaches them: the new steel made in the materials
// list is both wheels' steel of the design analysis, the numbers of stress cycles typed in the
// parameter editor are those the pair was recalculated with, and the validation test takes
// the distance its teeth give with the grade typed after a refused one; each dialog played
// left its picture.
TEST_F(GearExample, TheInputDialogsHelpersLeaveTheirWorkInTheAnalyses) {
    std::string pinionSteel, gearSteel;
    std::string grade;
    double cycles[2] = {0, 0}, distance = 0;
    const int exit = Play("gearinputs.trms", "", [&](ITmDocument&) {
        const Analyses all;
        if (ITmCalculator* design = all.Named("Mixer drive, own steel")) {
            pinionSteel = Text(*design, 189);
            gearSteel = Text(*design, 202);
            cycles[0] = Param(*design, 5);
            cycles[1] = Param(*design, 6);
        }
        if (ITmCalculator* check = all.Named("Mixer drive check")) {
            distance = Param(*check, 229);
            grade = Text(*check, 235);
        }
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(pinionSteel, "40ХН");
    EXPECT_EQ(gearSteel, "40ХН");
    EXPECT_EQ(cycles[0], 900);
    EXPECT_EQ(cycles[1], 850);
    EXPECT_EQ(distance, 60);
    EXPECT_EQ(grade, "8-B");
    for (const char* picture : {"gear_palette.png", "gear_materials.png", "gear_material_properties.png",
                                "gear_material_values.png", "gear_set_editor.png", "gear_parameter_editor.png",
                                "gear_distance_conflict.png"})
        EXPECT_TRUE(Pictured(picture)) << picture;
}

// The martempered 40Х, the gear's steel, corrected in the materials list opened from the
// pinion's button: the gear keeps that steel with its new hardness and the analysis is made
// with it, not with the other 40Х of the list. The reproducer, closed with "Analysis".
TEST_F(GearExample, AWheelKeepsItsSteelWhenTheSteelIsCorrectedInTheList) {
    std::ifstream file(std::string(TRM_HOST_RESOURCES_DIR) + "/trmhost-gear-steel-edit-switches.trms");
    std::stringstream text;
    text << file.rdbuf();
    std::string script = text.str();
    const std::string cancelled = "  click cancel\nend\n";
    const std::size_t at = script.rfind(cancelled);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, cancelled.size(), "  click ok\nend\ndialog 105\n  click ok\nend\n");
    std::string steel;
    double treatment = -1, hardness = -1;
    const int exit = PlayText(script, trm::kDwgHost, "steel.trmdoc", [&](ITmDocument&) {
        const Analyses all;
        ASSERT_EQ(all.calculators.size(), 1u);
        steel = Text(*all.calculators[0], 202);
        treatment = Param(*all.calculators[0], 203);
        hardness = Param(*all.calculators[0], 204);
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(steel, "40Х");
    EXPECT_EQ(treatment, 1);  // martempering
    EXPECT_EQ(hardness, 250);
}

// A steel named at length: the gear's list of steels, opened near the dialog's right side, is
// read whole in both languages (its picture is looked at with the others); Esc closes the list,
// the dialog staying, and the gear takes that steel.
TEST_F(GearExample, ALongSteelNameIsReadWholeInTheGearsOpenList) {
    for (const auto language : {trm::host::Language::English, trm::host::Language::Russian}) {
        NewProcess();
        std::string steel;
        const int exit = PlayChecked("play \"" + std::string(TRM_EXAMPLES_DIR) + "/gearsteelwide.trms\"\n",
                                     "gearsteelwide.trms", [&](ITmDocument&) {
                                         const Analyses all;
                                         ASSERT_FALSE(all.calculators.empty());
                                         steel = Text(*all.calculators.back(), 202);
                                     }, language);
        ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
        EXPECT_TRUE(Pictured("gear_steel_wide.png"));
        EXPECT_EQ(steel, "40ХН2МА, quenched and tempered, for the gear");
    }
}

// The example's script; in Russian the analysis it starts by its English name is started by
// the Russian one.
std::string InLanguage(const char* example, trm::host::Language language) {
    std::ifstream file(std::string(TRM_EXAMPLES_DIR) + "/" + example);
    std::stringstream text;
    text << file.rdbuf();
    std::string script = text.str();
    const std::string english = "\"One-stage spur gear transmission analysis\"";
    const std::size_t at = script.find(english);
    if (language == trm::host::Language::Russian && at != std::string::npos)
        script.replace(at, english.size(), "\"Расчёт одноступенчатой цилиндрической зубчатой передачи\"");
    return script;
}

// The pairs no maker could cut or run are refused in words, and the sound ones the refusals
// once caught (a slow drive's pinion, a spiral bevel pair) taken, in both languages.
TEST_F(GearExample, PairsThatCannotMeshAreRefusedAndSoundOnesTaken) {
    for (const char* example : {"gearmesh.trms", "gearmesh_ru.trms"}) {
        NewProcess();
        const bool russian = std::string(example).find("_ru") != std::string::npos;
        int analyses = 0;
        const int exit = PlayChecked("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + example + "\"\n", example,
                                     [&](ITmDocument&) { analyses = static_cast<int>(Analyses().names.size()); },
                                     russian ? trm::host::Language::Russian : trm::host::Language::English);
        EXPECT_EQ(exit, trm::host::kExitOk) << example << "\n" << m_err.str();
        EXPECT_GE(analyses, 4) << example;
    }
}

// A spur gear part an older build stored with 0 teeth, opened at the terminal in English and in
// Russian: as it is read the part names its teeth with the range they must lie in and keeps
// them; another value is taken, 4 teeth refused, 20 taken; read back again, nothing is said.
TEST_F(GearExample, AGearPartStoredOutsideItsTableIsNamedOnReadAndKept) {
    for (const char* typed : {"gearpartstored.txt", "gearpartstored_ru.txt"}) {
        NewProcess();
        const bool russian = std::string(typed).find("_ru") != std::string::npos;
        m_language = russian ? trm::host::Language::Russian : trm::host::Language::English;
        const std::string document = std::string(russian ? "stored_ru" : "stored") + ".trmdoc";
        std::filesystem::remove(TempDir() + "/" + document);
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/gearpartstored.trmdoc", TempDir() + "/" + document);
        double teeth = -1, module = -1;
        const int exit = PlayTyped(typed, trm::kDwgHost, document, [&](ITmDocument& document) {
            const auto spur = PartsNamed(document, u"Spur gear");
            ASSERT_EQ(spur.size(), 1u);
            teeth = Number(*spur[0], u"z");
            module = Number(*spur[0], u"m");
        });
        EXPECT_EQ(exit, trm::host::kExitFailed) << typed << "\n" << m_err.str();
        EXPECT_EQ(teeth, 20) << typed;
        EXPECT_EQ(module, 3) << typed;
        const auto shown = trm::EventsOf("msgbox");
        const char* named = russian ? "сохранённое значение z = 0 вне диапазона 5..1000" : "the stored z = 0 is outside 5..1000";
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& e) { return e.find(named) != std::string::npos; }),
                  1)
            << typed;
        NewProcess();
        EXPECT_EQ(PlayText("property last\n", trm::kDwgHost, document), trm::host::kExitOk) << typed << m_err.str();
    }
}

// A bevel gear part stored with 5.0000001 teeth, opened at the terminal on either host kind, in
// English and in Russian: the teeth are named as held (they were said "z = 5"), no cutter head is
// judged by them, and 20 teeth mend the part; read back again, nothing is said.
TEST_F(GearExample, AStoredFractionOfATeethIsNamedAsHeld) {
    const struct {
        const char* typed;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* named;
    } runs[] = {{"gearfractionstored.txt", trm::kInventorHost, trm::host::Language::English,
                 "the stored z = 5.0000001 is not a whole number from 5 to 1000"},
                {"gearfractionstored_ru.txt", trm::kDwgHost, trm::host::Language::Russian,
                 "сохранённое значение z = 5,0000001 — не целое число от 5 до 1000"}};
    for (const auto& run : runs) {
        NewProcess();
        m_language = run.language;
        const std::string document = std::string(run.typed) + ".trmdoc";
        std::filesystem::remove(TempDir() + "/" + document);
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/gearfractionstored.trmdoc", TempDir() + "/" + document);
        double teeth = -1;
        const int exit = PlayTyped(run.typed, run.host, document, [&](ITmDocument& document) {
            const auto bevel = PartsNamed(document, u"Bevel gear");
            ASSERT_EQ(bevel.size(), 1u);
            teeth = Number(*bevel[0], u"z");
        });
        EXPECT_EQ(exit, trm::host::kExitOk) << run.typed << "\n" << m_err.str();
        EXPECT_EQ(teeth, 20) << run.typed;
        const auto shown = trm::EventsOf("msgbox");
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& e) { return e.find(run.named) != std::string::npos; }),
                  1)
            << run.typed;
        for (const std::string& box : shown)
            EXPECT_EQ(box.find("dCutter"), std::string::npos) << box;
        NewProcess();
        EXPECT_EQ(PlayText("property last\n", run.host, document), trm::host::kExitOk) << run.typed << m_err.str();
    }
    m_language = trm::host::Language::English;
}

// A spur gear part stored with 5.0000001 teeth, opened at the terminal on either host kind, in
// English and in Russian: the words named the fraction while the grid showed "z = 5", and 5
// typed back kept it. The grid shows the teeth as held and takes 5, shown so; read back again,
// nothing is said.
TEST_F(GearExample, TheGridShowsAStoredFractionOfATeethAsTheWordsNameIt) {
    const struct {
        const char* typed;
        trm::HostIdentity host;
        trm::host::Language language;
    } runs[] = {{"gearfractionspur.txt", trm::kInventorHost, trm::host::Language::English},
                {"gearfractionspur_ru.txt", trm::kDwgHost, trm::host::Language::Russian}};
    for (const auto& run : runs) {
        NewProcess();
        m_language = run.language;
        const std::string document = std::string(run.typed) + ".trmdoc";
        std::filesystem::remove(TempDir() + "/" + document);
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/gearfractionspur.trmdoc", TempDir() + "/" + document);
        double teeth = -1;
        const int exit = PlayTyped(run.typed, run.host, document, [&](ITmDocument& document) {
            const auto spur = PartsNamed(document, u"Spur gear");
            ASSERT_EQ(spur.size(), 1u);
            teeth = Number(*spur[0], u"z");
        });
        EXPECT_EQ(exit, trm::host::kExitOk) << run.typed << "\n" << m_err.str();
        EXPECT_EQ(teeth, 5) << run.typed;
        const auto shown = trm::EventsOf("properties");
        const auto held = std::find(shown.begin(), shown.end(), "z = 5.0000001");
        EXPECT_NE(held, shown.end()) << run.typed;
        EXPECT_NE(std::find(held, shown.end(), "z = 5"), shown.end()) << run.typed;
        NewProcess();
        EXPECT_EQ(PlayText("property last\n", run.host, document), trm::host::kExitOk) << run.typed << m_err.str();
    }
    m_language = trm::host::Language::English;
}

// The shipped document whose bevel gear part holds a form code of no form, opened by a script
// that does not answer the reader's box (random session seed 61217): the box stands before line
// 1, and the failure is named at that line in both languages, as a refused line is; the document
// is not saved. Answered, the next session goes through on the other host kind.
TEST_F(GearExample, AnUnansweredBoxOfTheOpenFailsTheScriptsFirstLine) {
    const std::string stored = std::string(TRM_EXAMPLES_DIR) + "/gearformstored.trmdoc";
    const struct {
        trm::host::Language language;
        const char* said;
    } cases[] = {{trm::host::Language::English, "trmhost: the document was not saved: line 1 failed\n"},
                 {trm::host::Language::Russian, "trmhost: документ не сохранён: сбой — строка 1\n"}};
    for (const auto& c : cases) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/formstored.trmdoc");
        std::filesystem::copy_file(stored, TempDir() + "/formstored.trmdoc");
        EXPECT_EQ(PlayText("command objects\n", trm::kDwgHost, "formstored.trmdoc", nullptr, c.language),
                  trm::host::kExitFailed);
        const std::string error = m_err.str();
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        NewProcess();
        EXPECT_EQ(PlayText("answer * ok\ncommand objects\n", trm::kInventorHost, "formstored.trmdoc", nullptr,
                           c.language),
                  trm::host::kExitOk)
            << m_err.str();
    }
}

// A failed calculation is not kept over the sound analysis it was asked of: OK on its values is
// refused in words (the example answers the refusal, so an OK taken silently fails it), Cancel
// keeps the design, and the document read back in Russian still holds the sound design.
TEST_F(GearExample, AFailedCalculationIsNotKeptOverASoundOne) {
    double teeth = 0, ratio = 0, torque = 0;
    const auto look = [&](ITmDocument&) {
        const Analyses all;
        ITmCalculator* design = all.Named("Mixer drive");
        ASSERT_NE(design, nullptr);
        teeth = Param(*design, 54);
        ratio = Param(*design, 167);
        torque = Param(*design, 173);
    };
    const auto expectSound = [&](const char* what) {
        EXPECT_GE(teeth, 5) << what;
        EXPECT_EQ(ratio, 3.15) << what;
        EXPECT_EQ(torque, 250) << what;
        teeth = ratio = torque = 0;
    };
    ASSERT_EQ(Play("gearfailedkept.trms", "", look), trm::host::kExitOk) << m_err.str();
    EXPECT_TRUE(Pictured("gear_failed_not_kept.png"));
    expectSound("as played");
    NewProcess();
    ASSERT_EQ(PlayText("", trm::kDwgHost, "gears.trmdoc", look, trm::host::Language::Russian), trm::host::kExitOk)
        << m_err.str();
    expectSound("read back in Russian");
}

// The four gear analyses, each with the values of the example, kept under their own names.
const char* const kFourAnalyses = R"(command analysis 44F3F69FF83E4F54
dialog 211
  set 1608 "3,15"
  set 1609 "120"
  set 1610 "250"
  click ok
end
dialog 105
  click ok
end
command analysis 49850EA56175CFFD
dialog 193
  click ok
end
dialog 105
  click ok
end
command analysis 52DDAFC1E7D12E47
dialog 213
  choose 1646 0
  set 1638 "20"
  set 1639 "40"
  set 1649 "2"
  set 1648 "60"
  set 1640 "0"
  set 1641 "0"
  click ok
end
dialog 105
  click ok
end
command analysis 4B63948888925199
dialog 199
  click ok
end
dialog 105
  click ok
end
)";

// Gear analyses and tables made in one language read in the other as they were written: the
// reader repairs none of them, and saved again they give the bytes read (an analysis's kind was
// stored by its name in the writer's language, which a reader's save wrote in its own). Both
// ways, each on either host kind; an analysis the reader adds reads back alike in the first
// language.
TEST_F(GearExample, GearObjectsMadeInOneLanguageReadAsWrittenInTheOther) {
    using trm::host::Language;
    const std::string gears = "play \"" + std::string(TRM_EXAMPLES_DIR) + "/gears.trms\"\n";
    const struct {
        const char* what;
        std::string script;
        trm::HostIdentity writer, reader;
        Language written, read;
    } cases[] = {
        {"gears.trms in English, read in Russian", gears, trm::kDwgHost, trm::kDwgHost, Language::English,
         Language::Russian},
        {"gears.trms in Russian, read in English by the other host kind", gears, trm::kDwgHost, trm::kInventorHost,
         Language::Russian, Language::English},
        {"the analyses in English on the other host kind, read in Russian", kFourAnalyses, trm::kInventorHost,
         trm::kDwgHost, Language::English, Language::Russian},
    };
    const std::string document = "language.trmdoc";
    for (const auto& c : cases) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/" + document);
        ASSERT_EQ(PlayText(c.script, c.writer, document, nullptr, c.written), trm::host::kExitOk) << c.what << "\n"
                                                                                                  << m_err.str();
        // Read in the other language: as written; then a new analysis is added there, and the
        // document read once more in the first language.
        const std::string added = "command analysis 4B63948888925199\ndialog 199\n  click ok\nend\ndialog 105\n  click ok\nend\n";
        const std::pair<std::string, Language> reads[] = {{"", c.read}, {added, c.read}, {"", c.written}};
        std::size_t count = 0;
        for (const auto& [script, language] : reads) {
            ++count;
            NewProcess();
            std::vector<trmWorkID> repaired{trmWorkID::kNull};
            bool changed = true;
            int analyses = 0;
            const int exit = PlayText(script, c.reader, document, [&](ITmDocument& read) {
                repaired = read.repairedObjects();
                changed = script.empty() && gpTmDocManager->changedSinceOpen(&read);
                analyses = static_cast<int>(Analyses().names.size());
            }, language);
            ASSERT_EQ(exit, trm::host::kExitOk) << c.what << " (read " << count << ")\n" << m_err.str();
            EXPECT_TRUE(repaired.empty()) << c.what << " (read " << count << "): " << repaired.size() << " repaired";
            EXPECT_FALSE(changed) << c.what << " (read " << count << ")";
            EXPECT_GE(analyses, 4) << c.what;
            EXPECT_EQ(m_err.str().find("repaired"), std::string::npos) << c.what << "\n" << m_err.str();
        }
    }
}

// A copy of a gear part stored with 0 teeth holds them as read, and so does the copy erased and
// brought back by undo: with the check after every command on, neither breaks what a gear part
// must be anew, on either kind of host and in either language; the copy and then the part take
// 20 teeth. Opened again, nothing is said, and the copy erased and brought back once more.
TEST_F(GearExample, ACopyOfAPartStoredOutsideItsTableBreaksNothingAnew) {
    const struct {
        trm::HostIdentity host;
        trm::host::Language language;
    } runs[] = {{trm::kDwgHost, trm::host::Language::English}, {trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& run : runs) {
        NewProcess();
        m_language = run.language;
        const std::string document = "storedcopy.trmdoc";
        std::filesystem::remove(TempDir() + "/" + document);
        std::filesystem::copy_file(std::string(TRM_EXAMPLES_DIR) + "/gearpartstored.trmdoc", TempDir() + "/" + document);
        std::vector<double> teeth;
        const auto look = [&](ITmDocument& document) {
            teeth.clear();
            for (ITmIfaceEB98CA4F* part : PartsNamed(document, u"Spur gear"))
                teeth.push_back(Number(*part, u"z"));
            std::sort(teeth.begin(), teeth.end());
        };
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/gearpartstoredcopy.trms\"\n", run.host,
                                  document, look);
        EXPECT_EQ(exit, trm::host::kExitOk) << m_err.str();
        EXPECT_EQ(teeth, (std::vector<double>{20, 20}));
        NewProcess();
        EXPECT_EQ(PlayText("command erase last\ncommand undo\n", run.host, document, look), trm::host::kExitOk)
            << m_err.str();
        EXPECT_EQ(teeth, (std::vector<double>{20, 20}));
    }
    m_language = trm::host::Language::English;
}

// Pairs judged by one mesh rule, in either language on either kind of host: the spur design's
// equal wheels taken by the check, interference named by the wheel that cuts and the one cut,
// of straight and spiral bevel teeth alike, straight bevel teeth advised without a cutter head,
// the spur design's data advised without teeth; each refused pair taken once edited.
TEST_F(GearExample, PairsAreJudgedByOneMeshRuleInEitherLanguage) {
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearpairs.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearpairs_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearspiral.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearspiral_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearadvice.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearadvice_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearwidering.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearwidering_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearcontactadvice.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcontactadvice_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearwideinner.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearwideinner_ru.trms", trm::kInventorHost, trm::host::Language::Russian},
                 {"gearcontactaddendum.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcontactaddendum_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/pairs.trmdoc");
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                                  "pairs.trmdoc", nullptr, play.language);
        EXPECT_EQ(exit, trm::host::kExitOk) << play.example << "\n" << m_err.str();
        PlayNextSteps("command objects\n", play.host, "pairs.trmdoc");
    }
}

// A spur gear part takes its design's pair whole, its own shift beside the mate's; the document
// opened again in a Russian session on the other kind of host holds that pair, which the spur
// check played there passes.
TEST_F(GearExample, ASpurPartTakesItsDesignsPairWhole) {
    NewProcess();
    std::filesystem::remove(TempDir() + "/partdesign.trmdoc");
    double shift = 0, mateShift = 0;
    const auto look = [&](ITmDocument& document) {
        const auto spur = PartsNamed(document, u"Spur gear");
        ASSERT_EQ(spur.size(), 1u);
        shift = Number(*spur[0], u"x");
        mateShift = Number(*spur[0], u"x2");
    };
    EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/gearpartdesign.trms\"\n", trm::kDwgHost,
                       "partdesign.trmdoc", look),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(shift, 0.299);
    EXPECT_EQ(mateShift, -0.299);
    NewProcess();
    shift = mateShift = 0;
    EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/gearpartdesignreopen_ru.trms\"\n",
                       trm::kInventorHost, "partdesign.trmdoc", look, trm::host::Language::Russian),
              trm::host::kExitOk)
        << m_err.str();
    EXPECT_EQ(shift, 0.299);
    EXPECT_EQ(mateShift, -0.299);
}

// A circular bevel pair cut with a head too small for it was refused as "Incorrect data ... no
// value for Outer angle of inclination ...": the head is named with the least the pair takes,
// in English on the DWG-type host and in Russian on the other; a tenth less is refused alike,
// the least taken, and the analysis made holds it.
TEST_F(GearExample, ACutterHeadTooSmallIsNamedWithTheLeastThePairTakes) {
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearcutterhead.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcutterhead_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/cutterhead.trmdoc");
        double head = 0;
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                                  "cutterhead.trmdoc",
                                  [&head](ITmDocument&) {
                                      const Analyses all;
                                      if (ITmCalculator* geometry = all.Named("Head of 60,7"))
                                          head = Param(*geometry, 336);
                                  },
                                  play.language);
        EXPECT_EQ(exit, trm::host::kExitOk) << play.example << "\n" << m_err.str();
        EXPECT_EQ(head, 60.7) << play.example;
    }
}

// The heads a spiral bevel pair takes were once named by a least that was itself refused (teeth
// pointed at the outer end, a pinion left no addendum), or called too small when past the inner
// end's limit: three pairs each refuse heads outside their range naming it, in English on the
// DWG-type host and in Russian on the other, and the analyses made hold the range's ends.
TEST_F(GearExample, ACutterHeadOutsideThePairsRangeIsNamedWithTheRange) {
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearcutterheadrange.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcutterheadrange_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/cutterheadrange.trmdoc");
        std::vector<double> heads;
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                                  "cutterheadrange.trmdoc",
                                  [&heads](ITmDocument&) {
                                      const Analyses all;
                                      for (const char* name : {"Head of 19,3", "Head of 590,4", "Head of 13,8"}) {
                                          if (ITmCalculator* geometry = all.Named(name))
                                              heads.push_back(Param(*geometry, 336));
                                      }
                                  },
                                  play.language);
        EXPECT_EQ(exit, trm::host::kExitOk) << play.example << "\n" << m_err.str();
        EXPECT_EQ(heads, (std::vector<double>{19.3, 590.4, 13.8})) << play.example;
    }
}

// A pair that takes small cutter heads and large ones but not those between was named its first
// run of heads only: both runs are named, in English on the DWG-type host and in Russian on the
// other, a pair that takes none is said so, and the analyses made hold the runs' inner ends.
TEST_F(GearExample, EveryRunOfCutterHeadsAPairTakesIsNamed) {
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearcutterheadruns.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcutterheadruns_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/cutterheadruns.trmdoc");
        std::vector<double> heads;
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                                  "cutterheadruns.trmdoc",
                                  [&heads](ITmDocument&) {
                                      const Analyses all;
                                      for (const char* name : {"Head of 13,7", "Head of 20,5"}) {
                                          if (ITmCalculator* geometry = all.Named(name))
                                              heads.push_back(Param(*geometry, 336));
                                      }
                                  },
                                  play.language);
        EXPECT_EQ(exit, trm::host::kExitOk) << play.example << "\n" << m_err.str();
        EXPECT_EQ(heads, (std::vector<double>{13.7, 20.5})) << play.example;
    }
}

// A pair whose heads are a window of 1%, between two samples of the scan over the heads, was
// said to take no head while 9,9 mm passed: the window is named, in English on the DWG-type host
// and in Russian on the other, and 9,9 mm is taken.
TEST_F(GearExample, ANarrowWindowOfCutterHeadsIsNamed) {
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearcutterheadnarrow.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearcutterheadnarrow_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::filesystem::remove(TempDir() + "/cutterheadnarrow.trmdoc");
        double head = 0;
        const int exit = PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                                  "cutterheadnarrow.trmdoc",
                                  [&head](ITmDocument&) {
                                      const Analyses all;
                                      if (ITmCalculator* geometry = all.Named("Head of 9,9"))
                                          head = Param(*geometry, 336);
                                  },
                                  play.language);
        EXPECT_EQ(exit, trm::host::kExitOk) << play.example << "\n" << m_err.str();
        EXPECT_EQ(head, 9.9) << play.example;
    }
}

// A bevel part taken from a geometry analysis finished on both sides refused the head that
// analysis took (judged as if finished on one side): linked, its dialog and the grid take it,
// and the document opened again in a Russian session on the other host reads it without a
// word and takes another head the analysis takes; the part of no analysis keeps to its own.
TEST_F(GearExample, ALinkedBevelPartJudgesItsCutterHeadAsItsAnalysisCuts) {
    std::filesystem::remove(TempDir() + "/linkedhead.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        double linkedHead;
    } plays[] = {{"gearcutterheadlinked.trms", trm::kDwgHost, trm::host::Language::English, 55},
                 {"gearcutterheadlinkedreopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian, 60}};
    for (const auto& play : plays) {
        std::vector<bool> linked;
        const auto heads = HeadsAfter(play.example, play.host, "linkedhead.trmdoc", play.language,
                                      [&](ITmDocument&, ITmIfaceEB98CA4F& part) {
                                          linked.push_back(Linked(part, Analyses().IdOf("Two-side")));
                                      });
        EXPECT_EQ(heads, (std::vector<double>{play.linkedHead, 66.6})) << play.example;
        EXPECT_EQ(linked, (std::vector<bool>{true, false})) << play.example;
    }
}

// The analysis wizard run from a linked part's dialog changed the analysis to one-side finishing
// and a head of 70 mm, and the dialog was cancelled: the part kept a head of 55 mm that the
// analysis no longer takes, without a word, and the check refused the command. The part is told
// and keeps its head through a move and its undo; opened again in a Russian session on the other
// host it is named as read, and its dialog's OK takes the analysis's 70 mm.
TEST_F(GearExample, ALinkedPartLeftBehindByItsAnalysisIsToldSo) {
    std::filesystem::remove(TempDir() + "/outofstep.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        double head;
    } plays[] = {{"gearpartoutofstep.trms", trm::kDwgHost, trm::host::Language::English, 55},
                 {"gearpartoutofstepreopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian, 70}};
    for (const auto& play : plays)
        EXPECT_EQ(HeadsAfter(play.example, play.host, "outofstep.trmdoc", play.language), (std::vector<double>{play.head})) << play.example;
}

// Two bevel parts linked to one analysis, the wizard run from the pinion's dialog and the dialog
// cancelled: only the pinion was told its head is no longer taken, and the check named the
// gear's. Both are named by their numbers, in English and in Russian, and keep their heads
// through a move and its undo; opened again in a Russian session on the other host both are
// named as read, and the gear's dialog's OK, undone, leaves its head as read.
TEST_F(GearExample, EveryPartLinkedToTheAnalysisTheWizardChangedIsToldSo) {
    std::filesystem::remove(TempDir() + "/partsoutofstep.trmdoc");
    std::filesystem::remove(TempDir() + "/partsoutofstep_ru.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        const char* document;
    } plays[] = {{"gearpartsoutofstep.trms", trm::kDwgHost, trm::host::Language::English, "partsoutofstep.trmdoc"},
                 {"gearpartsoutofstep_ru.trms", trm::kInventorHost, trm::host::Language::Russian, "partsoutofstep_ru.trmdoc"},
                 {"gearpartsoutofstepreopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian,
                  "partsoutofstep.trmdoc"}};
    for (const auto& play : plays)
        EXPECT_EQ(HeadsAfter(play.example, play.host, play.document, play.language), (std::vector<double>{55, 56})) << play.example;
}

// The bevel part's cutter head typed at the terminal under form II at 35 degrees: too small for
// the part's pair, typed itself or left under a widened ring, it is refused naming the least the
// pair takes (a failed line); the part keeps head and ring, and the least is taken.
TEST_F(GearExample, ACutterHeadTooSmallForTheBevelPartsPairIsRefusedInTheGrid) {
    NewProcess();
    std::filesystem::remove(TempDir() + "/cutterheadgrid.trmdoc");
    double head = 0, width = 0;
    const int exit = PlayTyped("gearcutterheadgrid.txt", trm::kDwgHost, "cutterheadgrid.trmdoc", [&](ITmDocument& document) {
        const auto bevel = PartsNamed(document, u"Bevel gear");
        ASSERT_EQ(bevel.size(), 1u);
        head = Number(*bevel[0], u"dCutter");
        width = Number(*bevel[0], u"b");
    });
    EXPECT_EQ(exit, trm::host::kExitFailed) << m_err.str();
    EXPECT_EQ(head, 39.7);
    EXPECT_EQ(width, 20);
}

// The bevel part's shifts typed at the terminal under form II and a head of 40 mm were taken
// though the pair then takes heads of 47,4 mm on: each is refused naming the heads (a failed
// line), and under 47,4 mm both are taken, kept through a move and its undo.
TEST_F(GearExample, ShiftsThatLeaveTheBevelPartsHeadUnsuitedAreRefusedInTheGrid) {
    NewProcess();
    std::filesystem::remove(TempDir() + "/shiftgrid.trmdoc");
    std::vector<double> values;
    const int exit = PlayTyped("gearshiftgrid.txt", trm::kDwgHost, "shiftgrid.trmdoc", [&](ITmDocument& document) {
        const auto bevel = PartsNamed(document, u"Bevel gear");
        ASSERT_EQ(bevel.size(), 1u);
        for (LPCWSTR parameter : {u"dCutter", u"x", u"x2"})
            values.push_back(Number(*bevel[0], parameter));
    });
    EXPECT_EQ(exit, trm::host::kExitFailed) << m_err.str();
    EXPECT_EQ(values, (std::vector<double>{47.4, 0.5, -0.5})) << m_err.str();
    EXPECT_NE(m_err.str().find("property x refused"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("property x2 refused"), std::string::npos) << m_err.str();
}

// A bevel part's values typed in the grid that leave a pair no cutter head cuts (shifts of 2:
// no dedendum; a ring of 200 mm: past the apex) were taken without a word, the check passing.
// They are refused in the geometry analysis's words, the part keeping its values through a move
// and its undo; the document opened again in a Russian session on the other host refuses -2
// and 200 mm in Russian and takes a head of 50 mm.
TEST_F(GearExample, APairNoCutterHeadCutsIsRefusedInTheGridInTheAnalysissWords) {
    const struct {
        const char* typed;
        trm::HostIdentity host;
        trm::host::Language language;
        std::vector<const char*> said;
        double head;
    } plays[] = {{"gearpairgrid.txt", trm::kDwgHost, trm::host::Language::English,
                  {"the dedendum of the teeth of the pinion at the outer end would be", "the outer cone distance is 181.892 mm"}, 40},
                 {"gearpairgridreopen_ru.txt", trm::kInventorHost, trm::host::Language::Russian,
                  {"зубьев шестерни на внешнем торце была бы", "внешнее конусное расстояние равно 181,892 мм"}, 50}};
    std::filesystem::remove(TempDir() + "/pairgrid.trmdoc");
    for (const auto& play : plays) {
        NewProcess();
        m_language = play.language;
        std::vector<double> values;
        const int exit = PlayTyped(play.typed, play.host, "pairgrid.trmdoc", [&](ITmDocument& document) {
            const auto bevel = PartsNamed(document, u"Bevel gear");
            ASSERT_EQ(bevel.size(), 1u);
            for (LPCWSTR parameter : {u"x", u"b", u"dCutter"})
                values.push_back(Number(*bevel[0], parameter));
        });
        EXPECT_EQ(exit, trm::host::kExitFailed) << play.typed << "\n" << m_err.str();
        EXPECT_EQ(values, (std::vector<double>{0, 20, play.head})) << play.typed;
        const Strings boxes = trm::EventsOf("msgbox");
        ASSERT_EQ(boxes.size(), play.said.size()) << play.typed << "\n" << m_err.str();
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_NE(boxes[i].find(play.said[i]), std::string::npos) << boxes[i];
    }
    m_language = trm::host::Language::English;
}

// A circular bevel part of no analysis judged its head with the clearance of straight teeth:
// 20/40, module 3, 35 degrees, form II, shifts 1 and 0 refused 2000 mm, which the geometry
// analysis of the same inputs takes. The part takes it, kept through a move and its undo, and
// the analysis is made with it; the document opened again in a Russian session on the other
// host takes 1900 mm and refuses 60 mm naming 65,7 mm, as the analysis does.
TEST_F(GearExample, ACircularBevelPartIsCutWithItsOwnStandardClearance) {
    std::filesystem::remove(TempDir() + "/partclearance.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        double head;
    } plays[] = {{"gearpartclearance.trms", trm::kDwgHost, trm::host::Language::English, 2000},
                 {"gearpartclearancereopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian, 1900}};
    for (const auto& play : plays)
        EXPECT_EQ(HeadsAfter(play.example, play.host, "partclearance.trmdoc", play.language), (std::vector<double>{play.head})) << play.example;
}

// Erasing the two-side analysis a bevel part was linked to judged the part, head 55 mm, as one
// of no analysis (one-side: from 66,6 mm) without a word, and the check refused the erase. The
// part is told which value it no longer takes and keeps it through the erase's undo and redo;
// the person's 70 mm is taken, and the document opened again in a Russian session on the other
// host reads it without a word and refuses 55 mm naming 66,6 mm.
TEST_F(GearExample, APartWhoseAnalysisIsErasedIsToldWhatItNoLongerTakes) {
    std::filesystem::remove(TempDir() + "/analysiserased.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        std::vector<double> heads;
    } plays[] = {{"gearanalysiserased.trms", trm::kDwgHost, trm::host::Language::English, {70, 66.6}},
                 {"gearanalysiserasedreopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian, {70, 66.6}}};
    for (const auto& play : plays) {
        size_t analyses = 0;
        const auto heads = HeadsAfter(play.example, play.host, "analysiserased.trmdoc", play.language,
                                      [&](ITmDocument&, ITmIfaceEB98CA4F&) { analyses = Analyses().names.size(); });
        EXPECT_EQ(heads, play.heads) << play.example;
        EXPECT_EQ(analyses, 0u) << play.example;
    }
}

// A spur gear part taken from a design was linked to it only when it held links already (its
// gearing): a new part kept the values and lost the design. It is linked now, and the document
// opened again in a Russian session on the other kind of host still links it: its dialog opens
// on the design, whose ratio changed through the wizard the part follows (9 teeth beside 23).
TEST_F(GearExample, APartTakenFromAnAnalysisStaysLinkedToItAfterAReopen) {
    std::filesystem::remove(TempDir() + "/partlink.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
        double teeth, mateTeeth;
    } plays[] = {{"gearpartlink.trms", trm::kDwgHost, trm::host::Language::English, 12, 16},
                 {"gearpartlinkreopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian, 9, 23}};
    for (const auto& play : plays) {
        NewProcess();
        bool linked = false;
        double teeth = 0, mateTeeth = 0, designTeeth = -1, designMateTeeth = -1;
        const auto look = [&](ITmDocument& document) {
            const Analyses all;
            const auto spur = PartsNamed(document, u"Spur gear");
            ASSERT_EQ(spur.size(), 1u);
            linked = Linked(*spur[0], all.IdOf("Slow drive"));
            teeth = Number(*spur[0], u"z");
            mateTeeth = Number(*spur[0], u"z2");
            if (ITmCalculator* design = all.Named("Slow drive")) {
                designTeeth = Param(*design, 54);
                designMateTeeth = Param(*design, 55);
            }
        };
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                           "partlink.trmdoc", look, play.language),
                  trm::host::kExitOk)
            << play.example << "\n" << m_err.str();
        EXPECT_TRUE(linked) << play.example;
        EXPECT_EQ(teeth, play.teeth) << play.example;
        EXPECT_EQ(mateTeeth, play.mateTeeth) << play.example;
        EXPECT_EQ(teeth, designTeeth) << play.example;
        EXPECT_EQ(mateTeeth, designMateTeeth) << play.example;
    }
}

// A spur and a bevel part on the gear side, their dialogs OK'd untouched with no analysis: both
// stay the gear, and again once the document is opened in a Russian session on the other host.
TEST_F(GearExample, AnUntouchedOkKeepsTheGearSide) {
    std::filesystem::remove(TempDir() + "/gearside.trmdoc");
    const struct {
        const char* example;
        trm::HostIdentity host;
        trm::host::Language language;
    } plays[] = {{"gearside.trms", trm::kDwgHost, trm::host::Language::English},
                 {"gearsidereopen_ru.trms", trm::kInventorHost, trm::host::Language::Russian}};
    for (const auto& play : plays) {
        NewProcess();
        std::vector<double> sides;
        const auto look = [&sides](ITmDocument& document) {
            for (const char16_t* name : {u"Spur gear", u"Bevel gear"}) {
                for (ITmIfaceEB98CA4F* part : PartsNamed(document, name))
                    sides.push_back(Number(*part, u"rPinion"));
            }
        };
        EXPECT_EQ(PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + play.example + "\"\n", play.host,
                           "gearside.trmdoc", look, play.language),
                  trm::host::kExitOk)
            << play.example << "\n" << m_err.str();
        EXPECT_EQ(sides, (std::vector<double>{0, 0})) << play.example;
    }
}

// The bevel part's axial form code 3, which is no form, typed in the grid: refused naming the
// codes on straight teeth and at an angle, form II taken at 35 degrees; the document opened
// again in a Russian session holds form II and refuses the code 3 in Russian.
TEST_F(GearExample, AFormCodeOfNoFormIsRefusedInTheGrid) {
    const struct {
        const char* typed;
        trm::host::Language language;
    } plays[] = {{"gearformcode.txt", trm::host::Language::English},
                 {"gearformcodereopen_ru.txt", trm::host::Language::Russian}};
    std::filesystem::remove(TempDir() + "/formcode.trmdoc");
    for (const auto& play : plays) {
        NewProcess();
        m_language = play.language;
        double form = 0;
        const int exit = PlayTyped(play.typed, trm::kDwgHost, "formcode.trmdoc", [&](ITmDocument& document) {
            const auto bevel = PartsNamed(document, u"Bevel gear");
            ASSERT_EQ(bevel.size(), 1u);
            form = Number(*bevel[0], u"rForm");
        });
        EXPECT_EQ(exit, trm::host::kExitFailed) << play.typed << "\n" << m_err.str();
        EXPECT_EQ(form, 2) << play.typed;
    }
    m_language = trm::host::Language::English;
}

// A gear part's value refused in the property grid was quoted as the number read from it ("4"
// for "4,0", "1000" for "1e3"): the grid hands the part the text typed, and the refusal quotes
// it as the part's dialog does. Typed in a Russian session on the DWG-type host, then in the
// document opened again in English on the Inventor-type host; the part keeps its values, takes
// 25 teeth, and holds 35 degrees from the first session.
TEST_F(GearExample, AValueRefusedInTheGridIsQuotedAsTyped) {
    const struct {
        const char* typed;
        trm::HostIdentity host;
        trm::host::Language language;
        std::vector<std::string> quoted;
        double teeth;
    } plays[] = {{"gearpartquote_ru.txt", trm::kDwgHost, trm::host::Language::Russian,
                  {"\"4,0\"", "\"45,50\"", "\"1e3\"", "\"2,0000000001\""}, 20},
                 {"gearpartquotereopen.txt", trm::kInventorHost, trm::host::Language::English,
                  {"\"4.0\"", "\"-0.50\""}, 25}};
    std::filesystem::remove(TempDir() + "/partquote.trmdoc");
    for (const auto& play : plays) {
        NewProcess();
        m_language = play.language;
        double teeth = 0, beta = 0;
        const int exit = PlayTyped(play.typed, play.host, "partquote.trmdoc", [&](ITmDocument& document) {
            const auto bevel = PartsNamed(document, u"Bevel gear");
            ASSERT_EQ(bevel.size(), 1u);
            teeth = Number(*bevel[0], u"z");
            beta = Number(*bevel[0], u"beta");
        });
        EXPECT_EQ(exit, trm::host::kExitFailed) << play.typed << "\n" << m_err.str();
        const Strings boxes = trm::EventsOf("msgbox");
        ASSERT_EQ(boxes.size(), play.quoted.size()) << play.typed << "\n" << m_err.str();
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_NE(boxes[i].find(play.quoted[i]), std::string::npos) << boxes[i];
        EXPECT_EQ(teeth, play.teeth) << play.typed;
        EXPECT_EQ(beta, 35) << play.typed;
    }
    m_language = trm::host::Language::English;
}

// The gear examples' pictures in Russian, and those of the examples no other test here plays
// in English, each example by a session of its own that remembers nothing of the one before
// (the parameter sets it stored).
TEST_F(GearExample, EveryGearPictureShowsItsTextsWholeInBothLanguages) {
    const struct {
        const char* example;
        trm::host::Language language;
    } plays[] = {
        {"gears.trms", trm::host::Language::English},      {"gearsteel.trms", trm::host::Language::English},
        {"gears.trms", trm::host::Language::Russian},      {"gearparts.trms", trm::host::Language::Russian},
        {"gearinputs.trms", trm::host::Language::Russian}, {"gearsteel.trms", trm::host::Language::Russian},
        {"gearlimits.trms", trm::host::Language::Russian}, {"gearname_ru.trms", trm::host::Language::Russian},
    };
    int sessions = 0;
    for (const auto& play : plays) {
        NewProcess();
        const std::string settings = TempDir() + "/settings-" + std::to_string(++sessions);
        std::filesystem::create_directories(settings);
        setenv("TRM_SETTINGS_DIR", settings.c_str(), 1);
        const std::string what =
            std::string(play.example) + (play.language == trm::host::Language::Russian ? " (ru)" : " (en)");
        const int exit = PlayChecked(InLanguage(play.example, play.language), what, nullptr, play.language);
        ASSERT_EQ(exit, trm::host::kExitOk) << what << "\n" << m_err.str();
        EXPECT_GT(m_pictures, 0) << what;
    }
}

}  // namespace
