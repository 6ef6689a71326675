// The results dialog, its parameter sets (stored form, order, the set editor) and the single
// parameter editor, driven through their templates.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/dlgeditparam.h"
#include "dialogs/dlgservices.h"
#include "dialogs/dlgsetedit.h"
#include "dialogs/dlggearsresult.h"
#include "involcatest.h"
#include "dialogs/paramsets.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "engine/spurvalues.h"
#include "tmtyp/context.h"
#include "trmtest/dialogpicture.h"
#include "win/commctrl.h"
#include "win/gdi.h"

namespace involca::test {
namespace {

constexpr INT kModule = 41;
constexpr INT kZ1 = 54;
constexpr INT kZ2 = 55;
constexpr INT kAccuracy = 83;

std::string Cell(HWND dialog, int row, int column) {
    WCHAR text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendDlgItemMessageW(dialog, IDC_RES_LIST, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return trm::ToUtf8(text);
}

int Rows(HWND dialog, int list = IDC_RES_LIST) {
    return static_cast<int>(SendDlgItemMessageW(dialog, list, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::string> ComboTexts(HWND dialog, int id) {
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(trm::ToUtf8(text));
    }
    return texts;
}

ParamSet MakeSet(const char16_t* name, std::vector<INT> ids) {
    ParamSet set;
    set.name = name;
    set.ids = std::move(ids);
    return set;
}

std::vector<std::string> Names(const std::vector<ParamSet>& sets) {
    std::vector<std::string> names;
    for (const ParamSet& set : sets)
        names.push_back(Utf8(set.name));
    return names;
}

// The first id of each row the base set gives, in list order.
std::vector<INT> BaseRows(ITmGearCalculator* calc) {
    TrmArray<INT> ids;
    calc->GetParamIds(ids, kGearParamsResults);
    std::vector<INT> rows;
    std::vector<INT> shown;
    for (INT i = 0; i < ids.GetSize(); ++i) {
        const INT id = ids.GetAt(i);
        if (std::find(shown.begin(), shown.end(), id) != shown.end())
            continue;
        rows.push_back(id);
        shown.push_back(id);
        INT partner = 0;
        if (calc->GetPairId(id, partner) && partner)
            shown.push_back(partner);
    }
    return rows;
}

int RowOf(ITmGearCalculator* calc, INT id) {
    const std::vector<INT> rows = BaseRows(calc);
    return static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin());
}

class GearsResult : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        RegisterMaterialDatabase();
        m_calc = Make(CreateSpurGearCalc);
        ASSERT_EQ(m_calc->Calculate(0), S_OK);
    }
    INT Run() { return ShowGearsResultDialog(m_calc, nullptr); }
    std::vector<ParamSet> Stored(TrmStringW* active = nullptr) {
        std::vector<ParamSet> sets;
        TrmStringW name;
        LoadParamSets(CLSID_TmSpurGearCalc, sets, active ? *active : name);
        return sets;
    }
    void Store(const std::vector<ParamSet>& sets, const char16_t* active) {
        std::vector<ParamSet> all = {MakeSet(u"base", {})};
        all.insert(all.end(), sets.begin(), sets.end());
        const TrmStringW name(active);
        SaveParamSets(CLSID_TmSpurGearCalc, Stored(), all, 1, &name);
    }

    ITmGearCalculator* m_calc = nullptr;
};

TEST(ParamSets, StoredFormReadsBackAndRefusesNamesItWouldCut) {
    const struct {
        ParamSet set;
        const char* text;
    } cases[] = {
        {MakeSet(u"Base2", {5, 6, 9}), "Base2;5;6;9;"},
        {MakeSet(u"Empty", {}), "Empty;"},
        {MakeSet(u"Набор", {-1}), "Набор;-1;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8(ParamSetText(c.set)), c.text);
        const ParamSet back = ParseParamSet(ParamSetText(c.set));
        EXPECT_EQ(Utf8(back.name), Utf8(c.set.name));
        EXPECT_EQ(back.ids, c.set.ids) << c.text;
    }
    const ParamSet bare = ParseParamSet(TrmStringW(u"NoIds"));
    EXPECT_EQ(Utf8(bare.name), "NoIds");
    EXPECT_TRUE(bare.ids.empty());
    for (const char16_t* refused : {u"", u"a;b", u";"})
        EXPECT_FALSE(IsStorableSetName(refused)) << trm::ToUtf8(refused);
    EXPECT_TRUE(IsStorableSetName(u"New set1"));
}

// The store gives the last added value first; the sets still come back in written order, the
// active name with them, and a save replaces whatever was stored.
TEST_F(GearsResult, StoredSetsComeBackInWrittenOrder) {
    Store({MakeSet(u"First", {41}), MakeSet(u"Second", {54, 55}), MakeSet(u"Third", {})}, u"Second");
    TrmStringW active;
    const std::vector<ParamSet> sets = Stored(&active);
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(sets[1].ids, (std::vector<INT>{54, 55}));
    EXPECT_EQ(Utf8(active), "Second");
    Store({}, u"");
    EXPECT_TRUE(Stored().empty());
    // Another class keeps its own sets.
    std::vector<ParamSet> other;
    TrmStringW none;
    LoadParamSets(CLSID_TmBevelGearCalc, other, none);
    EXPECT_TRUE(other.empty());
}

// A pair is one row whatever id the set lists first: the lower id under "Pinion/Common".
// An id the calculator does not know is a row of its own, "Unknown parameter".
TEST_F(GearsResult, PairsShowOnceWithTheLowerIdFirst) {
    Store({MakeSet(u"Teeth", {kZ2, kZ1, kModule, 9999})}, u"Teeth");
    PlayDialog(IDD_GEARS_RESULT, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_RES_SETS), "Teeth");
            ASSERT_EQ(Rows(dialog), 3);
            EXPECT_EQ(Cell(dialog, 0, 2), "22");
            EXPECT_EQ(Cell(dialog, 0, 3), "44");
            EXPECT_EQ(Cell(dialog, 1, 2), "2.5");
            EXPECT_EQ(Cell(dialog, 1, 3), "");
            EXPECT_EQ(Cell(dialog, 2, 1), "Unknown parameter");
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
}

// Column 0 is never shown: each row's symbol picture stands in "Parameter name", before the
// name, and every row in sight shows one.
TEST_F(GearsResult, EachRowShowsItsSymbolBeforeItsName) {
    const INT first = BaseRows(m_calc).front();
    INT symbol = -1;
    ASSERT_TRUE(m_calc->GetSymbolImage(symbol, first));
    PlayDialog(IDD_GEARS_RESULT, {
        [symbol](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_RES_LIST);
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iSubItem = 1;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(item.iImage, symbol);
            trm::RenderWindow(dialog);
            int images = 0;
            LONG nameLeft = 0;
            for (const trm::DrawItem& drawn : *trm::WindowPicture(list)) {
                if (drawn.kind == trm::DrawItem::Kind::Image && drawn.rect.left == 0)
                    ++images;
                if (drawn.kind == trm::DrawItem::Kind::Text && trm::ToUtf8(drawn.text) == Cell(dialog, 0, 1))
                    nameLeft = drawn.rect.left;
            }
            const auto inSight = SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0);
            EXPECT_EQ(images, std::min<LRESULT>(inSight + 1, Rows(dialog)));
            EXPECT_GE(nameLeft, 50);
        },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
}

TEST_F(GearsResult, NewSetsAreNamedInTurnAndStoredOnlyOnOkOrBack) {
    auto newSet = [](const char* name) {
        return std::vector<DialogStep>{
            "press 1318 35003",
            std::string("dialog 106\n choose 1321 0\n press 1320 36001\n click ok\nend"),
            [name](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_RES_SETS), name); },
        };
    };
    std::vector<DialogStep> steps;
    for (const char* name : {"New set", "New set1", "New set2"})
        for (DialogStep& step : newSet(name))
            steps.push_back(step);
    steps.push_back("click cancel");
    PlayDialog(IDD_GEARS_RESULT, steps);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Stored().empty());

    steps.back() = "click 1023";
    PlayDialog(IDD_GEARS_RESULT, steps);
    EXPECT_EQ(Run(), kGearDialogBack);
    TrmStringW active;
    const std::vector<ParamSet> sets = Stored(&active);
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"New set", "New set1", "New set2"}));
    EXPECT_EQ(Utf8(active), "New set2");
    EXPECT_EQ(sets[0].ids.size(), 1u);
}

