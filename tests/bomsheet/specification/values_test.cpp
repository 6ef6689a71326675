// Value helpers: flat value records, link ids, rounding, texts and page fitting.
#include <gtest/gtest.h>

#include <cstring>

#include "bomsheettest.h"
#include "specification/flatbuffer.h"
#include "specification/specvalues.h"
#include "trmspecification/specexport.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Builds a 16-byte head with the type at offset 0 and the slot at offset 8, followed by the
// payload. Depending on the type, the slot is the value itself or tells how much payload follows.
std::vector<BYTE> Head(INT type, INT slot, std::vector<BYTE> payload = {}) {
    std::vector<BYTE> bytes(16, 0);
    PutLe32(bytes.data(), type);
    PutLe32(bytes.data() + 8, slot);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

TEST(FlatValue, RecordsOfEachType) {
    TRMVariant value;
    INT consumed = 0;
    auto read = [&](const std::vector<BYTE>& bytes) {
        return ReadFlatValue(value, bytes.data(), static_cast<INT>(bytes.size()), consumed);
    };
    ASSERT_EQ(read(Head(1, 7)), 1);
    EXPECT_EQ(value, TRMVariant(7));
    EXPECT_EQ(consumed, 16);

    // Three little-endian 32-bit numbers follow the head: 16 + 3 * 4 = 28 bytes. The last, all
    // 0xFF, reads as -1.
    ASSERT_EQ(read(Head(5, 3, {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})), 1);
    EXPECT_EQ(value.IntArray().GetSize(), 3);
    EXPECT_EQ(value.IntArray().GetAt(2), -1);
    EXPECT_EQ(consumed, 28);
    // A count of 0 still gives an integer array and not an empty value.
    ASSERT_EQ(read(Head(5, 0)), 1);
    EXPECT_EQ(value.GetType(), TRMVT_INTARRAY);
    EXPECT_EQ(consumed, 16);

    // Two zero-terminated texts of two characters and one: 16 + 3 + 2 = 21 bytes.
    ASSERT_EQ(read(Head(7, 2, {'a', 'b', 0, 'c', 0})), 1);
    EXPECT_EQ(value.TextArray().GetSize(), 2);
    EXPECT_EQ(consumed, 21);
    // Slot 0 says that no text follows, so only the head is consumed. With slot 1 below, two
    // characters and the terminator make 19.
    ASSERT_EQ(read(Head(9, 0)), 1);
    EXPECT_EQ(value.GetType(), TRMVT_TEXT);
    EXPECT_EQ(consumed, 16);
    ASSERT_EQ(read(Head(9, 1, {'x', 'y', 0})), 1);
    EXPECT_EQ(trm::ToUtf8(value.ToText().GetString()), "xy");
    EXPECT_EQ(consumed, 19);

    std::vector<BYTE> id = Head(20, 1, std::vector<BYTE>(16, 0x11));
    // A byte beyond the record: consumed must stop at 16 + 16 = 32 and leave it for the next read.
    id.push_back(0x99);
    ASSERT_EQ(read(id), 1);
    EXPECT_EQ(value.GetType(), TRMVT_WORKID);
    EXPECT_EQ(value.ToWorkID().index, -1);
    EXPECT_EQ(consumed, 32);

    std::vector<BYTE> real = Head(3, 0);
    const double number = 2.5;
    // A double takes up offsets 8 to 15, so it fits in the head and needs no payload.
    std::memcpy(real.data() + 8, &number, 8);
    ASSERT_EQ(read(real), 1);
    EXPECT_EQ(value, TRMVariant(2.5));
    ASSERT_EQ(read(Head(11, 2, {7, 8})), 1);
    EXPECT_EQ(value.UnknownData().GetSize(), 2);
    // Both types give an empty value but still consume the head, so a reader can step past them.
    for (INT type : {2, 12}) {
        ASSERT_EQ(read(Head(type, 5)), 1);
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_EQ(consumed, 16);
    }
}

TEST(FlatValue, PayloadsPastTheEndAreRefused) {
    TRMVariant value;
    INT consumed = 0;
    // The first five promise more than they hold: missing integers, texts without their closing
    // zero, too few raw bytes, an id cut short. A negative count and a buffer smaller than the
    // head are refused as well.
    for (const std::vector<BYTE>& bytes : {Head(5, 3, {1, 0, 0, 0}), Head(7, 2, {'a', 0, 'b'}), Head(9, 1, {'x'}),
                                            Head(11, 9, {1}), Head(20, 1, {1, 2}), Head(5, -1), std::vector<BYTE>(8, 0)})
        EXPECT_EQ(ReadFlatValue(value, bytes.data(), static_cast<INT>(bytes.size()), consumed), 0);
}

TEST(SpecValues, LinkIdsRoundingAndTexts) {
    // A link id is a pair of integers, low half first, so 5 and 1 make 0x100000005. Three integers
    // or a plain number read as 0.
    TrmArray<INT> three;
    three.Add(1);
    three.Add(2);
    three.Add(3);
    EXPECT_EQ(ReadLinkId(TRMVariant(three)), 0u);
    TrmArray<INT> pair;
    pair.Add(5);
    pair.Add(1);
    EXPECT_EQ(ReadLinkId(TRMVariant(pair)), 0x100000005ull);
    EXPECT_EQ(MakeLinkIdValue(0x100000005ull), TRMVariant(pair));
    EXPECT_EQ(ReadLinkId(TRMVariant(5)), 0u);

    // Halves go away from zero on both sides.
    EXPECT_EQ(RoundToDigits(2.5, 0), 3.0);
    EXPECT_EQ(RoundToDigits(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(RoundToDigits(1.23456, 2), 1.23);
    // With 15 digits, or a negative number of them, the value comes back as it was.
    EXPECT_EQ(RoundToDigits(1.23456, 15), 1.23456);
    EXPECT_EQ(RoundToDigits(1.23456, -1), 1.23456);

    TrmStringW text;
    EXPECT_TRUE(GuidToText(GUID{0x54126939, 0xD289, 0x4148, {0x91, 0xA6, 0x9A, 0x04, 0xDA, 0x07, 0x13, 0x15}}, text));
    EXPECT_EQ(trm::ToUtf8(text.GetString()), "{54126939-D289-4148-91A6-9A04DA071315}");
    EXPECT_TRUE(EqualsCString(u"Bolt", u"Bolt"));
    EXPECT_FALSE(EqualsCString(u"Bolt", u"bolt"));
    EXPECT_EQ(trm::ToUtf8(RemoveChar(u"Bolt #M8#", u'#').GetString()), "Bolt M8");
}

// Plays a page of m_last lines and counts the steps taken, while the page logic under test is
// inherited from the interface.
class FakeExport : public ISpecificationExport {
public:
    FakeExport(INT current, INT last) : m_current(current), m_last(last) {}
    INT BeginExport(LPCWSTR, LPCWSTR, INT, LPCWSTR) override { return 0; }
    INT EndExport() override { return 0; }
    INT SetCell(LPCWSTR, LPCWSTR, LPCWSTR, INT) override { return 0; }
    INT AddHeaderLine(LPCWSTR, LPCWSTR, LPCWSTR) override { return 0; }
    INT SetTitleField(LPCWSTR, LPCWSTR, LPCWSTR) override { return 0; }
    INT GetLinePosition(INT* current, INT* last) override {
        *current = m_current;
        *last = m_last;
        return 0;
    }
    INT NextLine() override {
        // After the last line the position wraps to 1, the first line of the next page.
        m_current = m_current >= m_last ? 1 : m_current + 1;
        ++m_steps;
        return m_current;
    }
    INT GetRowLimit() override { return m_limit; }
    INT m_current, m_last, m_steps = 0, m_limit = -1;
};

TEST(PageFitting, FitsOrBreaks) {
    FakeExport fits(40, 42);
    EXPECT_EQ(fits.ReserveLines(3, false), 40);
    EXPECT_EQ(fits.m_steps, 0);
    FakeExport breaks(40, 42);
    EXPECT_EQ(breaks.ReserveLines(3, true), 2);
    EXPECT_EQ(breaks.m_steps, 4);
    FakeExport second(2, 42);
    EXPECT_FALSE(second.IsAtPageTop(false));
    EXPECT_TRUE(second.IsAtPageTop(true));
    FakeExport capped(5, 10);
    capped.m_limit = 0;
    capped.StartNewPage(false);
    EXPECT_EQ(capped.m_steps, 0);
    capped.m_limit = -1;
    capped.StartNewPage(true);
    EXPECT_EQ(capped.m_current, 2);
}

}  // namespace
}  // namespace bomsheet::test
