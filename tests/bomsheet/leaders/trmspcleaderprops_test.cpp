// The leader's named properties: names, values and descriptors, the choice texts, and the
// position edit that renumbers a record and sets its count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "leadertest.h"
#include "specification/positionnumber.h"
#include "specification/tmspecification.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/propertygrid.h"
#include "win/hostidentity.h"
#include "win/oleauto.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace bomsheet::test {
namespace {

class LeaderPropertiesTest : public LeaderTest {
protected:
    void SetUp() override {
        LeaderTest::SetUp();
        // The document keeps the specification.
        trm::SetCurrentHost(trm::kInventorHost);
        m_spec = TRM_GetDocSpecification(nullptr);
        m_spec->CreateDefaultStyle(kSpcTypeSimple);
    }
    void TearDown() override {
        m_spec->Release();
        LeaderTest::TearDown();
    }
    // A leader showing the records, brought in step with the specification.
    CTmSpcLeader* Showing(std::initializer_list<INT> records) {
        CTmSpcLeader* leader = NewLeader(records);
        leader->SyncWithSpecification(m_spec, 1);
        m_spec->UpdateRecordContent(TRMVariant(leader->getWorkID()));
        leader->SyncWithSpecification(m_spec, 0);
        return leader;
    }
    std::string Position(CTmSpcLeader* leader, INT record) {
        TRMVariant value;
        const HRESULT result = leader->GetProperty(PositionName(record).GetString(), value);
        return result == S_OK ? Utf8(value.ToText()) : "E_NOTIMPL";
    }
    static TrmStringW PositionName(INT record) {
        TrmStringW name;
        name.Format(u"TmPropLeaderPos%d", record);
        return name;
    }

    CTmSpecification* m_spec = nullptr;
};

TEST_F(LeaderPropertiesTest, NamesValuesAndChoices) {
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(3)}});
    const INT unnumbered = Add(m_spec, {});
    CTmSpcLeader* leader = Showing({record, unnumbered});
    TrmArray<TrmStringW> names;
    leader->GetPropertyNames(names);
    std::string joined;
    for (INT i = 0; i < names.GetSize(); ++i)
        joined += Utf8(names.GetAt(i)) + ";";
    EXPECT_EQ(joined, "Origin point size;Text style;Text height;Text oblique;Text color;Baloon orientation;"
                      "Items orientation;Number orientation;TmPropLeaderPos" + std::to_string(unnumbered) +
                      ";TmPropLeaderPos" + std::to_string(record) + ";");
    TrmArray<INT> ids;
    leader->GetPropertyIds(ids);
    ASSERT_EQ(ids.GetSize(), 12);
    EXPECT_EQ(ids.GetAt(0), 5055);
    EXPECT_EQ(ids.GetAt(11), 5065);

    EXPECT_EQ(Position(leader, record), "3");
    EXPECT_EQ(Position(leader, unnumbered), "x");
    EXPECT_EQ(Position(leader, 999), "E_NOTIMPL");

    struct Case {
        LPCWSTR name;
        LPCWSTR value;
        HRESULT result;
        const char* after;
    };
    const Case cases[] = {
        {u"Baloon orientation", u"Vertical", S_OK, "Vertical"},
        {u"Baloon orientation", u"Diagonal", E_INVALIDARG, "Vertical"},
        {u"Items orientation", u"Top/Left", S_OK, "Top/Left"},
        {u"Number orientation", u"Descending", S_OK, "Descending"},
        {u"Number orientation", u"descending", E_INVALIDARG, "Descending"},
        {u"Text style", u"Narrow", S_OK, "Narrow"},
        {u"Text height", u"7", S_OK, "7"},
        {u"Text colour", u"1", E_NOTIMPL, "E_NOTIMPL"},
    };
    gpTmStyleManager->addTextStyle(u"Narrow", 2.5, 0.7);
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name) + "=" + Utf8(c.value));
        EXPECT_EQ(leader->SetProperty(c.name, TRMVariant(c.value)), c.result);
        TRMVariant value;
        const HRESULT read = leader->GetProperty(c.name, value);
        EXPECT_EQ(read == S_OK ? Utf8(value.ToText()) : "E_NOTIMPL", c.after);
    }
    // The number order changed alone.
    EXPECT_EQ(leader->GetNumberOrder(), 2);
    EXPECT_EQ(leader->GetTextPosition(), 2);
    // A text style given as a number is not taken.
    EXPECT_EQ(leader->SetProperty(u"Text style", TRMVariant(3)), E_NOTIMPL);

    TrmStringW name;
    EXPECT_EQ(leader->GetIndexedPropertyName(999, name), S_OK);
    EXPECT_EQ(Utf8(name), "TmPropLeaderPos999");
    EXPECT_EQ(leader->GetIndexedPropertyName(1000, name), E_INVALIDARG);
}