// The set editor refuses a name taken by another set (in any letter case), an empty name and
// one with ";"; the edited set keeps its own name.
TEST_F(GearsResult, SetEditorRefusesNamesTakenOrUnstorable) {
    Store({MakeSet(u"Mine", {kModule}), MakeSet(u"Other", {kZ1, kZ2})}, u"Mine");
    PlayDialog(IDD_GEARS_RESULT, {
        "press 1318 35006",
        "dialog 106\n"
        " set 1315 \"OTHER\"\n click ok\n answer 45008 ok\n"
        " set 1315 \"all parameters\"\n click ok\n answer 45008 ok\n"
        " set 1315 \"\"\n click ok\n answer 46002 ok\n"
        " set 1315 \"a;b\"\n click ok\n answer 46002 ok\n"
        " set 1315 \"Mine\"\n press 1320 36003\n choose 1321 1\n press 1320 36001\n click ok\n"
        "end",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    const std::vector<ParamSet> sets = Stored();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Utf8(sets[0].name), "Mine");
    std::vector<INT> expected = {BaseRows(m_calc)[1]};
    INT partner = 0;
    if (m_calc->GetPairId(expected[0], partner) && partner)
        expected.push_back(partner);
    EXPECT_EQ(sets[0].ids, expected);
}

// The set editor's upright tool bar parts its two groups with a gap across the bar below "Delete
// all", not with a line beside it; the bar fills its place and "Up" starts below the gap.
TEST_F(GearsResult, SetEditorToolBarPartsItsGroupsAcrossTheBar) {
    std::vector<RECT> boxes;
    RECT place{};
    InvolcaResourceScope resources;
    PlayDialog(IDD_SET_EDIT, {
        [&](HWND dialog) {
            HWND holder = GetDlgItem(dialog, IDC_SE_MOVEBAR);
            GetClientRect(holder, &place);
            HWND bar = GetWindow(holder, GW_CHILD);
            for (int i = 0; bar && i < 7; ++i) {
                RECT box{};
                SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&box));
                boxes.push_back(box);
            }
        },
        "click cancel",
    });
    const std::vector<ParamSet> sets = {MakeSet(u"base", BaseRows(m_calc))};
    TrmStringW name(u"Mine");
    std::vector<INT> ids;
    CdlgSetEdit editor(sets, m_calc, name, ids, nullptr, nullptr);
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.size(), 7u);
    const RECT& fourth = boxes[3];
    const RECT& gap = boxes[4];
    EXPECT_EQ(gap.left, 0);
    EXPECT_EQ(gap.right, fourth.right);
    EXPECT_EQ(gap.top, fourth.bottom);
    EXPECT_EQ(boxes[5].top, gap.bottom);
    EXPECT_EQ(place.right, fourth.right);
    EXPECT_EQ(place.bottom, boxes[6].bottom);
}

