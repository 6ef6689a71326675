// What a gear part must be: every value within its part's table, the limits that join two
// values included. The broken states are planted as the faults leave them: a spur part with
// z = 0, a bevel part of tooth form II without a cutting head, one of form III on straight teeth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gearpartcheck.h"
#include "engine/gearpartvalues.h"
#include "involcatest.h"
#include "tmtyp/document.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "win/resource.h"
#include "win/text.h"

namespace involca::test {
namespace {

class GearPartCheckTest : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        StartPlugin();
        m_document = gpTmDocManager->newDocument();
        ASSERT_NE(m_document, nullptr);
    }

    // A gear part of the type named, its values as given.
    ITmIfaceEB98CA4F* Part(LPCWSTR type, std::initializer_list<std::pair<LPCWSTR, double>> values) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        part->behaviour = u"gear";
        TmParamItem item;
        item.SetName(u"strTheName");
        item.SetText(type);
        part->setParam(item);
        for (const auto& [name, value] : values) {
            item.SetName(name);
            item.SetDouble(value);
            part->setParam(item);
        }
        gpTmObjManager->appendObject(part);
        return part;
    }

    std::vector<std::string> Breaks() {
        std::vector<std::string> texts;
        for (const TmBrokenInvariant& broken : trm::CheckDocumentInvariants(*m_document))
            texts.push_back(broken.invariant + ": " + broken.values);
        return texts;
    }

    ITmDocument* m_document = nullptr;
};

TEST_F(GearPartCheckTest, EachValueOutsideItsPartsTableIsNamedWithTheRangeItTakes) {
    Part(u"SpurGear", {{u"m", 2}, {u"b", 20}, {u"z", 20}, {u"x", 0.2}});
    Part(u"BevelGear", {{u"sigma", 90}, {u"m", 3}, {u"z", 15}, {u"rForm", 1}, {u"dCutter", 0}});
    EXPECT_TRUE(Breaks().empty());

    Part(u"SpurGear", {{u"m", 2}, {u"b", 20}, {u"z", 0}});
    Part(u"BevelGear", {{u"sigma", 90}, {u"m", 3}, {u"z", 15}, {u"rForm", 2}, {u"rHeadAngle", 1}, {u"dCutter", 0}});
    Part(u"SpurGear", {{u"m", 0}, {u"z", 20}});
    Part(u"BevelGear", {{u"sigma", 90}, {u"m", 3}, {u"z", 15}, {u"beta", 0}, {u"rForm", 4}});
    EXPECT_EQ(Breaks(), (std::vector<std::string>{
                            "every value within its part's table: z = 0, the table takes whole numbers 5..1000",
                            "every value within its part's table: dCutter = 0, the table takes 1..5000 while rForm = 2",
                            "every value within its part's table: m = 0, the table takes more than 0 up to 100",
                            "every value within its part's table: rForm = 4 with beta = 0, the table takes form I only "
                            "for straight teeth",
                        }));
}

// A circular bevel part of form II whose shifts leave the pinion no dedendum: no head cuts it,
// and the check passed it. It is named in the geometry analysis's words; a head the pair does
// not take is named with the heads it takes, in a Russian session with commas, as the session
// writes numbers.
TEST_F(GearPartCheckTest, APairTheAnalysisRefusesIsNamedInItsWordsAndTheSessionsNumbers) {
    const std::initializer_list<std::pair<LPCWSTR, double>> pair = {
        {u"sigma", 90}, {u"beta", 35}, {u"m", 3}, {u"z", 20}, {u"z2", 40}, {u"b", 20}, {u"x2", 0}, {u"rForm", 2}, {u"rHeadAngle", 1}};
    ITmIfaceEB98CA4F* part = Part(u"BevelGear", pair);
    TmParamItem item;
    for (const auto& [name, value] : {std::pair{u"x", 2.0}, std::pair{u"dCutter", 40.0}}) {
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }
    const std::vector<std::string> english = Breaks();
    ASSERT_EQ(english.size(), 1u);
    EXPECT_NE(english[0].find("the dedendum of the teeth of the pinion at the outer end would be -2.36623 mm"), std::string::npos)
        << english[0];
    item.SetName(u"x");
    item.SetDouble(0.5);
    part->setParam(item);
    trm::SetUiLanguage(0x0419);
    const std::vector<std::string> russian = Breaks();
    trm::SetUiLanguage(0x0409);
    ASSERT_EQ(russian.size(), 1u);
    EXPECT_NE(russian[0].find("не меньше 47,4 мм"), std::string::npos) << russian[0];
}

// The same pair stored and read back: its words among the part's kept values read as one
// sentence, "...no gear part takes: these gears cannot mesh: ... It keeps them" (it read
// ": These gears ... nearer 0.. It keeps them"), and so in a Russian session.
TEST_F(GearPartCheckTest, AStoredPairTheAnalysisRefusesReadsAsOneSentence) {
    ITmIfaceEB98CA4F* part = Part(u"BevelGear", {{u"sigma", 90}, {u"beta", 35}, {u"m", 3}, {u"z", 20}, {u"z2", 40},
                                                  {u"b", 20}, {u"x", 2}, {u"x2", 0}, {u"rForm", 2}, {u"rHeadAngle", 1},
                                                  {u"dCutter", 40}});
    const struct {
        LANGID language;
        const char* clause;
    } sessions[] = {{0x0409, "takes: these gears cannot mesh: "},
                    {0x0419, "\xD0\xBC\xD0\xBE\xD0\xB6\xD0\xB5\xD1\x82: \xD1\x8D\xD1\x82\xD0\xB8 "}};  // "может: эти "
    for (const auto& session : sessions) {
        trm::SetUiLanguage(session.language);
        const std::string text = trm::ToUtf8(StoredOutOfRangeText(GearPartFaults(*part, part->parameters)).GetString());
        EXPECT_NE(text.find(session.clause), std::string::npos) << text;
        EXPECT_EQ(text.find(".."), std::string::npos) << text;
    }
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace involca::test
