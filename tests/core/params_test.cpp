/*
 * Checks named parameter lists, tolerance comparisons, ids, small geometry helpers and the default
 * values of several records. The list tests share a fixture that builds the same three items anew
 * for each test, two of them under one name, so that lookups and setters have a duplicate to
 * choose from. The remaining tests stand alone and concentrate on edges such as null names, NaN
 * and differences equal to the tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core_test_support.h"
#include "trmgeometry.h"

using namespace core_test;

namespace params_test {

TmParamItem Item(const char16_t* name, double number) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(number);
    return item;
}

class ParamListTest : public CoreTest {
protected:
    // "rDn" twice, then "pntEnd".
    void SetUp() override {
        CoreTest::SetUp();
        list.Add(Item(u"rDn", 1.0));
        list.Add(Item(u"rDn", 2.0));
        list.Add(Item(u"pntEnd", 3.0));
    }
    TmParamList list;
};

TEST_F(ParamListTest, FreshItem) {
    TmParamItem item;
    EXPECT_EQ(item.kind, 4);
    EXPECT_EQ(item.number, -0.12345);
    EXPECT_EQ(item.value, -0.12345);
    EXPECT_TRUE(item.text.IsEmpty());
    EXPECT_TRUE(item.name.IsEmpty());
    EXPECT_EQ(item.extra, 0);
}

TEST_F(ParamListTest, LookupsFindTheLastItemOfAName) {
    TmParamItem found;
    ASSERT_TRUE(list.Find(u"rDn", found));
    EXPECT_EQ(found.number, 2.0);
    // Setters choose the same item as Find: the second "rDn" goes from 2 to 5 while the first
    // keeps 1.
    EXPECT_TRUE(list.SetDouble(u"rDn", 5.0));
    EXPECT_EQ(list.items.GetData()[0].number, 1.0);
    EXPECT_EQ(list.items.GetData()[1].number, 5.0);
    // Needs no starting value, because a failed lookup stores -1.
    INT index;
    EXPECT_FALSE(list.FindIndex(index, u"RDN"));  // names are case-sensitive
    EXPECT_EQ(index, -1);
}

TEST_F(ParamListTest, MissingNamesChangeNothing) {
    // The cast gives both list elements the same pointer type, without which the loop would not
    // compile. A null name counts as not found.
    for (const char16_t* name : {u"vecEnd", static_cast<const char16_t*>(nullptr)}) {
        TmParamItem found = Item(u"old", 9.0);
        EXPECT_FALSE(list.Find(name, found));
        // A failed Find still touches the caller's item: the kind becomes 0 and the name is
        // emptied, while the number keeps its 9.
        EXPECT_EQ(found.kind, 0);
        EXPECT_TRUE(found.name.IsEmpty());
        EXPECT_EQ(found.number, 9.0);
    }
    EXPECT_FALSE(list.SetPoint(u"vecEnd", TmGePoint3d(1, 1, 1)));
    EXPECT_FALSE(list.SetText(u"vecEnd", TrmStringW(u"x")));
    EXPECT_EQ(list.items.GetSize(), 3);
}

TEST_F(ParamListTest, SettersSetTheKindAndKeepOtherMembers) {
    EXPECT_TRUE(list.SetPoint(u"pntEnd", TmGePoint3d(1, 2, 3)));
    // The reference stays usable because the setters below write into the existing item and add
    // none.
    const TmParamItem& end = list.items.GetData()[2];
    EXPECT_EQ(end.kind, 1);
    EXPECT_EQ(end.number, 3.0);
    EXPECT_TRUE(list.SetVector(u"pntEnd", TmGeVector3d(0, 0, 1)));
    EXPECT_EQ(end.kind, 2);
    // The vector has a place of its own, so the point set earlier is still there.
    EXPECT_EQ(end.point, TmGePoint3d(1, 2, 3));

    TmParamItem renamed = Item(u"vecEnd", 7.0);
    renamed.extra = 5;
    // SetItem replaces the whole item, name included, so the entry found as "pntEnd" is called
    // "vecEnd" afterwards.
    EXPECT_TRUE(list.SetItem(u"pntEnd", renamed));
    EXPECT_EQ(std::u16string(end.name.GetString()), u"vecEnd");
    EXPECT_EQ(end.extra, 5);
}

TEST_F(ParamListTest, FlatFlangeIgnoresCase) {
    EXPECT_FALSE(list.IsFlatFlange());
    TmParamItem type;
    // The answer depends on the text of the item named "strTheType", compared without regard to
    // case.
    type.SetName(u"strTheType");
    type.SetText(TrmStringW(u"VAFLATFLANGE"));
    list.Add(type);
    EXPECT_TRUE(list.IsFlatFlange());
    TmParamList copy(list);
    EXPECT_EQ(copy.items.GetSize(), 4);
    EXPECT_TRUE(copy.IsFlatFlange());
}

// ---------------------------------------------------------------------------------------------
// Tolerance comparisons

TEST(ToleranceTest, Boundaries) {
    // 1.0, 1.5 and 0.5 are exact in binary, so the difference equals the tolerance precisely. Such
    // a difference counts as equal, and therefore not as greater.
    EXPECT_TRUE(IsEqualTol(1.0, 1.5, 0.5));
    EXPECT_FALSE(IsGreaterTol(1.5, 1.0, 0.5));
    EXPECT_TRUE(IsLessOrEqualTol(1.5, 1.0, 0.5));
    EXPECT_FALSE(IsLessTol(2.0, 2.0, 0.0));
    EXPECT_TRUE(IsGreaterOrEqualTol(2.0, 2.0, 0.0));
    EXPECT_TRUE(IsInRange(10.0, 10.5, 0.5));
    EXPECT_FALSE(IsNotEqualTol(10.0, 10.5, 0.5));
    EXPECT_TRUE(IsNotEqualTol(10.0, 10.6, 0.5));
    // Read as centres and half-widths, 10 and 8.00005 overlap by 0.00005, which is too little to
    // count, while 8.5 overlaps by 0.5.
    EXPECT_FALSE(IsOverlapTol(10, 1, 8.00005, 1));
    EXPECT_TRUE(IsOverlapTol(10, 1, 8.5, 1));
    EXPECT_TRUE(IsOverlapTol(8.5, 1, 10, 1));
}

TEST(ToleranceTest, NotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Direct comparisons with NaN are false, so the functions expected to be true must work as
    // negations. Rewriting one as a direct comparison would flip its result.
    for (auto [x, y] : {std::pair{nan, 1.0}, std::pair{1.0, nan}}) {
        EXPECT_FALSE(IsEqualTol(x, y, 1.0));
        EXPECT_FALSE(IsInRange(x, y, 1.0));
        EXPECT_FALSE(IsGreaterOrEqualTol(x, y, 1.0));
        EXPECT_FALSE(IsGreaterTol(x, y, 1.0));
        EXPECT_TRUE(IsLessOrEqualTol(x, y, 1.0));
        EXPECT_TRUE(IsLessTol(x, y, 1.0));
        EXPECT_TRUE(IsNotEqualTol(x, y, 1.0));
    }
}

// ---------------------------------------------------------------------------------------------
// Ids, points and records

TEST(SmallHelpersTest, IdsAndKinds) {
    // The third argument takes no part in equality, nor in the null test below.
    EXPECT_EQ(trmWorkID(5, 6, 3), trmWorkID(5, 6, -1));
    EXPECT_TRUE(IsNullObjectId(trmWorkID(0, 0, 7)));
    trmWorkID id(1, 2);
    EXPECT_TRUE(id.FromString(nullptr));
    EXPECT_TRUE(IsNullObjectId(id));
    EXPECT_FALSE(id.FromString(u"{not a guid}"));
    const GUID a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    GUID b = a;
    EXPECT_TRUE(GuidEquals(a, b));
    // Changing the last byte shows that the comparison runs to the end of Data4.
    b.Data4[7] = 0;
    EXPECT_FALSE(GuidEquals(a, b));
    EXPECT_TRUE(IsExternalConeKind(1));
    EXPECT_TRUE(IsExternalConeKind(3));
    EXPECT_FALSE(IsExternalConeKind(2));
    EXPECT_EQ(TrmStringW(u"rDn").Compare(u"rdn"), 0);
    EXPECT_TRUE(TrmStringW() == static_cast<const char16_t*>(nullptr));
}

TEST(SmallHelpersTest, PointsAndVectors) {
    EXPECT_EQ(PointDistance(TmGePoint3d(1, 2, 3), TmGePoint3d(4, 6, 3)), 5.0);
    // The heights 9 and -9 are ignored, leaving the 3-4-5 triangle in the plane.
    EXPECT_EQ(PlanarDistance(TmGePoint3d(0, 0, 9), TmGePoint3d(3, 4, -9)), 5.0);
    EXPECT_EQ(2.0 * TmGeVector3d(1, 2, 3), TmGeVector3d(2, 4, 6));
    EXPECT_EQ(MidPoint(TmGePoint3d(0, 0, 0), TmGePoint3d(2, 4, 6)), TmGePoint3d(1, 2, 3));
    // The middle argument is the corner: the arms (1,0,0) and (0,1,0) give +Z, and swapping the
    // outer points would turn the normal round.
    EXPECT_EQ(ThreePointNormal(TmGePoint3d(1, 0, 0), TmGePoint3d(0, 0, 0), TmGePoint3d(0, 1, 0)),
              TmGeVector3d(0, 0, 1));
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = i;
    // Values are read row by row, so entry [1][3] is element 1 * 4 + 3 = 7.
    EXPECT_EQ(MatrixFromValues(values).entry[1][3], 7.0);
}

TEST(SmallHelpersTest, RecordDefaults) {
    FrameDisplaySettings frame;
    EXPECT_EQ(frame.enabled, 0);
    EXPECT_EQ(frame.color, 0xFFFF00u);
    EXPECT_EQ(frame.diameter, 150.0);
    EXPECT_EQ(frame.tickStep, 15.0);
    EXPECT_EQ(frame.tickRadius, 1.0);
    EXPECT_EQ(frame.normal, TmGeVector3d(0, 0, 1));
    EXPECT_EQ(frame.refDirection, TmGeVector3d(1, 0, 0));

    PointVectorBlock block;
    block.point2 = TmGePoint3d(1, 2, 3);
    block.words[0] = 9;
    PointVectorBlock copy(block);
    EXPECT_EQ(copy.point2, TmGePoint3d(1, 2, 3));
    // Copy construction carries the points over but leaves the words at zero, whereas the
    // assignment below copies the words too.
    EXPECT_EQ(copy.words[0], 0u);
    copy = block;
    EXPECT_EQ(copy.words[0], 9u);

    PipeGeometryItem item;
    EXPECT_EQ(item.kind, 0);
    EXPECT_EQ(item.geometry.GetKind(), 0);
    EXPECT_TRUE(item.objectId.IsNull());
    const PipeEndFlags flags;
    EXPECT_EQ(flags.options, 256);
    EXPECT_EQ(flags.mode, 1);
    EXPECT_EQ(flags.flag1, 1);
}

}  // namespace params_test
