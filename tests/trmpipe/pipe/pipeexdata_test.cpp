// The pipe ex-data record and its manager: layouts byte by byte, detection, validity, crafted
// blocks, comparisons and the conversions between the two entry forms.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "pipe/pipeexdata.h"
#include "trmtest/fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// The bytes are copied with memcpy because fields sit at unaligned offsets: entry 1 of a 52-byte
// header starts at 88, but entry 1 of a 32-byte header starts at 68. The type named by the caller
// decides how many bytes are written, so Put<INT> and Put<double> with the same literal fill 4 and
// 8 bytes. No bounds check is made; the offset must leave room for the whole value.
template <class T>
void Put(Bytes& bytes, size_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// T cannot be deduced from the arguments, so every call names it, and it must match the width of
// the stored field.
template <class T>
T Get(const Bytes& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A record of the layout with `count` entries on the X axis, 10 apart, every size field right.
Bytes MakeRecord(INT layout, UINT count) {
    // The vector is zero-filled to the exact size of the layout, so identity, radii, bulges and
    // attributes stay 0 unless a test writes them. Layout 2 with 3 entries gives 52 + 3 x 36 = 160
    // bytes.
    const size_t size = static_cast<size_t>(ExDataSizeRule(layout, count));
    Bytes bytes(size, 0);
    Put<INT>(bytes, 0, 1);
    Put<INT>(bytes, 4, 2);
    Put<UINT>(bytes, 8, count);
    Put<INT>(bytes, 12, static_cast<INT>(size));
    Put<double>(bytes, 16, 10.0);
    Put<double>(bytes, 24, 1.5);
    // The longer header holds 20 more bytes: the version word at 32 and the 16 identity bytes at
    // 36 to 51. Layout 1 has neither, so its entries start at 32.
    const size_t header = layout == 1 ? 32 : 52;
    if (layout != 1)
        Put<INT>(bytes, 32, layout);
    const size_t entry = layout == 3 ? 68 : 36;
    // Only x is written. In layout 3, entry 2 lands at 52 + 2 x 68 = 188 and holds 20.0.
    for (UINT i = 0; i < count; ++i)
        Put<double>(bytes, header + i * entry, 10.0 * i);
    return bytes;
}

// Each test gets a manager of its own with no record attached; the helpers pass it byte vectors
// that the test keeps owning.
class ExDataTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_EQ(CreateIExDataManagerImpl(&m_manager), S_OK);
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override {
        // The manager is released before the platform fixture is torn down, the reverse of the
        // order in SetUp.
        m_manager->Release();
        PlatformTest::TearDown();
    }
    // The manager works on the vector's own storage, so its setters change the test's bytes and
    // later Put calls are seen by the manager. The vector must therefore outlive the use of the
    // record and must not reallocate meanwhile.
    HRESULT Attach(Bytes& bytes, INT type = kExDataDetectLayout) {
        BYTE* data = bytes.data();
        return m_manager->SetExDataPtr(&data, type, bytes.size());
    }
    // Lengths travel with both pointers, so the comparison can be bounded by the real blocks and
    // not by the size fields. The last argument is the tolerance, 1e-4.
    bool Same(const Bytes& a, const Bytes& b) {
        return m_manager->IsSameGeometry(a.data(), a.size(), b.data(), b.size(), 1e-4);
    }
    bool CopyOf(const Bytes& a, const Bytes& b) { return m_manager->IsCopyOf(a.data(), a.size(), b.data(), b.size()); }

    // Owned by the fixture: created in SetUp and released once in TearDown.
    ITRMPipeExDataManager* m_manager = nullptr;
};

TEST_F(ExDataTest, LayoutsAreDetectedBySizeAndVersionWord) {
    struct Case {
        INT layout;
        INT version;
        size_t size;
    };
    // Five entries give 32 + 5 x 36 = 212, 52 + 5 x 36 = 232 and 52 + 5 x 68 = 392. Layouts 2 and
    // 4 have the same size, so only the version word at offset 32 tells them apart.
    for (const Case c : {Case{1, 1, 212}, Case{2, 2, 232}, Case{4, 4, 232}, Case{3, 3, 392}}) {
        Bytes record = MakeRecord(c.layout, 5);
        ASSERT_EQ(record.size(), c.size);
        ASSERT_EQ(Attach(record), S_OK) << c.layout;
        INT version = 0;
        EXPECT_EQ(m_manager->GetVersion(version), S_OK);
        EXPECT_EQ(version, c.version);
        EXPECT_TRUE(m_manager->IsValid()) << c.layout;
        TmPathPointM1 m1;
        TmPathPointM2 m2;
        // Asking for the entry form that the layout does not hold returns 1, which is not a
        // failure code, so callers must compare with S_OK.
        EXPECT_EQ(m_manager->GetEntryM1(4, m1), c.layout == 3 ? 1 : S_OK);
        EXPECT_EQ(m_manager->GetEntryM2(4, m2), c.layout == 3 ? S_OK : 1);
        EXPECT_DOUBLE_EQ(double(c.layout == 3 ? m2.x : m1.x), 40.0);
        // Index 5 is one past the end. With layout 3 the result is still 1, so the wrong form is
        // reported ahead of the bad index.
        EXPECT_EQ(m_manager->GetEntryM1(5, m1), c.layout == 3 ? 1 : E_INVALIDARG);
    }
}

TEST_F(ExDataTest, HeaderFieldsAreReadAndWrittenAtTheirOffsets) {
    Bytes record = MakeRecord(2, 3);
    ASSERT_EQ(Attach(record), S_OK);
    EXPECT_EQ(m_manager->SetHeaderInt(1, 6), S_OK);
    EXPECT_EQ(m_manager->SetHeaderInt(2, 7), S_OK);
    // The setter answers an unknown selector with 1, while the getter at the end of this test
    // answers the same selector with E_INVALIDARG.
    EXPECT_EQ(m_manager->SetHeaderInt(3, 9), 1);
    EXPECT_EQ(m_manager->SetHeaderDouble1(12.5), S_OK);
    EXPECT_EQ(m_manager->SetHeaderDouble2(2.25), S_OK);
    // Only the version word changes here. Layouts 2 and 4 share header and entry sizes, so the
    // entry written afterwards keeps its offset.
    EXPECT_EQ(m_manager->SetVersion(4), S_OK);
    BYTE identity[16];
    // The values 1 to 16 make each identity byte distinct, so a shifted or shortened copy would
    // show at offsets 36 and 51.
    for (int i = 0; i < 16; ++i)
        identity[i] = static_cast<BYTE>(i + 1);
    EXPECT_EQ(m_manager->SetIdentity(identity), S_OK);
    TmPathPointM1 entry;
    entry.x = 1;
    entry.y = 2;
    entry.z = 3;
    entry.radius = 4;
    entry.attribute = 5;
    EXPECT_EQ(m_manager->SetEntryM1(1, entry), S_OK);

    EXPECT_EQ(Get<INT>(record, 0), 6);   // startKind
    EXPECT_EQ(Get<INT>(record, 4), 7);   // endKind
    EXPECT_EQ(Get<UINT>(record, 8), 3u);  // count
    EXPECT_EQ(Get<INT>(record, 12), 160);  // totalSize 52 + 3 x 36
    EXPECT_EQ(Get<double>(record, 16), 12.5);
    EXPECT_EQ(Get<double>(record, 24), 2.25);
    EXPECT_EQ(Get<INT>(record, 32), 4);  // version
    EXPECT_EQ(record[36], 1);
    EXPECT_EQ(record[51], 16);
    EXPECT_EQ(Get<double>(record, 88), 1.0);  // entry 1 at 52 + 36
    // Within the entry at 88, the radius lies at +24 and the attribute at +32, hence 112 and 120.
    EXPECT_EQ(Get<double>(record, 112), 4.0);
    EXPECT_EQ(Get<INT>(record, 120), 5);
    INT value = 0;
    EXPECT_EQ(m_manager->GetHeaderInt(3, value), E_INVALIDARG);
}

TEST_F(ExDataTest, SizeRulesAndResize) {
    INT size = 0;
    EXPECT_EQ(m_manager->SizeOf(1, 5, size), S_OK);
    EXPECT_EQ(size, 212);
    EXPECT_EQ(m_manager->SizeOf(4, 5, size), S_OK);
    EXPECT_EQ(size, 232);
    EXPECT_EQ(m_manager->SizeOf(3, 5, size), S_OK);
    EXPECT_EQ(size, 392);
    // An unknown layout and an unusable count give different errors: E_NOTIMPL for the first,
    // E_INVALIDARG for the second.
    EXPECT_EQ(m_manager->SizeOf(5, 3, size), E_NOTIMPL);
    EXPECT_EQ(m_manager->SizeOf(1, 0, size), E_INVALIDARG);
    // 52 + 68 x 0xFFFFFFFF does not fit an INT, so the count is refused and no wrapped size is
    // returned.
    EXPECT_EQ(m_manager->SizeOf(3, 0xFFFFFFFFu, size), E_INVALIDARG);

    // With no record attached there is nothing to resize, and the result is 1.
    EXPECT_EQ(m_manager->Resize(), 1);
    Bytes record = MakeRecord(3, 2);
    ASSERT_EQ(Attach(record), S_OK);
    // Clearing the size field after attaching shows that Resize derives it from layout and count:
    // 52 + 2 x 68 = 188. It is written into the attached bytes.
    Put<INT>(record, 12, 0);
    EXPECT_EQ(m_manager->Resize(), S_OK);
    EXPECT_EQ(Get<INT>(record, 12), 188);
}

TEST_F(ExDataTest, VersionLimitsAndHeaderChecksDecideValidity) {
    struct Case {
        const char* name;
        INT layout;
        UINT count;
        // Edits the finished record before it is attached; nullptr leaves it as built. The lambdas
        // capture nothing, so they convert to this plain function pointer.
        void (*change)(Bytes&);
        bool valid;
    };
    // The limit cases differ by one entry or by layout alone: 21 entries pass in layout 2, 22 do
    // not, yet 22 pass in layout 4. Offsets read as header + entry + field, so 52 + 36 + 8 is the
    // y of M1 entry 1 and 52 + 68 + 40 is the arc centre's x of M2 entry 1.
    const Case cases[] = {
        {"v2 with 21 entries", 2, 21, nullptr, true},
        {"v2 with 22 entries", 2, 22, nullptr, false},
        {"v4 with 22 entries", 4, 22, nullptr, true},
        {"v1 with 22 entries", 1, 22, nullptr, false},
        {"start kind -1", 2, 3, [](Bytes& b) { Put<INT>(b, 0, -1); }, false},
        {"end kind 9", 2, 3, [](Bytes& b) { Put<INT>(b, 4, 9); }, false},
        {"negative wall", 2, 3, [](Bytes& b) { Put<double>(b, 24, -1.0); }, false},
        {"NaN diameter", 2, 3, [](Bytes& b) { Put<double>(b, 16, std::nan("")); }, false},
        {"infinite wall", 3, 3, [](Bytes& b) { Put<double>(b, 24, std::numeric_limits<double>::infinity()); },
         false},
        {"NaN coordinate", 2, 3, [](Bytes& b) { Put<double>(b, 52 + 36 + 8, std::nan("")); }, false},
        {"infinite arc centre", 3, 3,
         [](Bytes& b) { Put<double>(b, 52 + 68 + 40, std::numeric_limits<double>::infinity()); }, false},
        {"NaN bend radius", 2, 3, [](Bytes& b) { Put<double>(b, 52 + 36 + 24, std::nan("")); }, false},
        {"infinite bulge", 3, 3,
         [](Bytes& b) { Put<double>(b, 52 + 68 + 32, std::numeric_limits<double>::infinity()); }, false},
        {"radius at the last M1 entry", 2, 3, [](Bytes& b) { Put<double>(b, 52 + 2 * 36 + 24, 5.0); }, false},
        {"bulge at the first M2 entry", 3, 3, [](Bytes& b) { Put<double>(b, 52 + 32, 0.4); }, false},
    };
    for (const Case& c : cases) {
        Bytes record = MakeRecord(c.layout, c.count);
        if (c.change)
            c.change(record);
        // Attaching succeeds even for the bad records, because their sizes agree; judging the
        // contents is left to IsValid.
        ASSERT_EQ(Attach(record), S_OK) << c.name;
        EXPECT_EQ(m_manager->IsValid(), c.valid) << c.name;
    }
}

// A block that lies about its size is refused before anything past its end is read.
TEST_F(ExDataTest, CraftedBlocksAreRefusedWithoutReadingOutsideThem) {
    Bytes empty = MakeRecord(2, 1);
    Put<UINT>(empty, 8, 0);
    EXPECT_EQ(Attach(empty), E_NOTIMPL);
    EXPECT_FALSE(m_manager->IsValid());

    // Twenty bytes are fewer than the smallest header, 32, so naming the layout does not help
    // either.
    Bytes shortBlock(20, 0);
    EXPECT_EQ(Attach(shortBlock), E_INVALIDARG);
    EXPECT_EQ(Attach(shortBlock, 2), E_INVALIDARG);

    // 32 + 36 x count wraps around 32 bits to 212 for this count.
    Bytes wrapped = MakeRecord(1, 5);
    // 36 x 0x40000000 is exactly 9 x 2^32, so in 32 bits the extra count vanishes and the size
    // would match both the block and its size field. The size must be computed in a wider type to
    // notice.
    Put<UINT>(wrapped, 8, 5u + 0x40000000u);
    EXPECT_EQ(Attach(wrapped), E_NOTIMPL);

    // Count and size field agree with each other, 30 entries and 52 + 30 x 36 = 1132 bytes, but
    // the block has only 160. Detection has to compare with the length passed in.
    Bytes liar = MakeRecord(2, 3);
    Put<UINT>(liar, 8, 30);
    Put<INT>(liar, 12, static_cast<INT>(ExDataSizeRule(2, 30)));
    EXPECT_EQ(Attach(liar), E_NOTIMPL);
    // Forced to a layout, the entries beyond the block still cannot be reached.
    EXPECT_EQ(Attach(liar, 2), S_OK);
    // Entry 2 ends at 52 + 3 x 36 = 160, the end of the block, so it is the last one reachable
    // although the header claims 30.
    TmPathPointM1 entry;
    EXPECT_EQ(m_manager->GetEntryM1(2, entry), S_OK);
    EXPECT_EQ(m_manager->GetEntryM1(3, entry), E_INVALIDARG);
    EXPECT_EQ(m_manager->SetEntryM1(29, entry), E_INVALIDARG);
    EXPECT_FALSE(m_manager->IsValid());

    // Detection wants an exact length: 189 bytes are refused where 188 are right.
    Bytes longer = MakeRecord(3, 2);
    longer.push_back(0);
    EXPECT_EQ(Attach(longer), E_NOTIMPL);

    BYTE* none = nullptr;
    EXPECT_EQ(m_manager->SetExDataPtr(&none, -1, 0), E_INVALIDARG);
}

TEST_F(ExDataTest, AttachingAnotherRecordReplacesTheView) {
    Bytes v2 = MakeRecord(2, 3);
    Bytes v3 = MakeRecord(3, 3);
    ASSERT_EQ(Attach(v2), S_OK);
    ASSERT_EQ(Attach(v3), S_OK);
    INT version = 0;
    EXPECT_EQ(m_manager->GetVersion(version), S_OK);
    EXPECT_EQ(version, 3);
    TmPathPointM1 entry;
    // The entry form follows the newly attached record: M1 access, right for the first one, now
    // gives 1.
    EXPECT_EQ(m_manager->GetEntryM1(0, entry), 1);
    EXPECT_EQ(Attach(v2, 7), E_NOTIMPL);
}

TEST_F(ExDataTest, SameGeometryIgnoresEndRadiiAndCopiesDifferInIdentity) {
    Bytes a = MakeRecord(2, 3);
    Bytes b = a;
    // Entry 2 is the last of three, and a radius there bends nothing, so 3.0 against 0 makes no
    // difference.
    Put<double>(b, 52 + 2 * 36 + 24, 3.0);
    EXPECT_TRUE(Same(a, b));
    // Entry 1 is an inner corner, where the radius counts; 2e-4 is just above the tolerance of
    // 1e-4.
    Put<double>(b, 52 + 36 + 24, 2e-4);
    EXPECT_FALSE(Same(a, b));

    for (INT layout : {1, 2, 3, 4}) {
        Bytes record = MakeRecord(layout, 3);
        // A copy needs equal contents under another identity. Layouts 2 to 4 compared with
        // themselves have the same identity and so are no copies; layout 1 stores none, so equal
        // contents are enough.
        EXPECT_EQ(CopyOf(record, record), layout == 1) << layout;
        Bytes later = record;
        // Byte 40 lies inside the identity, 36 to 51.
        if (layout != 1)
            later[40] = 9;
        EXPECT_TRUE(CopyOf(record, later)) << layout;
        // This is the attribute of entry 0, the last field of the entry: at +32 in the 36-byte
        // form and +64 in the 68-byte form.
        Put<INT>(later, (layout == 1 ? 32 : 52) + (layout == 3 ? 64 : 32), 3);
        EXPECT_FALSE(CopyOf(record, later)) << layout;
    }
    // The identities differ, so only the NaN diameter, which compares unequal to itself, can make
    // the answer false.
    Bytes nan = MakeRecord(2, 3);
    Put<double>(nan, 16, std::nan(""));
    Bytes nanLater = nan;
    nanLater[40] = 9;
    EXPECT_FALSE(CopyOf(nan, nanLater));
}

// Compared records are read within their own blocks, whatever their headers claim: each
// record sits in a block of its exact size, so that a read past it is caught.
TEST_F(ExDataTest, ComparedRecordsAreReadWithinTheirBlocks) {
    Bytes claimsFive = MakeRecord(1, 5);
    // Only layout 1's header remains, still claiming 5 entries and 212 bytes.
    claimsFive.resize(32);
    const Bytes other = claimsFive;
    EXPECT_FALSE(Same(claimsFive, other));
    EXPECT_FALSE(CopyOf(claimsFive, other));

    // Two whole records, one of them in a longer block, still compare.
    const Bytes whole = MakeRecord(3, 3);
    Bytes padded = whole;
    // One trailing byte is tolerated in a comparison, unlike in detection, which refuses such a
    // block.
    padded.push_back(0);
    EXPECT_TRUE(Same(whole, padded));
    // A short block beside a whole one: the whole one is no reason to read the other.
    Bytes cut = whole;
    cut.resize(whole.size() - 1);
    // Both orders are tried because each argument needs its own length check.
    EXPECT_FALSE(Same(whole, cut));
    EXPECT_FALSE(Same(cut, whole));
    EXPECT_FALSE(m_manager->IsSameGeometry(nullptr, 0, whole.data(), whole.size(), 1e-4));
}

// Record pairs found by fuzzing: one operation byte, the first record's length (16 bits,
// little-endian), the first record, then the second record to the end of the file.
TEST_F(ExDataTest, FuzzedRecordPairsAreNeitherSameNorCopies) {
    for (const char* name : {"exdata-short-header.bin", "exdata-entries-claimed.bin", "exdata-entries-claimed-m2.bin"}) {
        std::ifstream file(std::string(TRM_SOURCE_DIR) + "/tests/trmpipe/resources/" + name, std::ios::binary);
        const Bytes input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that cannot be opened gives an empty vector, so this also stops the test when a
        // resource is missing.
        ASSERT_GE(input.size(), 3u) << name;
        // The low byte comes first: 0x20, 0x01 means 288. BYTE operands are promoted to int before
        // the shift, so the high byte is not lost.
        const size_t firstLength = input[1] | (input[2] << 8);
        // Must precede the two ranges below, whose iterators would otherwise run past the end of
        // the input.
        ASSERT_LE(3 + firstLength, input.size()) << name;
        const Bytes a(input.begin() + 3, input.begin() + 3 + firstLength);
        const Bytes b(input.begin() + 3 + firstLength, input.end());
        EXPECT_FALSE(Same(a, b)) << name;
        EXPECT_FALSE(Same(b, a)) << name;
        EXPECT_FALSE(CopyOf(a, b)) << name;
    }
}

TmPathPointM1 M1(double x, double y, double radius = 0.0, INT attribute = 0) {
    TmPathPointM1 entry;
    entry.x = x;
    entry.y = y;
    entry.radius = radius;
    entry.attribute = attribute;
    return entry;
}

// Leaves radius and bulge at the type's defaults, so the point starts a straight unless the test
// sets an arc on it.
TmPathPointM2 M2(double x, double y) {
    TmPathPointM2 entry;
    entry.x = x;
    entry.y = y;
    return entry;
}

TEST_F(ExDataTest, ConvertingACornerWithABendGivesArcStartAndArcEnd) {
    TrmArray<TmPathPointM1> in;
    in.Add(M1(0, 0));
    in.Add(M1(100, 0, 10, 1));
    in.Add(M1(100, 100));
    TrmArray<TmPathPointM2> out;
    ASSERT_EQ(m_manager->ConvertM1ToM2(&in, &out), S_OK);
    ASSERT_EQ(out.GetSize(), 4);
    // At a right angle the tangent length equals the radius, so the arc starts 10 before the
    // corner, at (90, 0), and ends 10 after it, at (100, 10). The bulge is the tangent of a
    // quarter of the 90 degree turn, about 0.414, positive for this left turn.
    const TmPathPointM2& start = out.ElementAt(1);
    EXPECT_NEAR(double(start.x), 90, 1e-9);
    EXPECT_NEAR(double(start.y), 0, 1e-9);
    EXPECT_NEAR(double(start.radius), 10, 1e-9);
    EXPECT_NEAR(double(start.bulge), std::tan(M_PI / 8), 1e-9);
    EXPECT_NEAR(double(start.cx), 90, 1e-9);
    EXPECT_NEAR(double(start.cy), 10, 1e-9);
    EXPECT_EQ(start.attribute, 1);
    const TmPathPointM2& end = out.ElementAt(2);
    EXPECT_NEAR(double(end.x), 100, 1e-9);
    EXPECT_NEAR(double(end.y), 10, 1e-9);
    // The arc is described by its start entry alone; the end entry begins the next straight, so
    // its bulge is 0. The corner's attribute is carried on both.
    EXPECT_DOUBLE_EQ(double(end.bulge), 0.0);
    EXPECT_EQ(end.attribute, 1);

    // And back: one corner at the meeting point of the straights.
    TrmArray<TmPathPointM1> back;
    ASSERT_EQ(m_manager->ConvertM2ToM1(&out, &back), S_OK);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_NEAR(double(back.ElementAt(1).x), 100, 1e-9);
    EXPECT_NEAR(double(back.ElementAt(1).y), 0, 1e-9);
    EXPECT_NEAR(double(back.ElementAt(1).radius), 10, 1e-9);

    TrmArray<TmPathPointM1> straight;
    straight.Add(M1(0, 0));
    // The path does not turn here, so the radius has no arc to form and the point passes through
    // as one entry.
    straight.Add(M1(50, 0, 10));
    straight.Add(M1(100, 0));
    ASSERT_EQ(m_manager->ConvertM1ToM2(&straight, &out), S_OK);
    // Three and not seven: the earlier contents of the output array are replaced.
    EXPECT_EQ(out.GetSize(), 3);
    EXPECT_EQ(m_manager->ConvertM1ToM2(nullptr, &out), E_INVALIDARG);
    TrmArray<TmPathPointM1> single;
    single.Add(M1(0, 0));
    EXPECT_EQ(m_manager->ConvertM1ToM2(&single, &out), 1);
}

// A corner without a bend (as a too-tight fillet leaves it), odd counts and single entries
// come back point for point.
TEST_F(ExDataTest, ConvertingBackKeepsCornersWithoutBends) {
    TrmArray<TmPathPointM1> in;
    in.Add(M1(0, 0));
    in.Add(M1(100, 0, 200, 2));  // too big a radius for its legs: stays a sharp corner
    in.Add(M1(100, 100, 10, 3));
    in.Add(M1(200, 100));
    TrmArray<TmPathPointM2> m2;
    ASSERT_EQ(m_manager->ConvertM1ToM2(&in, &m2), S_OK);
    // The sharp corner gives one entry and the bend two: 1 + 1 + 2 + 1 = 5. A radius of 200 at a
    // right angle would need 200 of each leg, and they are 100 long.
    ASSERT_EQ(m2.GetSize(), 5);
    TrmArray<TmPathPointM1> back;
    ASSERT_EQ(m_manager->ConvertM2ToM1(&m2, &back), S_OK);
    ASSERT_EQ(back.GetSize(), 4);
    // The unusable radius of 200 comes back as 0, since the M2 path held no arc for it; its
    // attribute does survive.
    const double expected[4][3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 10}, {200, 100, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(double(back.ElementAt(i).x), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(double(back.ElementAt(i).y), expected[i][1], 1e-9) << i;
        EXPECT_NEAR(double(back.ElementAt(i).radius), expected[i][2], 1e-9) << i;
    }
    EXPECT_EQ(back.ElementAt(1).attribute, 2);
    EXPECT_EQ(back.ElementAt(2).attribute, 3);

    // Without a bulge the inner points are not paired up as arc start and end, so three entries
    // stay three.
    TrmArray<TmPathPointM2> odd;
    odd.Add(M2(0, 0));
    odd.Add(M2(10, 0));
    odd.Add(M2(20, 5));
    ASSERT_EQ(m_manager->ConvertM2ToM1(&odd, &back), S_OK);
    EXPECT_EQ(back.GetSize(), 3);
    TrmArray<TmPathPointM2> one;
    one.Add(M2(1, 2));
    // A single point converts in this direction, whereas ConvertM1ToM2 returns 1 for it.
    ASSERT_EQ(m_manager->ConvertM2ToM1(&one, &back), S_OK);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_DOUBLE_EQ(double(back.ElementAt(0).y), 2.0);
    TrmArray<TmPathPointM2> none;
    EXPECT_EQ(m_manager->ConvertM2ToM1(&none, &back), 1);
}

// The refusal follows the path given, whatever record the manager holds.
TEST_F(ExDataTest, HalfTurnArcsAreRefusedWhateverRecordIsAttached) {
    TrmArray<TmPathPointM2> in;
    in.Add(M2(0, 0));
    TmPathPointM2 arc = M2(10, 0);
    // Bulge 1 is the tangent of a quarter of 180 degrees. The straights before and after run along
    // y = 0 and y = 10; being parallel they have no meeting point that could serve as the corner.
    arc.bulge = 1.0;
    arc.radius = 5;
    in.Add(arc);
    in.Add(M2(10, 10));
    in.Add(M2(0, 10));
    TrmArray<TmPathPointM1> out;
    EXPECT_EQ(m_manager->ConvertM2ToM1(&in, &out), E_NOTIMPL);
    // Layout 2 itself stores M1 entries; attaching it must not change the answer given above with
    // no record.
    Bytes v2 = MakeRecord(2, 3);
    ASSERT_EQ(Attach(v2), S_OK);
    EXPECT_EQ(m_manager->ConvertM2ToM1(&in, &out), E_NOTIMPL);
}

}  // namespace
