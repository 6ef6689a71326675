// Names in the export: '$' groups, the order of standard designations and standard parts, the
// Group type B filter, and the title-field step with its dialog.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "exportsink.h"
#include "dialogtest.h"
#include "exports/exporttitles.h"
#include "specification/titlefields.h"
#include "resource.h"
#include "trmspecification/spcservices.h"
#include "win/dialog.h"
#include "win/msgbox.h"

namespace bomsheet::test {
namespace {

using Lines = std::vector<std::string>;
using ExportOrderTest = SpecTest;

// Results are converted to UTF-8 so they compare with the narrow literals in the case tables and
// print readably when an expectation fails.
std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// With several '$' signs the last two delimit the variable, and the prefix starts after the '$'
// before them: "a$b$c$d$e" gives "c", "d", "e". An unclosed group runs to the end of the text, so
// "Pin $6" splits like "Pin $6$". Text without a '$' returns false with three empty parts.
TEST(ExportNames, DollarGroups) {
    struct Case {
        const char16_t* text;
        bool split;
        const char *prefix, *variable, *suffix;
    } cases[] = {
        {u"Bolt $M12x60$ GOST 7798-70", true, "Bolt ", "M12x60", " GOST 7798-70"},
        {u"$M12$", true, "", "M12", ""},
        {u"Pin $6$", true, "Pin ", "6", ""},
        {u"Pin $6", true, "Pin ", "6", ""},
        {u"a$b$c$d$e", true, "c", "d", "e"},
        {u"Plain", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings per case keep the parts of one split from satisfying the checks of the
        // next.
        TrmStringW prefix, variable, suffix;
        EXPECT_EQ(SplitGroupName(c.text, prefix, variable, suffix), c.split) << Utf8(c.text);
        EXPECT_EQ(Utf8(prefix), c.prefix) << Utf8(c.text);
        EXPECT_EQ(Utf8(variable), c.variable) << Utf8(c.text);
        EXPECT_EQ(Utf8(suffix), c.suffix) << Utf8(c.text);
    }
}

// The return value says whether two designations are comparable, and the order comes back
// separately. Numbers compare by value, so 7798 precedes 15589 although its first digit is larger.
// A designation without a year follows the dated one, and a trailing blank is ignored. GOST
// against OST is not comparable yet still gets an order; two different DIN numbers get 0 and
// false.
TEST_F(ExportOrderTest, StandardDesignationsCompare) {
    struct Case {
        const char16_t *a, *b;
        bool comparable;
        INT order;
    } cases[] = {
        {u"GOST 7798-70", u"GOST 7798-78", true, -1},
        {u"GOST 7798-70", u"GOST 15589-70", true, -1},
        {u"GOST 15589-70", u"GOST 7798-70", true, 1},
        {u"GOST 7798-70", u"GOST 7798-70 ", true, 0},
        {u"GOST 7798", u"GOST 7798-70", true, 1},
        {u"GOST 7798-70-1", u"GOST 7798-70", true, -1},
        {u"GOST R 50", u"GOST R 52", true, -1},
        // One-sided prefixes give -1 both ways: the order is not antisymmetric.
        {u"GOST R 50", u"GOST 7798-70", true, -1},
        {u"GOST 7798-70", u"GOST R 50", true, -1},
        {u"OST 1 12345-80", u"OST 26 100", true, -1},
        {u"OST 26 100", u"OST 1 12345-80", true, -1},
        {u"OST 26-5", u"OST 26-7", true, -1},
        {u"OST 26-7-2", u"OST 26-7-1", true, 1},
        {u"GOST 1", u"OST 1", false, -1},
        {u"OST 1", u"GOST 1", false, 1},
        {u"DIN 912", u"DIN 912", true, 0},
        {u"DIN 912", u"DIN 913", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a call that leaves the order unwritten fails, including the calls
        // that return false.
        INT order = 99;
        EXPECT_EQ(CompareStandards(c.a, c.b, order), c.comparable) << Utf8(c.a) << " / " << Utf8(c.b);
        EXPECT_EQ(order, c.order) << Utf8(c.a) << " / " << Utf8(c.b);
    }
}

// The sort keys are the kind word, then the standard, then the sizes. The standard outranks the
// size: "Bolt M12x30 GOST 7798-70" comes before "Bolt M10x30 GOST 7798-78".
TEST_F(ExportOrderTest, StandardPartsSortByKindStandardAndSizes) {
    CSpecification* spec = NewSpec();
    for (const char16_t* name : {u"Washer 10", u"Nut M10 GOST 5915-70", u"Bolt M12x30 GOST 7798-70",
                                 u"Bolt M10x30 GOST 15589-70", u"Bolt M10x40 GOST 7798-70", u"Bolt M10x30 GOST 7798-78",
                                 u"Bolt M10x30 GOST 7798-70", u"Bolt (0) GOST 7798-70"})
        Add(spec, {{kSpcFieldPartition, TRMVariant(kSpcPartitionStandardProducts)}, {kSpcFieldName, TRMVariant(name)}});
    // The partition is sorted before the query, because the ids are read back in the order the
    // sort left; the records were added in a different one.
    spec->SortPartition(kSpcPartitionStandardProducts, -1);
    SpcIdList list;
    spec->QueryRecordIds(list, 1, MakePartitionKey(kSpcPartitionStandardProducts, -1));
    Lines names;
    for (INT i = 0; i < list.GetSize(); ++i)
        names.push_back(Utf8(Get(spec, list.GetAt(i), kSpcFieldName).ToText()));
    // Within GOST 7798-70 the sizes run M10x30, M10x40, M12x30, and "Bolt (0)", which has no M
    // size, follows them. Year 78 comes after year 70, and number 15589 after both.
    EXPECT_EQ(names, (Lines{"Bolt M10x30 GOST 7798-70", "Bolt M10x40 GOST 7798-70", "Bolt M12x30 GOST 7798-70",
                            "Bolt (0) GOST 7798-70", "Bolt M10x30 GOST 7798-78", "Bolt M10x30 GOST 15589-70",
                            "Nut M10 GOST 5915-70", "Washer 10"}));
}

TEST_F(ExportOrderTest, FilterKeepsTheItemsOfTenExecutions) {
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    auto add = [&](const char16_t* name, INT performance) {
        const INT id = Add(spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(name)}});
        // A negative argument stores nothing, so "Screw" is a record whose execution was not set,
        // which is different from one that holds -1.
        if (performance >= 0)
            spec->GetRecord(id)->SetField(kSpcFieldPerformance, TRMVariant(performance));
        return id;
    };
    const INT three = add(u"Plate", 3), fifteen = add(u"Rib", 15), four = add(u"Pin", 4), none = add(u"Screw", -1);
    SpcIdList list;
    for (INT id : {three, fifteen, four, none})
        list.Add(id);
    // The filter edits the list it is given, so the calls on these four records work on copies and
    // start from the same ids.
    SpcIdList singles(list);
    // The range 10 to 19 drops executions 3 and 4 and keeps 15. The last flag is false, so the
    // record without an execution stays too.
    spec->FilterExecutionGroup(singles, 10, 19, false, false);
    EXPECT_EQ(singles.GetSize(), 2);
    EXPECT_EQ(singles.GetAt(0), fifteen);
    EXPECT_EQ(singles.GetAt(1), none);
    SpcIdList assigned(list);
    // With the last flag true the unassigned "Screw" goes as well, which leaves just "Rib" with
    // execution 15.
    spec->FilterExecutionGroup(assigned, 10, 19, false, true);
    EXPECT_EQ(assigned.GetSize(), 1);
    SpcIdList untouched(list);
    // A range whose low end lies above its high end turns the filter off: all four ids stay, even
    // the unassigned one that the last flag would otherwise drop.
    spec->FilterExecutionGroup(untouched, 20, 10, false, true);
    EXPECT_EQ(untouched.GetSize(), 4);

    // An item (one position, mark and name) with executions 3 and 15 stays whole.
    const INT plateLate = add(u"Plate", 15);
    // The two "Plate" records already share a name and neither was given a mark, so equal
    // positions make them one item.
    spec->GetRecord(three)->SetField(kSpcFieldPosition, TRMVariant(1));
    spec->GetRecord(plateLate)->SetField(kSpcFieldPosition, TRMVariant(1));
    SpcIdList items;
    items.Add(three);
    items.Add(four);
    items.Add(plateLate);
    // With the item flag on, one member inside the range saves the others: 15 lies in 10 to 19, so
    // the record with 3 stays. "Pin" with 4 has no such partner and goes, and the remaining ids
    // keep their order.
    spec->FilterExecutionGroup(items, 10, 19, true, false);
    EXPECT_EQ(items.GetSize(), 2);
    EXPECT_EQ(items.GetAt(0), three);
    EXPECT_EQ(items.GetAt(1), plateLate);
}

// The filter as a record query of kind 4 per id gives it, without an index.
SpcIdList FilterByQueries(CSpecification* spec, SpcIdList list, INT low, INT high, bool sameItem, bool dropUnassigned) {
    // Holds the ids already judged, as list entries or as partners of an earlier entry, so an item
    // is decided once and a repeated id is skipped.
    std::set<INT> seen;
    SpcIdList dropped;
    for (INT i = 0; i < list.GetSize(); ++i) {
        if (!seen.insert(list.GetAt(i)).second)
            continue;
        SpcIdList members;
        if (sameItem)
            spec->QueryRecordIds(members, 4, list.GetAt(i));
        // With the item flag off, or when the query finds nothing, the id is judged alone.
        if (members.GetSize() == 0)
            members.Add(list.GetAt(i));
        bool keep = false;
        for (INT m = 0; m < members.GetSize(); ++m) {
            seen.insert(members.GetAt(m));
            TRMVariant value;
            IRecord* record = spec->GetRecord(members.GetAt(m));
            // An execution counts as assigned when it is an integer of 0 or more. Text such as
            // "12", the value -1, an unset field and an id without a record all count as
            // unassigned.
            const bool assigned = record && record->GetField(kSpcFieldPerformance, value) &&
                                  value.GetType() == TRMVT_INT && value.ToInt() >= 0;
            // One acceptable member is enough to keep the item. For 10 to 19, executions 3 and 15
            // give false, then true. An unassigned member also saves its item unless unassigned
            // ones are to be dropped.
            keep = keep || (assigned ? value.ToInt() >= low && value.ToInt() <= high : !dropUnassigned);
        }
        for (INT m = 0; !keep && m < members.GetSize(); ++m)
            dropped.Add(members.GetAt(m));
    }
    // Removal waits until the walk is over, so the indexes used above stay valid. Members may come
    // from outside the list, hence the check of Find. An entry here takes out one occurrence, so
    // an id listed twice but dropped once keeps its other place.
    for (INT i = 0; i < dropped.GetSize(); ++i) {
        INT index;
        if (list.Find(dropped.GetAt(i), index))
            list.RemoveAt(index);
    }
    return list;
}

// The old one-by-one removal of repeats, as the driver's query gave it.
SpcIdList RepeatsOneByOne(CSpecification* spec, SpcIdList list) {
    // A record or field that does not exist yields a default value, so the comparisons below need
    // no separate checks for it.
    auto field = [&](INT id, INT field) {
        TRMVariant value;
        IRecord* record = spec->GetRecord(id);
        if (record)
            record->GetField(field, value);
        return value;
    };
    for (INT i = 0; i < list.GetSize(); ++i) {
        // An id without a record removes nothing, and the test of the other record below keeps it
        // from being removed itself, so it stays in the list.
        if (!spec->GetRecord(list.GetAt(i)))
            continue;
        const TRMVariant position = field(list.GetAt(i), kSpcFieldPosition);
        const TrmStringW name = field(list.GetAt(i), kSpcFieldName).ToText();
        const TrmStringW mark = field(list.GetAt(i), kSpcFieldMark).ToText();
        // A record with neither name nor mark and a position below 1 identifies nothing, so later
        // records are not taken as its repeats.
        if (name.IsEmpty() && mark.IsEmpty() && position.ToInt() < 1)
            continue;
        // The index moves on only when nothing was removed, because RemoveAt brings the next id to
        // the same place. Advancing in both cases would skip one of two neighbouring repeats.
        for (INT j = i + 1; j < list.GetSize();) {
            const INT other = list.GetAt(j);
            const TRMVariant otherPosition = field(other, kSpcFieldPosition);
            const TRMVariant performance = field(other, kSpcFieldPerformance);
            // An unnumbered record assigned to an execution is protected from removal, even if its
            // name and mark match. An execution stored as text gives no such protection.
            const bool keep = otherPosition.IsEmpty() && performance.GetType() == TRMVT_INT && performance.ToInt() >= 0;
            // Two positions of 0 do not make a repeat, however well the names and marks agree.
            const bool bothZero = otherPosition == TRMVariant(0) && position == TRMVariant(0);
            // Positions are compared as integers, so a number and a text with the same integer
            // value match. An id listed twice meets itself here and loses its second entry, unless
            // one of the two exceptions above applies.
            const bool repeat = spec->GetRecord(other) && !keep && !bothZero && otherPosition.ToInt() == position.ToInt() &&
                                field(other, kSpcFieldName).ToText() == name && field(other, kSpcFieldMark).ToText() == mark;
            if (repeat)
                list.RemoveAt(j);
            else
                ++j;
        }
    }
    return list;
}

// Plain vectors let one expectation compare both the ids and their order, and print them on a
// mismatch.
std::vector<INT> Ids(const SpcIdList& list) {
    return std::vector<INT>(list.GetData(), list.GetData() + list.GetSize());
}

// The item index and the one-pass repeat removal give what the queries one record at a time gave.
TEST_F(ExportOrderTest, ExecutionGroupsAndRepeatsKeepTheQueryResults) {
    // Every mix the item and repeat rules tell apart: unnumbered, position 0, numbered and text
    // positions, executions inside and outside a group, a text execution, blank names, ids listed
    // twice and an id without a record.
    CSpecification* spec = NewSpec(kSpcTypeGroupB);
    const TRMVariant positions[] = {TRMVariant(), TRMVariant(0), TRMVariant(1), TRMVariant(2), TRMVariant(u"2")};
    const TRMVariant performances[] = {TRMVariant(), TRMVariant(-1), TRMVariant(3), TRMVariant(12),
                                       TRMVariant(15), TRMVariant(25), TRMVariant(u"12")};
    SpcIdList list;
    // Positions repeat every 5 records and executions change every 5 and repeat every 35, so 140
    // records hold each pairing four times. Record 37, for example, gets position 1 and no
    // execution.
    for (INT i = 0; i < 140; ++i) {
        // The divisors 3, 4 and 13 set the blanks: the name is blank at multiples of 39, the mark
        // at multiples of 52, and both together just at record 0.
        const INT id = Add(spec, {{kSpcFieldPartition, TRMVariant(1 + i % 2)},
                                  {kSpcFieldName, TRMVariant(i % 3 ? u"Rib" : (i % 13 ? u"Plate" : u""))},
                                  {kSpcFieldMark, TRMVariant(i % 4 ? u"AB.1" : (i % 13 ? u"AB.2" : u""))}});
        IRecord* record = spec->GetRecord(id);
        // Empty table entries are not written, so these records have the field unset instead of
        // holding an empty value.
        if (!positions[i % 5].IsEmpty())
            record->SetField(kSpcFieldPosition, positions[i % 5]);
        if (!performances[i / 5 % 7].IsEmpty())
            record->SetField(kSpcFieldPerformance, performances[i / 5 % 7]);
        // A third of the records stay in the specification but off the list, so an item can have
        // members that the filter was not given.
        if (i % 3 != 1)
            list.Add(id);
        // This lists the id a second time where the line above took it. Records 34, 85 and 136
        // were skipped there and appear once.
        if (i % 17 == 0)
            list.Add(id);
    }
    list.Add(99999);
    // Three ranges cover groups of ten; 12 to 12 checks that both ends are inclusive. With the two
    // flags this makes 16 comparisons against the reference.
    for (auto [low, high] : {std::pair{0, 9}, {10, 19}, {20, 29}, {12, 12}})
        for (bool sameItem : {false, true})
            for (bool dropUnassigned : {false, true}) {
                SpcIdList filtered(list);
                spec->FilterExecutionGroup(filtered, low, high, sameItem, dropUnassigned);
                EXPECT_EQ(Ids(filtered), Ids(FilterByQueries(spec, list, low, high, sameItem, dropUnassigned)))
                    << low << " " << sameItem << dropUnassigned;
            }
    SpcIdList repeats(list);
    const std::vector<INT> expected = Ids(RepeatsOneByOne(spec, list));
    // The return value is the number of ids left in the list, not the number removed.
    EXPECT_EQ(spec->RemoveRepeatedRecords(repeats), static_cast<INT>(expected.size()));
    EXPECT_EQ(Ids(repeats), expected);
    // Guards against a fixture that proves nothing. The list has 103 entries, so at most 50 may
    // remain and more than half must have been repeats.
    EXPECT_LT(expected.size(), static_cast<size_t>(list.GetSize()) / 2) << "the fixture has repeats";
}

// The title-block dialog as a user answers it: unchecks some names and edits some values.
class TitleDialogDouble : public ISpcTitleDialog {
public:
    // The state is static because the code under test creates the dialog through the maker and the
    // test never holds the object. It outlives a dialog, so a test that shows a second one must
    // clear offered and checks first.
    static inline std::vector<SpcTitleField> offered;
    static inline std::vector<bool> checks;
    static inline std::set<std::u16string> uncheck;
    static inline std::map<std::u16string, std::u16string> edits;
    static inline INT answer = IDOK;

