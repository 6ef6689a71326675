// The gear part dialogs as a part's script calls them through the exported functions: refused
// item arrays, the items shown and written back by kind, the values taken from an analysis
// for either side, the pitch menu's modules, and the part linked to the chosen analysis or
// unlinked.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <numbers>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/bevelgeomchains.h"
#include "engine/gearcalc.h"
#include "engine/gearpartvalues.h"
#include "engine/spurvalues.h"
#include "involcatest.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/document.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/propertygrid.h"
#include "trmparser/parser.h"
#include "win/afxwin.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/resource.h"

namespace involca::test {
namespace {

class GearPart : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        StartPlugin();
        ASSERT_TRUE(gpTmDocManager->newDocument());
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        m_part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        ASSERT_NE(m_part, nullptr);
        ASSERT_EQ(gpTmObjManager->appendObject(m_part), S_OK);
        m_partId = m_part->getId();
    }

    // An analysis of the document, given its inputs (`inputs`), calculated and named.
    trmWorkID AddAnalysis(HRESULT (*factory)(ITmObject**), const char16_t* name,
                          const std::function<void(ITmGearCalculator*)>& inputs = nullptr) {
        ITmGearCalculator* analysis = Make(factory);
        if (inputs)
            inputs(analysis);
        EXPECT_EQ(analysis->Calculate(0), S_OK);
        Set(analysis, kParamName, TRMVariant(name));
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
        trmWorkID id;
        EXPECT_EQ(dynamic_cast<ITmAnalysisManager*>(object.Get())->addAnalysis(analysis, id), S_OK);
        return id;
    }

    static double Held(ITmIfaceEB98CA4F& part, const char16_t* parameter) {
        TmParamItem item;
        part.parameters.Find(parameter, item);
        return item.number;
    }

    // A refusal is said in a message box, which the next line expects: its text goes to `told`.
    void ExpectBox(std::vector<std::string>& told) {
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told.push_back(trm::ToUtf8(wait.text));
            return IDOK;
        });
    }

    int Call(const char* function, std::vector<TmParamItem>& items) {
        const auto proc = trm::ProcAs<StdFunctionProc>(GetProcAddress(m_module, function));
        EXPECT_NE(proc, nullptr);
        int count = static_cast<int>(items.size());
        TmParamItem* first = items.data();
        return proc(&count, &first, &m_partId, nullptr);
    }

    static std::vector<TmParamItem> Numbers(const std::vector<double>& values) {
        std::vector<TmParamItem> items(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            items[i].SetDouble(values[i]);
        return items;
    }
    static bool ReadOnly(HWND dialog, int id) {
        return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
    }
    static bool Checked(HWND dialog, int id) {
        return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    // A part of the catalogue's element placed in the document, which holds it.
    static ITmIfaceEB98CA4F* NewCataloguePart(ULONGLONG element) {
        double key = 0;
        std::memcpy(&key, &element, sizeof key);
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        if (!part || part->setElementKey(key) != S_OK || gpTmObjManager->appendObject(part) != S_OK)
            return nullptr;
        return part;
    }

    ITmIfaceEB98CA4F* m_part = nullptr;
    trmWorkID m_partId;
};

// ---------------------------------------------------------------------------------------------
// Spur gear part.

TEST_F(GearPart, SpurRefusesShortOrOddArraysAndWritesItemsBackByKind) {
    for (size_t count : {7u, 9u}) {
        std::vector<TmParamItem> items = Numbers(std::vector<double>(count, 3));
        EXPECT_EQ(Call("TRMSpurGearDlg", items), IDCANCEL) << count;
        EXPECT_EQ(items[0].number, 3) << count;
    }
    // Items 0 to 6 in their fields, one further parameter as a row; an item of another kind
    // becomes the unset number, a text item takes the text.
    std::vector<TmParamItem> items = Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1, 7, 0});
    items[4].SetText(u"20");
    items[5].kind = kTmParamPoint;
    items[9].SetText(u"Chamfer");
    PlayDialog(IDD_SPUR_GEAR, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SG_MODULE), "2.5");
            EXPECT_EQ(ItemText(dialog, IDC_SG_TEETH), "40");
            EXPECT_EQ(ItemText(dialog, IDC_SG_MATE_SHIFT), "");
            EXPECT_FALSE(ReadOnly(dialog, IDC_SG_MODULE));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SG_PINION)));
        },
        "set 1300 \"3,5\"",
        "set 1310 \"25\"",
        "click ok",
    });
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 3.5);
    EXPECT_EQ(items[4].kind, kTmParamText);
    EXPECT_EQ(Utf8(items[4].text), "25");
    EXPECT_EQ(items[5].kind, kTmParamNumber);
    EXPECT_EQ(items[5].number, kTmParamUnset);
    EXPECT_EQ(items[7].number, 1.0);  // no side chosen: the pinion
    EXPECT_EQ(items[8].number, 7);
    EXPECT_EQ(Utf8(items[9].text), "Chamfer");
}

// Text that is no finite number, typed for a number item (a field or a further parameter's
// cell), is named and refused: the dialog stays open and no item changes until each holds one.
TEST_F(GearPart, TextTypedForANumberIsRefusedByName) {
    std::vector<TmParamItem> items = Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1, 7, 0});
    items[9].SetText(u"Chamfer");
    PlayDialog(IDD_SPUR_GEAR, {
        "set 1300 \"abc\"",   "click ok", "answer 46001 ok", "set 1300 \"3\"",
        "set 1305 \"1e400\"", "click ok", "answer 46001 ok", "set 1305 \"35\"",
        "edit 1307 0 2 \"many\"", "click ok", "answer 46001 ok", "edit 1307 0 2 \"8\"",
        "click ok",
    });
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 3);
    EXPECT_EQ(items[1].number, 35);
    EXPECT_EQ(items[8].number, 8);
}

// A linked check analysis fills the fields read-only for the side the items name (a text pinion
// flag means the gear); OK relinks the part with the side; "none" unlinks it.
TEST_F(GearPart, SpurTakesTheLinkedAnalysisAndRelinksOrUnlinksThePart) {
    const trmWorkID check = AddAnalysis(CreateSpurGearTest, u"Check");
    AddAnalysis(CreateSpurGearCalc, u"Design");
    m_part->links.Add(check);
    std::vector<TmParamItem> items = Numbers({1, 1, 1, 1, 1, 1, 1, 0});
    items[7].SetText(u"1");
    std::string gearTeeth;
    PlayDialog(IDD_SPUR_GEAR, {
        [&gearTeeth](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SG_ANALYSIS), "Check");
            EXPECT_TRUE(Checked(dialog, IDC_SG_GEAR));
            EXPECT_TRUE(ReadOnly(dialog, IDC_SG_TEETH));
            gearTeeth = ItemText(dialog, IDC_SG_TEETH);
        },
        "click 1301",
        [&gearTeeth](HWND dialog) {
            EXPECT_NE(ItemText(dialog, IDC_SG_TEETH), gearTeeth);
            EXPECT_EQ(ItemText(dialog, IDC_SG_MATE_TEETH), gearTeeth);
        },
        "click ok",
    });
    trm::ClearEvents();
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(items[7].kind, kTmParamText);
    EXPECT_EQ(items[7].number, 1.0);
    const std::vector<std::string> partEvents = trm::EventsOf("part");
    ASSERT_FALSE(partEvents.empty());
    EXPECT_NE(partEvents.front().find("RemoveCalcConstraints"), std::string::npos);
    EXPECT_TRUE(m_part->stateFlags & 0x2000);
    EXPECT_EQ(m_part->links.GetAt(0), check);

    m_part->stateFlags = 0;
    PlayDialog(IDD_SPUR_GEAR, {"choose 1431 \"-= No analysis =-\"", "click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_TRUE(m_part->links.GetAt(0).IsNull());
    EXPECT_TRUE(m_part->stateFlags & 0x2000);

    // Linked anew from no analysis: the chosen one joins the links and the part is told its side.
    PlayDialog(IDD_SPUR_GEAR, {"choose 1431 \"Check\"", "click 1301", "click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    ASSERT_EQ(m_part->links.GetSize(), 2);
    EXPECT_EQ(m_part->links.GetAt(1), check);
    TmParamItem isGear;
    ASSERT_TRUE(m_part->parameters.Find(u"isGear", isGear));
    EXPECT_EQ(isGear.number, 1.0);  // "Pinion" checked
}

// A new part, holding no links, was linked on OK only once it held some (its gearing): taken
// from an analysis it kept the values and lost the analysis. It is linked now, and its dialog
// opens again on that analysis; a new part OK'd without one is left as it was.
TEST_F(GearPart, ANewPartTakenFromAnAnalysisIsLinkedToIt) {
    AddAnalysis(CreateSpurGearTest, u"Check");
    const trmWorkID design = AddAnalysis(CreateSpurGearCalc, u"Design");
    std::vector<TmParamItem> items = Numbers({2, 20, 20, 0, 20, 0, 40, 1});
    PlayDialog(IDD_SPUR_GEAR, {"click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(m_part->links.GetSize(), 0);
    EXPECT_EQ(m_part->stateFlags & 0x2000, 0u);

    PlayDialog(IDD_SPUR_GEAR, {"choose 1431 \"Design\"", "click 1301", "click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    ASSERT_EQ(m_part->links.GetSize(), 1);
    EXPECT_EQ(m_part->links.GetAt(0), design);
    PlayDialog(IDD_SPUR_GEAR, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_SG_ANALYSIS), "Design");
            EXPECT_TRUE(ReadOnly(dialog, IDC_SG_TEETH));
        },
        "click ok",
    });
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    ASSERT_EQ(m_part->links.GetSize(), 1);
    EXPECT_EQ(m_part->links.GetAt(0), design);
}

// The pitch's menu writes a module of a series; "Table..." without a check analysis only tells.
TEST_F(GearPart, SpurModuleSeriesAndTableNeedingACheck) {
    std::vector<TmParamItem> items = Numbers({1, 1, 1, 1, 1, 1, 1, 1});
    PlayDialog(IDD_SPUR_GEAR, {
        "rclick 1300",
        "menu 19000",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SG_MODULE), "1.125"); },
        "click 1424",
        "answer 45620 ok",
        "click cancel",
    });
    EXPECT_EQ(Call("TRMSpurGearDlg", items), IDCANCEL);
    EXPECT_EQ(items[0].number, 1);
}