// A display value the leader cannot be drawn with is refused with a message that names it, and
// the leader keeps the value it had.
TEST_F(LeaderPropertiesTest, DisplayValuesTheLeaderCannotTakeAreRefused) {
    CTmSpcLeader* leader = Showing({Add(m_spec, {})});
    leader->SetTextHeight(3.5);
    leader->SetOriginPointSize(1);
    leader->SetTextOblique(15);
    const std::string style = Utf8(leader->GetTextStyle());
    struct Case {
        LPCWSTR name;
        TRMVariant value;
        const char* message;
    };
    const Case cases[] = {
        {u"Text height", TRMVariant(0.0), "The text height must be a number above 0: \"0\" is refused"},
        {u"Text height", TRMVariant(-7.0), "The text height must be a number above 0: \"-7\" is refused"},
        {u"Text height", TRMVariant(u"abc"), "The text height must be a number above 0: \"abc\" is refused"},
        {u"Text height", TRMVariant(1e300), nullptr},
        {u"Text height", TRMVariant(std::numeric_limits<double>::infinity()), nullptr},
        {u"Origin point size", TRMVariant(-1.0), nullptr},
        {u"Origin point size", TRMVariant(1e9), nullptr},
        {u"Text oblique", TRMVariant(std::numeric_limits<double>::quiet_NaN()), nullptr},
        // Finite, but beyond what a balloon can be drawn with: the message gives the bounds.
        {u"Text height", TRMVariant(1e300), "The text height \"1e+300\" cannot be drawn: a height from 0.01 to 10000 is taken"},
        {u"Text height", TRMVariant(1e-300), "The text height \"1e-300\" cannot be drawn"},
        {u"Origin point size", TRMVariant(1e300), "The origin point size \"1e+300\" cannot be drawn: a size from 0 to 10000"},
        {u"Text oblique", TRMVariant(90.0), "The text oblique \"90\" cannot be drawn: an angle from -85 to 85 degrees is taken"},
        {u"Text oblique", TRMVariant(u"-90"), "The text oblique \"-90\" cannot be drawn"},
        // Just past a bound, the value is named as typed, not rounded into the bounds.
        {u"Text oblique", TRMVariant(85.0000001), "The text oblique \"85.0000001\" cannot be drawn"},
        {u"Text height", TRMVariant(10000.001), "The text height \"10000.001\" cannot be drawn"},
        {u"Origin point size", TRMVariant(10000.0001), "The origin point size \"10000.0001\" cannot be drawn"},
        {u"Text oblique", TRMVariant(u"0x10"), "The text oblique must be a number: \"0x10\" is refused"},
        {u"Text style", TRMVariant(u"NoSuchStyle"),
         "The drawing has no text style \"NoSuchStyle\": the leader keeps its text style"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name) + "=" + Utf8(c.value.ToText()));
        Script("answer * ok\n");
        EXPECT_EQ(leader->SetProperty(c.name, c.value), S_FALSE);
        const std::vector<std::string> shown = EventsOf("msgbox");
        ASSERT_TRUE(Driver().PlayedOut() && !shown.empty()) << "a message is shown";
        if (c.message) {
            EXPECT_EQ(shown.back().rfind("\"" + std::string(c.message), 0), 0u) << shown.back();
        }
    }
    EXPECT_DOUBLE_EQ(leader->GetTextHeight(), 3.5);
    EXPECT_DOUBLE_EQ(leader->GetOriginPointSize(), 1);
    EXPECT_DOUBLE_EQ(leader->GetTextOblique(), 15);
    EXPECT_EQ(Utf8(leader->GetTextStyle()), style);
    // What can be drawn is taken, a number typed as text as well.
    EXPECT_EQ(leader->SetProperty(u"Text height", TRMVariant(u" 2.5 ")), S_OK);
    EXPECT_EQ(leader->SetProperty(u"Origin point size", TRMVariant(0.0)), S_OK);
    EXPECT_EQ(leader->SetProperty(u"Text oblique", TRMVariant(-85.0)), S_OK);
    EXPECT_DOUBLE_EQ(leader->GetTextHeight(), 2.5);
    EXPECT_DOUBLE_EQ(leader->GetTextOblique(), -85);
}

