// The materials list: choosing a row, cell edits written through to the table, new, edited and
// deleted materials, and the list kept row for row with the table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "tmtyp/database.h"
#include "win/commctrl.h"
#include "win/dialog.h"
#include "win/window.h"

namespace involca::test {
namespace {

std::string Cell(HWND dialog, int row, int column) {
    WCHAR text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendDlgItemMessageW(dialog, IDC_MAT_LIST, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return trm::ToUtf8(text);
}

int Rows(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_MAT_LIST, LVM_GETITEMCOUNT, 0, 0));
}

int SelectedRow(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_MAT_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

class MaterialsDialog : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        m_manager = NewManager();
    }
    void TearDown() override {
        m_manager->Release();
        InvolcaTest::TearDown();
    }
    static ITmGearMaterialManager* NewManager() {
        ITmObject* object = nullptr;
        CreateGearMaterialManager(&object);
        auto* manager = dynamic_cast<ITmGearMaterialManager*>(object);
        EXPECT_EQ(manager->Open(), S_OK);
        return manager;
    }
    GearMaterial Row(INT row) {
        GearMaterial material;
        EXPECT_EQ(m_manager->GetRecord(material, row), S_OK) << row;
        return material;
    }
    // Another session, on the same database, corrects a row's core hardness.
    static void SetHardnessInAnotherSession(INT row, double hardness) {
        ITmGearMaterialManager* other = NewManager();
        GearMaterial steel;
        other->GetRecord(steel, row);
        steel.H_K = hardness;
        other->SetRecord(steel, row);
        other->Release();
    }
    // Steels "steel 3" to "steel 9" with the values of the first.
    void FillToTen() {
        for (int i = m_manager->GetCount(); i < 10; ++i) {
            GearMaterial material = Row(0);
            material.Quality = std::u16string(u"steel ").append(1, static_cast<char16_t>(u'0' + i)).c_str();
            INT row = -1;
            m_manager->AppendRecord(material, row);
        }
    }

    ITmGearMaterialManager* m_manager = nullptr;
};

TEST_F(MaterialsDialog, OkHandsTheChosenRowBackAndCancelKeepsTheIndex) {
    INT index = 1;
    PlayDialog(IDD_MATERIALS, {
        [](HWND dialog) {
            EXPECT_EQ(Rows(dialog), 3);
            EXPECT_EQ(SelectedRow(dialog), 1);
            EXPECT_EQ(Cell(dialog, 1, 0), "40Х");
            EXPECT_EQ(Cell(dialog, 1, 1), "Rolled products");
            EXPECT_EQ(Cell(dialog, 1, 2), "Hardening by high frequency current");
            EXPECT_EQ(Cell(dialog, 1, 4), "HRC");
            EXPECT_EQ(Cell(dialog, 1, 7), "580");
            EXPECT_EQ(Cell(dialog, 1, 12), "1");
        },
        "choose 1334 2",
        "click ok",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_OK);
    EXPECT_EQ(index, 2);

    Script("dialog 119\n choose 1334 0\n click cancel\nend\n");
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    EXPECT_EQ(index, 2);
}

// Without a chosen row OK has nothing to hand back: it is disabled and Enter does not end the
// dialog (it used to end with success and the caller's stale index).
TEST_F(MaterialsDialog, WithoutASelectedRowOkIsNotOffered) {
    for (INT preset : {-1, 3}) {
        INT index = preset;
        PlayDialog(IDD_MATERIALS, {
            [](HWND dialog) {
                EXPECT_EQ(SelectedRow(dialog), -1);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
            },
            "key enter",
            "choose 1334 0",
            [](HWND dialog) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))); },
            "click cancel",
        });
        EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE) << preset;
        EXPECT_EQ(index, preset);
    }
}