TEST_F(GearPart, SpurPicturesInEnglishAndRussian) {
    AddAnalysis(CreateSpurGearTest, u"Check");
    std::vector<TmParamItem> items = Numbers({2, 20, 30, 0, 20, 0, 60, 1, 5, 0});
    items[9].SetText(u"Hub length");
    Pictures(IDD_SPUR_GEAR, "spur_gear_part", "click cancel", IDCANCEL, [this, &items] { return Call("TRMSpurGearDlg", items); });
}

// ---------------------------------------------------------------------------------------------
// Bevel gear part.

std::vector<TmParamItem> BevelItems(size_t count = 12) {
    std::vector<TmParamItem> items(count);
    const double values[] = {2, 90, 35, 3, 20, 30, 0.1, 40, -0.1, 1.2, 150, 1};
    for (size_t i = 0; i < count; ++i)
        items[i].SetDouble(i < std::size(values) ? values[i] : 0);
    return items;
}

// A number no wheel can have (a pitch or width of 0 or less, teeth that are no whole number from
// 1 to 1000) is named and refused in either part dialog; the items change only once every size is one.
TEST_F(GearPart, SizesNoWheelCanHaveAreRefusedByName) {
    struct Case {
        const char* set;
        const char* answer;
        const char* mend;
    };
    // A size of 0 or less makes no wheel; teeth that are no whole number are refused naming
    // the field and its range.
    const Case spur[] = {{"set 1300 \"-2\"", "answer 46007 ok", "set 1300 \"3\""},
                         {"set 1305 \"0\"", "answer 46007 ok", "set 1305 \"35\""},
                         {"set 1303 \"20.5\"", "answer 46009 ok", "set 1303 \"21\""},
                         {"set 1312 \"0\"", "answer 46009 ok", "set 1312 \"79\""}};
    std::vector<std::string> actions;
    for (const Case& c : spur)
        actions.insert(actions.end(), {c.set, "click ok", c.answer, c.mend});
    actions.push_back("click ok");
    std::vector<TmParamItem> items = Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1});
    PlayDialog(IDD_SPUR_GEAR, std::vector<DialogStep>(actions.begin(), actions.end()));
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 3);
    EXPECT_EQ(items[1].number, 35);
    EXPECT_EQ(items[2].number, 21);
    EXPECT_EQ(items[6].number, 79);

    std::vector<TmParamItem> bevel = BevelItems();
    PlayDialog(IDD_BEVEL_GEAR, {"set 1699 \"-3\"", "click ok", "answer 46007 ok", "click cancel"});
    ASSERT_EQ(Call("TRMBevelGearDlg", bevel), IDCANCEL);
    EXPECT_EQ(bevel[3].number, 3);
}

// Numbers that are numbers but past any wheel (huge or denormal sizes, a billion teeth, angles
// no tooth form has, a shaft angle that makes no bevel pair, a cutting head of negative size)
// are refused with the field's name and the text typed; the part's items keep their values.
TEST_F(GearPart, ValuesPastAnyWheelAreRefusedNamingTheField) {
    struct Case {
        UINT dialog;
        const char* set;
        const char* told;  // the field's name and the text, as the message gives them
    };
    const Case cases[] = {
        {IDD_SPUR_GEAR, "set 1300 \"1e300\"", "\"Pitch\" cannot take \"1e300\""},
        {IDD_SPUR_GEAR, "set 1300 \"1e-320\"", "\"Pitch\" cannot take \"1e-320\""},
        {IDD_SPUR_GEAR, "set 1303 \"1e9\"", "\"Number of teeth\" cannot take \"1e9\": enter a whole number"},
        {IDD_SPUR_GEAR, "set 1303 \"0\"", "\"Number of teeth\" cannot take \"0\": enter a whole number from 5 to 1000"},
        {IDD_SPUR_GEAR, "set 1303 \"-2147483649\"", "\"Number of teeth\" cannot take \"-2147483649\""},
        {IDD_SPUR_GEAR, "set 1312 \"20.5\"", "cannot take \"20.5\": enter a whole number from 5 to 1000"},
        {IDD_BEVEL_GEAR, "set 1685 \"0\"", "cannot take \"0\": enter a whole number from 5 to 1000"},
        {IDD_BEVEL_GEAR, "set 1688 \"-3\"", "\"Number of teeth of adjacent gear\" cannot take \"-3\""},
        {IDD_SPUR_GEAR, "set 1305 \"1e300\"", "\"Ring width of pinion (gear)\" cannot take"},
        {IDD_SPUR_GEAR, "set 1309 \"1e300\"", "\"Angle of teeth inclination\" cannot take \"1e300\""},
        {IDD_SPUR_GEAR, "set 1310 \"1e300\"", "\"Angle of gearing\" cannot take"},
        {IDD_SPUR_GEAR, "set 1311 \"1e300\"", "cannot take \"1e300\""},
        {IDD_BEVEL_GEAR, "set 1683 \"-90\"", "\"Angle between axes, deg\" cannot take \"-90\": enter a number from 1 to 179"},
        {IDD_BEVEL_GEAR, "set 1683 \"1e300\"", "\"Angle between axes, deg\" cannot take \"1e300\""},
        {IDD_BEVEL_GEAR, "set 1684 \"1e300\"", "\"Average angle of teeth inclination, deg\" cannot take"},
        {IDD_BEVEL_GEAR, "set 1699 \"1e300\"", "\"Normal (outer) pitch\" cannot take"},
        {IDD_BEVEL_GEAR, "set 1688 \"1e9\"", "\"Number of teeth of adjacent gear\" cannot take"},
        {IDD_BEVEL_GEAR, "set 1690 \"-200\"", "\"Nominal diameter of tooth-cutting head\" cannot take \"-200\""},
    };
    for (const Case& c : cases) {
        std::vector<TmParamItem> items = c.dialog == IDD_SPUR_GEAR ? Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1}) : BevelItems();
        const std::vector<TmParamItem> before = items;
        std::string told;
        PlayDialog(c.dialog, {c.set, "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = trm::ToUtf8(wait.text);
            return IDOK;
        });
        PlayDialog(c.dialog, {"click cancel"});
        EXPECT_EQ(Call(c.dialog == IDD_SPUR_GEAR ? "TRMSpurGearDlg" : "TRMBevelGearDlg", items), IDCANCEL) << c.set;
        EXPECT_NE(told.find(c.told), std::string::npos) << c.set << ": " << told;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].number, before[i].number) << c.set << " item " << i;
    }
    // The edges of the ranges are taken: a module of 100 and 1000 teeth.
    std::vector<TmParamItem> items = Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1});
    PlayDialog(IDD_SPUR_GEAR, {"set 1300 \"100\"", "set 1303 \"1000\"", "click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 100);
    EXPECT_EQ(items[2].number, 1000);

    // In Russian the field is named by its Russian label.
    trm::SetUiLanguage(0x0419);
    std::vector<TmParamItem> bevel = BevelItems();
    std::string told;
    PlayDialog(IDD_BEVEL_GEAR, {"set 1683 \"-90\"", "click ok"});
    Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
        told = trm::ToUtf8(wait.text);
        return IDOK;
    });
    PlayDialog(IDD_BEVEL_GEAR, {"click cancel"});
    EXPECT_EQ(Call("TRMBevelGearDlg", bevel), IDCANCEL);
    trm::SetUiLanguage(0x0409);
    EXPECT_NE(told.find("Поле «Межосевой угол, град» не может принять \"-90\""), std::string::npos) << told;
    EXPECT_EQ(bevel[1].number, 90);
}

