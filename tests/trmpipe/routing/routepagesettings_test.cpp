// The pipeline settings page on the seed catalogue's weld-joint pipeline: the rows it lists, the
// standard sizes a tube brings, typed values and their limits, menus of standard values and
// options, the in-place editor's keys and context menu, the tube references, and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fittings/fit_test_support.h"
#include "pipestartup.h"
#include "pipe/pipedlg_test_support.h"
#include "resource.h"
#include "routing/routedlgtools.h"
#include "routing/routewiz.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stream.h"
#include "trmtest/dialogpicture.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using fittest::Key;

const double kWeldTube = Key(0x52645C4596D2EF80);

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string EditorText(const PipelineTypePage& page) {
    WCHAR text[64] = {};
    GetWindowTextW(page.valueEditor, text, 64);
    return trm::ToUtf8(std::u16string(text));
}

class SettingsPageTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        SetPipingFittings(CatalogueFittings());
        ASSERT_EQ(Command().LoadPipelineTables(), S_OK);
        m_wizard = std::make_unique<RouteWizard>(&Command());
        Command().SetWizard(m_wizard.get());
    }
    void TearDown() override {
        m_wizard.reset();
        SetPipingFittings(nullptr);
        trm::SetUiLanguage(0x0409);
        FittingCommandTest::TearDown();
    }
    PipelineTypePage& Open() {
        EXPECT_EQ(ShowRouteWizard(*m_wizard, &Command(), gpTmContext->getMainWindow(), kStepPipelineSettings), 0);
        const HWND window = m_wizard->PageWindow(kStepPipelineSettings);
        return *reinterpret_cast<PipelineTypePage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    PipelineSettings& Settings() { return Route().GetPipelineSettings(); }
    // The references of the route's tube category.
    TrmArray<FittingReference>& Categories(const PipelineTypePage& page) {
        return Settings().categories.ElementAt(page.tubeCategoryIndex).references;
    }
    // The rows of the parameter list: label and value.
    std::vector<std::pair<std::string, std::string>> Rows(const PipelineTypePage& page) {
        std::vector<std::pair<std::string, std::string>> rows;
        const INT count = static_cast<INT>(SendMessageW(page.paramList, LVM_GETITEMCOUNT, 0, 0));
        for (INT row = 0; row < count; ++row)
            rows.emplace_back(Cell(page.paramList, row, 0), Cell(page.paramList, row, 1));
        return rows;
    }
    static std::string Cell(HWND list, INT row, INT column) {
        WCHAR text[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return trm::ToUtf8(std::u16string(text));
    }
    std::string Value(const PipelineTypePage& page, const std::string& label) {
        for (const auto& row : Rows(page))
            if (row.first == label)
                return row.second;
        return "(no row)";
    }
    INT RowOf(const PipelineTypePage& page, const std::string& label) {
        const auto rows = Rows(page);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].first == label)
                return static_cast<INT>(i);
        return -1;
    }
    // Plays actions on the wizard window as the mode loop's prompt would.
    void Play(const std::string& script) {
        Script(script);
        for (int i = 0; i < 20 && !Driver().PlayedOut(); ++i) {
            Driver().MonitorInput(trm::MonitorWait{u"Pick", {}});
            trm::PumpMessages();
        }
    }
    // A click on the value cell of a row; a menu it opens is answered by `menu`.
    void ClickValue(const PipelineTypePage& page, const std::string& label,
                    std::function<UINT(const trm::MenuWait&)> menu = nullptr) {
        Script("dialog 1118\n  cell 1244 " + std::to_string(RowOf(page, label)) + " 1\nend\n");
        if (menu)
            Driver().OnPopupMenu(menu);
        for (int i = 0; i < 20 && !Driver().PlayedOut(); ++i) {
            Driver().MonitorInput(trm::MonitorWait{u"Pick", {}});
            trm::PumpMessages();
        }
    }
    void Type(const PipelineTypePage& page, INT code, const char16_t* text) {
        auto& editable = const_cast<PipelineTypePage&>(page);
        editable.editedCode = code;
        SetWindowTextW(page.valueEditor, text);
        editable.CommitValue();
    }

    // A third tube in the folder the chooser offers, beside the tube of `key` (the first two
    // tubes are references already).
    void StoreThirdTube(double key) {
        TObjPtr<ITmDatabase> database;
        database.Attach(trmPlatformDatabase());
        TObjPtr<IDBElement> source, extra;
        source.Attach(database->getElement(0, key, 0));
        extra.Attach(database->newElement());
        TObjPtr<IDBTable> table;
        table.Attach(database->getTable(source->getTableId()));
        ASSERT_EQ(database->copyElement(extra, source, table), S_OK);
        database->setNodeId(extra, source->getNodeId());
        ASSERT_EQ(database->storeElement(extra), S_OK);
    }

    std::unique_ptr<RouteWizard> m_wizard;
};