    void SetField(const SpcTitleField& field, INT checked) override {
        offered.push_back(field);
        checks.push_back(checked != 0);
    }
    // Positions count from 1, and 0 ends the walk, also when nothing was offered.
    INT GetFirstFieldPosition() override { return offered.empty() ? 0 : 1; }
    void GetNextField(INT& position, SpcTitleField& field, INT& checked) override {
        field = offered[static_cast<size_t>(position - 1)];
        const std::u16string name(field.Key.GetString());
        // The scripted user can clear a check but not set one, so a field offered unchecked comes
        // back unchecked.
        checked = checks[static_cast<size_t>(position - 1)] && !uncheck.count(name);
        if (edits.count(name))
            field.Value = edits[name].c_str();
        // With three fields the position goes 1, 2, 3, 0.
        position = static_cast<size_t>(position) < offered.size() ? position + 1 : 0;
    }
    INT DoModal() override { return answer; }
};

class DraftingFiles : public ILinkedFileManager {
public:
    INT OpenFile(LPCWSTR, ULONGLONG*, const trmWorkID&, INT) override { return -2; }
    INT LinkFile(TrmStringW&) override { return 0; }
    void CloseFile() override {}
    INT GetFileTime(ULONGLONG*) override { return 0; }
    TrmStringW GetPath() override { return TrmStringW(); }
    INT CheckFormat() override { return 0; }
    INT SetMass(double) override { return 0; }
    INT GetFileProperty(LPCWSTR, TRMVariant&) override { return 0; }
    INT GetFormatProperty(LPCWSTR, TRMVariant&) override { return 0; }
    INT GetPropertyNames(TrmArray<TrmStringW>&) override { return 0; }
    TrmStringW GetPropertyCaption(LPCWSTR) override { return TrmStringW(); }
    INT CountLeaders() override { return 0; }
    TrmStringW GetFormatNames(bool) override { return TrmStringW(); }
    INT CallFormatOrStyle(INT, INT, INT) override { return 0; }
    // The drafting mode is what the tests vary: 1 lets the title dialog appear, 0 skips it.
    INT GetDraftingMode() override { return mode; }
    INT mode = 1;
};

class TitledSpec : public CSpecification {
public:
    ILinkedFileManager* GetLinkedFileManager() override {
        // The caller gets a reference of its own to release. Without this, its Release would use
        // up the count of an object that lives inside the specification.
        m_files.AddRef();
        return &m_files;
    }
    DraftingFiles m_files;
};

class TitleFieldTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        TitleDialogDouble::offered.clear();
        TitleDialogDouble::checks.clear();
        TitleDialogDouble::uncheck.clear();
        TitleDialogDouble::edits.clear();
        TitleDialogDouble::answer = IDOK;
        // The real maker is saved before it is replaced; TearDown restores it, and one test puts
        // it back early to run the real dialog.
        m_realDialog = TitleDialogMaker();
        TitleDialogMaker() = [] { return static_cast<ISpcTitleDialog*>(new TitleDialogDouble); };
        m_owned = new TitledSpec;
        m_owned->CreateDefaultStyle(kSpcTypeSimple);
        for (auto [name, value] : {std::pair{u"Designation", u"ABC.123456.001 СБ"}, {u"DrawingName", u"Gear box"},
                                   {u"Author", u"Ivanov"}, {u"Version", u"2"}})
            m_owned->SetTitleField(MakeTitleField(name, value));
    }
    void TearDown() override {
        // The maker is global state, so it must be restored or later tests in the process would
        // get the double.
        TitleDialogMaker() = m_realDialog;
        m_owned->Release();
        SpecTest::TearDown();
    }
    // Writes export settings that name this first-sheet template into the style's data block,
    // where the title-field step finds them.
    void UseTemplate(LONGLONG firstSheet) {
        SpcTableExportSettings settings;
        settings.firstSheetTemplateId = firstSheet;
        BYTE bytes[SpcTableExportSettings::kSize];
        settings.ToBytes(bytes);
        ISpecificationStyle* style = m_owned->GetStyle();
        style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        style->Release();
    }
    SpcTitleDialogMaker m_realDialog = nullptr;
    TitledSpec* m_owned = nullptr;
    TitledSpec& Spec() { return *m_owned; }
};