// The further parameter each kind's part has of its own: the spur part's displacement
// coefficient x takes -3 to 3 like the mate's, the bevel part's tip diameter da a width's range.
// Typed past them it is refused by its name and the items stay; the value the part brought
// (a tip diameter of 0, not given) passes untouched.
TEST_F(GearPart, FurtherParametersOfThePartAreKeptToTheirRange) {
    struct Case {
        UINT dialog;
        const char* edit;
        const char* told;
    };
    const Case cases[] = {
        {IDD_SPUR_GEAR, "edit 1307 0 2 \"1e300\"", "\"Displacement coefficient\" cannot take \"1e300\": enter a number from -3 to 3"},
        {IDD_SPUR_GEAR, "edit 1307 0 2 \"77\"", "\"Displacement coefficient\" cannot take \"77\""},
        {IDD_BEVEL_GEAR, "edit 1697 0 2 \"-1e300\"", "\"Outer tip diameter\" cannot take \"-1e300\": enter a number from 0.1"},
        {IDD_BEVEL_GEAR, "edit 1697 0 2 \"0.01\"", "\"Outer tip diameter\" cannot take \"0.01\""},
    };
    const auto partItems = [](UINT dialog) {
        std::vector<TmParamItem> items = dialog == IDD_SPUR_GEAR ? Numbers({2.5, 30, 40, 12, 20, 0.1, 80, 1, 0.2, 0})
                                                                 : BevelItems(14);
        const bool spur = dialog == IDD_SPUR_GEAR;
        items.back().SetText(spur ? u"Displacement coefficient" : u"Outer tip diameter");
        items[items.size() - 2].name = spur ? u"x" : u"da";  // as the catalogue's part scripts name them
        return items;
    };
    for (const Case& c : cases) {
        std::vector<TmParamItem> items = partItems(c.dialog);
        const double before = items[items.size() - 2].number;
        std::string told;
        PlayDialog(c.dialog, {c.edit, "click ok"});
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = trm::ToUtf8(wait.text);
            return IDOK;
        });
        PlayDialog(c.dialog, {"click cancel"});
        EXPECT_EQ(Call(c.dialog == IDD_SPUR_GEAR ? "TRMSpurGearDlg" : "TRMBevelGearDlg", items), IDCANCEL) << c.edit;
        EXPECT_NE(told.find(c.told), std::string::npos) << c.edit << ": " << told;
        EXPECT_EQ(items[items.size() - 2].number, before) << c.edit;
    }
    std::vector<TmParamItem> bevel = partItems(IDD_BEVEL_GEAR);  // its tip diameter is 0
    PlayDialog(IDD_BEVEL_GEAR, {"click ok"});
    ASSERT_EQ(Call("TRMBevelGearDlg", bevel), IDOK);
    std::vector<TmParamItem> spur = partItems(IDD_SPUR_GEAR);
    PlayDialog(IDD_SPUR_GEAR, {"edit 1307 0 2 \"-3\"", "click ok"});
    ASSERT_EQ(Call("TRMSpurGearDlg", spur), IDOK);
    EXPECT_EQ(spur[8].number, -3);

    // The part's script names the parameter once, in English; a Russian dialog names it in
    // Russian, and the part keeps its own name.
    const auto nameCell = [](HWND dialog, int list) {
        WCHAR text[64] = {};
        LVITEMW cell{};
        cell.iSubItem = 1;
        cell.pszText = text;
        cell.cchTextMax = 64;
        SendDlgItemMessageW(dialog, list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
        return trm::ToUtf8(text);
    };
    trm::SetUiLanguage(0x0419);
    for (const UINT dialog : {IDD_SPUR_GEAR, IDD_BEVEL_GEAR}) {
        std::vector<TmParamItem> items = partItems(dialog);
        const bool isSpur = dialog == IDD_SPUR_GEAR;
        std::string shown;
        PlayDialog(dialog, {[&](HWND window) { shown = nameCell(window, isSpur ? IDC_SG_LIST : IDC_BP_LIST); }, "click ok"});
        EXPECT_EQ(Call(isSpur ? "TRMSpurGearDlg" : "TRMBevelGearDlg", items), IDOK);
        EXPECT_EQ(shown, isSpur ? "Коэффициент смещения" : "Внешний диаметр вершин");
        EXPECT_EQ(Utf8(items.back().text), isSpur ? "Displacement coefficient" : "Outer tip diameter");
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(GearPart, BevelRefusesBadCountsAndShowsFurtherParameters) {
    for (size_t count : {11u, 13u}) {
        std::vector<TmParamItem> items = BevelItems(count);
        EXPECT_EQ(Call("TRMBevelGearDlg", items), IDCANCEL) << count;
    }
    // A form code that is none of 1, 2, 4 shows form I and is written back as 1 once the person
    // says so; the row of the further parameter is (item 13, item 12).
    std::vector<TmParamItem> items = BevelItems(14);
    items[0].SetDouble(3);
    items[12].SetDouble(4.5);
    items[13].SetText(u"Bore");
    PlayDialog(IDD_BEVEL_GEAR, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_FORM), "I");
            EXPECT_EQ(ItemText(dialog, IDC_BP_HEAD_ANGLE), "-");
            EXPECT_EQ(ItemText(dialog, IDC_BP_PITCH), "3");
        },
        "click ok",
        "answer 46160 yes",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[9].number, 1.2);  // form I: the form-II items stay
    EXPECT_EQ(items[12].number, 4.5);
    EXPECT_EQ(Utf8(items[13].text), "Bore");
}

// A helix of 0 forces form I; form II brings back the texts typed before; the second module of
// the second series is 1.375.
TEST_F(GearPart, BevelAxialFormHelixAndPitchMenu) {
    std::vector<TmParamItem> items = BevelItems();
    items[0].SetDouble(2);
    PlayDialog(IDD_BEVEL_GEAR, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_FORM), "II");
            EXPECT_EQ(ItemText(dialog, IDC_BP_HEAD_ANGLE), "1.2");
            EXPECT_EQ(ItemText(dialog, IDC_BP_CUTTER), "150");
        },
        "choose 1682 \"I\"",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_CUTTER), "-");
            EXPECT_TRUE(ReadOnly(dialog, IDC_BP_CUTTER));
        },
        "choose 1682 \"II\"",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BP_CUTTER), "150"); },
        "set 1684 \"0\"",
        "focus 1683",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_FORM), "I");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_FORM)));
        },
        "set 1684 \"10\"",
        "focus 1683",
        [](HWND dialog) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_FORM))); },
        "rclick 1699",
        "menu 19001",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BP_PITCH), "1.375"); },
        "click ok",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[2].number, 10);
    EXPECT_EQ(items[3].number, 1.375);
}

// A helix field left empty or holding text is no helix of 0: it is refused as no number and
// form II keeps its head angle and cutter.
TEST_F(GearPart, BevelHelixThatIsNoNumberLeavesTheFormAlone) {
    std::vector<TmParamItem> items = BevelItems();
    const auto formTwoKept = [](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, IDC_BP_FORM), "II");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_FORM)));
        EXPECT_EQ(ItemText(dialog, IDC_BP_CUTTER), "150");
    };
    PlayDialog(IDD_BEVEL_GEAR, {
        "set 1684 \"\"", "focus 1683", "answer 46001 ok", formTwoKept,
        "set 1684 \"abc\"", "focus 1683", "answer 46001 ok", formTwoKept,
        "set 1684 \"12\"", "focus 1683", "click ok",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDOK);
    EXPECT_EQ(items[0].number, 2);
    EXPECT_EQ(items[2].number, 12);
    EXPECT_EQ(items[10].number, 150);
}