// A set's name may be longer than the sets' field: the list opens wide enough to read it whole.
TEST_F(GearsResult, TheSetListOpensWideEnoughForLongNames) {
    Store({MakeSet(u"The values a mixer's drive is checked by at its yearly review", {kModule})}, u"");
    std::string faults = "not looked at";
    PlayDialog(IDD_GEARS_RESULT, {
        "choose 1317 0",
        [&](HWND dialog) {
            faults.clear();
            for (const std::string& fault : trm::test::TextFitFaults(dialog))
                faults += fault + "\n";
        },
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(faults, "");
}

// The base set is known by its place: a stored set that happens to carry its name can be
// edited and deleted, and deleting it neither loses the next set nor touches the base.
TEST_F(GearsResult, OnlyTheBaseSetIsProtected) {
    Store({MakeSet(u"All parameters", {kModule}), MakeSet(u"Kept", {kZ1, kZ2})}, u"");
    PlayDialog(IDD_GEARS_RESULT, {
        [](HWND dialog) { EXPECT_EQ(ComboTexts(dialog, IDC_RES_SETS).size(), 3u); },
        "press 1318 35006",
        "answer 45529 ok",
        "press 1318 35007",
        "answer 45530 ok",
        "choose 1317 1",
        "press 1318 35007",
        [](HWND dialog) {
            EXPECT_EQ(ComboTexts(dialog, IDC_RES_SETS), (std::vector<std::string>{"All parameters", "Kept"}));
            EXPECT_EQ(ItemText(dialog, IDC_RES_SETS), "All parameters");
            EXPECT_GT(Rows(dialog), 10);
        },
        "choose 1317 1",
        [](HWND dialog) { EXPECT_EQ(Rows(dialog), 1); },
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Kept"}));
}

// Another session on the same settings folder stores a set while this one's results are open:
// this one's save writes its own changes (a set deleted, one added) over what is stored then,
// and the other's set stays.
TEST_F(GearsResult, ASaveKeepsTheSetsAnotherSessionStoredMeanwhile) {
    Store({MakeSet(u"Old", {kModule}), MakeSet(u"Gone", {kZ1, kZ2})}, u"Old");
    PlayDialog(IDD_GEARS_RESULT, {
        [this](HWND) { Store({MakeSet(u"Old", {kModule}), MakeSet(u"Gone", {kZ1, kZ2}), MakeSet(u"Theirs", {kZ1})}, u"Theirs"); },
        "choose 1317 1",  // the list is sorted: "Gone" after the base set
        "press 1318 35007",
        "press 1318 35003",
        "dialog 106\n choose 1321 0\n press 1320 36001\n click ok\nend",
        "click ok",
    });
    EXPECT_EQ(Run(), 0);
    TrmStringW active;
    const std::vector<ParamSet> sets = Stored(&active);
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"Old", "New set", "Theirs"}));
    EXPECT_EQ(sets[2].ids, (std::vector<INT>{kZ1}));
    EXPECT_EQ(Utf8(active), "New set");
}

// Two sessions change the set "Shared" at once: the one that stores last keeps its set, the only
// one of that name, and its person is told the other change is gone; a later session reads one
// "Shared". A set only the other session changed keeps that change.
TEST_F(GearsResult, ASetChangedByTwoSessionsIsKeptOnceAsStoredLast) {
    Store({MakeSet(u"Shared", {kModule}), MakeSet(u"Theirs", {kModule})}, u"Shared");
    PlayDialog(IDD_GEARS_RESULT, {
        [this](HWND) { Store({MakeSet(u"Shared", {kModule, kZ1}), MakeSet(u"Theirs", {kZ2})}, u"Shared"); },
        "choose 1317 1",  // the list is sorted: "Shared" after the base set
        "press 1318 35006",
        "dialog 106\n choose 1321 0\n press 1320 36001\n click ok\nend",
        "click ok",
        "answer 46092 ok",
    });
    EXPECT_EQ(Run(), 0);
    const auto boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The set \"Shared\" was changed in another session"), std::string::npos) << boxes[0];
    const std::vector<ParamSet> sets = Stored();
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"Shared", "Theirs"}));
    EXPECT_EQ(sets[0].ids.size(), 2u);
    EXPECT_EQ(sets[0].ids[0], kModule);
    EXPECT_NE(sets[0].ids[1], kZ1);
    EXPECT_EQ(sets[1].ids, (std::vector<INT>{kZ2}));

    // A settings file an older build left with the name twice: the set stored last is the one.
    LPOLESTR classText = nullptr;
    ASSERT_EQ(StringFromCLSID(CLSID_TmSpurGearCalc, &classText), S_OK);
    const std::u16string key = u"SetsList_" + std::u16string(classText);
    CoTaskMemFree(classText);
    gpTmContext->writeValueList(u"Involca.dll", key.c_str(), u"Shared;54;", 0, 0);
    const std::vector<ParamSet> after = Stored();
    ASSERT_EQ(Names(after), (std::vector<std::string>{"Theirs", "Shared"}));
    EXPECT_EQ(after[1].ids, (std::vector<INT>{kZ1}));
}