// A text colour is a whole number of 32 bits: a fraction is not rounded to another colour, nor
// a text read as black; each is refused in words and the leader keeps its colour.
TEST_F(LeaderPropertiesTest, ATextColourIsAWholeNumberOfItsRange) {
    CTmSpcLeader* leader = Showing({Add(m_spec, {})});
    leader->SetTextColor(7);
    const TRMVariant refused[] = {TRMVariant(2.7),
                                  TRMVariant(u"2.7"),
                                  TRMVariant(u"red"),
                                  TRMVariant(-1.0),
                                  TRMVariant(4294967296.0),
                                  TRMVariant(std::numeric_limits<double>::quiet_NaN()),
                                  TRMVariant(std::numeric_limits<double>::infinity())};
    for (const TRMVariant& value : refused) {
        SCOPED_TRACE(Utf8(value.ToText()));
        Script("answer * ok\n");
        EXPECT_EQ(leader->SetProperty(u"Text color", value), S_FALSE);
        const std::vector<std::string> shown = EventsOf("msgbox");
        ASSERT_TRUE(Driver().PlayedOut() && !shown.empty()) << "a message is shown";
        EXPECT_EQ(shown.back().rfind("\"The text color \"", 0), 0u) << shown.back();
        EXPECT_NE(shown.back().find("a whole number from 0 to 4294967295"), std::string::npos) << shown.back();
        EXPECT_EQ(leader->GetTextColor(), 7);
    }
    const std::pair<TRMVariant, UINT> taken[] = {{TRMVariant(3.0), 3u},
                                                 {TRMVariant(u"0xFF0000"), 0xFF0000u},
                                                 {TRMVariant(u" 12 "), 12u},
                                                 {TRMVariant(4294967295u), 4294967295u}};
    for (const auto& [value, colour] : taken) {
        EXPECT_EQ(leader->SetProperty(u"Text color", value), S_OK) << Utf8(value.ToText());
        EXPECT_EQ(static_cast<UINT>(leader->GetTextColor()), colour);
    }
}

