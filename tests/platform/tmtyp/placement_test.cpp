// The placement service: its stream round trip (and a list written before the tube sizes came)
// and its role as the flange editor that places and replaces the flange pair of a joint.
#include <gtest/gtest.h>

#include "tmtyp/parametricpart.h"
#include "tmtyp/placement.h"
#include "tmtyp/testfixture.h"
#include "trmgeometry.h"

namespace {

// The fixture creates the service through the object manager, as a caller would, and reaches its
// interface by a dynamic cast. m_object holds the reference that keeps the service alive;
// m_service is only a plain view of the same object and must not outlive it.
class PlacementTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        m_object = object;
        m_service = dynamic_cast<ITmPlacementService*>(object.Get());
        ASSERT_NE(m_service, nullptr);
    }

    // The work plane "WP1" of a flange part.
    static TmParamItem FacePlane(const trmWorkID& flange, LPCWSTR plane = u"WP2") {
        // The item stays at its defaults when the part is missing or lacks the plane. The checks
        // here do not stop the test, so a failed lookup shows up again in the caller's comparison
        // of point and vector.
        TmParamItem item;
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(flange));
        EXPECT_NE(part, nullptr);
        if (part)
            part->parameters.Find(plane, item);
        return item;
    }

    TComPtr<ITmObject> m_object;
    ITmPlacementService* m_service = nullptr;
};

PartPlacement JointAt(const TmGePoint3d& point) {
    PartPlacement record;
    record.origin = point;
    // The length of 2 is deliberate: the tests expect unit plane vectors and offsets that do not
    // grow with it.
    record.direction = TmGeVector3d(0, 0, 2);
    record.diameter = 57;
    record.wall = 3.5;
    return record;
}

TEST_F(PlacementTest, FlangePairIsPlacedOnBothSidesOfTheJointPlane) {
    PartPlacement record = JointAt(TmGePoint3d(10, 0, 0));
    // With the joint at (10, 0, 0) and the direction along Z, the WP2 planes are expected at z = 1
    // for the first flange and z = -1 for the second.
    ASSERT_EQ(m_service->doPlacement(record, false, nullptr), S_OK);
    ASSERT_FALSE(record.objectIds[0].IsNull());
    ASSERT_FALSE(record.objectIds[1].IsNull());
    const TmParamItem first = FacePlane(record.objectIds[0]);
    const TmParamItem second = FacePlane(record.objectIds[1]);
    EXPECT_EQ(first.point, TmGePoint3d(10, 0, 1)) << "on the side of the first segment";
    EXPECT_EQ(first.vector, TmGeVector3d(0, 0, 1));
    EXPECT_EQ(second.point, TmGePoint3d(10, 0, -1));
    // The other plane lies on the joint plane and faces the other flange.
    const TmParamItem joint = FacePlane(record.objectIds[0], u"WP1");
    EXPECT_EQ(joint.point, TmGePoint3d(10, 0, 0));
    EXPECT_EQ(joint.vector, TmGeVector3d(0, 0, -1));
    TRMVariant size;
    dynamic_cast<ITmEntity*>(gpTmObjManager->getObject(record.objectIds[0]))->GetProperty(u"B", size);
    EXPECT_EQ(size.ToDouble(), 57.0);

    // Editing a copy puts a new pair in place of the old one.
    PartPlacement copy = record;
    // The copy starts with the ids of the first pair. The edit must write new ids into the copy
    // and remove the old objects, so the ids left in record no longer resolve.
    ASSERT_EQ(m_service->editCopy(copy, true, 0), S_OK);
    EXPECT_NE(copy.objectIds[0], record.objectIds[0]);
    EXPECT_EQ(gpTmObjManager->getObject(record.objectIds[0]), nullptr);
    EXPECT_NE(gpTmObjManager->getObject(copy.objectIds[1]), nullptr);
    EXPECT_EQ(EventsOf("placement"), (std::vector<std::string>{"doPlacement two-sided", "editCopy one segment"}));

    PartPlacement still;
    // A default record has no direction, so the call is refused before it fills in any id.
    EXPECT_EQ(m_service->doPlacement(still, true, nullptr), E_INVALIDARG) << "no direction";
    EXPECT_TRUE(still.objectIds[0].IsNull());
    gpTmDocManager->closeDocument(Document());
    record = JointAt(TmGePoint3d());
    EXPECT_EQ(m_service->doPlacement(record, true, nullptr), E_FAIL) << "no document";
}

TEST_F(PlacementTest, PlacementsRoundTripAndOldListsReadWithoutSizes) {
    TrmArray<PartPlacement> placements;
    placements.Add(JointAt(TmGePoint3d(1, 2, 3)));
    ITrmStream* raw = nullptr;
    ASSERT_EQ(trmCreateStream(&raw, 0), S_OK);
    TComPtr<ITrmStream> stream(raw);
    // The smart pointer took its own reference, so the one from trmCreateStream is given back
    // here; otherwise the stream would leak.
    raw->Release();
    ASSERT_EQ(m_service->writePlacements(placements, stream.Get()), S_OK);
    stream->seek(0, kTrmSeekStart);
    TrmArray<PartPlacement> read;
    ASSERT_EQ(m_service->readPlacements(stream.Get(), read), S_OK);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read.GetAt(0).origin, TmGePoint3d(1, 2, 3));
    EXPECT_EQ(read.GetAt(0).wall, 3.5);

    // A list of version 1.0: the same fields without the two sizes.
    ASSERT_EQ(trmCreateStream(&raw, 0), S_OK);
    TComPtr<ITrmStream> old(raw);
    raw->Release();
    const PartPlacement p = JointAt(TmGePoint3d(4, 5, 6));
    // The fields below must stay in this order, since the stream is read back by position. The
    // block carries version 1, 0 and the first integer is the number of records.
    old->beginBlock(1, 0);
    old->writeInt(1);
    old->writeInt64(0);
    old->writeInt64(0);
    trmgeomio::WriteMatrix(old.Get(), p.matrix);
    old->writeString(p.text0);
    old->writeString(p.text1);
    for (const trmWorkID& id : p.objectIds)
        old->writeWorkID(id);
    old->writeWorkIDArray(p.idList0);
    old->writeWorkIDArray(p.idList1);
    old->writeWorkID(p.baseObjectId);
    old->writePoint(p.origin);
    old->writeVector(p.direction);
    old->writeInt64(0);
    old->writeInt64(0);
    old->writeByte(0);
    old->writeByte(0);
    old->endBlock();
    old->seek(0, kTrmSeekStart);
    ASSERT_EQ(m_service->readPlacements(old.Get(), read), S_OK);
    // The array still held the record of the first reading, so a size of 1 shows that reading
    // replaces the contents.
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read.GetAt(0).origin, TmGePoint3d(4, 5, 6));
    // The source record has a diameter of 57, but it was never written, so the reader must leave
    // 0.
    EXPECT_EQ(read.GetAt(0).diameter, 0.0);
}

}  // namespace