// Another session changes "Shared" (or renames it "SHARED", one name capitals aside) while
// this one deletes it: the deletion lost that change without a word. The other session's set
// stays and the person is told, in Russian too; a later session reads it. A set no other
// session touched is deleted as before.
TEST_F(GearsResult, ADeletedSetAnotherSessionChangedIsKeptAndSaid) {
    const struct {
        const char16_t* theirs;
        WORD language;
        const char* said;
    } cases[] = {
        {u"Shared", 0x0409, "The set \"Shared\" was changed in another session while this one had it open: that change is kept, and the set is not deleted."},
        {u"SHARED", 0x0419, "Набор «SHARED» изменён в другом сеансе, пока он был открыт в этом: то изменение сохранено, и набор не удалён."},
    };
    for (const auto& c : cases) {
        Store({MakeSet(u"Shared", {kModule})}, u"Shared");
        trm::SetUiLanguage(c.language);
        const size_t before = EventsOf("msgbox").size();
        PlayDialog(IDD_GEARS_RESULT, {
            [this, &c](HWND) { Store({MakeSet(c.theirs, {kModule, kZ1})}, c.theirs); },
            "choose 1317 \"Shared\"",
            "press 1318 35007",
            "click ok",
            "answer 46509 ok",
        });
        EXPECT_EQ(Run(), 0);
        trm::SetUiLanguage(0x0409);
        const auto boxes = EventsOf("msgbox");
        ASSERT_EQ(boxes.size(), before + 1) << trm::ToUtf8(c.theirs);
        EXPECT_NE(boxes.back().find(c.said), std::string::npos) << boxes.back();
        const std::vector<ParamSet> sets = Stored();
        ASSERT_EQ(Names(sets), (std::vector<std::string>{trm::ToUtf8(c.theirs)}));
        EXPECT_EQ(sets[0].ids, (std::vector<INT>{kModule, kZ1}));
    }
    const size_t before = EventsOf("msgbox").size();
    Store({MakeSet(u"Mine", {kModule})}, u"Mine");
    PlayDialog(IDD_GEARS_RESULT, {"choose 1317 \"Mine\"", "press 1318 35007", "click ok"});
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(EventsOf("msgbox").size(), before);
}