// A display value a file brings that the grid would refuse is named once, when the leader is
// first read, and the leader is drawn with the default; the file's value stays until one is set.
TEST_F(LeaderPropertiesTest, StoredValuesThatCannotBeDrawnAreNamedAndNotDrawn) {
    struct Case {
        INT id;
        double stored;
        LPCWSTR property;
        const char* named;
    };
    const Case cases[] = {
        {kLeaderTextHeight, std::numeric_limits<double>::quiet_NaN(), u"Text height", "Text height \\\"nan\\\""},
        {kLeaderTextHeight, 1e300, u"Text height", "Text height \\\"1e+300\\\""},
        {kLeaderTextHeight, -5, u"Text height", "Text height \\\"-5\\\""},
        {kLeaderTextHeight, 0, u"Text height", "Text height \\\"0\\\""},
        {kLeaderTextOblique, 90, u"Text oblique", "Text oblique \\\"90\\\""},
        {kLeaderOriginPointSize, -1, u"Origin point size", "Origin point size \\\"-1\\\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        CTmSpcLeader* leader = Showing({Add(m_spec, {{kSpcFieldPosition, TRMVariant(4)}})});
        leader->getParams()->setDouble(c.id, c.stored);
        Script(std::string("answer \"The leader 4 holds the ") + c.named + "\" ok\n");
        TRMVariant shown;
        EXPECT_EQ(leader->GetProperty(c.property, shown), S_OK);
        EXPECT_TRUE(Driver().PlayedOut()) << "the stored value is named";
        EXPECT_TRUE(std::isfinite(shown.ToDouble()));
        EXPECT_NE(shown.ToDouble(), c.stored);
        EXPECT_EQ(leader->GetProperty(c.property, shown), S_OK) << "said once";
        const double kept = leader->getParams()->getDouble(c.id);
        EXPECT_TRUE(kept == c.stored || (std::isnan(kept) && std::isnan(c.stored))) << "the file's value stays";
    }
    CTmSpcLeader* leader = Showing({Add(m_spec, {{kSpcFieldPosition, TRMVariant(5)}})});
    leader->getParams()->setString(kLeaderTextStyle, u"Gothicxx");
    Script("answer \"The leader 5 names the text style \\\"Gothicxx\\\"\" ok\n");
    TRMVariant style;
    leader->GetProperty(u"Text style", style);
    EXPECT_TRUE(Driver().PlayedOut());
    EXPECT_EQ(Utf8(style.ToText()), "Gothicxx") << "the file's name stays; the leader is drawn with the default";
}

TEST_F(LeaderPropertiesTest, Descriptors) {
    const INT first = Add(m_spec, {});
    const INT second = Add(m_spec, {});
    CTmSpcLeader* leader = Showing({first, second});
    const TrmStringW secondName = PositionName(second);
    struct Case {
        LPCWSTR name;
        HRESULT result;
        INT kind;
        const char* caption;
        INT choices;
    };
    const Case cases[] = {
        {u"Text style", S_OK, 8, "Text style", 0},
        {u"Origin point size", S_OK, 2, "Origin point size", 0},
        {u"Text height", S_OK, 43, "Text height", 0},
        {u"Text color", S_OK, 5, "Text color", 0},
        {u"Baloon orientation", S_OK, 22, "Multi-balloon orientation", 2},
        {u"Items orientation", S_OK, 22, "Text position", 3},
        {u"Number orientation", S_OK, 22, "Sort order", 3},
        {secondName.GetString(), S_OK, 3, "Position 2", 0},
        {u"TmPropLeaderPos12", S_OK, 0, "", 0},
        {u"TmPropLeaderPosX", E_FAIL, 0, "", 0},
        {u"Colour", E_NOTIMPL, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        TmPropertyInfo info;
        EXPECT_EQ(leader->GetPropertyInfo(c.name, &info), c.result);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(Utf8(info.caption), c.caption);
        EXPECT_EQ(info.choices.TextArray().GetSize(), c.choices);
        EXPECT_EQ(info.notHandled, c.result == E_NOTIMPL ? 1 : 0);
    }
    TmPropertyInfo info;
    leader->GetPropertyInfo(secondName.GetString(), &info);
    EXPECT_EQ(info.recordId, second);
    leader->GetPropertyInfo(u"Items orientation", &info);
    EXPECT_EQ(Utf8(info.choices.TextArray().GetAt(1)), "Bottom/Right");
}

// The position edit: "P(C)" renumbers and sets the count and shows it; "P" alone keeps the
// count (only a shown count stops showing); a taken position, a bad text or a text still being
// typed change no record.
TEST_F(LeaderPropertiesTest, PositionEdit) {
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(1)}, {kSpcFieldCount, TRMVariant(1)}});
    const INT other = Add(m_spec, {{kSpcFieldPosition, TRMVariant(13)}});
    CTmSpcLeader* leader = Showing({record});
    const TrmStringW name = PositionName(record);
    struct Case {
        LPCWSTR text;
        HRESULT result;
        INT position;
        INT count;
        bool showCount;
        const char* shown;
        const char* why;  // a part of the refusal's message; null where none is shown
    };
    const Case cases[] = {
        {u"12(3)", S_OK, 12, 3, true, "12(3)", nullptr},
        {u"12", S_OK, 12, 3, false, "12", nullptr},
        {u"14", S_OK, 14, 3, false, "14", nullptr},
        {u"13", S_FALSE, 14, 3, false, "14", "The position \\\"13\\\" is taken by another record"},
        {u"(3)", S_FALSE, 14, 3, false, "14", "\\\"(3)\\\" is no position: type a whole number"},
        {u"15)(2", S_FALSE, 14, 3, false, "14", "is no position"},
        {u"15(-2)", S_FALSE, 14, 3, false, "14", "The count in \\\"15(-2)\\\" is refused"},
        {u"a", S_FALSE, 14, 3, false, "14", "The position \\\"a\\\" is refused"},
        {u"16\x0E", S_FALSE, 14, 3, false, "14", nullptr},
        {u"2.5", S_FALSE, 14, 3, false, "14", "The position \\\"2.5\\\" is refused: a position is a whole number"},
        {u"99999999999", S_FALSE, 14, 3, false, "14", "The position \\\"99999999999\\\" is refused"},
        {u"-3", S_FALSE, 14, 3, false, "14", "\\\"-3\\\" is refused: a position is a whole number from 1 to 2147483647"},
        {u"17(99999999999)", S_FALSE, 14, 3, false, "14", "The count in"},
        // 0 takes the number off the record: the balloon shows no number.
        {u"0", S_OK, 0, 3, false, "", nullptr},
        {u"0(2)", S_OK, 0, 2, true, "", nullptr},
        // Blanks around and a decimal comma read as the editor's cells read them.
        {u" 15(2)", S_OK, 15, 2, true, "15(2)", nullptr},
        {u"15(0.0000001)", S_FALSE, 15, 2, true, "15(2)", "The count in \\\"15(0.0000001)\\\" is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        if (c.why)
            Script(std::string("answer \"") + c.why + "\" ok\n");
        EXPECT_EQ(leader->SetProperty(name, TRMVariant(c.text)), c.result);
        EXPECT_TRUE(Driver().PlayedOut()) << "the refusal says why";
        EXPECT_EQ(Get(m_spec, record, kSpcFieldPosition).ToInt(), c.position);
        EXPECT_EQ(Get(m_spec, record, kSpcFieldCount).ToInt(), c.count);
        EXPECT_EQ(Get(m_spec, record, kSpcFieldShowCount).ToBool(), c.showCount);
        SpcLeaderItem item;
        leader->GetItem(0, item);
        EXPECT_EQ(Utf8(item.Label), c.shown);
        EXPECT_EQ(Position(leader, record), *c.shown ? c.shown : "x") << "the grid reads a balloon without a number as x";
    }
    EXPECT_EQ(Get(m_spec, other, kSpcFieldPosition).ToInt(), 13);
    EXPECT_EQ(leader->SetProperty(name, TRMVariant(u"15(2.5)")), S_OK);
    EXPECT_DOUBLE_EQ(Get(m_spec, record, kSpcFieldCount).ToDouble(), 2.5);
    EXPECT_EQ(leader->SetProperty(name, TRMVariant(u" 15(1,5)")), S_OK) << "a decimal comma, as in the editor";
    EXPECT_DOUBLE_EQ(Get(m_spec, record, kSpcFieldCount).ToDouble(), 1.5);
    // The text being typed is what the leader shows while the in-place edit runs.
    ASSERT_EQ(InPlaceEditItems().GetSize(), 0);
    leader->SetProperty(name, TRMVariant(u"16\x0E"));
    ASSERT_EQ(InPlaceEditItems().GetSize(), 1);
    EXPECT_EQ(Utf8(InPlaceEditItems().GetAt(0).Label), "16\x0E");
    EXPECT_EQ(leader->SetProperty(u"TmPropLeaderPos77", TRMVariant(u"5")), S_FALSE);
    // A count is shown in full, however large.
    EXPECT_EQ(leader->SetProperty(name, TRMVariant(u"9(1234567)")), S_OK);
    EXPECT_EQ(Position(leader, record), "9(1234567)");
}