TEST_F(TitleFieldTest, ChosenFieldsGoOutAndUncheckedOnesStayExcluded) {
    TitleDialogDouble::uncheck = {u"Author"};
    TitleDialogDouble::edits = {{u"DrawingName", u"Gear box 2"}};
    RecordingExport sink;
    ASSERT_TRUE(Spec().ExportTo(&sink));
    // Version is not offered; the Designation comes without its assembly-drawing suffix.
    ASSERT_EQ(TitleDialogDouble::offered.size(), 3u);
    EXPECT_EQ(Utf8(TitleDialogDouble::offered[0].Value), "ABC.123456.001");
    // The edited drawing name reaches both the begin call and its title line. Author has no title
    // line because it was unchecked.
    EXPECT_EQ(sink.m_calls, (Lines{"begin Gear box 2|ABC.123456.001|0", "title Designation|Mark|ABC.123456.001",
                                   "title DrawingName|Name|Gear box 2", "group 0", "end"}));

    // The next export offers Author unchecked, also after a save and a load.
    TrmArray<TrmStringW> names;
    // The two lists are indexed together, so they are cleared together. Clearing uncheck means
    // that an unchecked Author below can come only from the saved document.
    TitleDialogDouble::offered.clear();
    TitleDialogDouble::checks.clear();
    TitleDialogDouble::uncheck.clear();
    ITrmStream* stream = nullptr;
    ASSERT_EQ(trmCreateStream(&stream, 0), S_OK);
    ASSERT_EQ(Spec().Save(stream), S_OK);
    // Saving leaves the stream at its end, so it is rewound before loading.
    stream->seek(0, kTrmSeekStart);
    TitledSpec loaded;
    EXPECT_EQ(loaded.Load(stream), S_OK);
    stream->Release();
    // Passing true offers a fourth field that the export above left out. Three names come back,
    // because Author is still excluded.
    ASSERT_TRUE(loaded.ChooseTitleFields(names, true));
    ASSERT_EQ(TitleDialogDouble::checks.size(), 4u);
    EXPECT_EQ(TitleDialogDouble::checks, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(names.GetSize(), 3);
}

// Only the assembly-drawing ending " СБ" leaves the offered Designation, and what OK stores back;
// a 'С' or 'Б' at either end of the code is part of it.
TEST_F(TitleFieldTest, OnlyTheAssemblySuffixLeavesTheOfferedDesignation) {
    // The ending needs a blank before it and a code in front: "АБВ.500СБ" and a bare "СБ" stay
    // whole. Blanks around the designation are trimmed before the ending is taken off.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"СТП.100.001 СБ", "СТП.100.001"}, {u"БКВ.200.002", "БКВ.200.002"},
        {u" АБВ.300.003 СБ ", "АБВ.300.003"}, {u"КВС.400.004С", "КВС.400.004С"},
        {u"АБВ.500СБ", "АБВ.500СБ"},        {u"СБ", "СБ"},
    };
    for (auto [designation, offered] : cases) {
        TitleDialogDouble::offered.clear();
        TitleDialogDouble::checks.clear();
        Spec().SetTitleField(MakeTitleField(u"Designation", designation));
        TrmArray<TrmStringW> names;
        ASSERT_TRUE(Spec().ChooseTitleFields(names, false));
        ASSERT_FALSE(TitleDialogDouble::offered.empty());
        EXPECT_EQ(Utf8(TitleDialogDouble::offered[0].Value), offered) << Utf8(designation);
        // Accepting the dialog writes the shortened value back to the specification, so the loop
        // sets the designation anew for each case.
        SpcTitleField stored;
        ASSERT_EQ(Spec().GetTitleField(u"Designation", stored), 1);
        EXPECT_EQ(Utf8(stored.Value), offered) << Utf8(designation);
    }
}