// A stored form the list cannot show (a code of no form, form II or III with straight teeth)
// showed as form I and OK stored 1 without a word. OK names it and asks: "no" keeps the dialog
// open and the item as held, "yes" stores the form shown; a form the person chooses replaces
// it without a question. In Russian too.
TEST_F(GearPart, AStoredFormTheDialogCannotShowIsNamedBeforeOkReplacesIt) {
    const struct {
        double form, helix;
        const char* chosen;  // a form chosen before OK, or none
        double written;
    } cases[] = {{3, 35, nullptr, 1}, {2, 0, nullptr, 1}, {4, 0, nullptr, 1}, {3, 35, "III", 4}};
    for (const auto& c : cases) {
        std::vector<TmParamItem> items = BevelItems();
        items[0].SetDouble(c.form);
        items[2].SetDouble(c.helix);
        std::vector<std::string> steps;
        if (c.chosen)
            steps = {"choose 1682 \"" + std::string(c.chosen) + "\"", "click ok"};
        else
            steps = {"click ok", "answer 46160 no", "click ok", "answer 46160 yes"};
        std::vector<DialogStep> played(steps.begin(), steps.end());
        PlayDialog(IDD_BEVEL_GEAR, std::move(played));
        ASSERT_EQ(Call("TRMBevelGearDlg", items), IDOK) << c.form << " " << c.helix;
        EXPECT_EQ(items[0].number, c.written) << c.form << " " << c.helix;
    }
    trm::SetUiLanguage(0x0419);
    std::vector<TmParamItem> items = BevelItems();
    items[0].SetDouble(3);
    std::string told;
    PlayDialog(IDD_BEVEL_GEAR, {"click ok"});
    Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
        told = trm::ToUtf8(wait.text);
        return IDNO;
    });
    PlayDialog(IDD_BEVEL_GEAR, {"click cancel"});
    EXPECT_EQ(Call("TRMBevelGearDlg", items), IDCANCEL);
    trm::SetUiLanguage(0x0409);
    EXPECT_NE(told.find("сохранённый код осевой формы зуба 3"), std::string::npos) << told;
    EXPECT_EQ(items[0].number, 3);
}

// A linked geometry analysis of form II shows its own head angle and cutter, and OK writes
// those, not the part's older texts. "Table..." on it opens the table of its tooth kind at once.
TEST_F(GearPart, BevelGeometryAnalysisValuesAndItsTable) {
    ITmGearCalculator* geometry = Make(CreateBevelGearGeom);
    Set(geometry, 320, TRMVariant(INT(3)));
    Set(geometry, 319, TRMVariant(INT(2)));
    Set(geometry, 333, TRMVariant(3.0));
    Set(geometry, 301, TRMVariant(0.5));
    Set(geometry, 336, TRMVariant(200.0));
    ASSERT_EQ(geometry->Calculate(0), S_OK);
    Set(geometry, kParamName, TRMVariant(u"Geometry"));
    TComPtr<ITmObject> manager = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    trmWorkID id;
    ASSERT_EQ(dynamic_cast<ITmAnalysisManager*>(manager.Get())->addAnalysis(geometry, id), S_OK);
    m_part->links.Add(id);
    std::vector<TmParamItem> items = BevelItems();
    items[0].SetDouble(2);
    std::string cutter;
    PlayDialog(IDD_BEVEL_GEAR, {
        [&cutter](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_FORM), "II");
            cutter = ItemText(dialog, IDC_BP_CUTTER);
            EXPECT_EQ(cutter, "200");
            EXPECT_TRUE(ReadOnly(dialog, IDC_BP_CUTTER));
        },
        "click 1696",
        "dialog 224\n  click cancel\nend",
        "click ok",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDOK);
    EXPECT_EQ(items[10].number, 200);
}

// From a strength analysis "Table..." asks first; with more teeth than the mate the geometry
// analysis made for the table takes the part as the gear of the pair. The strength analysis
// stays in the document beside it.
TEST_F(GearPart, BevelTableFromAStrengthAnalysisMakesTheGeometry) {
    const trmWorkID strength = AddAnalysis(CreateBevelGearCalc, u"Strength");
    m_part->links.Add(strength);
    std::vector<TmParamItem> items = BevelItems();
    items[11].SetDouble(1);
    PlayDialog(IDD_BEVEL_GEAR, {
        "choose 1692 \"-= No analysis =-\"",
        "click 1696",
        "choose 1692 \"Strength\"",
        "click 1696",
        "answer 45621 no",
        "click cancel",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDCANCEL);

    // The gear side has 104 teeth against the pinion's 52: the new analysis keeps 52 as z1 and
    // the dialog stands on "Gear" with it.
    PlayDialog(IDD_BEVEL_GEAR, {
        "click 1695",
        "click 1696",
        "answer 45621 yes",
        "dialog 199\n  click ok\nend",
        "dialog 105\n  set 1430 \"Made for the table\"\n  click ok\nend",
        "dialog 223\n  click cancel\nend",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_ANALYSIS), "Made for the table");
            EXPECT_TRUE(Checked(dialog, IDC_BP_GEAR));
            EXPECT_EQ(ItemText(dialog, IDC_BP_TEETH), "104");
            EXPECT_EQ(ComboCount(dialog, IDC_BP_ANALYSIS), 3);  // none, the strength, the geometry
        },
        "click cancel",
    });
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDCANCEL);
    TComPtr<ITmObject> manager = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    ITmCalculator* kept = nullptr;
    ASSERT_EQ(dynamic_cast<ITmAnalysisManager*>(manager.Get())->getAnalysis(&kept, strength), S_OK);
    EXPECT_EQ(*kept->getClassID(), CLSID_TmBevelGearCalc);
    kept->Release();
}

// A strength analysis of circular teeth leaves the form to the person: with form II chosen,
// "Table..." checks the head angle and the cutter as OK does, before it asks to make a geometry
// analysis, and a value no tool has makes nothing.
TEST_F(GearPart, BevelTableFromAStrengthAnalysisChecksTheFormTwoValues) {
    const trmWorkID strength = AddAnalysis(CreateBevelGearCalc, u"Circular", [](ITmGearCalculator* analysis) {
        Set(analysis, 312, TRMVariant(INT(3)));
        Set(analysis, 300, TRMVariant(30 * std::numbers::pi / 180));
    });
    m_part->links.Add(strength);
    std::vector<TmParamItem> items = BevelItems();
    std::vector<DialogStep> actions = {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_BP_ANALYSIS), "Circular");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_FORM)));
        },
        "choose 1682 \"II\"",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_BP_CUTTER), "150"); },
    };
    const std::pair<const char*, const char*> refused[] = {
        {"set 1690 \"0\"", "answer 46008 ok"},   {"set 1690 \"abc\"", "answer 46001 ok"},
        {"set 1690 \"1e9\"", "answer 46008 ok"}, {"set 1691 \"-1\"", "answer 46008 ok"},
    };
    for (const auto& [set, answer] : refused)
        actions.insert(actions.end(), {set, "click 1696", answer, "set 1690 \"150\"", "set 1691 \"1.2\""});
    actions.insert(actions.end(), {"click 1696", "answer 45621 no", "click cancel"});
    PlayDialog(IDD_BEVEL_GEAR, actions);
    ASSERT_EQ(Call("TRMBevelGearDlg", items), IDCANCEL);
    TComPtr<ITmObject> manager = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    trmWorkIDArray ids;
    ASSERT_EQ(dynamic_cast<ITmAnalysisManager*>(manager.Get())->getAnalysisIds(ids), S_OK);
    EXPECT_EQ(ids.GetSize(), 1) << "no geometry analysis made";
}

TEST_F(GearPart, BevelPicturesInEnglishAndRussian) {
    AddAnalysis(CreateBevelGearCalc, u"Strength");
    std::vector<TmParamItem> items = BevelItems(14);
    items[13].SetText(u"Hub length");
    Pictures(IDD_BEVEL_GEAR, "bevel_gear_part", "click cancel", IDCANCEL, [this, &items] { return Call("TRMBevelGearDlg", items); });
}

// ---------------------------------------------------------------------------------------------
// The catalogue's gear parts: their scripts call the dialogs on edit and take the values back.

