// What a position leader must be: the zone its record keeps is the zone at its point, and the size
// it stores is the size a drawing gives it. The broken state is planted as the fault leaves it: a
// record that keeps the zone its leader left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "leadertest.h"
#include "specification/tmspecification.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/events.h"
#include "tmtyp/format.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"

namespace bomsheet::test {
namespace {

class LeaderCheckTest : public LeaderTest {
protected:
    CTmSpcLeader* DrawnLeader() {
        CTmSpcLeader* leader = NewLeader();
        leader->AddItem(Item(1, 0, u"1"));
        leader->SetHeadShape(kHeadBalloon);
        leader->SetOriginPoint(TmGePoint3d(50, 100, 0));
        leader->SetShelfPoint(TmGePoint3d(70, 120, 0));
        ITmGraphics* graphics = nullptr;
        trm::CreateRecordingGraphics(&graphics);
        EXPECT_EQ(leader->Draw(graphics), S_OK);
        graphics->Release();
        return leader;
    }

    static std::vector<std::string> Breaks(CTmSpcLeader* leader) {
        std::vector<TmBrokenInvariant> found;
        TmInvariantReport report(found, 1, leader->getWorkID(), "leader");
        leader->CheckInvariants(report);
        std::vector<std::string> texts;
        for (const TmBrokenInvariant& broken : found)
            texts.push_back(broken.invariant + ": " + broken.values);
        return texts;
    }

    // The leader's record in the document's specification keeps `zone` for its item.
    static void KeepZone(CTmSpcLeader* leader, LPCWSTR zone) {
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        ASSERT_NE(specification, nullptr);
        leader->SyncWithSpecification(specification, 1);
        SpcRecordContent content;
        ASSERT_TRUE(specification->GetRecordContent(TRMVariant(leader->getWorkID()), content));
        content.SetZone(0, zone);
        specification->SetRecordContent(content);
        specification->StoreInDocument(1);
        specification->Release();
    }
};

TEST_F(LeaderCheckTest, ALeaderDrawnAndRecordedWhereItStandsBreaksNothing) {
    CTmSpcLeader* leader = DrawnLeader();
    KeepZone(leader, u"");
    EXPECT_TRUE(Breaks(leader).empty());
}

TEST_F(LeaderCheckTest, ARecordKeepingTheZoneItsLeaderLeftIsNamed) {
    CTmSpcLeader* leader = DrawnLeader();
    KeepZone(leader, u"D4");
    EXPECT_EQ(Breaks(leader), std::vector<std::string>{"its record's zone is the zone at its point: item 1: the record "
                                                       "keeps \"D4\", its point is in \"\""});
}

// A copy's record whose leader copied from was erased used to keep that leader's content, and so
// its zone: the zone a record keeps is composed from the leaders in the drawing, where they stand.
TEST_F(LeaderCheckTest, ARecordKeepingTheZoneOfALeaderGoneFromTheDrawingIsNamed) {
    CTmSpcLeader* leader = DrawnLeader();
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    ASSERT_NE(specification, nullptr);
    ASSERT_EQ(specification->AddRecord(1), 1);
    leader->SyncWithSpecification(specification, 1);
    SpcRecordContent gone;
    gone.LeaderId = TRMVariant(trmWorkID().Generate());
    gone.Items.Add(Item(1, 0, u"1"));
    gone.SetZone(0, u"D4");
    specification->SetRecordContent(gone);
    specification->ApplyLeaderZones(specification->LeaderRecordIds(TRMVariant(leader->getWorkID())));
    specification->StoreInDocument(1);
    EXPECT_EQ(Breaks(leader), std::vector<std::string>{"its record's zone is the zone at its point: record 1: the "
                                                       "record keeps \"D4\", its leaders' points give \"\""});
    // The content of the leader gone taken away, the record is composed from the one left.
    specification->RemoveRecordContent(gone.LeaderId);
    specification->ApplyLeaderZones(specification->LeaderRecordIds(TRMVariant(leader->getWorkID())));
    specification->StoreInDocument(1);
    specification->Release();
    EXPECT_TRUE(Breaks(leader).empty());
}

// An item added since the leader was drawn used to leave the stored size of the last drawing,
// which the next drawing corrected; what it stores now is the size it draws.
TEST_F(LeaderCheckTest, ALeaderWhoseItemsGrewSinceItWasDrawnStoresTheSizeItDraws) {
    CTmSpcLeader* leader = DrawnLeader();
    leader->AddItem(Item(2, 0, u"12345"));
    EXPECT_EQ(Breaks(leader), std::vector<std::string>{});
}

// A sheet format put in, moved, resized or erased moves no leader, but the zone under its point
// changes: the leader's record takes the zone a leader placed fresh there gets (none off every
// sheet), as after a move of its own.
TEST_F(LeaderCheckTest, ARecordTakesTheZoneOfTheSheetChangedUnderItsLeader) {
    TmAddEventsSink(&LeaderSheetsSink(), 0, TmEventBit(kTmEventDocument));
    const auto update = [](ITmFormat* format) { EXPECT_EQ(gpTmObjManager->updateObject(format), S_OK); };
    const struct {
        const char* change;
        std::function<void(ITmFormat*)> make;
        const char* zone;
    } changes[] = {
        {"put in", [](ITmFormat*) {}, "D4"},
        {"moved", [&](ITmFormat* f) { f->TransformBy(TmGeMatrix3d::translation(TmGeVector3d(0, -100, 0))), update(f); }, "B4"},
        {"resized", [&](ITmFormat* f) { f->SetProperty(u"Format", TRMVariant(u"A3")), update(f); }, "D8"},
        {"moved off", [&](ITmFormat* f) { f->TransformBy(TmGeMatrix3d::translation(TmGeVector3d(100, 0, 0))), update(f); }, ""},
        {"erased", [](ITmFormat* f) { EXPECT_EQ(gpTmObjManager->eraseObject(f), S_OK); }, ""},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        ASSERT_NE(specification, nullptr);
        specification->AddRecord(1);
        CTmSpcLeader* leader = DrawnLeader();
        KeepZone(leader, u"");
        ITmFormat* format = trm::AddFormat(Document(), u"Sheet 1", 1, u"A4", TmGePoint3d());
        const trmWorkID formatId = format->getWorkID();
        change.make(format);
        EXPECT_EQ(Breaks(leader), std::vector<std::string>{});
        SpcRecordContent content;
        TrmStringW zone;
        ASSERT_TRUE(specification->GetRecordContent(TRMVariant(leader->getWorkID()), content));
        content.GetZone(0, zone);
        EXPECT_EQ(Utf8(zone), change.zone);
        TRMVariant kept;
        specification->GetRecord(1)->GetField(kSpcFieldZone, kept);
        EXPECT_EQ(Utf8(kept.ToText()), change.zone);
        // The next change starts from a drawing without them.
        specification->RemoveRecordContent(TRMVariant(leader->getWorkID()));
        specification->RemoveRecord(1);
        specification->StoreInDocument(1);
        specification->Release();
        gpTmObjManager->eraseObject(leader);
        if (ITmObject* left = Document()->findObject(formatId))
            gpTmObjManager->eraseObject(left);
    }
    TmRemoveEventsSink(&LeaderSheetsSink(), 0);
}

}  // namespace
}  // namespace bomsheet::test