TEST_F(TitleFieldTest, CancelOrNoDraftingModeSkipsTheDialog) {
    TitleDialogDouble::answer = IDCANCEL;
    RecordingExport cancelled;
    // Cancelling ends the export before the sink's BeginExport, so nothing is recorded.
    EXPECT_FALSE(Spec().ExportTo(&cancelled));
    EXPECT_TRUE(cancelled.m_calls.empty());

    TitleDialogDouble::offered.clear();
    // The scripted answer is still IDCANCEL, so the successful export below also shows that no
    // dialog was asked.
    Spec().m_files.mode = 0;
    RecordingExport plain;
    EXPECT_TRUE(Spec().ExportTo(&plain));
    EXPECT_TRUE(TitleDialogDouble::offered.empty());
    // Without the dialog the designation keeps its " СБ" ending and no title lines are written.
    EXPECT_EQ(plain.m_calls, (Lines{"begin Gear box|ABC.123456.001 СБ|0", "group 0", "end"}));
}

TEST_F(TitleFieldTest, AContinuousFirstSheetHasNoTitleBlock) {
    TrmArray<TrmStringW> names;
    UseTemplate(0x42B1593E995E1100);  // the seed's table with a repeat row
    // True with no names means that the export goes on without title fields; a cancelled dialog
    // makes the export fail instead.
    ASSERT_TRUE(Spec().ChooseTitleFields(names, false));
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_TRUE(TitleDialogDouble::offered.empty());
    UseTemplate(0x42B1593E995E0C00);  // a paged first sheet
    ASSERT_TRUE(Spec().ChooseTitleFields(names, false));
    EXPECT_EQ(TitleDialogDouble::offered.size(), 3u);
}