TEST_F(GearPart, CatalogueGearPartsAreEditedThroughTheirScripts) {
    const struct {
        ULONGLONG element;
        UINT dialog;
        int field;
        const char* shown;
        const char16_t* parameter;
    } cases[] = {
        {0x42B1800000000100, IDD_SPUR_GEAR, IDC_SG_MODULE, "2", u"m"},
        {0x42B1800000000200, IDD_BEVEL_GEAR, IDC_BP_PITCH, "3", u"m"},
    };
    for (const auto& c : cases) {
        ITmIfaceEB98CA4F* part = NewCataloguePart(c.element);
        ASSERT_NE(part, nullptr);
        const std::string field = std::to_string(c.field);
        PlayDialog(c.dialog, {
            [&c](HWND dialog) { EXPECT_EQ(ItemText(dialog, c.field), c.shown); },
            "set " + field + " \"2,5\"",
            "click ok",
        });
        EXPECT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), S_OK) << c.dialog;
        TmParamItem value;
        ASSERT_TRUE(part->parameters.Find(c.parameter, value));
        EXPECT_EQ(value.number, 2.5) << c.dialog;
    }
}

// The pinion's links hold the gear part it is geared with beside its analysis: the dialog
// opens on the analysis whichever comes first, and OK keeps the gearing. "Remove gearing"
// tells the part's script which gear part to let go: the link goes and the request leaves no
// property behind, nor does the side OK told the part.
TEST_F(GearPart, CatalogueSpurPartKeepsItsGearingAndLetsTheRemovedGearGo) {
    const trmWorkID check = AddAnalysis(CreateSpurGearTest, u"Check");
    ITmIfaceEB98CA4F* pinion = NewCataloguePart(0x42B1800000000100);
    ITmIfaceEB98CA4F* gear = NewCataloguePart(0x42B1800000000100);
    ASSERT_TRUE(pinion && gear);
    auto edit = [this, pinion](std::vector<DialogStep> steps) {
        PlayDialog(IDD_SPUR_GEAR, std::move(steps));
        EXPECT_EQ(dynamic_cast<ITmEntity*>(pinion)->onEdit(TmGePoint3d(), 0), S_OK);
    };
    auto linked = [pinion](const trmWorkID& id) {
        for (INT i = 0; i < pinion->links.GetSize(); ++i) {
            if (pinion->links.GetAt(i) == id)
                return true;
        }
        return false;
    };
    edit({"press 1437 35012", "pick object last", "choose 1431 \"Check\"", "click ok"});
    EXPECT_TRUE(linked(gear->getId()));
    EXPECT_TRUE(linked(check));

    edit({[](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_SG_ANALYSIS), "Check"); }, "click ok"});
    EXPECT_EQ(pinion->links.GetSize(), 2);
    EXPECT_TRUE(linked(gear->getId()));
    EXPECT_TRUE(linked(check));

    edit({"press 1437 35013", "pick object last", "click 1302", "click ok"});
    EXPECT_FALSE(linked(gear->getId()));
    EXPECT_TRUE(linked(check));
    TmParamItem item;
    EXPECT_FALSE(pinion->parameters.Find(u"idToDisconnect", item));
    EXPECT_FALSE(pinion->parameters.Find(u"isGear", item));
    ASSERT_TRUE(pinion->parameters.Find(u"rPinion", item));
    EXPECT_EQ(item.number, 0);  // linked as the gear of the pair
}

// A part on the gear side opens with no analysis chosen, its side radios off: OK untouched
// turned it into the pinion (teeth and shifts still the gear's). The side stays as held, in the
// same session and after a reopen, in English and Russian, for spur and bevel parts alike.
TEST_F(GearPart, AnUntouchedOkKeepsTheGearSide) {
    const struct {
        ULONGLONG element;
        UINT dialog;
        int pinion, gear;
    } cases[] = {{0x42B1800000000100, IDD_SPUR_GEAR, IDC_SG_PINION, IDC_SG_GEAR},
                 {0x42B1800000000200, IDD_BEVEL_GEAR, IDC_BP_PINION, IDC_BP_GEAR}};
    for (const auto& c : cases) {
        ITmIfaceEB98CA4F* part = NewCataloguePart(c.element);
        ASSERT_NE(part, nullptr);
        const trmWorkID partId = dynamic_cast<ITmObject*>(part)->getWorkID();
        TmParamItem gearSide;
        gearSide.name = u"rPinion";
        gearSide.SetDouble(0);
        part->setParam(gearSide);
        const auto untouchedOk = [this, &c, &part, &partId] {
            part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(partId));
            ASSERT_NE(part, nullptr);
            PlayDialog(c.dialog, {
                [&c](HWND dialog) {
                    EXPECT_FALSE(Checked(dialog, c.pinion));
                    EXPECT_FALSE(Checked(dialog, c.gear));
                },
                "click ok",
            });
            ASSERT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), S_OK);
            EXPECT_EQ(Held(*part, u"rPinion"), 0) << c.dialog;
        };
        untouchedOk();
        const std::u16string path = trm::ToWindowsPath(TempDir() + "/gearside.trmdoc");
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
        ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
        ITmDocument* opened = nullptr;
        ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
        opened->Release();
        trm::SetUiLanguage(0x0419);
        untouchedOk();
        trm::SetUiLanguage(0x0409);
    }
}

// A spur part taken from a design holds the design's pair whole, its own shift with the mate's:
// the pinion of a slow drive, which the design shifts over its undercut, kept its x at 0 while
// x2 came from the design, a pair the spur check refuses. Reopened, the part holds the pair and
// the check passes it; the gear side takes the gear's shift.
TEST_F(GearPart, ASpurPartTakesTheDesignsPairWhole) {
    const auto inputs = [](ITmGearCalculator* design) {
        Set(design, kSpU, 1.25), Set(design, kSpN2, 10.0), Set(design, kSpT2, 100.0), Set(design, kSpLh, 20000.0);
    };
    AddAnalysis(CreateSpurGearCalc, u"D", inputs);
    ITmGearCalculator* design = Make(CreateSpurGearCalc);
    inputs(design);
    ASSERT_EQ(design->Calculate(0), S_OK);
    constexpr INT kDesignX1 = 49, kDesignX2 = 50, kDesignAw = 45;
    const double x1 = Number(design, kDesignX1), x2 = Number(design, kDesignX2), aw = Number(design, kDesignAw);
    ASSERT_NE(x1, 0) << "the design shifts the pinion of this slow drive";
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000100);
    ASSERT_NE(part, nullptr);
    const trmWorkID partId = dynamic_cast<ITmObject*>(part)->getWorkID();
    PlayDialog(IDD_SPUR_GEAR, {"choose 1431 \"D\"", "click 1301", "click ok"});
    ASSERT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), S_OK);
    EXPECT_EQ(Held(*part, u"x"), x1);
    EXPECT_EQ(Held(*part, u"x2"), x2);

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/spurpair.trmdoc");
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(partId));
    ASSERT_NE(part, nullptr);
    ITmGearCalculator* check = Make(CreateSpurGearTest);
    Set(check, kSpGearType, 0), Set(check, kSpBeta, Held(*part, u"beta") * std::numbers::pi / 180);
    Set(check, kSpAw, aw);
    const std::pair<INT, const char16_t*> pair[] = {{kSpZ1, u"z"}, {kSpZ2, u"z2"}, {kSpM, u"m"},
                                                    {kSpX1, u"x"}, {kSpX2, u"x2"}, {kSpB1, u"b"}};
    for (const auto& [to, parameter] : pair)
        Set(check, to, Held(*part, parameter));
    Set(check, kSpB2, Held(*part, u"b"));
    const HRESULT checked = check->Calculate(0);
    TrmStringW refusal;
    check->GetErrorText(refusal, checked);
    EXPECT_EQ(checked, S_OK) << trm::ToUtf8(refusal.GetString());
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());

    PlayDialog(IDD_SPUR_GEAR, {"choose 1431 \"D\"", "click 1302", "click ok"});
    ASSERT_EQ(dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0), S_OK);
    EXPECT_EQ(Held(*part, u"x"), x2);
    EXPECT_EQ(Held(*part, u"x2"), x1);
}

// ---------------------------------------------------------------------------------------------
// One range and one set of words per value, at every door.

// The words of a refusal without the text typed: the grid names the number it read, the dialog
// the text as typed.
std::string Words(const std::string& told) {
    return std::regex_replace(told, std::regex("take \"[^\"]*\""), "take \"\"");
}