// Another session deletes "Shared" (or renames it "Other") while this one adds a value to it:
// this session's set came back over the deletion without a word. It is stored, one set of the
// name, and the person is told it brings back what the other session took away, in Russian
// too; the renamed set stays. A later session deletes "Shared" again, without a word.
TEST_F(GearsResult, ASetAnotherSessionDeletedOrRenamedComesBackSaid) {
    const struct {
        std::vector<ParamSet> theirs;
        WORD language;
        std::vector<std::string> names;
        const char* said;
    } cases[] = {
        {{}, 0x0409, {"Shared"}, "The set \"Shared\" was deleted or renamed in another session while this one had it open: this session's set brings it back."},
        {{MakeSet(u"Other", {kModule})}, 0x0419, {"Shared", "Other"}, "Набор «Shared» удалён или переименован в другом сеансе, пока он был открыт в этом: набор этого сеанса возвращает его."},
    };
    for (const auto& c : cases) {
        Store({MakeSet(u"Shared", {kModule})}, u"Shared");
        trm::SetUiLanguage(c.language);
        const size_t before = EventsOf("msgbox").size();
        PlayDialog(IDD_GEARS_RESULT, {
            [this, &c](HWND) { Store(c.theirs, u""); },
            "choose 1317 \"Shared\"",
            "press 1318 35006",
            "dialog 106\n choose 1321 0\n press 1320 36001\n click ok\nend",
            "click ok",
            "answer 46704 ok",
        });
        EXPECT_EQ(Run(), 0);
        const auto boxes = EventsOf("msgbox");
        ASSERT_EQ(boxes.size(), before + 1) << c.names.size();
        EXPECT_NE(boxes.back().find(c.said), std::string::npos) << boxes.back();
        const std::vector<ParamSet> sets = Stored();
        ASSERT_EQ(Names(sets), c.names);
        EXPECT_EQ(sets.front().ids.size(), 2u);
        // The next session deletes the set brought back, without a word: nobody else changed it.
        PlayDialog(IDD_GEARS_RESULT, {"choose 1317 \"Shared\"", "press 1318 35007", "click ok"});
        EXPECT_EQ(Run(), 0);
        trm::SetUiLanguage(0x0409);
        EXPECT_EQ(EventsOf("msgbox").size(), before + 1);
        EXPECT_EQ(Names(Stored()).size(), c.names.size() - 1);
    }
}