// The real dialog returns all of its fields: the offered ones and the blank title-block fields
// the user may fill in. Every checked one is written, with its caption, blank ones too, so no
// title cell of a template keeps its marker.
TEST_F(TitleFieldTest, TheDocumentHeaderDialogChoosesTheFields) {
    TitleDialogMaker() = m_realDialog;
    // The answers are queued first because the export does not return until its modal dialog is
    // closed.
    PlayDialog(Driver(), IDD_SPECNAME,
               {"check 27790 off", "set 30024 \"Gear box 3\"", "set 27814 \"Petrov\"", "click ok"});
    RecordingExport sink;
    ASSERT_TRUE(Spec().ExportTo(&sink));
    ASSERT_EQ(sink.m_calls.size(), 25u);  // begin, 22 checked fields, group, end
    EXPECT_EQ(sink.m_calls[0], "begin Gear box 3|ABC.123456.001|0");
    EXPECT_EQ(sink.m_calls[1], "title DrawingName|Name|Gear box 3");
    EXPECT_EQ(sink.m_calls[2], "title Designation|Mark|ABC.123456.001");
    EXPECT_EQ(sink.m_calls[3], "title Control|Verified|Petrov") << "Author is unchecked";
    EXPECT_EQ(sink.m_calls[4], "title TechControl|T_control|");
    // Calls 1 to 22 are the title fields, so this is the last of them, written although its value
    // is blank.
    EXPECT_EQ(sink.m_calls[22], "title Reference#|Reference#|");
    SpcTitleField stored;
    // SetUp stored no Control field; it exists now because accepting the dialog saved what was
    // typed.
    ASSERT_TRUE(Spec().GetTitleField(u"Control", stored));
    EXPECT_EQ(Utf8(stored.Name), "Verified");
    EXPECT_EQ(Utf8(stored.Caption), "Verified");

    // The next export offers Author unchecked; closing the dialog cancels the export.
    PlayDialog(Driver(), IDD_SPECNAME,
               {[](HWND window) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 27813))); }, "close"});
    RecordingExport cancelled;
    EXPECT_FALSE(Spec().ExportTo(&cancelled));
    EXPECT_TRUE(cancelled.m_calls.empty());
}

