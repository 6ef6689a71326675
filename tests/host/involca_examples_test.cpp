// The gear examples played as trmhost plays them (the plug-ins loaded, the DWG-type host),
// and what the document holds afterwards: the gear parts' links and values, the analyses the
// part dialogs and the input dialogs made, and the pictures of the dialogs they played.
#include <gtest/gtest.h>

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
#include "trmtest/fixture.h"
#include "win/text.h"

#include "examplesession.h"

namespace {

// The gear examples on the DWG-type host, with the lines a person adds in the same session.
class GearExample : public ExampleSession {
protected:
    int Play(const std::string& example, const std::string& more, std::function<void(ITmDocument&)> look) {
        return PlayText("play \"" + std::string(TRM_EXAMPLES_DIR) + "/" + example + "\"\n" + more, trm::kDwgHost,
                        "gears.trmdoc", std::move(look));
    }

    bool Pictured(const char* name) const { return std::filesystem::exists(TempDir() + "/build/demo/" + name); }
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
// the distance its teeth give; each dialog played left its picture.
TEST_F(GearExample, TheInputDialogsHelpersLeaveTheirWorkInTheAnalyses) {
    std::string pinionSteel, gearSteel;
    double cycles[2] = {0, 0}, distance = 0;
    const int exit = Play("gearinputs.trms", "", [&](ITmDocument&) {
        const Analyses all;
        if (ITmCalculator* design = all.Named("Mixer drive, own steel")) {
            pinionSteel = Text(*design, 189);
            gearSteel = Text(*design, 202);
            cycles[0] = Param(*design, 5);
            cycles[1] = Param(*design, 6);
        }
        if (ITmCalculator* check = all.Named("Mixer drive check"))
            distance = Param(*check, 229);
    });
    ASSERT_EQ(exit, trm::host::kExitOk) << m_err.str();
    EXPECT_EQ(pinionSteel, "40ХН");
    EXPECT_EQ(gearSteel, "40ХН");
    EXPECT_EQ(cycles[0], 900);
    EXPECT_EQ(cycles[1], 850);
    EXPECT_EQ(distance, 60);
    for (const char* picture : {"gear_palette.png", "gear_materials.png", "gear_material_properties.png",
                                "gear_material_values.png", "gear_set_editor.png", "gear_parameter_editor.png",
                                "gear_distance_conflict.png"})
        EXPECT_TRUE(Pictured(picture)) << picture;
}

}  // namespace
