// The position leader entity: its parameters and items, grips, layer, the exchange of items
// with the specification, the binding of a copied leader, the end of its part, and the
// interactive placement.
#include <gtest/gtest.h>

#include <functional>

#include "leadertest.h"
#include "specification/linkedfiles.h"
#include "specification/specentity.h"
#include "specification/tmspecification.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stylemanager.h"
#include "win/hostidentity.h"

namespace bomsheet::test {
namespace {

// The project-interaction object: the records it was told of.
std::vector<INT> gAddedRecords;

class RecordingProject : public ITmObject, public IProjectInteraction {
public:
    RecordingProject() { addInterface(IID_IProjectInteraction, static_cast<IProjectInteraction*>(this)); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return ITmObject::QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return ITmObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ITmObject::Release(); }
    HRESULT getSpecificationEntity(trmWorkID&, INT) override { return E_FAIL; }
    HRESULT recordAdded(const trmWorkID&, INT record) override {
        gAddedRecords.push_back(record);
        return S_OK;
    }
    HRESULT recordRemoved(const trmWorkID&, INT) override { return S_OK; }
};

HRESULT CreateRecordingProject(ITmObject** out) {
    *out = new RecordingProject;
    return S_OK;
}

class LeaderEntityTest : public LeaderTest {
protected:
    void SetUp() override {
        LeaderTest::SetUp();
        gAddedRecords.clear();
        gpTmObjManager->registerClass(IID_IProjectInteraction, CreateRecordingProject, u"Project", -1, u"Project", 0);
    }
};

TEST_F(LeaderEntityTest, ParametersItemsAndInterface) {
    CTmSpcLeader* leader = NewLeader({7, 8});
    ITmSpcLeader* asked = nullptr;
    ASSERT_EQ(leader->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked, static_cast<ITmSpcLeader*>(leader));
    asked->Release();

    // A stored diameter of 0 follows the text height.
    leader->SetTextHeight(5.0);
    leader->SetHeadDiameter(0.0);
    EXPECT_DOUBLE_EQ(leader->GetHeadDiameter(), 15.0);
    leader->SetHeadDiameter(12.0);
    EXPECT_DOUBLE_EQ(leader->GetHeadDiameter(), 12.0);
    // An empty text style goes back to the platform's.
    leader->SetTextStyle(u"Narrow");
    EXPECT_EQ(Utf8(leader->GetTextStyle()), "Narrow");
    leader->SetTextStyle(u"");
    EXPECT_EQ(Utf8(leader->GetTextStyle()), "Standard");
    EXPECT_TRUE(leader->UsesTextStyle(u"STANDARD"));
    EXPECT_EQ(leader->RenameTextStyle(u"standard", u"Wide"), S_OK);
    EXPECT_EQ(leader->RenameTextStyle(u"Standard", u"Other"), S_FALSE);
    EXPECT_EQ(Utf8(leader->GetTextStyle()), "Wide");

    // Out-of-range removals change nothing; removing all drops the snapshots too.
    leader->RemoveItem(2);
    leader->RemoveItem(-1);
    EXPECT_EQ(leader->GetItemCount(), 2);
    CSpecification* specification = NewSpec();
    const INT record = Add(specification, {{kSpcFieldName, TRMVariant(u"Bolt")}});
    SpcRecordContent content;
    content.LeaderId = TRMVariant(leader->getWorkID());
    content.Items.Add(Item(record));
    specification->SetRecordContent(content);
    leader->SyncWithSpecification(specification, 0);
    EXPECT_EQ(leader->Snapshots().size(), 1u);
    leader->RemoveAllItems();
    EXPECT_EQ(leader->GetItemCount(), 0);
    EXPECT_TRUE(leader->Snapshots().empty());
}

// The host's notices: write access, and the drawing's current scale.
TEST_F(LeaderEntityTest, NoticesOfWriteAccessAndScale) {
    CTmSpcLeader* leader = NewLeader({7});
    gpTmStyleManager->setCurrent(0, u"Standard", 2.5, 0);
    EXPECT_EQ(leader->OnNotify(256, nullptr), S_OK);
    EXPECT_DOUBLE_EQ(leader->GetScale(), 2.5);
    EXPECT_EQ(leader->OnNotify(1, nullptr), S_OK);
    EXPECT_EQ(leader->OnNotify(2, nullptr), E_NOTIMPL);
}

TEST_F(LeaderEntityTest, GripsAndTransforms) {
    CTmSpcLeader* leader = NewLeader();
    leader->SetOriginPoint(TmGePoint3d(0, 0, 0));
    leader->SetShelfPoint(TmGePoint3d(10, 10, 0));
    TrmArray<INT> shelf, origin;
    shelf.Add(1);
    origin.Add(0);
    leader->MoveGripPoints(shelf, TmGeVector3d(5, 0, 0));
    TmGePoint3d point;
    leader->GetShelfPoint(point);
    EXPECT_EQ(point, TmGePoint3d(15, 10, 0));
    TrmArray<TmGePoint3d> grips;
    leader->GetGripPoints(grips, 0);
    EXPECT_EQ(grips.GetSize(), 2);

    // Without a leader line the shelf goes with the origin, and only the origin is a grip.
    leader->SetOriginMark(kOriginNoLine);
    leader->MoveGripPoints(origin, TmGeVector3d(1, 2, 0));
    leader->GetShelfPoint(point);
    EXPECT_EQ(point, TmGePoint3d(1, 2, 0));
    grips.RemoveAll();
    leader->GetGripPoints(grips, 0);
    EXPECT_EQ(grips.GetSize(), 1);

    TmGeMatrix3d move;
    move.setToTranslation(TmGeVector3d(0, 0, 3));
    leader->TransformBy(move);
    leader->GetOriginPoint(point);
    EXPECT_EQ(point, TmGePoint3d(1, 2, 0));
}

// A leader lies in the drawing's plane: a point off it, from any door, is laid onto it, as the
// reader lays a stored one; what a move stores is then what the next session reads.
TEST_F(LeaderEntityTest, EveryPointALeaderTakesLiesInTheDrawingsPlane) {
    TmGeMatrix3d lift;
    lift.setToTranslation(TmGeVector3d(10, 20, 5));
    TrmArray<INT> origin, shelf;
    origin.Add(0);
    shelf.Add(1);
    const struct {
        const char* door;
        std::function<void(CTmSpcLeader*)> take;
    } doors[] = {
        {"set points", [](CTmSpcLeader* l) { l->SetOriginPoint(TmGePoint3d(1, 2, 7)), l->SetShelfPoint(TmGePoint3d(3, 4, -7)); }},
        {"move", [&](CTmSpcLeader* l) { l->TransformBy(lift); }},
        {"grips", [&](CTmSpcLeader* l) { l->MoveGripPoints(origin, TmGeVector3d(0, 0, 2)), l->MoveGripPoints(shelf, TmGeVector3d(1, 0, -2)); }},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.door);
        CTmSpcLeader* leader = NewLeader({1});
        leader->SetOriginPoint(TmGePoint3d(50, 100, 0));
        leader->SetShelfPoint(TmGePoint3d(80, 150, 0));
        door.take(leader);
        TmGePoint3d from, to;
        leader->GetOriginPoint(from);
        leader->GetShelfPoint(to);
        EXPECT_EQ(from.z, 0.0);
        EXPECT_EQ(to.z, 0.0);
        TObjPtr<ITrmStream> stream;
        ASSERT_EQ(trmCreateStream(&stream.p, 0), S_OK);
        ASSERT_EQ(leader->Save(stream.p), S_OK);
        CTmSpcLeader* read = NewLeader();
        stream->seek(0, kTrmSeekStart);
        ASSERT_EQ(read->Load(stream.p), S_OK);
        TObjPtr<ITrmStream> again;
        ASSERT_EQ(trmCreateStream(&again.p, 0), S_OK);
        ASSERT_EQ(read->Save(again.p), S_OK);
        TrmStringW first, second;
        stream->toText(first);
        again->toText(second);
        EXPECT_TRUE(first == second) << "saved, read and saved again gives other bytes";
    }
}

TEST_F(LeaderEntityTest, HiddenItemsMoveTheLeaderToTheUnplottedLayer) {
    CTmSpcLeader* leader = NewLeader({4});
    SpcLeaderItem item;
    leader->GetItem(0, item);
    item.Shown = 0;
    leader->SetItem(0, item);
    leader->UpdateLayer();
    TrmStringW layer;
    leader->entityPart()->getLayer(layer);
    EXPECT_EQ(Utf8(layer), "Defpoints");
    EXPECT_EQ(leader->GetBoundLeaderId(), leader->getWorkID());

    gpTmDefParamManager->setDefaultValue(kLeaderDefaultLayer, TRMVariant(u"Positions"));
    item.Shown = 1;
    leader->SetItem(0, item);
    leader->UpdateLayer();
    leader->entityPart()->getLayer(layer);
    EXPECT_EQ(Utf8(layer), "Positions");
}

// Mode 1 writes the items with the links of their parts; mode 0 reads them back through those
// links, sorted, with fresh snapshots. A part that no longer counts loses its link.
TEST_F(LeaderEntityTest, SynchronisationBothWays) {
    CSpecification* specification = NewSpec();
    const INT bolt = Add(specification, {{kSpcFieldPosition, TRMVariant(4)}, {kSpcFieldName, TRMVariant(u"Bolt")}});
    const INT nut = Add(specification, {{kSpcFieldPosition, TRMVariant(2)}, {kSpcFieldName, TRMVariant(u"Nut")}});
    ITmIfaceEB98CA4F* part = NewPart(u"Bolt M8");
    ITmIfaceEB98CA4F* gone = NewPart(u"Washer");
    CTmSpcLeader* leader = NewLeader();
    SpcLeaderItem linked = Item(bolt, 4);
    linked.ObjectId = TRMVariant(part->getWorkID());
    SpcLeaderItem lost = Item(nut, 2);
    lost.ObjectId = TRMVariant(gone->getWorkID());
    leader->AddItem(linked);
    leader->AddItem(lost);
    gone->objectFlags() |= 0x8000000;  // no longer counted in the specification

    EXPECT_EQ(leader->SyncWithSpecification(specification, 1), 1);
    SpcRecordContent content;
    ASSERT_TRUE(specification->GetRecordContent(TRMVariant(leader->getWorkID()), content));
    ASSERT_EQ(content.Items.GetSize(), 2);
    EXPECT_EQ(content.Items.GetAt(0).ObjectId.ToWorkID(), part->getWorkID());
    EXPECT_TRUE(content.Items.GetAt(1).ObjectId.IsEmpty());
    SpcLinkEntry entry;
    ASSERT_TRUE(specification->GetLinkEntry(TRMVariant(part->getWorkID()), entry));
    EXPECT_EQ(entry.RecordId, bolt);

    leader->RemoveAllItems();
    specification->UpdateRecordContent(TRMVariant(leader->getWorkID()));
    leader->SyncWithSpecification(specification, 0);
    EXPECT_EQ(Items(leader), "2/" + std::to_string(nut) + "/2 4/" + std::to_string(bolt) + "/4");
    EXPECT_EQ(leader->Snapshots().at(bolt).at(kSpcFieldName).ToText(), TrmStringW(u"Bolt"));
    EXPECT_EQ(leader->SyncWithSpecification(nullptr, 0), 0);
}

// The items follow the attached assembly: a pending item finds its component by name, every
// other component shown in the drawing gets an item, a hidden one none.
TEST_F(LeaderEntityTest, ItemsFollowTheComponentsOfTheAttachedPart) {
    ITmIfaceEB98CA4F* pin = NewPart(u"Pin");
    ITmIfaceEB98CA4F* plate = NewPart(u"Plate");
    ITmIfaceEB98CA4F* hidden = NewPart(u"Hidden");
    hidden->objectFlags() |= 0x8000000;
    ITmIfaceEB98CA4F* assembly = NewPart(u"Assembly");
    for (ITmIfaceEB98CA4F* part : {pin, plate, hidden})
        assembly->components.Add(part->getWorkID());
    CTmSpcLeader* leader = NewLeader();
    SpcLeaderItem waiting = Item(-1);
    waiting.Name = u"Pin";
    waiting.Pending = 1;
    leader->AddItem(waiting);
    leader->SetAttachedObjectId(assembly->getWorkID());
    EXPECT_EQ(leader->ResolveItemObjects(nullptr, 0), 1);
    ASSERT_EQ(leader->GetItemCount(), 2);
    SpcLeaderItem item;
    leader->GetItem(0, item);
    EXPECT_EQ(item.ObjectId.ToWorkID(), pin->getWorkID());
    EXPECT_EQ(item.Pending, 0);
    leader->GetItem(1, item);
    EXPECT_EQ(item.ObjectId.ToWorkID(), plate->getWorkID());
}

// A copied leader brings snapshots of its records: a free id is recreated with the snapshot
// (Position 0), a taken id is matched by name, mark and performance and left as it is, and
// the project hears of both.
TEST_F(LeaderEntityTest, AddToSpecificationMatchesAndCreatesRecords) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* source = NewSpec();
    const INT bolt = Add(source, {{kSpcFieldPosition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Bolt")}, {kSpcFieldMark, TRMVariant(u"M8")}});
    const INT pin = Add(source, {{kSpcFieldPosition, TRMVariant(5)}, {kSpcFieldName, TRMVariant(u"Pin")}, {kSpcFieldMark, TRMVariant(u"2x10")}});
    CTmSpcLeader* leader = NewLeader({bolt, pin});
    leader->SyncWithSpecification(source, 1);
    leader->SyncWithSpecification(source, 0);

    CSpecification* target = entity->GetSpecification();
    // Another record has the bolt's id; the bolt itself is there under another one.
    ASSERT_EQ(target->AddRecord(bolt), bolt);
    target->SetRecordField(bolt, kSpcFieldName, TRMVariant(u"Stud"));
    const INT twin = target->AddRecord(50);
    target->SetRecordField(twin, kSpcFieldName, TRMVariant(u"Bolt"));
    target->SetRecordField(twin, kSpcFieldMark, TRMVariant(u"M8"));
    target->SetRecordField(twin, kSpcFieldCount, TRMVariant(6));
    EXPECT_TRUE(leader->AddToSpecification(target));

    EXPECT_EQ(leader->GetOwnerObjectId(), entity->getWorkID());
    EXPECT_EQ(leader->GetBoundLeaderId(), leader->getWorkID());
    std::vector<INT> records;
    for (INT i = 0; i < leader->GetItemCount(); ++i) {
        SpcLeaderItem item;
        leader->GetItem(i, item);
        records.push_back(item.RecordId);
    }
    // Read back sorted: neither record has a position yet, so by record id.
    EXPECT_EQ(records, (std::vector<INT>{pin, twin}));
    EXPECT_EQ(Get(target, twin, kSpcFieldCount).ToInt(), 6);
    EXPECT_EQ(Get(target, twin, kSpcFieldPosition).GetType(), TRMVT_EMPTY);
    EXPECT_EQ(Utf8(Get(target, pin, kSpcFieldName).ToText()), "Pin");
    EXPECT_EQ(Get(target, pin, kSpcFieldPosition).ToInt(), 0);
    // The matched record is reported as added too.
    EXPECT_EQ(gAddedRecords, (std::vector<INT>{twin, pin}));
    EXPECT_FALSE(leader->AddToSpecification(nullptr));
    target->Release();
}

// Outside document mode the leader is a dependent of its part; when the part goes, the leader
// removes itself from inside the platform's call, with the records nothing else uses.
TEST_F(LeaderEntityTest, LeaderEndsWithItsPart) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    const INT own = Add(specification, {{kSpcFieldName, TRMVariant(u"Bracket")}});
    const INT shared = Add(specification, {{kSpcFieldName, TRMVariant(u"Screw")}, {kSpcFieldFlags, TRMVariant(0x2)}});
    ITmIfaceEB98CA4F* part = NewPart(u"Bracket");
    CTmSpcLeader* other = NewLeader({shared});
    other->SetOwnerObjectId(entity->getWorkID());
    other->SyncWithSpecification(specification, 1);
    CTmSpcLeader* leader = NewLeader({own, shared});
    leader->SetOwnerObjectId(entity->getWorkID());
    leader->SetAttachedObjectId(part->getWorkID());
    leader->SyncWithSpecification(specification, 1);
    const trmWorkID leaderId = leader->getWorkID();
    EXPECT_EQ(part->platformPart()->dependents().GetSize(), 1);
    EXPECT_EQ(leader->OnLinkedObjectEvent(nullptr, 2), E_INVALIDARG);

    ASSERT_EQ(gpTmObjManager->eraseObject(part), S_OK);
    EXPECT_EQ(gpTmObjManager->getObject(leaderId), nullptr);
    EXPECT_EQ(specification->GetRecord(own), nullptr);
    ASSERT_NE(specification->GetRecord(shared), nullptr);
    EXPECT_EQ(Get(specification, shared, kSpcFieldFlags).ToInt(), 0);
    specification->Release();
}

// ---------------------------------------------------------------------------------------------
// Placement

class LeaderPlacementTest : public LeaderTest {};

TEST_F(LeaderPlacementTest, TwoPicksPlaceANewLeaderOnAPart) {
    ITmIfaceEB98CA4F* part = NewPart(u"Flange");
    Script("pick object 1\nmove 40,25,0\npick 30,20,0\n");
    CSpcLeaderMaker maker{trmWorkID()};
    ASSERT_TRUE(maker.PlaceLeader(0));
    ITmSpcLeader* leader = GetSpcLeader(maker.GetLeaderId());
    ASSERT_NE(leader, nullptr);
    TmGePoint3d origin, shelf;
    leader->GetOriginPoint(origin);
    leader->GetShelfPoint(shelf);
    EXPECT_EQ(origin, TmGePoint3d(0, 0, 0));
    EXPECT_EQ(shelf, TmGePoint3d(30, 20, 0));
    EXPECT_EQ(leader->GetAttachedObjectId(), part->getWorkID());
    // Outside document mode the leader joins the part's dependents; the highlight is gone.
    EXPECT_EQ(part->platformPart()->dependents().GetSize(), 1);
    EXPECT_FALSE(gpTmObjManager->isHighlighted(part->getWorkID()));
    EXPECT_EQ(leader->GetNewLeaderFlag(), 0);
    leader->Release();
}

TEST_F(LeaderPlacementTest, OneNewLeaderPerPlacementUnlessCancelled) {
    struct Case {
        const char* name;
        bool documentMode;
        INT originMark;
        const char* script;
        bool placed;
        BYTE newFlag;
    };
    const Case cases[] = {
        {"cancel at the first point", false, 1, "esc\n", false, 0},
        {"cancel at the shelf point", false, 1, "pick 1,1,0\nesc\n", false, 0},
        {"no leader line: one pick", false, kOriginNoLine, "pick 5,5,0\n", true, 0},
        {"document mode marks the new leader", true, 1, "pick 1,1,0\npick 9,9,0\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trm::SetCurrentHost(c.documentMode ? trm::kInventorHost : trm::kDwgHost);
        gpTmDefParamManager->setDefaultValue(kLeaderOriginMark, TRMVariant(c.originMark));
        const INT before = gpTmObjManager->counters().erased;
        Script(c.script);
        CSpcLeaderMaker maker{trmWorkID()};
        EXPECT_EQ(maker.PlaceLeader(0), c.placed);
        ITmSpcLeader* leader = GetSpcLeader(maker.GetLeaderId());
        EXPECT_EQ(leader != nullptr, c.placed);
        EXPECT_EQ(gpTmObjManager->counters().erased - before, c.placed ? 0 : 1);
        if (!leader)
            continue;
        EXPECT_EQ(leader->GetNewLeaderFlag(), c.newFlag);
        TmGePoint3d origin, shelf;
        leader->GetOriginPoint(origin);
        leader->GetShelfPoint(shelf);
        EXPECT_EQ(origin == shelf, c.originMark == kOriginNoLine);
        leader->Release();
    }
}

// A leader already in the drawing keeps itself and its points when its placement is cancelled;
// a cancelled placement opens no editor.
TEST_F(LeaderPlacementTest, CancelledPlaceAndEditKeepsALeaderThatWasThere) {
    CTmSpcLeader* leader = NewLeader();
    leader->SetOriginPoint(TmGePoint3d(1, 2, 0));
    leader->SetShelfPoint(TmGePoint3d(3, 4, 0));
    INT editors = 0;
    gEditBomsheet = [&](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) { return ++editors; };
    Script("pick 50,50,0\nesc\n");
    EXPECT_EQ(leader->PlaceAndEdit(0), 1);
    EXPECT_EQ(gpTmObjManager->getObject(leader->getWorkID()), leader);
    TmGePoint3d origin, shelf;
    leader->GetOriginPoint(origin);
    leader->GetShelfPoint(shelf);
    EXPECT_EQ(origin, TmGePoint3d(1, 2, 0));
    EXPECT_EQ(shelf, TmGePoint3d(3, 4, 0));
    EXPECT_EQ(editors, 0);

    // A leader the placement commits itself goes again on a cancel.
    ITmObject* object = nullptr;
    CreateSpcLeaderObject(&object);
    auto* fresh = dynamic_cast<CTmSpcLeader*>(object);
    Script("esc\n");
    EXPECT_EQ(fresh->PlaceAndEdit(0), 1);
    EXPECT_EQ(gpTmObjManager->getObject(fresh->getWorkID()), nullptr);
    object->Release();

    // Placed, the document's editor opens at the leader in mode 1.
    trm::SetCurrentHost(trm::kInventorHost);
    SpcEditorParams seen;
    gEditBomsheet = [&](CSpecification*, SpcEditorParams* params, ISpcDlgReactor*) {
        seen = *params;
        return 1;
    };
    Script("pick 5,5,0\npick 6,6,0\n");
    EXPECT_EQ(leader->PlaceAndEdit(0), S_OK);
    EXPECT_EQ(seen.LeaderId.ToWorkID(), leader->getWorkID());
    EXPECT_EQ(seen.Mode, 1);
}

// The editor's "add a leader for this record": the user places a new leader (or picks one)
// and the record becomes its item.
TEST_F(LeaderPlacementTest, EntityAddsALeaderForARecord) {
    CTmSpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    const INT record = Add(specification, {{kSpcFieldName, TRMVariant(u"Shaft")}, {kSpcFieldPosition, TRMVariant(7)}});
    gEditBomsheet = [](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) { return 1; };
    Script("pick 10,0,0\npick 20,10,0\n");
    EXPECT_TRUE(entity->AddLeaderForRecord(record));
    trmWorkIDArray leaders;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcLeader), leaders);
    ASSERT_EQ(leaders.GetSize(), 1);
    ITmSpcLeader* leader = GetSpcLeader(leaders.GetAt(0));
    const INT number = leader->platformPart()->number();
    ASSERT_EQ(leader->GetItemCount(), 1);
    SpcLeaderItem item;
    leader->GetItem(0, item);
    EXPECT_EQ(item.RecordId, record);
    EXPECT_EQ(Utf8(item.Label), "7");
    EXPECT_EQ(leader->GetOwnerObjectId(), entity->getWorkID());
    leader->Release();

    // Picking that leader again in the reactor's mode 1 gives it back without a new one.
    Script("pick object " + std::to_string(number) + "\n");
    CSpcDlgReactor reactor;
    TRMVariant picked;
    EXPECT_EQ(reactor.PickLeader(specification, record, picked, 1), 0);
    EXPECT_EQ(picked.ToWorkID(), leaders.GetAt(0));
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcLeader), leaders);
    EXPECT_EQ(leaders.GetSize(), 1);
    Script("esc\n");
    EXPECT_EQ(reactor.PickLeader(specification, record, picked, 1), -1);
    specification->Release();
}

}  // namespace
}  // namespace bomsheet::test