// One table of typed texts through each door of a gear part's values: the host's property
// grid, the part dialog's field and a value read back from a stored document into the dialog.
// Each door takes what the value's range takes and refuses the rest in the same words, the
// part keeping its value.
TEST_F(GearPart, EveryDoorOfAGearValueTakesAndRefusesAlike) {
    const struct {
        ULONGLONG element;
        GearPartType type;
        const char16_t* parameter;
        UINT dialog;
        int field;
        std::vector<const char*> bounds;  // the range's ends and just past them
    } values[] = {
        {0x42B1800000000100, GearPartType::Spur, u"m", IDD_SPUR_GEAR, IDC_SG_MODULE, {"0.05", "0.049", "100", "100.5", "-2", "0"}},
        {0x42B1800000000100, GearPartType::Spur, u"z", IDD_SPUR_GEAR, IDC_SG_TEETH, {"5", "4", "1000", "1001", "-5", "20.5"}},
        {0x42B1800000000100, GearPartType::Spur, u"b", IDD_SPUR_GEAR, IDC_SG_WIDTH, {"0.1", "0.09", "10000", "1e308"}},
        {0x42B1800000000100, GearPartType::Spur, u"alpha", IDD_SPUR_GEAR, IDC_SG_PRESSURE, {"5", "4.9", "45", "45.1"}},
        {0x42B1800000000200, GearPartType::Bevel, u"sigma", IDD_BEVEL_GEAR, IDC_BP_AXES, {"1", "0.9", "179", "179.1"}},
        {0x42B1800000000200, GearPartType::Bevel, u"x2", IDD_BEVEL_GEAR, IDC_BP_MATE_SHIFT, {"-3", "-3.01", "3", "3.01"}},
    };
    const std::vector<const char*> common = {"", " ", "abc", "nan", "inf", "-inf", "1e999", "1e300", "-1e300",
                                             "1e12", "-5e9", "1e-400", "1,5"};
    std::string told;
    const auto answer = [this, &told] {
        told.clear();
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told = trm::ToUtf8(wait.text);
            return IDOK;
        });
    };
    for (const auto& value : values) {
        const GearPartValue* home = FindGearPartValue(value.type, value.parameter);
        ASSERT_NE(home, nullptr);
        ITmIfaceEB98CA4F* part = NewCataloguePart(value.element);
        ASSERT_NE(part, nullptr);
        const auto held = [&] {
            TmParamItem item;
            part->parameters.Find(value.parameter, item);
            return item.number;
        };
        std::vector<const char*> rows = common;
        rows.insert(rows.end(), value.bounds.begin(), value.bounds.end());
        for (const char* typed : rows) {
            const std::u16string text = trm::FromUtf8(typed);
            TrmStringW why;
            UINT whyId = 0;
            const double number = ParseDouble(text.c_str());
            const bool takes = IsNumberText(text.c_str()) && !GearPartValueRefused(*home, number, text.c_str(), why, whyId);
            const std::string name = trm::ToUtf8(value.parameter) + " = \"" + typed + "\"";

            // The grid.
            const double before = held();
            const bool isNumber = IsNumberText(text.c_str());
            told.clear();
            if (!takes && isNumber)
                answer();
            std::string refusal;
            trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, value.parameter, text, refusal);
            EXPECT_EQ(held(), takes ? number : before) << "grid " << name;
            const std::string grid = told;
            if (!takes) {
                EXPECT_FALSE(grid.empty() && refusal.empty()) << "grid " << name;
            }

            // The dialog, on the value the part holds.
            const double kept = held();
            told.clear();
            PlayDialog(value.dialog, {"set " + std::to_string(value.field) + " \"" + typed + "\"", "click ok"});
            if (!takes) {
                answer();
                PlayDialog(value.dialog, {"click cancel"});
            }
            dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0);
            EXPECT_EQ(held(), takes ? number : kept) << "dialog " << name;
            EXPECT_EQ(told.empty(), takes) << "dialog " << name << ": " << told;
            if (!takes && isNumber) {
                EXPECT_EQ(Words(grid), Words(told)) << name;
                EXPECT_EQ(Words(told), Words(trm::ToUtf8(why.GetString()))) << name;
            }

            // A number no wheel has, read back into the part: its dialog refuses it alike.
            if (takes || !isNumber)
                continue;
            TmParamItem stored;
            stored.SetName(value.parameter);
            stored.SetDouble(number);
            part->parameters.SetItem(value.parameter, stored);
            PlayDialog(value.dialog, {"click ok"});
            answer();
            PlayDialog(value.dialog, {"click cancel"});
            dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0);
            EXPECT_EQ(Words(told), Words(trm::ToUtf8(why.GetString()))) << "read back " << name;
            stored.SetDouble(kept);
            part->parameters.SetItem(value.parameter, stored);
        }
    }
}

// The bevel part's cutter head joins its axial form: form II wants a head of 1 to 5000 mm. A
// form II asked for through the grid while the part has no head is refused naming the head,
// as its dialog refuses it; with a head given first, form II is taken; the head taken away
// again under form II is refused. The table lists the head among the part's faults alike.
TEST_F(GearPart, AJointLimitIsKeptByEveryDoor) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const auto held = [part](const char16_t* parameter) { return Held(*part, parameter); };
    std::vector<std::string> told;
    const auto expectBox = [this, &told] { ExpectBox(told); };
    const auto property = [](const char16_t* name, const char16_t* text) {
        std::string refusal;
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, name, text, refusal);
    };
    property(u"dCutter", u"0");
    property(u"beta", u"35");
    const double form = held(u"rForm");
    ASSERT_NE(form, 2);
    told.clear();
    expectBox();
    property(u"rForm", u"2");
    EXPECT_EQ(held(u"rForm"), form);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"Nominal diameter of tooth-cutting head\" cannot take \"0\": enter a number from 1 to 5000"),
              std::string::npos)
        << told[0];

    TmParamList proposed(part->parameters);
    TmParamItem formTwo;
    formTwo.SetName(u"rForm");
    formTwo.SetDouble(2);
    proposed.SetItem(u"rForm", formTwo);
    const std::vector<GearPartValueFault> faults = GearPartValuesOutOfRange(proposed);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(trm::ToUtf8(faults[0].value->parameter), "dCutter");
    EXPECT_TRUE(faults[0].joined);
    EXPECT_EQ(faults[0].value->bounds.low, 1);
    EXPECT_EQ(faults[0].value->bounds.high, 5000);


    // The part's dialog judges its fields by the same table: form II chosen there without a
    // head (or with a head angle past its range) is refused in the grid's words, each value kept;
    // the head typed and form I chosen after, it is not judged (nor written). In Russian the
    // refusal is said in Russian.
    const struct {
        const char* form;
        int field;
        const char* typed;
        const char* words;  // empty: taken
        WORD language = 0x0409;
    } dialogCases[] = {
        {"II", IDC_BP_CUTTER, "0", "\"Nominal diameter of tooth-cutting head\" cannot take \"0\": enter a number from 1 to 5000"},
        {"II", IDC_BP_HEAD_ANGLE, "20", "cannot take \"20\": enter a number from 0.1 to 10"},
        {"II", IDC_BP_CUTTER, "0", "не может принять \"0\": введите число от 1 до 5000", 0x0419},
        {"I", IDC_BP_CUTTER, "0", ""},
    };
    for (const auto& c : dialogCases) {
        trm::SetUiLanguage(c.language);
        told.clear();
        const std::string what = std::string(c.form) + " " + std::to_string(c.field) + " " + c.typed;
        std::vector<DialogStep> steps = {"choose 1682 \"II\"", "set 1690 \"150\"",
                                         "set " + std::to_string(c.field) + " \"" + c.typed + "\""};
        if (std::string(c.form) != "II")
            steps.push_back("choose 1682 \"" + std::string(c.form) + "\"");
        steps.push_back("click ok");
        PlayDialog(IDD_BEVEL_GEAR, steps);
        if (*c.words) {
            expectBox();
            PlayDialog(IDD_BEVEL_GEAR, {"click cancel"});
        }
        dynamic_cast<ITmEntity*>(part)->onEdit(TmGePoint3d(), 0);
        trm::SetUiLanguage(0x0409);
        EXPECT_EQ(held(u"rForm"), *c.words ? form : 1) << what;
        EXPECT_EQ(held(u"dCutter"), 0) << what;
        if (!*c.words) {
            EXPECT_TRUE(told.empty()) << what << ": " << told[0];
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << what;
        EXPECT_NE(told[0].find(c.words), std::string::npos) << what << ": " << told[0];
    }

    property(u"dCutter", u"200");
    property(u"rForm", u"2");
    EXPECT_EQ(held(u"rForm"), 2);
    EXPECT_TRUE(GearPartValuesOutOfRange(part->parameters).empty());
    told.clear();
    expectBox();
    property(u"dCutter", u"0");
    EXPECT_EQ(held(u"dCutter"), 200);
    EXPECT_EQ(told.size(), 1u);
}