TEST(ExportNames, TitleFieldCaptions) {
    // This test has no fixture to prepare the module, so it registers it before looking up
    // captions.
    RegisterBomsheetModule();
    EXPECT_EQ(Utf8(TitleFieldCaption(u"TechControl")), "T_control");
    EXPECT_EQ(Utf8(TitleFieldAltCaption(u"TechControl")), "T.contr.");
    // The trailing blank belongs to the caption and must survive the lookup.
    EXPECT_EQ(Utf8(TitleFieldAltCaption(u"Approve")), "Approved ");
    EXPECT_EQ(Utf8(TitleFieldAltCaption(u"Author")), "Developed");
    // Names are case-sensitive: "author" finds no caption although "Author" has one.
    EXPECT_TRUE(TitleFieldCaption(u"author").IsEmpty());
    const SpcTitleField field = MakeTitleField(u"Reference#", u"12");
    EXPECT_EQ(Utf8(field.Name), "Reference#");
    EXPECT_EQ(Utf8(field.Value), "12");
    // Older documents keep captions: the name comes back from the first caption only.
    EXPECT_EQ(Utf8(TitleFieldNameFromCaption(u"Mark")), "Designation");
    EXPECT_EQ(Utf8(TitleFieldNameFromCaption(u"Developed")), "Author");
    EXPECT_TRUE(TitleFieldNameFromCaption(u"T.contr.").IsEmpty());
    EXPECT_TRUE(TitleFieldNameFromCaption(u"Drawing name").IsEmpty());
}

}  // namespace
}  // namespace bomsheet::test
