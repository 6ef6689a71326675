/*
 * Exercises a value that holds one kind of geometry at a time, next to a colour, a draw style, a
 * line weight and a list of properties. The first group of tests sets, copies, transforms and
 * destroys such values and reads the allocator's recorder to see when an owned block is made or
 * given back. The second group owns a stream: values are written, the stream is rewound, and they
 * are read back, from whole data and from data cut short. Geometry that lives inside the value and
 * geometry that lives in a separate block take different paths, so several tests run one of each.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.h"
#include "trmgeometry.h"

using namespace core_test;

namespace geometry_test {

// Start (1, 2, 3) and end (4, 5, 6) share no coordinate, so a swapped end or axis shows up in the
// comparisons.
const TmGeLineSeg3d kSegment(TmGePoint3d(1, 2, 3), TmGePoint3d(4, 5, 6));

// The fixed arguments matter to later checks: position (1, 1, 0) and height 7.0 are what the
// setter test repeats, and -10.0 is what Size() must return after the round trip.
trmText Text(const char16_t* string) {
    return trmText(string, u"tmRouting_TextStyle_Drawing", TmGePoint3d(1, 1, 0), TmGeVector3d(1, 0, 0), 7.0, -10.0,
                   0.0);
}

// Blocks of the geometry header freed since the recorder started.
size_t FreedGeometryBlocks() {
    // The count runs on through a test, so a check on a single step needs the count from just
    // before it.
    return CallsFrom("trmgeometry.h", TrmMemOp::Free).size();
}

// The recorder is already on when a test body starts, so the counts also cover the building of the
// test's own values.
class GeometryTest : public CoreTest {};

TEST_F(GeometryTest, NewValueIsEmptyWithDefaultAttributes) {
    trmGeomEnt value;
    // Kind 0 means that nothing is held. The typed accessors must then answer null rather than
    // reinterpret the storage.
    EXPECT_EQ(value.GetKind(), 0);
    EXPECT_EQ(value.color, 0u);
    EXPECT_EQ(value.drawStyle, 2);
    EXPECT_EQ(value.lineWeight, -3);
    EXPECT_EQ(value.properties.GetSize(), 0);
    EXPECT_FALSE(value.TransformBy(TmGeMatrix3d::kIdentity));
    EXPECT_EQ(value.AsPointOrVector(), nullptr);
    EXPECT_EQ(value.AsLineSeg(), nullptr);
    EXPECT_EQ(value.AsText(), nullptr);
    EXPECT_EQ(value.AsGeEntity(), nullptr);
    // In an array, a size that is a multiple of 8 keeps each element's storage on an 8-byte
    // boundary when the first one is.
    EXPECT_EQ(sizeof(trmGeomEnt) % 8, 0u);
}

TEST_F(GeometryTest, SettersReplaceTheHeldGeometry) {
    trmGeomEnt value;
    value.SetLineSeg(kSegment);
    ASSERT_NE(value.AsLineSeg(), nullptr);
    EXPECT_EQ(value.AsLineSeg()->endPoint(), TmGePoint3d(4, 5, 6));
    // A segment sits in the value's own storage and needs no block, which is why the single
    // allocation counted further down belongs to the text.
    EXPECT_EQ(static_cast<void*>(value.AsGeEntity()), static_cast<void*>(value.storage));

    // There is no Destroy() in between: the setter itself has to drop the segment before it stores
    // the text.
    value.SetText(Text(u"A"));
    EXPECT_EQ(value.GetKind(), kTrmGeomText);
    EXPECT_EQ(value.AsLineSeg(), nullptr);
    ASSERT_NE(value.AsText(), nullptr);
    EXPECT_EQ(std::u16string(value.AsText()->String().GetString()), u"A");
    // The owned text is a block of the tracked allocator, tagged with the geometry header.
    EXPECT_EQ(CallsFrom("trmgeometry.h", TrmMemOp::Alloc).size(), 1u);

    // Destroy() must return the text's block exactly once and also reset the kind, or the
    // accessors would still offer the freed text.
    value.Destroy();
    EXPECT_EQ(value.GetKind(), 0);
    EXPECT_EQ(FreedGeometryBlocks(), 1u);
}

TEST_F(GeometryTest, CopiesAreDeep) {
    trmGeomEnt text;
    text.SetText(Text(u"source"));
    text.color = 0xFF;
    text.SetIntProperty(264, 1);
    trmGeomEnt copy(text);
    // Changing the copy shows whether the two values share a block. With a shared pointer the
    // source would read "copy" as well.
    copy.AsText()->SetString(u"copy");
    EXPECT_EQ(std::u16string(text.AsText()->String().GetString()), u"source");
    EXPECT_NE(copy.AsText(), text.AsText());
    EXPECT_EQ(copy.color, 0xFFu);
    ASSERT_EQ(copy.properties.GetSize(), 1);
    EXPECT_EQ(copy.properties.GetData()[0].id, 264);

    trmGeomEnt hatch;
    hatch.SetHatch(trmHatch());
    trmGeomEnt arc;
    arc.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGeVector3d::kZAxis, 5.0));
    arc.color = 0x404080;
    arc.drawStyle = 4;
    // Earlier steps may have freed blocks already, so the assignment is measured against this
    // count. Exactly one more block may go, the hatch's own; two would mean a double release, none
    // a leak.
    const size_t freedBefore = FreedGeometryBlocks();
    hatch = arc;
    EXPECT_EQ(FreedGeometryBlocks(), freedBefore + 1);
    ASSERT_NE(hatch.AsArc(), nullptr);
    EXPECT_EQ(hatch.AsArc()->radius(), 5.0);
    // Assignment carries the attributes along with the geometry, so the hatch's own colour and
    // style are overwritten.
    EXPECT_EQ(hatch.color, 0x404080u);
    EXPECT_EQ(hatch.drawStyle, 4);
}

// Assigning a value to itself used to release the geometry before copying it.
TEST_F(GeometryTest, SelfAssignmentKeepsTheGeometry) {
    trmGeomEnt text;
    text.SetText(Text(u"kept"));
    trmGeomEnt segment;
    segment.SetLineSeg(kSegment);
    // Going through references reaches the same object without the warning that some compilers
    // give for a plain self-assignment.
    trmGeomEnt& textAlias = text;
    trmGeomEnt& segmentAlias = segment;
    text = textAlias;
    // The text covers geometry in an owned block, the segment geometry stored inside the value.
    segment = segmentAlias;
    ASSERT_NE(text.AsText(), nullptr);
    EXPECT_EQ(std::u16string(text.AsText()->String().GetString()), u"kept");
    ASSERT_NE(segment.AsLineSeg(), nullptr);
    EXPECT_EQ(segment.AsLineSeg()->startPoint(), TmGePoint3d(1, 2, 3));
}

TEST_F(GeometryTest, UnknownKindIsKeptWithoutGeometry) {
    trmGeomEnt value;
    // Create() records a kind it has no geometry for. The stream reader is stricter and refuses
    // this same number.
    value.Create(0x1000000);
    EXPECT_EQ(value.GetKind(), 0x1000000);
    EXPECT_FALSE(value.TransformBy(TmGeMatrix3d::kIdentity));
    value.Destroy();
    EXPECT_EQ(value.GetKind(), 0);
}

TEST_F(GeometryTest, TransformsByKind) {
    const TmGeMatrix3d move = TmGeMatrix3d::translation(TmGeVector3d(10, 0, 0));
    trmGeomEnt vector;
    vector.Create(kTrmGeomVector);
    *vector.AsPointOrVector() = TmGePoint3d(1, 2, 3);
    // This kind shares its accessor with points and is moved like one: a translation by 10 in x
    // turns (1, 2, 3) into (11, 2, 3), although a pure direction would stay as it is.
    EXPECT_TRUE(vector.TransformBy(move));
    EXPECT_EQ(*vector.AsPointOrVector(), TmGePoint3d(11, 2, 3));

    trmGeomEnt segment(kSegment);
    EXPECT_TRUE(segment.TransformByGe(move));
    EXPECT_EQ(segment.AsLineSeg()->startPoint(), TmGePoint3d(11, 2, 3));

    trmGeomEnt points;
    points.Create(kTrmGeomThreePoints);
    EXPECT_TRUE(points.TransformBy(move));
    // Create() leaves the points at the origin, so after the move the last one is (10, 0, 0).
    EXPECT_EQ(points.AsThreePoints()->points[2], TmGePoint3d(10, 0, 0));

    trmGeomEnt arrow;
    arrow.SetArrow(trmArrow(TmGePoint3d(0, 0, 0), TmGeVector3d(0, 0, 5)));
    EXPECT_TRUE(arrow.TransformBy(trmMatrix(move)));
    EXPECT_EQ(arrow.AsArrow()->basePoint, TmGePoint3d(10, 0, 0));
}

TEST_F(GeometryTest, OffsetCurveIsRebuiltOnCopy) {
    TmGeOffsetCurve3d offset(kSegment, TmGeVector3d::kZAxis, 2.5);
    // Reversing and moving the curve gives it state beyond its constructor arguments. A copy
    // rebuilt from base, normal and distance alone would fail the comparison below.
    offset.reverseParam();
    offset.transformBy(TmGeMatrix3d::translation(TmGeVector3d(0, 0, 7)));
    trmGeomEnt value(offset);
    ASSERT_EQ(value.GetKind(), kTrmGeomOffsetCurve);

    trmGeomEnt copy;
    copy = value;
    const auto* copied = static_cast<const TmGeOffsetCurve3d*>(copy.AsGeEntity());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, value.AsGeEntity());
    EXPECT_TRUE(copied->isEqualTo(offset));

    // A fresh offset value has no base of its own and copies all the same.
    trmGeomEnt fresh;
    fresh.Create(kTrmGeomOffsetCurve);
    trmGeomEnt freshCopy(fresh);
    EXPECT_TRUE(freshCopy.AsGeEntity()->isEqualTo(*fresh.AsGeEntity()));
    EXPECT_TRUE(copy.TransformBy(TmGeMatrix3d::kIdentity));
}

// An owned object that could not be made leaves the kind with nothing behind it.
TEST_F(GeometryTest, RefusedOwnedObjectIsTolerated) {
    Mem().FailAllocationsAt(kTrmGeometryFile, trmGeomEnt::kTextLine);
    trmGeomEnt value;
    value.SetText(Text(u"lost"));
    // Faults are cleared before the copy is made, so only the first allocation is refused.
    Mem().ClearFaults();
    EXPECT_EQ(value.GetKind(), kTrmGeomText);
    EXPECT_EQ(value.AsText(), nullptr);
    EXPECT_FALSE(value.TransformBy(TmGeMatrix3d::kIdentity));
    // Copying a text kind with nothing behind it does not copy the null: the new value gets a text
    // of its own, which is empty.
    trmGeomEnt copy(value);
    EXPECT_EQ(copy.GetKind(), kTrmGeomText);
    ASSERT_NE(copy.AsText(), nullptr);
    EXPECT_TRUE(copy.AsText()->String().IsEmpty());
}

TEST_F(GeometryTest, PropertiesAreSetById) {
    trmGeomEnt value;
    value.SetProperty259(true);
    value.SetIntProperty(256, 101);
    // Id 259 is already present, so its entry is overwritten with 0 in place. The list stays at
    // two entries and 259 keeps index 0.
    value.SetProperty259(7, false);
    ASSERT_EQ(value.properties.GetSize(), 2);
    EXPECT_EQ(value.properties.GetData()[0].id, 259);
    EXPECT_EQ(value.properties.GetData()[0].value, 0);
    EXPECT_EQ(value.properties.GetData()[1].value, 101);
    // True is stored as 100, not as 1.
    value.SetProperty259(true);
    EXPECT_EQ(value.properties.GetData()[0].value, 100);
    value.Destroy();
    EXPECT_EQ(value.properties.GetSize(), 2);  // attributes outlive the geometry
}

TEST_F(GeometryTest, TextSettersMarkRealChangesOnly) {
    trmText text = Text(u"t");
    // The new height differs from 7.0 by only 0.00005, which counts as equal: the call succeeds
    // but the text is not marked.
    EXPECT_TRUE(text.SetHeight(7.00005));
    EXPECT_FALSE(text.IsChanged());
    text.SetPosition(TmGePoint3d(1, 1, 0));
    EXPECT_FALSE(text.IsChanged());
    // The return value does not tell whether something changed. This call answers false and still
    // marks the text.
    EXPECT_FALSE(text.SetNumber(9.0));
    EXPECT_TRUE(text.IsChanged());
}

TEST_F(GeometryTest, ArrayOperations) {
    trmGeomEntArray array;
    array.init(3, kTrmGeomSphere);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_NE(array.GetData()[2].AsSphere(), nullptr);
    array.setColor(0xFF000000);
    array.setVisible(false);
    array.transformBy(TmGeMatrix3d::translation(TmGeVector3d(0, 0, 1)));
    EXPECT_EQ(array.GetData()[1].color, 0xFF000000u);
    // A created sphere is centred on the origin, so the move by 1 in z puts it at (0, 0, 1).
    EXPECT_EQ(array.GetData()[1].AsSphere()->center(), TmGePoint3d(0, 0, 1));

    // Source and target are the same array, so the append must cope with growing the storage it
    // reads from and must stop after the original three.
    array.Append(array);
    EXPECT_EQ(array.GetSize(), 6);
    // Element 5 is the copy of element 2 and must have a sphere of its own.
    EXPECT_NE(array.GetData()[5].AsSphere(), array.GetData()[2].AsSphere());
    trmGeomEntArray copy;
    copy = array;
    // Visibility set on the array travels with the assignment.
    EXPECT_FALSE(copy.isVisible());
    EXPECT_EQ(copy.GetSize(), 6);
    copy.Clear();
    EXPECT_EQ(copy.GetSize(), 0);
}

// ---------------------------------------------------------------------------------------------
// Stream form

class GeometryStreamTest : public CoreTest {
protected:
    // The stream is made after the base set-up and released before the base tear-down, so it lives
    // wholly inside the platform's lifetime.
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_EQ(trmCreateStream(&m_stream, 0), S_OK);
    }
    void TearDown() override {
        m_stream->Release();
        CoreTest::TearDown();
    }

    // Writes the values, rewinds and reads them back.
    TrmArray<trmGeomEnt> RoundTrip(const TrmArray<trmGeomEnt>& values) {
        // ASSERT macros return without a value and cannot be used in a function that returns an
        // array, so failures here are recorded and the reading goes on.
        EXPECT_EQ(trmWriteGeomEntArray(m_stream, values), S_OK);
        EXPECT_EQ(RewindStream(m_stream), S_OK);
        TrmArray<trmGeomEnt> read;
        EXPECT_EQ(trmReadGeomEntArray(m_stream, read), S_OK);
        // Reaching the end shows that the reader consumed exactly what the writer produced.
        EXPECT_TRUE(m_stream->isEnd());
        return read;
    }

    // Drops the last `bytes` of what was written and rewinds.
    void CutAndRewind(ULONGLONG bytes) {
        // The subtraction is unsigned, so bytes must not exceed the written size or the new size
        // would wrap to a huge one.
        ULONGLONG size = 0;
        m_stream->getSize(size);
        m_stream->setSize(size - bytes);
        RewindStream(m_stream);
    }

    // The fixture holds one reference, from SetUp() to the Release() in TearDown().
    ITrmStream* m_stream = nullptr;
};

TEST_F(GeometryStreamTest, EveryKindRoundTrips) {
    const TmGeMatrix3d move = TmGeMatrix3d::translation(TmGeVector3d(3, -2, 1));
    TrmArray<trmGeomEnt> values;
    for (INT kind : {0, 1, 2, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 0x4000, 0x8000, 0x10000, 0x20000,
                     0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x2000000, 0x4000000, 0x8000000}) {
        trmGeomEnt value;
        value.Create(kind);
        // The result is ignored because kind 0 has nothing to transform and answers false.
        value.TransformBy(move);
        // The colour differs for each kind, 17 for kind 16 for example, so values read back in the
        // wrong order are noticed. Kind 0 gets 1, which differs from the default 0.
        value.color = static_cast<UINT>(kind) + 1;
        value.SetIntProperty(264, kind);
        values.Add(value);
    }
    trmGeomEnt text;
    text.SetText(Text(u"Ø 57"));
    values.Add(text);
    trmPline3d polyline;
    polyline.appendVertex(TmGePoint3d(0, 0, 0), 0.5);
    polyline.appendVertex(TmGePoint3d(5, 0, 0));
    polyline.setClosed(true);
    values.Add(trmGeomEnt(polyline));
    trmGeomEnt dimension;
    dimension.SetDimArrow(kSegment, u"120", 3.5, TmGeVector3d::kZAxis, 0xFF);
    values.Add(dimension);
    values.Add(trmGeomEnt(TmGeOffsetCurve3d(TmGeCircArc3d(TmGePoint3d(), TmGeVector3d::kZAxis, 4.0),
                                            TmGeVector3d::kZAxis, 1.0)));

    TrmArray<trmGeomEnt> read = RoundTrip(values);
    ASSERT_EQ(read.GetSize(), values.GetSize());
    for (INT i = 0; i < values.GetSize(); ++i) {
        trmGeomEnt& a = values.GetData()[i];
        trmGeomEnt& b = read.GetData()[i];
        SCOPED_TRACE(a.GetKind());
        EXPECT_EQ(b.GetKind(), a.GetKind());
        EXPECT_EQ(b.color, a.color);
        EXPECT_EQ(b.properties.GetSize(), a.properties.GetSize());
        // Values without such an entity are compared only by kind, colour and property count here;
        // the text, polyline and dimension are checked in detail below.
        if (a.AsGeEntity()) {
            EXPECT_TRUE(b.AsGeEntity()->isEqualTo(*a.AsGeEntity()));
        }
    }
    // The loop adds 25 values and four more follow, 29 in all: the text is at index 25, the
    // polyline at 26, the dimension at 27 and the offset curve at 28. A value added at the end
    // shifts these offsets.
    const trmText* readText = read.GetData()[values.GetSize() - 4].AsText();
    ASSERT_NE(readText, nullptr);
    EXPECT_EQ(std::u16string(readText->String().GetString()), u"Ø 57");
    EXPECT_EQ(readText->Size(), -10.0);
    const trmPline3d* readPolyline = read.GetData()[values.GetSize() - 3].AsPline();
    ASSERT_NE(readPolyline, nullptr);
    EXPECT_EQ(readPolyline->numVerts(), 2);
    EXPECT_EQ(readPolyline->bulgeAt(0), 0.5);
    EXPECT_TRUE(readPolyline->isClosed());
    const trmDimArrow* readDimension = read.GetData()[values.GetSize() - 2].AsDimArrow();
    ASSERT_NE(readDimension, nullptr);
    EXPECT_EQ(std::u16string(readDimension->text.GetString()), u"120");
    EXPECT_EQ(readDimension->line().endPoint(), TmGePoint3d(4, 5, 6));
}

TEST_F(GeometryStreamTest, RefusesNewerVersionsUnknownKindsAndShortStreams) {
    trmGeomEnt value;
    value.SetLineSeg(kSegment);

    // The header is written by hand because the writer itself would not produce version 2.
    ASSERT_EQ(m_stream->writeVersion(2, 0), S_OK);
    ASSERT_EQ(m_stream->writeInt(kTrmGeomPoint), S_OK);
    ASSERT_EQ(m_stream->endWrite(), S_OK);
    RewindStream(m_stream);
    EXPECT_EQ(trmReadGeomEnt(m_stream, value), E_UNEXPECTED);
    EXPECT_EQ(value.GetKind(), kTrmGeomLineSeg);  // refused before anything was read into it

    m_stream->setSize(0);
    ASSERT_EQ(m_stream->writeVersion(1, 0), S_OK);
    ASSERT_EQ(m_stream->writeInt(0x1000000), S_OK);
    ASSERT_EQ(m_stream->endWrite(), S_OK);
    RewindStream(m_stream);
    EXPECT_EQ(trmReadGeomEnt(m_stream, value), STG_E_INVALIDHEADER);
    // Unlike the refused version, an unknown kind is found only after the old geometry has been
    // dropped, so the segment is gone.
    EXPECT_EQ(value.GetKind(), 0);

    m_stream->setSize(0);
    value.SetLineSeg(kSegment);
    ASSERT_EQ(trmWriteGeomEnt(m_stream, value), S_OK);
    // Losing the last 6 bytes leaves a valid start and an incomplete value. The read must fail and
    // leave the target without geometry.
    CutAndRewind(6);
    trmGeomEnt cut;
    EXPECT_LT(trmReadGeomEnt(m_stream, cut), 0);
    EXPECT_EQ(cut.GetKind(), 0);
    EXPECT_EQ(trmReadGeomEnt(nullptr, cut), E_POINTER);
}

TEST_F(GeometryStreamTest, ACutArrayKeepsTheValuesReadBeforeTheCut) {
    TrmArray<trmGeomEnt> values;
    for (INT i = 0; i < 3; ++i) {
        trmGeomEnt value;
        value.SetLineSeg(kSegment);
        values.Add(value);
    }
    ASSERT_EQ(trmWriteGeomEntArray(m_stream, values), S_OK);
    CutAndRewind(6);
    TrmArray<trmGeomEnt> read;
    // This entry must be discarded by the read. If it were kept, the two complete values from the
    // stream would bring the size to 3, not 2.
    read.Add(values.GetData()[0]);
    EXPECT_LT(trmReadGeomEntArray(m_stream, read), 0);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read.GetData()[1].GetKind(), kTrmGeomLineSeg);
}

}  // namespace geometry_test