// Forms II and III cut teeth at an angle: the grid refuses form II on straight teeth, and a
// helix of 0 under form II, in the same words as the part's table gives every door; the part
// keeps its form and helix. Given an angle first, form II is taken, in Russian said in Russian.
TEST_F(GearPart, StraightTeethTakeFormIOnly) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const auto held = [part](const char16_t* parameter) { return Held(*part, parameter); };
    std::vector<std::string> told;
    const auto expectBox = [this, &told] { ExpectBox(told); };
    std::string refusal;
    const auto property = [&refusal](const char16_t* name, const char16_t* text) {
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, name, text, refusal);
    };
    property(u"dCutter", u"200");
    property(u"beta", u"0");
    expectBox();
    property(u"rForm", u"2");
    EXPECT_EQ(held(u"rForm"), 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("have the axial tooth form I only, and this part would have form II"), std::string::npos)
        << told[0];

    property(u"beta", u"35");
    property(u"rForm", u"2");
    EXPECT_EQ(held(u"rForm"), 2);
    trm::SetUiLanguage(0x0419);
    told.clear();
    expectBox();
    property(u"beta", u"0");
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(held(u"beta"), 35);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("имеют только осевую форму зуба I"), std::string::npos) << told[0];
}

// The axial form is a code of 1, 2 or 4: a 3 is no form at any helix. The grid took it on
// straight teeth and then refused form II beside it; now it is refused in words, the part
// keeping form I, and form II is taken once the teeth have an angle. A document holding the
// code 3 names it on read and keeps it: the helix typed is taken, the form checked as read, and
// the form typed to 1 ends the fault.
TEST_F(GearPart, AFormCodeOfNoFormIsRefusedAtEveryHelix) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const trmWorkID id = dynamic_cast<ITmObject*>(part)->getWorkID();
    std::vector<std::string> told;
    std::string refusal;
    const auto property = [&refusal](const char16_t* name, const char16_t* text) {
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, name, text, refusal);
    };
    property(u"dCutter", u"200");
    // The refusal quotes what was typed, not the number rounded for show.
    for (const char16_t* helix : {u"0", u"35"}) {
        property(u"beta", helix);
        for (const char* typed : {"3", "2.0000000001"}) {
            told.clear();
            ExpectBox(told);
            property(u"rForm", trm::FromUtf8(typed).c_str());
            EXPECT_EQ(Held(*part, u"rForm"), 1);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find("cannot take \"" + std::string(typed) +
                                   "\": the axial tooth form is 1 (form I), 2 (form II) or 4 (form III)"),
                      std::string::npos)
                << told[0];
        }
    }
    property(u"rForm", u"2");
    EXPECT_EQ(Held(*part, u"rForm"), 2);

    TmParamItem form;
    form.SetName(u"rForm");
    form.SetDouble(3);
    part->parameters.SetItem(u"rForm", form);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/formcode.trmdoc");
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
    trm::SetUiLanguage(0x0419);
    told.clear();
    ExpectBox(told);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    trm::SetUiLanguage(0x0409);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("сохранённый код осевой формы зуба 3"), std::string::npos) << told[0];
    part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    ASSERT_NE(part, nullptr);
    told.clear();
    property(u"beta", u"30");
    EXPECT_EQ(Held(*part, u"beta"), 30);
    EXPECT_EQ(Held(*part, u"rForm"), 3);
    EXPECT_TRUE(told.empty()) << told[0];
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());
    property(u"rForm", u"1");
    EXPECT_EQ(Held(*part, u"rForm"), 1);
}

// A cutter head too small for the bevel pair beside it (20 and 40 teeth, module 3, 35 degrees,
// ring 20 mm, form II: at least 39.7 mm, as the geometry analysis of that pair says) is refused
// in the grid with the heads it takes named, the part keeping its head, whether the head itself or the
// ring widened under it is typed; a document holding such a head names it on read in a Russian
// session and keeps it until the head is raised.
TEST_F(GearPart, ACutterHeadTooSmallForThePairIsRefusedWithTheLeastNamed) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const trmWorkID id = dynamic_cast<ITmObject*>(part)->getWorkID();
    std::vector<std::string> told;
    std::string refusal;
    const auto property = [&refusal](const char16_t* name, const char16_t* text) {
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, name, text, refusal);
    };
    property(u"dCutter", u"40");
    property(u"beta", u"35");
    property(u"rForm", u"2");
    ASSERT_EQ(Held(*part, u"rForm"), 2);
    const struct {
        const char16_t* name;
        const char16_t* typed;
        const char* said;
    } refused[] = {
        {u"dCutter", u"38", "The cutter head d0 = 38 mm does not suit these gears: they take a cutter head of at least 39.7 mm"},
        {u"b", u"30", "The cutter head d0 = 40 mm does not suit these gears: they take a cutter head of at least 55.8 mm"},
    };
    for (const auto& r : refused) {
        told.clear();
        ExpectBox(told);
        property(r.name, r.typed);
        ASSERT_EQ(told.size(), 1u) << trm::ToUtf8(r.name);
        EXPECT_NE(told[0].find(r.said), std::string::npos) << told[0];
        EXPECT_EQ(Held(*part, u"dCutter"), 40);
        EXPECT_EQ(Held(*part, u"b"), 20);
    }
    property(u"dCutter", u"39.7");
    EXPECT_EQ(Held(*part, u"dCutter"), 39.7);
    ITmGearCalculator* geometry = Make(CreateBevelGearGeom);
    const std::pair<INT, double> pair[] = {{kGeoGearType, 3}, {kGeoCogForm, 2},  {kGeoBetaN, 35 * std::numbers::pi / 180},
                                           {kGeoMn, 3},       {kGeoB, 20},       {kGeoZ1, 20},
                                           {kGeoZ2, 40},      {kGeoX1, 0},       {kGeoX2, 0},
                                           {kGeoD0, 38}};
    for (const auto& [param, value] : pair)
        Set(geometry, param, param == kGeoGearType || param == kGeoCogForm ? TRMVariant(INT(value)) : TRMVariant(value));
    TrmStringW said;
    geometry->GetErrorText(said, geometry->Calculate(0));
    EXPECT_NE(Utf8(said).find("of at least 39.7 mm"), std::string::npos) << Utf8(said);

    TmParamItem head;
    head.SetName(u"dCutter");
    head.SetDouble(30);
    part->parameters.SetItem(u"dCutter", head);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/cutterhead.trmdoc");
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
    trm::SetUiLanguage(0x0419);
    told.clear();
    ExpectBox(told);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("dCutter = 30 не подходит этим колёсам: им нужна зуборезная головка диаметром не меньше 39,7 мм"), std::string::npos) << told[0];
    trm::SetUiLanguage(0x0409);
    part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Held(*part, u"dCutter"), 30);
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());
    told.clear();
    property(u"dCutter", u"45");
    EXPECT_EQ(Held(*part, u"dCutter"), 45);
    EXPECT_TRUE(told.empty());
}