// One set of a name, capitals aside, as the set editor judges names: another session stores
// "shared" while this one adds "Shared"; this one stores last, so its set replaces the other's,
// said as for a set of the very name, and a later session reads "Shared" alone. Its editor then
// refuses "SHARED" beside it.
TEST_F(GearsResult, SetNamesDifferingInCapitalsAreOneSetAcrossSessions) {
    PlayDialog(IDD_GEARS_RESULT, {
        [this](HWND) { Store({MakeSet(u"shared", {kModule})}, u"shared"); },
        "press 1318 35003",
        "dialog 106\n set 1315 \"Shared\"\n choose 1321 1\n press 1320 36001\n click ok\nend",
        "click ok",
        "answer 46092 ok",
    });
    EXPECT_EQ(Run(), 0);
    const auto boxes = EventsOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The set \"Shared\" was changed in another session"), std::string::npos) << boxes[0];
    const std::vector<ParamSet> sets = Stored();
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"Shared"}));
    EXPECT_NE(sets[0].ids, (std::vector<INT>{kModule}));

    PlayDialog(IDD_GEARS_RESULT, {
        "press 1318 35003",
        "dialog 106\n set 1315 \"SHARED\"\n press 1320 36001\n click ok\n answer 45008 ok\n click cancel\nend",
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Shared"}));
}

// A recalculation that fails gives the calculator back from the snapshot outside debug mode;
// in debug mode the failed values stay. The list shows what the calculator holds.
TEST_F(GearsResult, AFailedRecalculationRestoresTheSnapshotOutsideDebugMode) {
    for (int debug : {0, 1}) {
        ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
        section->writeInt(u"CalculatorDebugMode", debug);
        section->Release();
        ITmGearCalculator* calc = Make(CreateSpurGearCalc);
        ASSERT_EQ(calc->Calculate(0), S_OK);
        PlayDialog(IDD_GEARS_RESULT, {
            "choose 1317 0",
            "choose 1312 " + std::to_string(RowOf(calc, kModule)),
            "press 1318 35010",
            "dialog 154\n set 1358 \"100\"\n click ok\nend",  // a module no wheel of the pair takes
            "answer * ok",
            [debug](HWND dialog) {
                const int row = static_cast<int>(SendDlgItemMessageW(dialog, IDC_RES_LIST, LVM_GETNEXTITEM,
                                                                     static_cast<WPARAM>(-1), LVNI_SELECTED));
                EXPECT_EQ(Cell(dialog, row, 2) == "2.5", debug == 0) << Cell(dialog, row, 2);
            },
            "click cancel",
        });
        EXPECT_EQ(ShowGearsResultDialog(calc, nullptr), 1);
        EXPECT_EQ(Number(calc, kModule) == 2.5, debug == 0) << debug;
    }
}

TEST_F(GearsResult, TheNameIsWrittenWhenItsFieldIsLeftEvenIfCancelled) {
    PlayDialog(IDD_GEARS_RESULT, {
        "focus 1430",
        "set 1430 \"Drive of the mixer\"",
        "focus 1312",
        "click cancel",
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Display(m_calc, kParamName), "Drive of the mixer");
}

TEST(EditParamValues, EachTypeReadsBackAsItIsShown) {
    const struct {
        TRMVariant value;
        const char16_t* text;
        bool read;
        const char* shown;
    } cases[] = {
        {TRMVariant(true), u"yes", true, "0"},
        {TRMVariant(false), u"1", true, "1"},
        {TRMVariant(1.5), u"2,5", true, "2.5"},
        {TRMVariant(1.5), u"2.5", true, "2.5"},
        {TRMVariant(1.5), u"abc", false, "1.5"},
        {TRMVariant(INT(3)), u"7", true, "7"},
        {TRMVariant(u"x"), u"9-B", true, "9-B"},
    };
    for (const auto& c : cases) {
        TRMVariant value = c.value;
        EXPECT_EQ(CdlgEditParam::ParseValue(c.text, value), c.read) << trm::ToUtf8(c.text);
        EXPECT_EQ(Utf8(CdlgEditParam::FormatValue(value)), c.shown) << trm::ToUtf8(c.text);
        EXPECT_EQ(value.GetType(), c.value.GetType());
    }
}

// The editor shows the parameter and its partner; a refused change keeps it open and a text
// that is no number is refused before the calculator sees it; a parameter without a partner
// has its second field disabled.
TEST_F(GearsResult, ParameterEditorChecksBeforeItWrites) {
    const double z1 = Number(m_calc, kZ1);
    const double z2 = Number(m_calc, kZ2);
    InvolcaResourceScope resources;
    PlayDialog(IDD_EDIT_PARAM, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_EP_VALUE), "22");
            EXPECT_EQ(ItemText(dialog, IDC_EP_PARTNER), "44");
        },
        "set 1358 \"2x\"",
        "click ok",
        "answer 46001 ok",
        "set 1358 \"23\"",
        "click ok",
        "answer \"Summary number of teeth must be kept constant\" ok",
        "set 1359 \"43\"",
        "click ok",
    });
    CdlgEditParam teeth(m_calc, kZ1, nullptr);
    EXPECT_EQ(teeth.DoModal(), IDOK);
    EXPECT_EQ(Number(m_calc, kZ1), z1 + 1);
    EXPECT_EQ(Number(m_calc, kZ2), z2 - 1);

    PlayDialog(IDD_EDIT_PARAM, {
        [](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EP_PARTNER))); },
        "click cancel",
    });
    CdlgEditParam module(m_calc, kModule, nullptr);
    EXPECT_EQ(module.DoModal(), IDCANCEL);
    EXPECT_EQ(Number(m_calc, kModule), 2.5);
}

