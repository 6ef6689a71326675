// What a gear part must be: every value within its part's table, the limits that join two
// values included. The broken states are planted as the faults leave them: a spur part with
// z = 0, a bevel part of tooth form II without a cutting head, one of form III on straight teeth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gearpartcheck.h"
#include "involcatest.h"
#include "tmtyp/document.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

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

}  // namespace
}  // namespace involca::test
