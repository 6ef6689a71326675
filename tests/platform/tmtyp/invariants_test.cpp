// The registry of what each kind of document object must be: a check runs on the objects of its
// kind only (a class, the parts of a behaviour, an item the document holds), each break names
// its object, invariant and values, an empty check takes one back, a reset forgets them all;
// and an undo is judged by the document's bytes from before its command.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/testfixture.h"
#include "testentity.h"

namespace {

class InvariantsTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        TestEntity::Register();
    }

    static TComPtr<ITmObject> AppendPart(LPCWSTR behaviour, double x) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        part->behaviour = behaviour;
        part->origin = TmGePoint3d(x, 0, 0);
        gpTmObjManager->appendObject(part);
        return object;
    }

    std::vector<std::string> Breaks() {
        std::vector<std::string> texts;
        for (const TmBrokenInvariant& broken : trm::CheckDocumentInvariants(*Document()))
            texts.push_back(broken.Text());
        return texts;
    }
};

// A part keeps its origin at x 0 or more, a test entity a number below 10.
void CheckOrigin(ITmObject& object, TmInvariantReport& report) {
    const auto& part = dynamic_cast<ITmIfaceEB98CA4F&>(object);
    if (part.origin.x < 0)
        report.Broken("its origin lies right of the axis", "x " + trm::InvariantNumber(part.origin.x));
}

void CheckNumber(ITmObject& object, TmInvariantReport& report) {
    if (const auto& entity = dynamic_cast<TestEntity&>(object); entity.number >= 10)
        report.Broken("its number is below 10", std::to_string(entity.number));
}

TEST_F(InvariantsTest, EachCheckJudgesTheObjectsOfItsKindAndNamesObjectInvariantAndValues) {
    trm::RegisterPartCheck(u"pipe", CheckOrigin);
    trm::RegisterObjectCheck(kTestEntityClass, CheckNumber);
    AppendPart(u"pipe", 5);
    AppendPart(u"pipe", -2);
    // A part of another behaviour is no pipe: the pipes' check leaves it alone.
    AppendPart(u"gear", -3);
    const TComPtr<ITmObject> entity = AppendTestEntity(12, u"twelve");
    EXPECT_EQ(Breaks(), (std::vector<std::string>{"object 2 (Parametric part): its origin lies right of the axis (x -2)",
                                                  "object 4 (Test entity): its number is below 10 (12)"}));

    dynamic_cast<TestEntity*>(entity.Get())->number = 3;
    trm::RegisterPartCheck(u"pipe", {});
    EXPECT_TRUE(Breaks().empty());
}

TEST_F(InvariantsTest, AnItemCheckRunsOnlyOnADocumentHoldingTheItem) {
    int runs = 0;
    trm::RegisterItemCheck(u"Notes", [&](ITmDocument&, TmInvariantReport& report) {
        ++runs;
        report.Broken("its notes are read", "none");
    });
    EXPECT_TRUE(Breaks().empty());
    TObjPtr<ITrmStream> stream;
    ASSERT_EQ(trmCreateStream(&stream.p, 0), S_OK);
    stream->writeInt(1);
    ASSERT_EQ(Document()->writeItem(u"Notes", stream.p, 1), S_OK);
    EXPECT_EQ(Breaks(), std::vector<std::string>{"the document's Notes: its notes are read (none)"});
    EXPECT_EQ(runs, 1);
}

TEST_F(InvariantsTest, AnUndoIsJudgedByTheBytesFromBeforeItsCommand) {
    const TComPtr<ITmObject> entity = AppendTestEntity(1, u"one");
    const std::optional<std::string> before = trm::DocumentBytes(*Document());
    ASSERT_TRUE(before);
    EXPECT_FALSE(trm::UndoBreak(*Document(), *before));

    dynamic_cast<TestEntity*>(entity.Get())->name = u"one changed and not taken back";
    const std::optional<TmBrokenInvariant> broken = trm::UndoBreak(*Document(), *before);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->number, 0);
    EXPECT_EQ(broken->invariant, "an undo gives back the bytes from before the command");
    EXPECT_NE(broken->values.find(std::to_string(before->size()) + " bytes before the command"), std::string::npos);
}

// A check that needs an index of the whole document reads the document once per check of it, not
// once per object: with 4,000 parts the index is built once, and a part added afterwards (the next
// command) is in the index of the next check, never in a stale one.
TEST_F(InvariantsTest, AnIndexOfTheDocumentIsBuiltOncePerCheckAndReadAnewByTheNext) {
    int builds = 0;
    std::size_t indexed = 0;
    trm::RegisterPartCheck(u"pipe", [&](ITmObject&, TmInvariantReport&) {
        std::any& memo = trm::CheckMemo("test: the parts");
        if (!memo.has_value()) {
            ++builds;
            memo = Document()->objectCount();
        }
        indexed = static_cast<std::size_t>(std::any_cast<INT>(memo));
    });
    for (int i = 0; i < 4000; ++i)
        AppendPart(u"pipe", i);
    EXPECT_TRUE(Breaks().empty());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(indexed, 4000u);

    AppendPart(u"pipe", 1);
    EXPECT_TRUE(Breaks().empty());
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(indexed, 4001u);
    EXPECT_FALSE(trm::CheckMemo("test: the parts").has_value());
}

}  // namespace