// One table of typed positions through the position's own reading and the leader's property: a
// whole number from 0 (no number) to the largest the records hold is taken, anything else refused
// in the same words, the old number kept.
TEST_F(LeaderPropertiesTest, EveryTypedPositionIsTakenOrRefusedAlike) {
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(5)}});
    CTmSpcLeader* leader = Showing({record});
    const struct {
        const char16_t* typed;
        std::optional<INT> taken;
    } cases[] = {
        {u"", {}},          {u" ", {}},         {u"abc", {}},        {u"nan", {}},       {u"inf", {}},
        {u"-inf", {}},      {u"1e999", {}},     {u"1e300", {}},      {u"-1e300", {}},    {u"1e12", {}},
        {u"-5e9", {}},      {u"1e-400", {}},    {u"1,5", {}},        {u"-1", {}},        {u"2147483648", {}},
        {u"0", 0},          {u"1", 1},          {u" 7 ", 7},         {u"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.typed));
        EXPECT_EQ(ReadPositionNumber(c.typed), c.taken);
        m_spec->SetRecordField(record, kSpcFieldPosition, TRMVariant(5));
        if (!c.taken) {
            std::string words = trm::ToUtf8(PositionRefusal(c.typed, PositionDoor::ZeroTakesNumberOff).GetString());
            for (size_t at = words.find('"'); at != std::string::npos; at = words.find('"', at + 2))
                words.insert(at, "\\");
            Script("answer \"" + words + "\" ok\n");
        }
        EXPECT_EQ(leader->SetProperty(PositionName(record), TRMVariant(c.typed)), c.taken ? S_OK : S_FALSE);
        EXPECT_TRUE(Driver().PlayedOut());
        EXPECT_EQ(Get(m_spec, record, kSpcFieldPosition).ToInt(), c.taken.value_or(5));
    }
}