// A bevel part linked to a geometry analysis judged its cutter head on a new analysis's inputs:
// 12 and 40 teeth of module 3 at 35 degrees, ring 24 mm, shifts +-0.5, form II, finished on both
// sides, take heads from 54.1 mm, on one side from 66.6 mm, and the part refused a head its own
// analysis takes. Linked, it is judged as the analysis cuts at every door: the grid takes 55 mm
// and refuses 50 naming 54.1 mm, the check finds nothing, and the document reopened in a
// Russian session reads it without a word. Unlinked, the part keeps to its own inputs.
TEST_F(GearPart, ALinkedBevelPartJudgesItsCutterHeadAsItsAnalysisCuts) {
    const trmWorkID analysis = AddAnalysis(CreateBevelGearGeom, u"Two-side", [](ITmGearCalculator* geometry) {
        const std::pair<INT, double> inputs[] = {{kGeoBetaN, 35 * std::numbers::pi / 180}, {kGeoMn, 3}, {kGeoB, 24},
                                                 {kGeoZ1, 12}, {kGeoZ2, 40}, {kGeoX1, 0.5}, {kGeoX2, -0.5},
                                                 {kGeoD0, 54.1}};
        for (const auto& [param, value] : inputs)
            Set(geometry, param, TRMVariant(value));
        for (const auto& [param, value] : {std::pair{kGeoGearType, 3}, {kGeoCogForm, 2}, {kGeoFinishing, 1}})
            Set(geometry, param, TRMVariant(INT(value)));
    });
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const trmWorkID id = dynamic_cast<ITmObject*>(part)->getWorkID();
    const std::pair<const char16_t*, double> side[] = {{u"sigma", 90}, {u"beta", 35}, {u"m", 3},     {u"z", 12},
                                                       {u"b", 24},     {u"x", 0.5},   {u"z2", 40},   {u"x2", -0.5},
                                                       {u"rForm", 2},  {u"dCutter", 54.1}};
    for (const auto& [name, value] : side) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        part->parameters.SetItem(name, item);
    }
    trmWorkIDArray ids;
    ids.Add(analysis);
    part->addLinks(ids, 0, 0);
    // A box no line expects fails the test: the heads taken are taken without a word.
    std::vector<std::string> told;
    const auto property = [&told, this](const char16_t* text, bool refused) {
        told.clear();
        if (refused)
            ExpectBox(told);
        std::string refusal;
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"dCutter", text, refusal);
    };
    property(u"55", false);
    EXPECT_EQ(Held(*part, u"dCutter"), 55);
    property(u"50", true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("d0 = 50 mm does not suit these gears: they take a cutter head of at least 54.1 mm"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(Held(*part, u"dCutter"), 55);
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/linkedhead.trmdoc");
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
    trm::SetUiLanguage(0x0419);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    trm::SetUiLanguage(0x0409);
    part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());

    part->unlink(analysis);
    property(u"56", true);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("d0 = 56 mm does not suit these gears: they take a cutter head of at least 66.6 mm"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(Held(*part, u"dCutter"), 55);
}

// A document whose gear part holds a number of teeth no gear part takes (an older build's, or
// patched): read back, the part names it and keeps it; a change of another value is taken
// without a word on it, the teeth refused again when typed, and once changed to a number the
// part takes, the document reads back without a word.
TEST_F(GearPart, AStoredValueOutsideItsTableIsNamedOnReadAndKept) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000100);
    ASSERT_NE(part, nullptr);
    const trmWorkID id = dynamic_cast<ITmObject*>(part)->getWorkID();
    TmParamItem teeth;
    teeth.SetName(u"z");
    teeth.SetDouble(0);
    part->parameters.SetItem(u"z", teeth);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/gearpart.trmdoc");
    std::vector<std::string> told;
    const auto expectBox = [this, &told] {
        Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
            told.push_back(trm::ToUtf8(wait.text));
            return IDOK;
        });
    };
    const auto reopen = [&](const char* what) {
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        EXPECT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK) << what;
        EXPECT_EQ(gpTmDocManager->closeDocument(document), S_OK) << what;
        told.clear();
        ITmDocument* opened = nullptr;
        EXPECT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK) << what;
        if (opened)
            opened->Release();
        return dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    };
    expectBox();
    part = reopen("z = 0");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the stored z = 0 is outside 5..1000"), std::string::npos) << told[0];
    TmParamItem item;
    part->parameters.Find(u"z", item);
    EXPECT_EQ(item.number, 0);

    told.clear();
    std::string refusal;
    trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"m", u"3", refusal);
    part->parameters.Find(u"m", item);
    EXPECT_EQ(item.number, 3);
    EXPECT_TRUE(told.empty()) << told[0];
    expectBox();
    trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"z", u"4", refusal);
    part->parameters.Find(u"z", item);
    EXPECT_EQ(item.number, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("from 5 to 1000"), std::string::npos) << told[0];
    trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"z", u"20", refusal);

    trm::SetUiLanguage(0x0419);
    told.clear();
    teeth.SetDouble(1001);
    reopen("z = 20")->parameters.SetItem(u"z", teeth);
    EXPECT_TRUE(told.empty()) << told[0];
    expectBox();
    reopen("z = 1001 in Russian");
    trm::SetUiLanguage(0x0409);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("сохранённое значение z = 1001 вне диапазона 5..1000"), std::string::npos) << told[0];

    // A fraction of a tooth lies within 5..1000: it is named for not being whole, its number
    // said with the session's decimal separator.
    const struct {
        WORD language;
        double teeth;
        const char* named;
    } fractions[] = {{0x0419, 12.5, "сохранённое значение z = 12,5 — не целое число от 5 до 1000"},
                     {0x0409, 7.5, "the stored z = 7.5 is not a whole number from 5 to 1000"}};
    for (const auto& f : fractions) {
        teeth.SetDouble(f.teeth);
        dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id))->parameters.SetItem(u"z", teeth);
        expectBox();
        trm::SetUiLanguage(f.language);
        reopen("a fraction of a tooth");
        trm::SetUiLanguage(0x0409);
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told[0].find(f.named), std::string::npos) << told[0];
    }
}

// A stored count of 5.0000001 teeth was said "z = 5 is not a whole number from 5 to 1000" and
// the cutter head judged by it ("no cutter head suits"): the stored value is said as held, in
// Russian with its comma, and the head of a pair whose teeth are refused is not judged. Reopened
// once the teeth are mended, the part reads back without a word.
TEST_F(GearPart, AStoredFractionOfATeethIsSaidAsHeldAndNoHeadIsJudgedByIt) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000200);
    ASSERT_NE(part, nullptr);
    const trmWorkID id = dynamic_cast<ITmObject*>(part)->getWorkID();
    std::string refusal;
    const std::pair<const char16_t*, const char16_t*> formTwo[] = {{u"dCutter", u"40"}, {u"beta", u"35"}, {u"rForm", u"2"}};
    for (const auto& [name, text] : formTwo)
        trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, name, text, refusal);
    ASSERT_EQ(Held(*part, u"rForm"), 2);
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/storedfraction.trmdoc");
    std::vector<std::string> told;
    const auto reopen = [&](bool named) {
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        EXPECT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
        EXPECT_EQ(gpTmDocManager->closeDocument(document), S_OK);
        told.clear();
        if (named)
            ExpectBox(told);
        ITmDocument* opened = nullptr;
        EXPECT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
        if (opened)
            opened->Release();
        return dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
    };
    const struct {
        WORD language;
        double teeth;
        const char* named;
    } stored[] = {
        {0x0409, 5.0000001, "the stored z = 5.0000001 is not a whole number from 5 to 1000"},
        {0x0409, 4.9999999, "the stored z = 4.9999999 is outside 5..1000"},
        {0x0419, 999.9999999, "сохранённое значение z = 999,9999999 — не целое число от 5 до 1000"},
        {0x0409, 12.5, "the stored z = 12.5 is not a whole number from 5 to 1000"},
    };
    for (const auto& s : stored) {
        TmParamItem teeth;
        teeth.SetName(u"z");
        teeth.SetDouble(s.teeth);
        dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id))->parameters.SetItem(u"z", teeth);
        trm::SetUiLanguage(s.language);
        part = reopen(true);
        trm::SetUiLanguage(0x0409);
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(told.size(), 1u) << s.named;
        EXPECT_NE(told[0].find(s.named), std::string::npos) << told[0];
        EXPECT_EQ(told[0].find("dCutter"), std::string::npos) << told[0];
        EXPECT_EQ(Held(*part, u"z"), s.teeth);
    }
    trm::SetTypedProperty(trm::MonitorAnswer::kLastObject, u"z", u"20", refusal);
    EXPECT_EQ(Held(*part, u"z"), 20);
    reopen(false);
    EXPECT_TRUE(told.empty()) << told[0];
}

// The check after a command says a broken value in the session's words; a value the part was
// read with was named as it was read and breaks nothing after it.
TEST_F(GearPart, TheCheckSpeaksTheSessionsLanguageAndLeavesValuesAsReadToTheRead) {
    ITmIfaceEB98CA4F* part = NewCataloguePart(0x42B1800000000100);
    ASSERT_NE(part, nullptr);
    TmParamItem teeth;
    teeth.SetName(u"z");
    teeth.SetDouble(0);
    part->parameters.SetItem(u"z", teeth);
    const struct {
        WORD language;
        const char* invariant;
        const char* values;
    } languages[] = {
        {0x0409, "every value within its part's table", "z = 0, the table takes whole numbers 5..1000"},
        {0x0419, "каждое значение в пределах таблицы детали", "z = 0, таблица допускает целые числа 5..1000"},
    };
    for (const auto& l : languages) {
        trm::SetUiLanguage(l.language);
        const std::vector<TmBrokenInvariant> broken = trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument());
        trm::SetUiLanguage(0x0409);
        ASSERT_EQ(broken.size(), 1u) << l.invariant;
        EXPECT_EQ(broken[0].invariant, l.invariant);
        EXPECT_EQ(broken[0].values, l.values);
    }

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/asread.trmdoc");
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    ASSERT_EQ(gpTmDocManager->saveDocument(document, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(document), S_OK);
    std::vector<std::string> told;
    Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
        told.push_back(trm::ToUtf8(wait.text));
        return IDOK;
    });
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    opened->Release();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(trm::CheckDocumentInvariants(*gpTmDocManager->getActiveDocument()).empty());
}

}  // namespace
}  // namespace involca::test