// Cell edits reach the table at once and stay after Cancel; a choice cell takes a choice by its
// place or its text, and refuses a text that is none of its choices, naming them: the cell
// shows the value stored again.
TEST_F(MaterialsDialog, CellEditsAreWrittenThroughToTheTable) {
    INT index = 0;
    PlayDialog(IDD_MATERIALS, {
        "edit 1334 0 3 \"2,5\"",
        "edit 1334 1 3 \"54,0\"",  // the value it had, typed in another form
        "choice 1334 0 4 1",
        "choice 1334 0 6 \"Brinell\"",
        "answer 46034 ok",
        "choice 1334 1 2 \"Carburizing\"",
        "choice 1334 1 2 \"carburizing, deep\"",
        "answer 46034 ok",
        "edit 1334 1 0 \"40ХН\"",
        [](HWND dialog) {
            EXPECT_EQ(Cell(dialog, 0, 3), "2.5");  // each as the table keeps it
            EXPECT_EQ(Cell(dialog, 1, 3), "54");
            EXPECT_EQ(Cell(dialog, 0, 6), "HB");
            EXPECT_EQ(Cell(dialog, 1, 2), "Carburizing");
        },
        // A number cell refuses what is no number, naming it; cell and table keep the value.
        "edit 1334 0 5 \"abc\"",
        "answer 46001 ok",
        "edit 1334 1 7 \"1e400\"",
        "answer 46001 ok",
        [](HWND dialog) {
            EXPECT_EQ(Cell(dialog, 0, 5), "400");
            EXPECT_EQ(Cell(dialog, 1, 7), "580");
        },
        "click cancel",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    EXPECT_EQ(Row(0).H_K, 400);
    EXPECT_EQ(Row(1).SIG_Flimb, 580);
    EXPECT_EQ(Row(0).H_0, 2.5);
    EXPECT_EQ(Row(0).H_0U, 1);
    EXPECT_EQ(Row(0).H_KU, 1);
    EXPECT_EQ(Row(1).TT, 3);
    EXPECT_EQ(Utf8(Row(1).Quality), "40ХН");
}

// The thirteen columns are wider than the list's box: the last ones are reached by the list's
// scroll bar, and a cell edited there is scrolled into sight first.
TEST_F(MaterialsDialog, ACellBeyondTheListsBoxIsScrolledIntoSightForItsEdit) {
    auto shown = [](HWND dialog, int column) {
        HWND list = GetDlgItem(dialog, IDC_MAT_LIST);
        RECT cell{LVIR_LABEL, column, 0, 0};
        SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
        RECT client;
        GetClientRect(list, &client);
        return cell.left >= 0 && cell.right <= client.right;
    };
    PlayDialog(IDD_MATERIALS, {
        [&](HWND dialog) { EXPECT_FALSE(shown(dialog, 12)); },
        "edit 1334 1 12 \"0.9\"",
        [&](HWND dialog) {
            EXPECT_TRUE(shown(dialog, 12));
            EXPECT_EQ(Cell(dialog, 1, 12), "0.9");
        },
        "click cancel",
    });
    INT index = 0;
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    EXPECT_EQ(Row(1).Y_d, 0.9);
}

// On a database that cannot be written the database tells the person, and the cell keeps what
// the table holds instead of showing a value that was never stored.
TEST_F(MaterialsDialog, ACellEditTheDatabaseRefusesLeavesTheCell) {
    const std::string path = TempDir() + "/readonly.db";
    ITmDatabase* database = nullptr;
    ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_OK);
    database->Release();
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_FALSE);
    trmSetPlatformDatabase(database);
    database->Release();
    ITmGearMaterialManager* manager = NewManager();
    std::vector<std::string> told;
    const auto tell = [&] {
        Driver().OnMessageBox([&](const trm::MessageBoxWait& wait) {
            told.push_back(trm::ToUtf8(wait.text));
            return IDOK;
        });
    };
    INT index = 0;
    PlayDialog(IDD_MATERIALS, {"edit 1334 0 3 \"45\""});
    tell();
    PlayDialog(IDD_MATERIALS, {"edit 1334 0 0 \"Renamed\""});
    tell();
    PlayDialog(IDD_MATERIALS, {
        [](HWND dialog) {
            EXPECT_NE(Cell(dialog, 0, 3), "45");
            EXPECT_NE(Cell(dialog, 0, 0), "Renamed");
        },
        "click cancel",
    });
    EXPECT_EQ(manager->ChooseRecord(index, nullptr), S_FALSE);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("did not store the change"), std::string::npos) << told[0];
    manager->Release();
}