// The document keeps its specification once the last user lets it go: a position typed in the
// grid is what the next reader of the document finds, and another leader cannot take it.
TEST_F(LeaderPropertiesTest, ATypedPositionReachesTheDocumentsSpecification) {
    const INT first = Add(m_spec, {{kSpcFieldCount, TRMVariant(2)}});
    const INT second = Add(m_spec, {});
    CTmSpcLeader* leader = Showing({first});
    CTmSpcLeader* another = Showing({second});
    m_spec->StoreInDocument(1);
    m_spec->Release();
    m_spec = nullptr;

    EXPECT_EQ(leader->SetProperty(PositionName(first), TRMVariant(u"7")), S_OK);
    Script("answer \"The position \\\"7\\\" is taken by another record\" ok\n");
    EXPECT_EQ(another->SetProperty(PositionName(second), TRMVariant(u"7")), S_FALSE) << "7 is taken";
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    m_spec = TRM_GetDocSpecification(nullptr);
    EXPECT_EQ(Get(m_spec, first, kSpcFieldPosition).ToInt(), 7);
    EXPECT_EQ(Get(m_spec, first, kSpcFieldCount).ToInt(), 2);
    EXPECT_TRUE(Get(m_spec, second, kSpcFieldPosition).IsEmpty());
    EXPECT_EQ(Position(leader, first), "7");
}

// A leader and its copy show one record: renumbered through either, both balloons read the new
// number, and so does a copy the specification has not met yet (it joins it by the edit).
TEST_F(LeaderPropertiesTest, ARenumberedRecordIsShownByEveryLeaderOfIt) {
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(3)}});
    CTmSpcLeader* leader = Showing({record});
    CTmSpcLeader* copy = Showing({record});
    EXPECT_EQ(copy->SetProperty(PositionName(record), TRMVariant(u"9")), S_OK);
    EXPECT_EQ(Get(m_spec, record, kSpcFieldPosition).ToInt(), 9);
    EXPECT_EQ(Position(copy, record), "9");
    EXPECT_EQ(Position(leader, record), "9");

    CTmSpcLeader* unmet = NewLeader({record});
    EXPECT_EQ(unmet->SetProperty(PositionName(record), TRMVariant(u"4")), S_OK);
    EXPECT_EQ(Position(unmet, record), "4");
    EXPECT_EQ(Position(leader, record), "4");
    EXPECT_EQ(Position(copy, record), "4");
}