TEST_F(SettingsPageTest, ListsTheTypeTheTubeAndTheRowsOfTheType) {
    PipelineTypePage& page = Open();
    EXPECT_EQ(Settings().kind, 4);
    EXPECT_EQ(page.tubeKey, kWeldTube);
    EXPECT_GE(page.entryIndex, 0);
    EXPECT_EQ(page.standardDiameters.GetSize(), 4);
    EXPECT_EQ(SendMessageW(page.tubeList, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(Value(page, "Diameter"), Number(Settings().B));
    EXPECT_EQ(Value(page, "Minimal bending radius"), Number(Settings().minBendRadius));
    EXPECT_EQ(Value(page, "Divide long segments"), "No");
    EXPECT_EQ(Route().GetHeader().state & 0x20000000u, 0u);
}

// A wanted diameter between two standard ones takes the first of the two nearest.
TEST_F(SettingsPageTest, ATubeBringsTheRouteToItsStandardSizes) {
    TouchResult start;
    start.objectId = trmWorkID(3, 3, 0);
    start.B = 35.0;  // 32 and 38 are equally near
    Command().SetStartTouch(start);
    Open();
    EXPECT_DOUBLE_EQ(Settings().B, 32.0);
    EXPECT_GE(Settings().minBendRadius, Settings().B);
}

// Each limit is checked against the settings as they are when the value is typed; a value not
// taken is named to the person with the reason.
TEST_F(SettingsPageTest, TypedValuesAreTakenOnlyWithinTheirLimits) {
    PipelineTypePage& page = Open();
    const struct {
        const char* name;
        INT code;
        const char16_t* text;
        double PipelineSettings::*field;
        bool taken;
    } cases[] = {
        {"diameter below 0.0003", 0x1, u"0.0002", &PipelineSettings::B, false},
        {"diameter of 0.0003", 0x1, u"0.0003", &PipelineSettings::B, true},
        {"diameter of 32", 0x1, u"32", &PipelineSettings::B, true},
        {"wall with a comma", 0x2, u"2,5", &PipelineSettings::s, true},
        {"bend radius below B", 0x4, u"31", &PipelineSettings::minBendRadius, false},
        {"bend radius of B", 0x4, u"32", &PipelineSettings::minBendRadius, true},
        {"straight length", 0x8, u"40", &PipelineSettings::minSegmentLength, true},
        {"pipe length below Lmin", 0x10, u"39", &PipelineSettings::l_min, false},
        {"pipe length", 0x10, u"100", &PipelineSettings::l_min, true},
        {"maximal length below l_min", 0x20, u"99", &PipelineSettings::Lmax, false},
        {"maximal length", 0x20, u"6000", &PipelineSettings::Lmax, true},
        {"text that is no number", 0x20, u"abc", &PipelineSettings::Lmax, false},
        {"maximal length too large for a number", 0x20, u"1e999", &PipelineSettings::Lmax, false},
        {"empty text", 0x8, u"", &PipelineSettings::minSegmentLength, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = Settings().*c.field;
        trm::ClearEvents();
        if (!c.taken)
            Script("answer * ok");
        Type(page, c.code, c.text);
        const std::vector<std::string> shown = trm::EventsOf("context");
        // An empty text is said as empty, as at every other door.
        const std::string quoted = *c.text ? "\"" + trm::ToUtf8(std::u16string(c.text)) + "\"" : "No value was typed";
        const bool named = std::any_of(shown.begin(), shown.end(), [&](const std::string& line) {
            return line.rfind("showMessage", 0) == 0 && line.find(quoted) != std::string::npos;
        });
        EXPECT_EQ(named, !c.taken);
        if (c.taken) {
            EXPECT_DOUBLE_EQ(Settings().*c.field, TrmStringW(c.text).ParseDouble(u".,"));
        } else {
            EXPECT_DOUBLE_EQ(Settings().*c.field, before);
        }
    }
    Type(page, 0x10000, u"  Main line  ");
    page.FillParameters();
    EXPECT_EQ(Value(page, "Route caption"), "Main line");
}

// Numbers with an exponent are taken as in every other field; a refused text is named with the
// row it was typed into.
TEST_F(SettingsPageTest, ExponentNumbersAreTakenAndARefusalNamesTheRow) {
    PipelineTypePage& page = Open();
    const struct {
        INT code;
        const char16_t* text;
        double PipelineSettings::*field;
        double value;
    } taken[] = {
        {0x8, u"2e1", &PipelineSettings::minSegmentLength, 20},
        {0x10, u"1e2", &PipelineSettings::l_min, 100},
        {0x20, u"1e3", &PipelineSettings::Lmax, 1000},
        {0x20, u"9E3", &PipelineSettings::Lmax, 9000},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(trm::ToUtf8(std::u16string(c.text)));
        Type(page, c.code, c.text);
        EXPECT_DOUBLE_EQ(Settings().*c.field, c.value);
    }
    for (const char16_t* text : {u"0x10", u"1e999", u"nan"}) {
        SCOPED_TRACE(trm::ToUtf8(std::u16string(text)));
        trm::ClearEvents();
        Script("answer * ok");
        Type(page, 0x20, text);
        const std::vector<std::string> shown = trm::EventsOf("context");
        const std::string expected = "Maximal pipe length: the text \"" + trm::ToUtf8(std::u16string(text)) + "\" is not a finite number";
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [&](const std::string& line) { return line.find(expected) != std::string::npos; }));
        EXPECT_DOUBLE_EQ(Settings().Lmax, 9000);
    }
}

// A larger B chosen from the menu raises the pipe lengths that must be at least B.
TEST_F(SettingsPageTest, ALargerDiameterRaisesTheLengthLimits) {
    PipelineTypePage& page = Open();
    Type(page, 0x4, u"32");
    Type(page, 0x8, u"10");
    Type(page, 0x10, u"40");
    Type(page, 0x20, u"45");
    ClickValue(page, "Diameter", [](const trm::MenuWait& menu) { return menu.items.back().id; });  // 57
    EXPECT_DOUBLE_EQ(Settings().B, 57.0);
    EXPECT_GE(Settings().minBendRadius, 57.0);
    EXPECT_DOUBLE_EQ(Settings().l_min, 57.0);
    EXPECT_DOUBLE_EQ(Settings().Lmax, 57.0);
    EXPECT_EQ(Value(page, "Maximal pipe length"), "57");
}

TEST_F(SettingsPageTest, ChangingTheTypeKeepsTheUsersBendRadiusAndStraightLength) {
    PipelineTypePage& page = Open();
    Type(page, 0x4, u"80");
    Type(page, 0x8, u"45");
    const INT other = page.typeIndex == 0 ? 1 : 0;
    Play("dialog 1118\n  choose 1240 " + std::to_string(other) + "\nend\n");
    EXPECT_EQ(page.typeIndex, other);
    EXPECT_NE(Settings().kind, 4);
    EXPECT_DOUBLE_EQ(Settings().minSegmentLength, 45.0);
    EXPECT_GE(Settings().minBendRadius, 80.0);
}

TEST_F(SettingsPageTest, DivideLongSegmentsTogglesTheHeaderBit) {
    PipelineTypePage& page = Open();
    ClickValue(page, "Divide long segments", [](const trm::MenuWait& menu) { return menu.items.front().id; });
    EXPECT_NE(Route().GetHeader().state & 0x1000u, 0u);
    EXPECT_EQ(Value(page, "Divide long segments"), "Yes");
    ClickValue(page, "Divide long segments", [](const trm::MenuWait& menu) { return menu.items.back().id; });
    EXPECT_EQ(Route().GetHeader().state & 0x1000u, 0u);
    EXPECT_EQ(Value(page, "Divide long segments"), "No");
}

// Escape drops the typed text and keeps the list; Enter commits it.
TEST_F(SettingsPageTest, TheEditorCommitsOnEnterAndDropsOnEscape) {
    PipelineTypePage& page = Open();
    const double lmax = Settings().Lmax;
    ClickValue(page, "Maximal pipe length");
    ASSERT_TRUE(IsWindowVisible(page.valueEditor));
    EXPECT_EQ(page.editedCode, 0x20);
    SetWindowTextW(page.valueEditor, u"9000");
    Play("dialog 1118\n  key escape\nend\n");
    EXPECT_FALSE(IsWindowVisible(page.valueEditor));
    EXPECT_DOUBLE_EQ(Settings().Lmax, lmax);
    ClickValue(page, "Maximal pipe length");
    SetWindowTextW(page.valueEditor, u"9000");
    Play("dialog 1118\n  key enter\nend\n");
    EXPECT_DOUBLE_EQ(Settings().Lmax, 9000.0);
    EXPECT_EQ(Value(page, "Maximal pipe length"), "9000");
}

// With the maximal length edited the context menu offers the standard tube lengths first.
TEST_F(SettingsPageTest, TheMaximalLengthOffersStandardValues) {
    PipelineTypePage& page = Open();
    ClickValue(page, "Maximal pipe length");
    HMENU menu = nullptr;
    ASSERT_EQ(page.editorCallback->GetContextMenu(SEL_TEXT, nullptr, nullptr, &menu), S_OK);
    WCHAR first[64] = {};
    GetMenuStringW(menu, 0, first, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(first), u"Standard values");
    DestroyMenu(menu);
    SendMessageW(page.valueEditor, EM_SETSEL, 0, -1);
    SendMessageW(page.window, WM_COMMAND, kStandardValueCommand + 1, 0);
    EXPECT_EQ(EditorText(page), "6000");
}

// Erasing takes the reference out of the route; the shared catalogue element stays. An element
// added in this run is this run's own: it leaves the catalogue when the run is not committed.
TEST_F(SettingsPageTest, ErasingAReferenceLeavesTheCatalogueAlone) {
    PipelineTypePage& page = Open();
    ASSERT_EQ(SendMessageW(page.tubeList, LVM_GETITEMCOUNT, 0, 0), 2);
    const double other = Categories(page).GetAt(1).value;
    TObjPtr<ITmDatabase> database;
    database.Attach(trmPlatformDatabase());
    StoreThirdTube(other);

    Driver().OnPopupMenu([](const trm::MenuWait&) { return 1u; });
    Driver().OnMessageBox([](const trm::MessageBoxWait& box) {
        EXPECT_NE(box.text.find(u"This reference is existed already"), std::u16string::npos);
        return IDOK;
    });
    SendMessageW(page.window, WM_COMMAND, ID_PS_ADD_REFERENCE, 0);
    EXPECT_EQ(SendMessageW(page.tubeList, LVM_GETITEMCOUNT, 0, 0), 2);
    Driver().OnPopupMenu([](const trm::MenuWait&) { return 3u; });
    SendMessageW(page.window, WM_COMMAND, ID_PS_ADD_REFERENCE, 0);
    ASSERT_EQ(SendMessageW(page.tubeList, LVM_GETITEMCOUNT, 0, 0), 3);
    ASSERT_EQ(page.m_addedKeys.GetSize(), 1);
    const double added = page.m_addedKeys.GetAt(0);

    Driver().OnMessageBox([](const trm::MessageBoxWait&) { return IDYES; });
    page.selectedTubeRow = 1;
    SendMessageW(page.window, WM_COMMAND, ID_PS_ERASE_REFERENCE, 0);
    EXPECT_EQ(SendMessageW(page.tubeList, LVM_GETITEMCOUNT, 0, 0), 2);
    Driver().OnMessageBox([](const trm::MessageBoxWait&) { return IDYES; });
    page.selectedTubeRow = 1;
    SendMessageW(page.window, WM_COMMAND, ID_PS_ERASE_REFERENCE, 0);
    // The last reference stays.
    page.selectedTubeRow = 0;
    std::u16string refusal;
    Driver().OnMessageBox([&](const trm::MessageBoxWait& box) {
        refusal = box.text;
        return IDOK;
    });
    SendMessageW(page.window, WM_COMMAND, ID_PS_ERASE_REFERENCE, 0);
    EXPECT_EQ(refusal, u"Cann't erase last reference!");
    EXPECT_EQ(Categories(page).GetSize(), 1);

    TObjPtr<IDBElement> kept, copy;
    kept.Attach(database->getElement(0, other, 0));
    EXPECT_TRUE(kept.p);
    m_wizard->Destroy();
    copy.Attach(database->getElement(0, added, 0));
    EXPECT_FALSE(copy.p);
}

// The part's own dialog may change its parameters or only the values it keeps beside them;
// either way the reference keeps what the part saves, and the route takes the new sizes.
TEST_F(SettingsPageTest, EditingATubesParametersKeepsThePartsData) {
    struct Case {
        const char* name;
        bool stateOnly;
    };
    for (const Case c : {Case{"a parameter", false}, Case{"a kept value", true}}) {
        SCOPED_TRACE(c.name);
        PipelineTypePage& page = Open();
        page.selectedTubeRow = 0;
        FittingReference& reference = Categories(page).ElementAt(0);
        ASSERT_EQ(reference.value, page.tubeKey);
        PartSelection entry;
        ASSERT_TRUE(Command().PipelineEntries().GetAt(Command().FindPipelineEntry(reference.value), entry));
        const trmCmdPiping::FitPart part(static_cast<IUnknown*>(static_cast<ITmObject*>(entry.part)));
        ASSERT_TRUE(part);
        TmParamItem kept;
        kept.name = u"bNotified";
        kept.SetDouble(0.0);
        part->stateList.items.RemoveAll();
        part->stateList.Add(kept);
        const double wall = Settings().s + 0.5;
        part->behaviour = u"tube dialog";
        trm::RegisterPartBehaviour(u"tube dialog", [&](ITmIfaceEB98CA4F& edited, LPCWSTR event, TmParamList*) {
            if (std::u16string_view(event) != u"OnDialog")
                return S_FALSE;
            if (c.stateOnly)
                edited.stateList.SetDouble(u"bNotified", 1.0);
            else
                edited.parameters.SetDouble(u"s", wall);
            return S_OK;
        });
        SendMessageW(page.window, WM_COMMAND, ID_PS_EDIT_PARAMETERS, 0);

        TmStreamHolder expected;
        ITrmStream* created = nullptr;
        ASSERT_GE(trmCreateStream(&created, 0), 0);
        expected = created;
        created->Release();
        ASSERT_EQ(part->Save(expected), S_OK);
        ULONGLONG savedSize = 0, keptSize = 0;
        expected->getSize(savedSize);
        ASSERT_TRUE(reference.data);
        reference.data->getSize(keptSize);
        EXPECT_GT(keptSize, 0ull);
        EXPECT_EQ(keptSize, savedSize);
        if (!c.stateOnly) {
            EXPECT_DOUBLE_EQ(Settings().s, wall);
            EXPECT_EQ(Value(page, "Wall thickness"), Number(wall));
        }
        part->behaviour.Empty();
        m_wizard->Destroy();
    }
}

// A tube chosen from any folder the chooser shows joins the tube category's node and the
// library's shared copy of the pipeline types, from which the next run reads its types.
TEST_F(SettingsPageTest, AnAddedTubeGoesIntoItsCategorysNodeAndTheSharedTypes) {
    PipelineTypePage& page = Open();
    FittingCategory& tubes = Settings().categories.ElementAt(page.tubeCategoryIndex);
    LONG otherNode = 0;
    for (INT i = 0; i < Settings().categories.GetSize() && !otherNode; ++i)
        if (Settings().categories.GetAt(i).extra != 0 && Settings().categories.GetAt(i).extra != tubes.extra)
            otherNode = Settings().categories.GetAt(i).extra;
    ASSERT_NE(otherNode, 0);
    tubes.extra = otherNode;
    TObjPtr<ITmDatabase> database;
    database.Attach(trmPlatformDatabase());
    StoreThirdTube(Categories(page).GetAt(1).value);

    Driver().OnPopupMenu([](const trm::MenuWait&) { return 3u; });
    SendMessageW(page.window, WM_COMMAND, ID_PS_ADD_REFERENCE, 0);
    ASSERT_EQ(page.m_addedKeys.GetSize(), 1);
    const double added = page.m_addedKeys.GetAt(0);
    TObjPtr<IDBElement> copy;
    copy.Attach(database->getElement(0, added, 0));
    ASSERT_TRUE(copy.p);
    EXPECT_EQ(copy->getNodeId(), otherNode);

    const auto sharedHas = [&](double key) {
        for (INT t = 0; t < gConnectionTypes->GetSize(); ++t) {
            const PipelineSettings& type = gConnectionTypes->GetAt(t);
            for (INT c = 0; type.kind == Settings().kind && c < type.categories.GetSize(); ++c)
                for (INT r = 0; type.categories.GetAt(c).code == 1 && r < type.categories.GetAt(c).references.GetSize(); ++r)
                    if (type.categories.GetAt(c).references.GetAt(r).value == key)
                        return true;
        }
        return false;
    };
    ASSERT_TRUE(gConnectionTypes);
    EXPECT_TRUE(sharedHas(added));
    // A run that is not committed takes its element back out of the shared copy too.
    m_wizard->Destroy();
    EXPECT_FALSE(sharedHas(added));
}

// Under "GOST" each tube's standard, under "Comment" the catalogue's words on the tube; the
// headings, the standards, the parameters' captions and their values ("Drawn or cold-rolled")
// show whole in both languages.
TEST_F(SettingsPageTest, TheListsShowTheirOwnFieldsWhole) {
    const auto width = [](HWND list, const std::string& text) {
        const std::u16string wide = trm::FromUtf8(text);
        return static_cast<INT>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    };
    const auto column = [](HWND list, INT c) { return static_cast<INT>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0)); };
    for (LANGID language : {0x0409, 0x0419}) {
        SCOPED_TRACE(language);
        trm::SetUiLanguage(language);
        PipelineTypePage& page = Open();
        EXPECT_EQ(Cell(page.tubeList, 0, 0), "GOST 8732-78");
        EXPECT_EQ(Cell(page.tubeList, 0, 1), "Seamless hot-rolled steel tube");
        EXPECT_EQ(Cell(page.tubeList, 1, 0), "GOST 10704-91");
        for (HWND list : {page.tubeList, page.paramList})
            EXPECT_EQ(trm::test::CutHeadingFaults(list), std::vector<std::string>{});
        EXPECT_EQ(trm::test::TextFitFaults(page.window, trm::test::FitChecks::AllAndCells), std::vector<std::string>{});
        // The longest texts a type may show: the conic nipple's design beside every other row.
        Settings().typeFlags |= 0x1000 | 0x80 | 0x100 | 0x400;
        Settings().tubeInt6 = 2;
        Settings().tubeInt3 = Settings().tubeInt4 = 2;
        page.FillParameters();
        EXPECT_EQ(Rows(page).size(), 12u);  // the weld joint's eight rows and these four
        // The last rows, the design's among them, may lie below the list's end: scrolled to.
        SendMessageW(page.paramList, LVM_ENSUREVISIBLE, 11, FALSE);
        EXPECT_EQ(trm::test::TextFitFaults(page.window, trm::test::FitChecks::AllAndCells), std::vector<std::string>{});
        // A cell's text with its margins; a tube's first cell holds its state image besides.
        EXPECT_LE(width(page.tubeList, "GOST 10704-91") + 12 + 16, column(page.tubeList, 0));
        EXPECT_LE(width(page.tubeList, "Seamless hot-rolled steel tube") + 12, column(page.tubeList, 1));
        for (const auto& row : Rows(page))
            EXPECT_LE(width(page.paramList, row.first) + 12, column(page.paramList, 0)) << row.first;
        m_wizard->Destroy();
    }
}

TEST_F(SettingsPageTest, ShowsInEnglishAndRussian) {
    for (const auto& language : {std::pair<LANGID, const char*>{0x0409, "en"}, {0x0419, "ru"}}) {
        trm::SetUiLanguage(language.first);
        PipelineTypePage& page = Open();
        trm::test::ExpectDialogPicture(m_wizard->Window(), std::string("routepagesettings_") + language.second);
        if (language.first == 0x0419) {
            EXPECT_NE(Value(page, "Диаметр"), "(no row)");
        }
        m_wizard->Destroy();
    }
}

}  // namespace