TEST_F(MaterialsDialog, NewMaterialStartsFromTheSelectedRowOrFromTheDefaults) {
    INT index = 1;
    PlayDialog(IDD_MATERIALS, {
        "press 1335 35008",
        "dialog 152\n set 1348 \"40Х copy\"\n click ok\nend",
        [](HWND dialog) {
            EXPECT_EQ(Rows(dialog), 4);
            EXPECT_EQ(Cell(dialog, 3, 0), "40Х copy");
            EXPECT_EQ(Cell(dialog, 3, 7), "580");
            EXPECT_EQ(SelectedRow(dialog), 1);
        },
        "click cancel",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    // From the defaults a steel has no name and no strength values yet: each is asked for.
    index = -1;
    Script("dialog 119\n press 1335 35008\n dialog 152\n  click ok\n  answer 46010 ok\n  set 1348 \"\"\n"
           "  click ok\n  answer 46010 ok\n  click cancel\n end\n click cancel\nend\n");
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    EXPECT_EQ(m_manager->GetCount(), 4);
    Script("dialog 119\n press 1335 35008\n dialog 152\n  set 1348 \"New steel\"\n  click ok\n  answer 46008 ok\n"
           "  set 1350 \"50\"\n  set 1352 \"30\"\n  set 1354 \"600\"\n  set 1020 \"1.5\"\n  set 1355 \"2000\"\n"
           "  set 1358 \"800\"\n  click ok\n end\n click cancel\nend\n");
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    ASSERT_EQ(m_manager->GetCount(), 5);
    EXPECT_EQ(Utf8(Row(3).Quality), "40Х copy");
    EXPECT_EQ(Row(3).SIG_Flimb, 580);
    EXPECT_EQ(Utf8(Row(4).Quality), "New steel");
    EXPECT_EQ(Row(4).Y_g, 1);
    EXPECT_EQ(Row(4).SIG_Flimb, 600);
    EXPECT_EQ(Row(4).S_F, 1.5);
}

TEST_F(MaterialsDialog, EditWritesTheMaterialBackToItsRow) {
    INT index = -1;
    PlayDialog(IDD_MATERIALS, {
        "press 1335 35006",  // nothing selected: nothing to edit
        "choose 1334 2",
        "press 1335 35006",
        "dialog 152\n set 1358 \"777\"\n click ok\nend",
        [](HWND dialog) { EXPECT_EQ(Cell(dialog, 2, 10), "777"); },
        "click ok",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Row(2).SIG_T, 777);
}

TEST_F(MaterialsDialog, DeletingARowRemovesItFromListAndTable) {
    FillToTen();
    INT index = -1;
    PlayDialog(IDD_MATERIALS, {
        "choose 1334 3",
        "press 1335 35009",
        "answer 45610 no",
        "press 1335 35009",
        "answer 45610 yes",
        [](HWND dialog) {
            EXPECT_EQ(Rows(dialog), 9);
            EXPECT_EQ(Cell(dialog, 3, 0), "steel 4");
            EXPECT_EQ(Cell(dialog, 8, 0), "steel 9");
        },
        "click cancel",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    EXPECT_EQ(m_manager->GetCount(), 9);
    EXPECT_EQ(Utf8(Row(3).Quality), "steel 4");
}

// A number a steel cannot have (a negative hardness, a safety factor of 0 or 1e300) and an
// empty steel sort, and a text none of a choice cell's choices, are refused in the cell they are
// typed into, naming the field; cell and table keep what they held.
TEST_F(MaterialsDialog, ValuesNoSteelHasAndAnEmptyNameAreRefusedInTheCells) {
    std::vector<std::string> told;
    const auto tell = [&] {
        Driver().OnMessageBox([&](const trm::MessageBoxWait& wait) {
            told.push_back(trm::ToUtf8(wait.text));
            return IDOK;
        });
    };
    INT index = 0;
    for (const char* edit : {"edit 1334 0 3 \"-58\"", "edit 1334 0 8 \"0\"", "edit 1334 0 8 \"1e300\"",
                             "edit 1334 0 0 \"\"", "edit 1334 0 0 \"  \"", "edit 1334 0 3 \"1500\"",
                             "choice 1334 0 4 \"HRB\"", "choice 1334 0 1 \"\""}) {
        PlayDialog(IDD_MATERIALS, {edit});
        tell();
    }
    PlayDialog(IDD_MATERIALS, {
        [](HWND dialog) {
            EXPECT_EQ(Cell(dialog, 0, 3), "58");
            EXPECT_EQ(Cell(dialog, 0, 8), "1.55");
            EXPECT_EQ(Cell(dialog, 0, 0), "12Х2Н4ВА");
            EXPECT_EQ(Cell(dialog, 0, 4), "HRC");
        },
        "click cancel",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_FALSE);
    ASSERT_EQ(told.size(), 8u);
    EXPECT_NE(told[0].find("\"H_0\" cannot take \"-58\": enter a number from 1 to 1500"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("\"S_F\" cannot take \"0\": enter a number from 1 to 10"), std::string::npos) << told[1];
    EXPECT_NE(told[2].find("\"S_F\" cannot take \"1e300\""), std::string::npos) << told[2];
    EXPECT_NE(told[3].find("A steel needs a name"), std::string::npos) << told[3];
    EXPECT_EQ(told[4], told[3]);
    // 1500 is a hardness in HV, none in HRC, this steel's unit.
    EXPECT_NE(told[5].find("\"H_0, HRC\" cannot take \"1500\": enter a number from 1 to 70"), std::string::npos)
        << told[5];
    // A choice cell names its choices.
    EXPECT_EQ(told[6], "The column \"Units\" cannot take \"HRB\": choose one of its values: HRC, HB, HV.");
    EXPECT_EQ(told[7], "The column \"Half product making\" cannot take \"\": choose one of its values: Forging, "
                       "Forming, Rolled products, Casting.");
    EXPECT_EQ(Row(0).H_0, 58);
    EXPECT_EQ(Row(0).S_F, 1.55);
    EXPECT_EQ(Utf8(Row(0).Quality), "12Х2Н4ВА");
}

// Each list row reaches its steel by the table row's lasting key: rows another session deletes
// meanwhile move the others up, yet an edit, a delete and OK reach the steel the person sees;
// the steel deleted elsewhere is refused, told, and its row leaves the list; no new steel is
// started from it.
TEST_F(MaterialsDialog, RowsReachTheirSteelWhileAnotherSessionDeletesRows) {
    FillToTen();
    const auto deleteElsewhere = [this](INT row) {
        ITmGearMaterialManager* other = NewManager();
        other->DeleteRecord(row);
        other->Release();
    };
    INT index = -1;
    PlayDialog(IDD_MATERIALS, {
        [&](HWND) { deleteElsewhere(0); },  // 12Х2Н4ВА goes: every steel moves up one row
        "edit 1334 9 10 \"777\"",          // steel 9, now the table's row 8
        "choose 1334 5",                   // steel 5
        "press 1335 35006",
        "dialog 152\n set 1358 \"555\"\n click ok\nend",
        "choose 1334 7",                   // steel 7
        "press 1335 35009",
        "answer 45610 yes",
        "edit 1334 0 10 \"999\"",          // the deleted 12Х2Н4ВА: refused, its row goes
        "answer 46011 ok",
        [](HWND dialog) {
            EXPECT_EQ(Rows(dialog), 8);
            EXPECT_EQ(Cell(dialog, 0, 0), "40Х");
            EXPECT_EQ(Cell(dialog, 7, 0), "steel 9");
        },
        [&](HWND) { deleteElsewhere(0); },  // the first 40Х goes too
        "choose 1334 0",                   // "New from selected" on it: told, no new steel
        "press 1335 35008",
        "answer 46011 ok",
        [](HWND dialog) { EXPECT_EQ(Rows(dialog), 7); },
        "choose 1334 0",                   // the second 40Х, now the table's row 0
        "click ok",
    });
    EXPECT_EQ(m_manager->ChooseRecord(index, nullptr), S_OK);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(m_manager->GetCount(), 7);
    EXPECT_EQ(Row(0).SIG_T, 550);
    EXPECT_EQ(Utf8(Row(3).Quality), "steel 5");
    EXPECT_EQ(Row(3).SIG_T, 555);
    EXPECT_EQ(Utf8(Row(4).Quality), "steel 6");
    EXPECT_EQ(Row(4).SIG_T, 850);
    EXPECT_EQ(Utf8(Row(5).Quality), "steel 8");
    EXPECT_EQ(Utf8(Row(6).Quality), "steel 9");
    EXPECT_EQ(Row(6).SIG_T, 777);
}

// A steel another session corrects while the list is open keeps that correction when a cell
// of its row is edited here, and the row then shows the steel as it is stored, not the values
// it was filled with.
TEST_F(MaterialsDialog, AnEditedRowShowsTheSteelAsAnotherSessionLeftIt) {
    PlayDialog(IDD_MATERIALS, {
        [](HWND) { SetHardnessInAnotherSession(2, 300); },
        "edit 1334 2 3 \"260\"",
        [](HWND dialog) {
            EXPECT_EQ(Cell(dialog, 2, 3), "260");
            EXPECT_EQ(Cell(dialog, 2, 5), "300");
        },
        "click cancel",
    });
    INT index = -1;
    m_manager->ChooseRecord(index, nullptr);
    EXPECT_EQ(Row(2).H_0, 260);
    EXPECT_EQ(Row(2).H_K, 300);
}

// A steel's properties edited while another session corrects another of its values: the
// values edited here are written, the other session's correction stays.
TEST_F(MaterialsDialog, PropertiesEditedKeepWhatAnotherSessionCorrectedMeanwhile) {
    PlayDialog(IDD_MATERIALS, {"choose 1334 2", "press 1335 35006"});
    PlayDialog(IDD_MATPROP, {
        [](HWND) { SetHardnessInAnotherSession(2, 300); },
        "set " + std::to_string(IDC_MP_SIGT) + " \"600\"",
        "click ok",
    });
    PlayDialog(IDD_MATERIALS, {
        [](HWND dialog) {
            EXPECT_EQ(Cell(dialog, 2, 5), "300");
            EXPECT_EQ(Cell(dialog, 2, 10), "600");
        },
        "click cancel",
    });
    INT index = -1;
    m_manager->ChooseRecord(index, nullptr);
    EXPECT_EQ(Row(2).H_K, 300);
    EXPECT_EQ(Row(2).SIG_T, 600);
}

}  // namespace
}  // namespace involca::test
