/*
 * Pins down how the platform's values behave: the variant's conversions, parsing and equality, the
 * text of numbers, ids with their hash, and the command record that hands a variant to a callback.
 * Several tests push a table of rows through the same calls and use SCOPED_TRACE to name the row
 * that failed. Utf8 narrows the platform's text so expectations can be plain literals, Ints builds
 * array values, and kGuid is the id most id checks start from. The command callbacks leave what
 * they saw in file globals, which the last test reads after each Execute. Tests that switch the
 * session language set it back to English.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_set>

#include "tmtyp/command.h"
#include "tmtyp/ids.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/values.h"
#include "trmtest/fixture.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(trm::View(text));
}

TrmArray<INT> Ints(std::initializer_list<INT> values) {
    TrmArray<INT> array;
    for (INT value : values)
        array.Add(value);
    return array;
}

// The first three fields are integers and the last eight are single bytes, so the text form shows
// them all in reading order while memory holds the integers little-endian. The id tests below rely
// on that difference.
const GUID kGuid = {0x0000000C, 0x0001, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x01}};

using Values = trm::test::PlatformTest;

TEST_F(Values, ConversionsFollowThePlatformRules) {
    struct Row {
        const char* name;
        TRMVariant value;
        double asDouble;
        INT asInt;
        bool asBool;
        const char* asText;
    };
    // Three rules show here. Halves round away from zero (2.5 gives 3, -2.5 gives -3), and a value
    // beyond INT stops at its maximum, as 1e12 does. Truth is not simply "the number is not zero":
    // the text TRUE is true although its number is 0, while NaN and a filled array are false.
    const Row rows[] = {
        {"empty", TRMVariant(), 0.0, 0, false, ""},
        {"int", TRMVariant(-7), -7.0, -7, true, "-7"},
        {"zero int", TRMVariant(0), 0.0, 0, false, "0"},
        {"double rounds half away", TRMVariant(2.5), 2.5, 3, true, "2.5"},
        {"negative double", TRMVariant(-2.5), -2.5, -3, true, "-2.5"},
        {"huge double clamps", TRMVariant(1e12), 1e12, std::numeric_limits<INT>::max(), true, "1e+12"},
        {"nan", TRMVariant(std::nan("")), std::nan(""), 0, false, "nan"},
        {"bool", TRMVariant(true), 1.0, 1, true, "1"},
        {"text number with comma", TRMVariant(u" 12,5 kg"), 12.5, 13, true, " 12,5 kg"},
        {"text true", TRMVariant(u"TRUE"), 0.0, 0, true, "TRUE"},
        {"text without number", TRMVariant(u"abc"), 0.0, 0, false, "abc"},
        {"int64", TRMVariant(LONGLONG{1} << 40), 1099511627776.0, std::numeric_limits<INT>::max(), true, "1099511627776"},
        {"unsigned", TRMVariant(UINT{0xFFFFFFFF}), 4294967295.0, std::numeric_limits<INT>::max(), true, "4294967295"},
        {"int array", TRMVariant(Ints({5, 1})), 0.0, 0, false, "5;1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // NaN compares unequal to everything, itself included, so this row needs its own check.
        if (std::isnan(row.asDouble))
            EXPECT_TRUE(std::isnan(row.value.ToDouble()));
        else
            EXPECT_DOUBLE_EQ(row.value.ToDouble(), row.asDouble);
        EXPECT_EQ(row.value.ToInt(), row.asInt);
        EXPECT_EQ(row.value.ToBool(), row.asBool);
        EXPECT_EQ(Utf8(row.value.ToText()), row.asText);
    }
}

// The text of a number is printf's "%d" or "%g", to the last character, and so is its text at
// any precision: stored files and exported cells (masses at 14 digits) hold it.
TEST_F(Values, NumberTextsAreThoseOfPrintf) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const INT value : {0, 7, -7, 10, 123456789, std::numeric_limits<INT>::max(), std::numeric_limits<INT>::min()}) {
        // The longest INT text is "-2147483648", 11 characters and the terminator, so 32 is ample.
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", value);
        EXPECT_EQ(Utf8(TRMVariant(value).ToText()), expected);
    }
    // The values sit where %g changes form. 0.0001 is still written plainly but 0.00001234567
    // takes an exponent, and 999999.5 rounds up at six digits to 1e+06. The signed zeros,
    // infinities and NaNs are there because their sign must match printf's too.
    for (const double value : {0.0, -0.0, 0.25, -2.5, 1.0 / 3, 123456.0, 1234567.0, 999999.5, 0.0001, 0.00001234567,
                               1e-300, 4.9e-324, 1.7976931348623157e308, -1e21, 100000.0, 1e6, kInf, -kInf,
                               std::nan(""), -std::nan(""), 0.1 + 0.2, 12.75, 99999999999999.5, 123456789012345.0,
                               1e14, 1e-5}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        SCOPED_TRACE(expected);
        EXPECT_EQ(Utf8(TRMVariant(value).ToText()), expected);
        // The precisions tell apart numbers that look equal at fewer digits: 0.1 + 0.2 is 0.3 at
        // 15 digits and 0.30000000000000004 at 17. At 14 digits 99999999999999.5 rounds up and
        // becomes 1e+14.
        for (const INT precision : {1, 6, 14, 15, 17}) {
            std::snprintf(expected, sizeof expected, "%.*g", precision, value);
            EXPECT_EQ(Utf8(GeneralNumberText(value, precision)), expected) << "precision " << precision;
        }
    }
    EXPECT_EQ(Utf8(TRMVariant(Ints({-1, 20})).ToText()), "-1;20");
}

// A computed number said in a message is printf's text with the session's decimal separator:
// a comma in Russian, a point in English, the digits a message pins kept; a number with no
// fraction reads the same in both.
TEST_F(Values, NumbersInWordsTakeTheSessionsDecimalSeparator) {
    // Small and large numbers are written out here where printf's %g would use an exponent: 1e-06
    // reads 0.000001 and 1e7 reads 10000000. 1.5e300 keeps its exponent. "%.4lf" pins four
    // decimals, so 32 stays 32.0000.
    const struct {
        double value;
        const char16_t* format;
        const char* english;
        const char* russian;
    } rows[] = {
        {40.5, u"%g", "40.5", "40,5"},        {-1.25, u"%.10g", "-1.25", "-1,25"}, {32, u"%.4lf", "32.0000", "32,0000"},
        {0.0001234, u"%g", "0.0001234", "0,0001234"}, {100, u"%g", "100", "100"},    {1e-06, u"%g", "0.000001", "0,000001"},
        {1e7, u"%g", "10000000", "10000000"},   {1.5e300, u"%g", "1.5e+300", "1,5e+300"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.english);
        trm::SetUiLanguage(0x0409);
        EXPECT_EQ(Utf8(FormatNumberInWords(row.value, row.format)), row.english);
        trm::SetUiLanguage(0x0419);
        EXPECT_EQ(Utf8(FormatNumberInWords(row.value, row.format)), row.russian);
    }
    // The language belongs to the session and not to a row, so English is put back once the loop
    // has ended in Russian.
    trm::SetUiLanguage(0x0409);
}

// A number offered for the person to keep is written as it is held, every digit it needs and no
// more, in the session's words: printf's six digits would give 1.23457e+06 back for 1234567.5.
TEST_F(Values, ExactNumbersReadBackAsTheVeryNumber) {
    // Each number but 150.5 and 0.1 needs more than six digits; 5.0000001 takes eight.
    const struct {
        double value;
        const char* english;
        const char* russian;
    } rows[] = {
        {1234567.5, "1234567.5", "1234567,5"}, {5.0000001, "5.0000001", "5,0000001"},
        {999.9999999, "999.9999999", "999,9999999"}, {150.5, "150.5", "150,5"}, {0.1, "0.1", "0,1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.english);
        EXPECT_EQ(Utf8(ExactNumberText(row.value)), row.english);
        EXPECT_EQ(Utf8(FormatExactInWords(row.value)), row.english);
        trm::SetUiLanguage(0x0419);
        EXPECT_EQ(Utf8(FormatExactInWords(row.value)), row.russian);
        // ExactNumberText keeps the decimal point even in a Russian session; only
        // FormatExactInWords follows the language.
        EXPECT_EQ(Utf8(ExactNumberText(row.value)), row.english);
        // The next row's first checks expect a decimal point without setting the language
        // themselves, so English must be back before the loop goes round.
        trm::SetUiLanguage(0x0409);
    }
}

TEST_F(Values, IdsConvertToAndFromText) {
    const trmWorkID id(kGuid, 4);
    const TRMVariant value(id);
    EXPECT_EQ(value.GetType(), TRMVT_WORKID);
    EXPECT_EQ(Utf8(value.ToText()), "{0000000C-0001-AAAA-AAAA-050B00000001}");
    // The text carries no index, so the 4 is lost on the way. The ids still compare equal because
    // equality looks at the GUID alone.
    EXPECT_EQ(TRMVariant(value.ToText()).ToWorkID(), id);
    EXPECT_TRUE(value.ToBool());
    // Text that is no GUID, and a value of another type, both give the null id instead of an
    // error.
    EXPECT_TRUE(TRMVariant(u"not a guid").ToWorkID().IsNull());
    EXPECT_TRUE(TRMVariant(3).ToWorkID().IsNull());
    // The 64-bit conversion carries an address through a command argument.
    int target = 0;
    // INT_PTR is as wide as a pointer, so no address bits are lost before the value is widened to
    // 64 bits.
    const TRMVariant address(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(&target)));
    EXPECT_EQ(reinterpret_cast<int*>(static_cast<LONGLONG>(address)), &target);
}

TEST_F(Values, ParseTextMakesAValueOfTheType) {
    // "whole" is the result expected of ParseText: whether the entire text was read as the type.
    struct Row {
        INT type;
        const char16_t* text;
        bool whole;
        TRMVariant expected;
    };
    // A text that fails leaves the type's zero value, not the part that could be read: "4.2" as an
    // int gives 0 and not 4, and "5;x" gives an empty array. Numbers may have spaces around them
    // and a comma as decimal separator. Empty text fails as a double but is a good null id.
    const Row rows[] = {
        {TRMVT_INT, u" -42 ", true, TRMVariant(-42)},
        {TRMVT_INT, u"4.2", false, TRMVariant(0)},
        {TRMVT_INT, u"99999999999", false, TRMVariant(0)},
        {TRMVT_DOUBLE, u"1,5", true, TRMVariant(1.5)},
        {TRMVT_DOUBLE, u"+2.5e3", true, TRMVariant(2500.0)},
        {TRMVT_DOUBLE, u"", false, TRMVariant(0.0)},
        {TRMVT_BOOL, u"False", true, TRMVariant(false)},
        {TRMVT_BOOL, u"1", true, TRMVariant(true)},
        {TRMVT_BOOL, u"yes", false, TRMVariant(false)},
        {TRMVT_UINT, u"0xFF0000", true, TRMVariant(UINT{0xFF0000})},
        {TRMVT_INT64, u"-9000000000", true, TRMVariant(LONGLONG{-9000000000})},
        {TRMVT_TEXT, u" as is ", true, TRMVariant(u" as is ")},
        {TRMVT_INTARRAY, u"5;1", true, TRMVariant(Ints({5, 1}))},
        {TRMVT_INTARRAY, u"5;x", false, TRMVariant(TrmArray<INT>())},
        {TRMVT_WORKID, u"", true, TRMVariant(trmWorkID())},
        {TRMVT_WORKID, u"{0000000C-0001-AAAA-AAAA-050B00000001}", true, TRMVariant(trmWorkID(kGuid))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(trm::ToUtf8(row.text));
        // Starting from a double of 3.0 shows up a parse that leaves the old value or the old type
        // behind, since equality checks both.
        TRMVariant value(3.0);
        EXPECT_EQ(value.ParseText(row.type, row.text), row.whole);
        EXPECT_EQ(value, row.expected);
    }
    TRMVariant texts;
    EXPECT_TRUE(texts.ParseText(TRMVT_TEXTARRAY, u"a;;b"));
    // The empty item between the two semicolons counts, so there are three texts and the text
    // reads back unchanged.
    ASSERT_EQ(texts.TextArray().GetSize(), 3);
    EXPECT_EQ(Utf8(texts.ToText()), "a;;b");
}

TEST_F(Values, EqualityNeedsTheSameTypeAndValue) {
    EXPECT_EQ(TRMVariant(1), TRMVariant(1));
    EXPECT_NE(TRMVariant(1), TRMVariant(1.0));
    EXPECT_NE(TRMVariant(1), TRMVariant(true));
    EXPECT_EQ(TRMVariant(u"Ab"), TRMVariant(TrmStringW(u"Ab")));
    EXPECT_NE(TRMVariant(u"Ab"), TRMVariant(u"ab"));
    EXPECT_EQ(TRMVariant(), TRMVariant());
    EXPECT_NE(TRMVariant(Ints({1, 2})), TRMVariant(Ints({1, 2, 3})));
    // Ids compare by their GUID only.
    EXPECT_EQ(TRMVariant(trmWorkID(kGuid, 3)), TRMVariant(trmWorkID(kGuid, -1)));

    TRMVariant value(Ints({1}));
    TRMVariant copy(value);
    // The copy grows to two items while the source must keep its one.
    copy.IntArray().Add(2);
    EXPECT_EQ(value.IntArray().GetSize(), 1);  // copies are deep
    value.SetEmpty();
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(value.IntArray().GetSize() == 0);
    // 2 is refused as a type, and the value stays empty after the refusal.
    EXPECT_FALSE(value.SetType(2));
    EXPECT_TRUE(value.IsEmpty());
}

TEST_F(Values, WorkIdEqualityAndHashIgnoreTheIndex) {
    // Two 8-byte halves and a 4-byte index make 20 only without padding; natural alignment would
    // round the size up to 24.
    static_assert(sizeof(trmWorkID) == 20);
    const trmWorkID a(kGuid, 3);
    const trmWorkID b(kGuid, -1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_NE(a, trmWorkID(a.part1, a.part2 + 1, 3));
    // A lookup in the set needs hash and equality to agree: b differs from a in its index only and
    // must be found.
    std::unordered_set<trmWorkID> set{a};
    EXPECT_EQ(set.count(b), 1u);

    // The halves are the GUID's bytes in memory order, read little-endian.
    EXPECT_EQ(a.part1, 0xAAAA00010000000CULL);
    // The last eight bytes AA AA 05 0B 00 00 00 01 read from the low end give 0x010000000B05AAAA.
    EXPECT_EQ(a.part2, 0x010000000B05AAAAULL);
    EXPECT_EQ(a.Guid(), kGuid);
    // The hash is the XOR of the id's four 32-bit words, low word of each half first; here it
    // comes to 0xA0AFAAA7.
    EXPECT_EQ(a.Hash(), 0x0000000Cu ^ 0xAAAA0001u ^ 0x0B05AAAAu ^ 0x01000000u);

    trmWorkIDArray array;
    array.SetSize(2);
    EXPECT_EQ(array.GetData()[1].index, -1);  // elements are made as the null id
    EXPECT_EQ(TrmHashKey(a), a.Hash());

    trmWorkID null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.index, -1);
    // Two zero halves make an id null whatever its index holds.
    EXPECT_TRUE(trmWorkID(0, 0, 5).IsNull());
}

TEST_F(Values, WorkIdTextAndGeneration) {
    trmWorkID id(kGuid, 7);
    // A null pointer counts as a successful read of the null id, unlike the cut-off text below,
    // which is reported as a failure.
    EXPECT_TRUE(id.FromString(nullptr));
    EXPECT_TRUE(id.IsNull());
    EXPECT_FALSE(trmWorkID::FromString(id, u"{0000000C-0001}"));
    EXPECT_TRUE(id.IsNull());
    // Lower-case hex digits are accepted, and the id read has index -1, not the 7 it was made
    // with.
    EXPECT_TRUE(trmWorkID::FromString(id, u"{0000000c-0001-aaaa-aaaa-050b00000001}"));
    EXPECT_EQ(id, trmWorkID(kGuid));
    EXPECT_EQ(id.index, -1);

    // The text starts filled to show that GuidToString replaces the contents and does not append.
    TrmStringW text(u"old");
    EXPECT_TRUE(GuidToString(kGuid, text));
    EXPECT_EQ(Utf8(text), "{0000000C-0001-AAAA-AAAA-050B00000001}");

    trmWorkID first;
    trmWorkID second;
    first.Generate();
    second.Generate();
    EXPECT_FALSE(first.IsNull());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.index, -1);
}

TEST_F(Values, ClassIdsHaveThePlatformForm) {
    GUID parsed{};
    ASSERT_EQ(CLSIDFromString(u"{00000019-0017-AAAA-AAAA-050B00000000}", &parsed), S_OK);
    // The first argument lands in the GUID's first field and the second in its second; the
    // remaining fields are fixed.
    EXPECT_EQ(trmMakeClassId(0x19, 0x17), parsed);
}

TEST_F(Values, CompositeIdsCopyDeeplyAndPurge) {
    TmGeometryParam param;
    EXPECT_TRUE(param.objectId.IsNull());
    EXPECT_TRUE(param.path.IsEmpty());
    param.objectId = trmWorkID(kGuid);
    param.path.Ids().Add(trmWorkID(kGuid));
    param.path.Indices().Add(2);
    param.path.Subent() = {1, 4};

    const trmComplexWorkID copy = param.path;
    // The source changes after the copy was taken, so a copy sharing its arrays would show two
    // ids.
    param.path.Ids().Add(trmWorkID(kGuid));
    EXPECT_EQ(copy.Ids().GetSize(), 1);
    EXPECT_FALSE(copy == param.path);

    // Purging brings both the id and the path back to the state checked right after construction.
    param.purge();
    EXPECT_TRUE(param.objectId.IsNull());
    EXPECT_TRUE(param.path.IsEmpty());
}

TRMVariant* gSeen = nullptr;
int gPlainCalls = 0;
TRMVariant gValueSeen;

// Keeps the address itself, so the test can tell that the caller's own variant arrived and not a
// copy.
void PointerCallback(TRMVariant* argument) {
    gSeen = argument;
}
void ValueCallback(TRMVariant argument) {
    gValueSeen = argument;
}
// Takes no argument, so a counter is the only trace that it ran.
bool QueryCallback() {
    ++gPlainCalls;
    return true;
}

TEST_F(Values, CommandRecordCallsItsCallbackWithTheArgument) {
    trmCmd command(PointerCallback, u"route", 0x1000000);
    EXPECT_EQ(Utf8(command.m_name), "route");
    // The one name given to the constructor fills both name fields.
    EXPECT_EQ(Utf8(command.m_globalName), "route");
    EXPECT_TRUE(command.m_text0.IsEmpty() && command.m_text3.IsEmpty() && command.m_text4.IsEmpty());
    EXPECT_EQ(command.m_flags, 0x1000000);
    EXPECT_EQ(command.m_id, -1);

    // The platform keeps a copy; the original may go at once.
    auto* original = new trmCmd(command);
    trmCmd kept(*original);
    delete original;
    TRMVariant argument(5);
    EXPECT_EQ(kept.Execute(&argument), S_OK);
    EXPECT_EQ(gSeen, &argument);
    EXPECT_FALSE(kept.isTransparent());
    EXPECT_TRUE(kept.isAvailable());

    trmCmd byValue(ValueCallback, u"inshnode", 0);
    EXPECT_EQ(byValue.Execute(&argument), S_OK);
    EXPECT_EQ(gValueSeen, TRMVariant(5));
    // Without an argument the by-value callback receives an empty variant. gValueSeen held 5 from
    // the call before, so finding it empty proves that the callback ran again.
    EXPECT_EQ(byValue.Execute(nullptr), S_OK);
    EXPECT_TRUE(gValueSeen.IsEmpty());

    trmCmd query(QueryCallback, u"testStartPL", 0);
    EXPECT_EQ(query.Execute(nullptr), S_OK);
    EXPECT_EQ(gPlainCalls, 1);

    // The cast picks one callback form, since a bare nullptr would fit several. With no callback
    // to run, Execute answers E_NOTIMPL.
    trmCmd none(static_cast<trmCmd::Callback>(nullptr), u"none", 0);
    EXPECT_EQ(none.Execute(&argument), E_NOTIMPL);
}

}  // namespace