// A number the analysis cannot start from is refused as it is typed, naming the parameter and
// the range it takes, in the parameter's edit or its partner's; the calculator keeps its values.
TEST_F(GearsResult, ParameterEditorRefusesNumbersPastWhatTheAnalysisTakes) {
    constexpr INT kCycles1 = 5;
    constexpr INT kCycles2 = 6;
    const double cycles1 = Number(m_calc, kCycles1);
    const double cycles2 = Number(m_calc, kCycles2);
    const double accuracy = Number(m_calc, kAccuracy);
    const struct {
        INT id;
        const char* value;
        const char* partner;
        const char* answer;
    } cases[] = {
        {kCycles1, "0", nullptr, "Number of stress cycles of teeth according to determined lifitime"},
        {kCycles1, "1e300", nullptr, "from 1 to 1000000000000000"},
        {kCycles1, "-5", nullptr, "46008"},
        {kCycles1, "1e8", "-1", "46008"},
        {kZ1, "-5", "71", "46009"},
        {kModule, "0", nullptr, "46008"},
        // The strength steps read their tolerances for a degree from 4 to 11 and would take
        // another as the nearest of those.
        {kAccuracy, "1e300", nullptr, "Degree of accuracy of transmission"},
        {kAccuracy, "3", nullptr, "from 4 to 11"},
        {kAccuracy, "7.5", nullptr, "46009"},
    };
    InvolcaResourceScope resources;
    for (const auto& c : cases) {
        std::vector<trm::test::DialogStep> steps = {"set 1358 \"" + std::string(c.value) + "\""};
        if (c.partner)
            steps.push_back("set 1359 \"" + std::string(c.partner) + "\"");
        steps.push_back("click ok");
        const std::string answer = c.answer;
        steps.push_back("answer " + (answer[0] == '4' ? answer : "\"" + answer + "\"") + " ok");
        steps.push_back("click cancel");
        PlayDialog(IDD_EDIT_PARAM, steps);
        CdlgEditParam editor(m_calc, c.id, nullptr);
        EXPECT_EQ(editor.DoModal(), IDCANCEL) << c.value;
    }
    EXPECT_EQ(Number(m_calc, kCycles1), cycles1);
    EXPECT_EQ(Number(m_calc, kCycles2), cycles2);
    EXPECT_EQ(Number(m_calc, kZ1), 22);
    EXPECT_EQ(Number(m_calc, kModule), 2.5);
    EXPECT_EQ(Number(m_calc, kAccuracy), accuracy);
}

}  // namespace
}  // namespace involca::test
