#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core_test_support.h"
#include "routetypes.h"

using namespace core_test;

namespace routetypes_test {

class JointStreamTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_EQ(trmCreateStream(&m_stream, 0), S_OK);
    }
    void TearDown() override {
        m_stream->Release();
        CoreTest::TearDown();
    }
    // A joint block of the given major version: kind 3 and values 1.5, 2.5, 3.5.
    void WriteJoint(WORD major) {
        m_stream->writeVersion(major, 0);
        m_stream->writeInt(3);
        for (double value : {1.5, 2.5, 3.5})
            m_stream->writeDouble(value);
        m_stream->endWrite();
    }
    ITrmStream* m_stream = nullptr;
};

TEST_F(JointStreamTest, ReadsKindAndPersistedValues) {
    WriteJoint(1);
    m_stream->writeInt(77);  // what follows the block stays for the next reader
    RewindStream(m_stream);
    TubeJointParams params;
    params.tubeDiameter = 9.0;
    ASSERT_EQ(TubeJointParams::ReadFromStream(params, m_stream), S_OK);
    EXPECT_EQ(params.jointType, 3);
    EXPECT_EQ(params.liningThickness, 1.5);
    EXPECT_EQ(params.liningLength, 3.5);
    EXPECT_EQ(params.tubeDiameter, 9.0);
    INT next;
    EXPECT_EQ(m_stream->readInt(next), S_OK);
    EXPECT_EQ(next, 77);
}

TEST_F(JointStreamTest, Refusals) {
    TubeJointParams params;
    EXPECT_EQ(TubeJointParams::ReadFromStream(params, nullptr), E_FAIL);
    WriteJoint(2);
    RewindStream(m_stream);
    EXPECT_EQ(TubeJointParams::ReadFromStream(params, m_stream), E_UNEXPECTED);
    EXPECT_EQ(params.jointType, 0);  // nothing read into the record

    m_stream->setSize(0);
    m_stream->writeVersion(1, 0);
    m_stream->writeInt(4);
    m_stream->writeDouble(1.0);
    m_stream->endWrite();
    RewindStream(m_stream);
    EXPECT_EQ(TubeJointParams::ReadFromStream(params, m_stream), STG_E_READFAULT);
    EXPECT_EQ(params.jointType, 4);
    EXPECT_EQ(params.liningThickness, 1.0);
}

TEST(RouteTypesTest, TransitionLength) {
    TubeJointParams params;
    params.tubeWallThickness = 2.0;
    EXPECT_NEAR(TubeJointParams::GetTransitionLength(params), 4.47213595499958, 1e-14);
    params.tubeWallThickness = 0.0;
    EXPECT_EQ(TubeJointParams::GetFlareLength(params), 0.0);
}

TEST(RouteTypesTest, LinkKeys) {
    RouteTubeKey key;
    key.values[0] = 4;
    key.values[5] = -2;
    EXPECT_EQ(std::u16string(FormatLinkKey(key).GetString()), u"4 -1 -1 -1 -1 -2");
    RouteTubeKey read;
    EXPECT_TRUE(ParseLinkKey(u"1 2 3 4 5 6", read));
    EXPECT_EQ(read.values[5], 6);
    EXPECT_FALSE(ParseLinkKey(u"1 2 3 4 5", read));
    EXPECT_FALSE(ParseLinkKey(nullptr, read));
}

TEST(RouteTypesTest, TubeKinds) {
    struct Case {
        const char16_t* name;
        const char16_t* type;
        const char16_t* subType;
        bool tube;
    };
    for (const Case& c : {Case{u"", u"Tube", u"Round", true}, Case{u"", u"stNipple", u"Tube", true},
                          Case{u"PipeWithExternalCone", u"Pipe", u"", true},
                          Case{u"PipeWithInternalCone", u"Pipe", u"", true},
                          Case{u"PipeWithExternalCone", u"pipe", u"", false}, Case{u"", u"Tube", u"round", false}}) {
        EXPECT_EQ(IsTubeKind(TrmStringW(c.name), TrmStringW(c.type), TrmStringW(c.subType)), c.tube)
            << trm::ToUtf8(c.type);
    }
}

// A quarter turn about Z, then a shift along X: points take both, vectors only the turn.
TEST(RouteTypesTest, PortSetMovesPointsAndTurnsDirections) {
    const TmGeMatrix3d move = TmGeMatrix3d::translation(TmGeVector3d(1, 0, 0)) *
                              TmGeMatrix3d::rotation(std::numbers::pi / 2, TmGeVector3d(0, 0, 1));
    TmGePoint3d point(2, 0, 0);
    TmGeVector3d x(1, 0, 0), y(0, 1, 0);
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    points.Add(TmGePoint3d(3, 0, 5));
    points.Add(TmGePoint3d(0, 0, 0));
    directions.Add(TmGeVector3d(1, 0, 0));
    EXPECT_EQ(TransformPortSet(move, point, x, y, points, directions), 2);
    EXPECT_TRUE(point.isEqualTo(TmGePoint3d(1, 2, 0)));
    EXPECT_TRUE(x.isEqualTo(TmGeVector3d(0, 1, 0)));
    EXPECT_TRUE(y.isEqualTo(TmGeVector3d(-1, 0, 0)));
    EXPECT_TRUE(points.GetData()[0].isEqualTo(TmGePoint3d(1, 3, 5)));
    EXPECT_TRUE(points.GetData()[1].isEqualTo(TmGePoint3d(1, 0, 0)));
    ASSERT_EQ(directions.GetSize(), 1);
    EXPECT_TRUE(directions.GetData()[0].isEqualTo(TmGeVector3d(0, 1, 0)));
}

}  // namespace routetypes_test