// With counts kept in the leader, "P(C)" sets the item's count.
TEST_F(LeaderPropertiesTest, PositionEditWithCountsInTheLeader) {
    Document()->getParams()->setDefaultValue(kLeaderItemCounts, TRMVariant(true));
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(1)}, {kSpcFieldCount, TRMVariant(8)}});
    CTmSpcLeader* leader = Showing({record});
    EXPECT_EQ(leader->SetProperty(PositionName(record), TRMVariant(u"4(2)")), S_OK);
    SpcLeaderItem item;
    leader->GetItem(0, item);
    EXPECT_EQ(item.Count, 2);
    EXPECT_EQ(Utf8(item.Label), "4(2)");
    EXPECT_EQ(Get(m_spec, record, kSpcFieldCount).ToInt(), 8);
    // The leader's counts are whole: a fraction is refused, not cut.
    for (const char16_t* typed : {u"4(1.5)", u"4(0.4)"}) {
        Script("answer \"a whole one where the leaders keep the counts\" ok\n");
        EXPECT_EQ(leader->SetProperty(PositionName(record), TRMVariant(typed)), S_FALSE);
        EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
        leader->GetItem(0, item);
        EXPECT_EQ(item.Count, 2);
        EXPECT_EQ(Utf8(item.Label), "4(2)");
    }
}

// The host's property grid, as a script uses it: the leader's properties listed, an item's
// position typed with its count, and a display value.
TEST_F(LeaderPropertiesTest, TheHostsPropertyGridListsAndSets) {
    const INT record = Add(m_spec, {{kSpcFieldPosition, TRMVariant(3)}});
    CTmSpcLeader* leader = Showing({record});
    const std::string position = Utf8(PositionName(record));
    // A height of 0 is refused by the leader, with its message: the height stays 4.5, the line
    // fails in those words and the script goes on.
    std::vector<std::string> failures;
    Driver().SetFailureHandler([&failures](const std::string& text) { failures.push_back(text); });
    Script("property last\nproperty last \"" + position + "\" \"5(2)\"\nproperty last \"Text height\" \"4.5\"\n"
           "property last \"Text height\" \"0\"\nanswer \"The text height must be a number above 0\" ok\n");
    while (Driver().HostIdle().kind == trm::HostStep::Kind::Pumped) {
    }
    Driver().SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "user driver: " << text; });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("line 4: property last \"Text height\" \"0\": property Text height refused \"0\"", 0), 0u)
        << failures[0];
    const std::vector<std::string> listed = EventsOf("properties");
    EXPECT_NE(std::find(listed.begin(), listed.end(), position + " = 3"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Baloon orientation = Horizontal"), listed.end());
    EXPECT_EQ(Get(m_spec, record, kSpcFieldPosition).ToInt(), 5);
    EXPECT_EQ(Position(leader, record), "5(2)");
    EXPECT_DOUBLE_EQ(leader->GetTextHeight(), 4.5);
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    // A text that is no number is refused by the grid, in words, and the leader is untouched.
    std::string refusal;
    EXPECT_EQ(trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"Text height", u"abc", refusal), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(refusal, "\"abc\" is not a value of Text height, which takes a finite number; it keeps 4.5");
    EXPECT_DOUBLE_EQ(leader->GetTextHeight(), 4.5);
    // A colour one past 32 bits is refused naming the range a colour takes, in the session's language.
    const LANGID language = trm::UiLanguage();
    for (const auto& [lang, expected] :
         {std::pair{LANGID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), "which takes a whole number from 0 to 4294967295"},
          std::pair{LANGID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)), "оно принимает целое число от 0 до 4294967295"}}) {
        trm::SetUiLanguage(lang);
        EXPECT_EQ(trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"Text color", u"4294967296", refusal),
                  DISP_E_TYPEMISMATCH);
        EXPECT_NE(refusal.find(expected), std::string::npos) << refusal;
    }
    trm::SetUiLanguage(language);
}

}  // namespace
}  // namespace bomsheet::test
