// The material properties dialog: the record shown and read back, the coefficient check
// boxes, the typing filter, "Clear", the generated description and "Select...".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dlgmatprop.h"
#include "dialogs/dlgservices.h"
#include "involcatest.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "win/controls.h"

namespace involca::test {
namespace {

GearMaterial Steel40X() {
    GearMaterial m;
    m.Quality = u"40Х";
    m.H_0 = 245;
    m.H_0U = 1;
    m.H_K = 30;
    m.H_KU = 0;
    m.SIG_Flimb = 430;
    m.Y_g = 1;
    m.Y_d = 1.2;
    m.S_F = 1.7;
    m.SIG_FSt = 1590;
    m.SIG_T = 550;
    m.BM = 2;
    m.TT = 1;
    return m;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

class MatPropDialog : public InvolcaTest {
protected:
    INT_PTR Run(GearMaterial& material) {
        InvolcaResourceScope resources;
        CdlgMatProp dialog(&material, nullptr);
        return dialog.DoModal();
    }
};

TEST_F(MatPropDialog, ShowsTheRecordAndReadsTheEditsBackOnOk) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_MP_QUALITY), "40Х");
            EXPECT_EQ(ItemText(dialog, IDC_MP_TT), "Martempering");
            EXPECT_EQ(ItemText(dialog, IDC_MP_BM), "Rolled products");
            EXPECT_EQ(ItemText(dialog, IDC_MP_H0U), "HB");
            EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT),
                      "Method of heat treatment: Martempering\r\nHardness of surface: 245 HB\r\n"
                      "Hardness of heart: 30 HRC\r\nHalf-product making: Rolled products");
            // Y_g of exactly 1 means "without grinding": the box is on and the edit shows 1, locked.
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MP_NO_GRINDING), static_cast<UINT>(BST_CHECKED));
            EXPECT_FALSE(Enabled(dialog, IDC_MP_YG));
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MP_NO_TREATMENT), static_cast<UINT>(BST_UNCHECKED));
            EXPECT_TRUE(Enabled(dialog, IDC_MP_YD));
        },
        "check 1427 off",
        [](HWND dialog) {
            EXPECT_TRUE(Enabled(dialog, IDC_MP_YG));
            EXPECT_EQ(ItemText(dialog, IDC_MP_YG), "1");
        },
        "set 1018 \"0,9\"",
        "set 1358 \"600\"",
        "choose 1349 3",
        "set 1356 \"typed by hand\"",
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    // Closed, the dialog leaves the open-dialog count as it was and keeps its placement.
    EXPECT_EQ(trm::OpenDialogCount(), 0);
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
    TrmStringW placement;
    EXPECT_TRUE(section->readString(u"dlgMatProp", placement));
    section->Release();
    EXPECT_EQ(material.Y_g, 0.9);
    EXPECT_EQ(material.SIG_T, 600);
    EXPECT_EQ(material.TT, 3);
    EXPECT_EQ(Utf8(material.Comment), "typed by hand");
    EXPECT_EQ(material.H_0, 245);
    EXPECT_EQ(material.BM, 2);
}

// Letters and signs stay out of the number edits; the steel grade and the commentary take any.
TEST_F(MatPropDialog, NumberEditsTakeOnlyDigitsAndTheDecimalPoint) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {
        "set 1354 \"\"", "focus 1354", "key a", "key minus", "key 5", "key period", "key 2",
        "set 1348 \"\"", "focus 1348", "key a", "key minus", "key 5",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_MP_SIGFLIMB), "5.2");
            EXPECT_EQ(ItemText(dialog, IDC_MP_QUALITY), "a-5");
        },
        "click cancel",
    });
    EXPECT_EQ(Run(material), IDCANCEL);
    EXPECT_EQ(material.SIG_Flimb, 430);  // Cancel leaves the record alone
}

// "Automatic" makes the commentary the generated description, which OK then does not keep.
TEST_F(MatPropDialog, AGeneratedDescriptionIsNotStoredAsAComment) {
    GearMaterial material = Steel40X();
    material.Comment = u"old comment";
    PlayDialog(IDD_MATPROP, {
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT), "old comment"); },
        "press 1429 35001",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT).rfind("Method of heat treatment", 0), 0u); },
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_TRUE(material.Comment.IsEmpty());
}

// The commentary takes as much as the materials table stores: text typed past 245 characters
// is not taken and the person is told; one of 245 characters is kept whole. A longer one that
// came in whole (a generated description edited) is refused on OK naming both lengths, the
// record keeping its comment.
TEST_F(MatPropDialog, ACommentaryLongerThanTheTableStoresIsSaidNotCut) {
    GearMaterial material = Steel40X();
    material.Comment = u"old comment";
    const std::string longest(kMostMaterialComment, 'w');
    PlayDialog(IDD_MATPROP, {
        "set 1356 \"" + longest + "xyz\"",
        "answer 46085 ok",
        [&longest](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT), longest); },
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_EQ(Utf8(material.Comment), longest);

    PlayDialog(IDD_MATPROP, {
        [&longest](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_MP_COMMENT, trm::FromUtf8(longest + "w").c_str());
        },
        "click ok",
        "answer 46084 ok",
        "click cancel",
    });
    ASSERT_EQ(Run(material), IDCANCEL);
    EXPECT_EQ(Utf8(material.Comment), longest);
}

// The length is what a person counts: a commentary of 245 characters outside the basic plane
// (490 UTF-16 units) is taken whole, one more refused naming 246 characters.
TEST_F(MatPropDialog, TheCommentaryIsCountedInCharacters) {
    GearMaterial material = Steel40X();
    std::u16string sigmas;
    for (int i = 0; i < kMostMaterialComment; ++i)
        sigmas += u"\U0001D70E";
    PlayDialog(IDD_MATPROP, {
        [&sigmas](HWND dialog) { SetDlgItemTextW(dialog, IDC_MP_COMMENT, sigmas.c_str()); },
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_TRUE(std::u16string(material.Comment.GetString()) == sigmas);

    PlayDialog(IDD_MATPROP, {
        [&sigmas](HWND dialog) { SetDlgItemTextW(dialog, IDC_MP_COMMENT, (sigmas + u"\U0001D70E").c_str()); },
        "click ok",
        "answer 46084 ok",
        "click cancel",
    });
    ASSERT_EQ(Run(material), IDCANCEL);
    const auto boxes = EventsOf("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("and this one has 246"), std::string::npos) << boxes.back();
}

// The edit stops typing where the table's cut stops, both counting characters: 245 characters
// outside the basic plane (490 UTF-16 units) are typed whole without a word, one more is not
// taken; a Russian commentary stops at 245 letters; a paste past the limit keeps what fits,
// never half a character; an insertion in the middle of a full commentary is not taken, the
// text around it kept. Opened again, the commentary stands whole and takes nothing more.
TEST_F(MatPropDialog, TheCommentaryEditStopsAtTheCharactersTheTableStores) {
    std::string sigmas, letters;
    for (int i = 0; i < kMostMaterialComment; ++i) {
        sigmas += "\U0001D70E";
        letters += "ж";
    }
    const std::string full = "answer 46085 ok";
    const struct {
        std::string typed, kept;
        bool told;
    } cases[] = {
        {sigmas, sigmas, false},
        {sigmas + "\U0001D70E", sigmas, true},
        {letters + "жж", letters, true},
        {letters.substr(0, 2 * (kMostMaterialComment - 1)) + "\U0001D70E\U0001D70E",
         letters.substr(0, 2 * (kMostMaterialComment - 1)) + "\U0001D70E", true},
    };
    for (const auto& c : cases) {
        GearMaterial material = Steel40X();
        std::vector<DialogStep> steps = {"set 1356 \"" + c.typed + "\""};
        if (c.told)
            steps.push_back(full);
        steps.push_back("click ok");
        PlayDialog(IDD_MATPROP, steps);
        ASSERT_EQ(Run(material), IDOK) << c.kept.size();
        EXPECT_EQ(Utf8(material.Comment), c.kept);
    }

    GearMaterial material = Steel40X();
    material.Comment = trm::FromUtf8(sigmas).c_str();
    PlayDialog(IDD_MATPROP, {
        [](HWND dialog) {
            HWND edit = GetDlgItem(dialog, IDC_MP_COMMENT);
            SendMessageW(edit, EM_SETSEL, 10, 10);
            SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"ab"));
        },
        full,
        [&sigmas](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT), sigmas); },
        "set 1356 \"" + sigmas + "w\"",
        full,
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_EQ(Utf8(material.Comment), sigmas);
}

// A copied steel shows the description of the values it was copied with; the values changed,
// that text is not kept as the new steel's comment, so its description follows its own values.
TEST_F(MatPropDialog, ADescriptionOfTheValuesBeforeIsNotKept) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {"set 1350 \"300\"", "click ok"});
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_TRUE(material.Comment.IsEmpty());
    TrmStringW description;
    DescribeGearMaterial(material, description, false);
    EXPECT_NE(Utf8(description).find("Hardness of surface: 300 HB"), std::string::npos) << Utf8(description);
}

// While the commentary is the description generated for the values shown, it follows them as
// they are typed and chosen; a commentary written by hand stays as written.
TEST_F(MatPropDialog, AGeneratedDescriptionFollowsTheValuesTypedOverIt) {
    GearMaterial material = Steel40X();
    std::string followed;
    PlayDialog(IDD_MATPROP, {
        "set 1350 \"300\"",
        "choose 1349 2",
        [&](HWND dialog) { followed = ItemText(dialog, IDC_MP_COMMENT); },
        "set 1356 \"Forged in Tula\"",
        "set 1350 \"310\"",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT), "Forged in Tula"); },
        "click cancel",
    });
    EXPECT_EQ(Run(material), IDCANCEL);
    EXPECT_NE(followed.find("Hardness of surface: 300 HB"), std::string::npos) << followed;
    EXPECT_NE(followed.find("Method of heat treatment: Volume hardening"), std::string::npos) << followed;
}

// Text pasted into a number edit past the typing filter is named and refused; the record
// takes nothing until every number edit holds a number.
TEST_F(MatPropDialog, PastedTextThatIsNoNumberIsRefused) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {
        "set 1352 \"abc\"",
        "click ok",
        "answer 46001 ok",
        "set 1352 \"1e400\"",
        "click ok",
        "answer 46001 ok",
        "set 1352 \"35\"",
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.H_K, 35);
}

// A number no steel has and an empty steel sort are refused on OK, the field named in the
// session's language and given the focus; the record takes nothing until each is mended.
TEST_F(MatPropDialog, ValuesNoSteelHasAndAnEmptyNameAreRefused) {
    struct Case {
        const char* set;
        const char* answer;
        int field;
        const char* mend;
    };
    const Case cases[] = {
        {"set 1350 \"-245\"", "answer 46008 ok", IDC_MP_H0, "set 1350 \"250\""},
        // Hardness is bounded by its unit: 1500 HB and 250 HRC are no steel's, 90 HRC neither.
        {"set 1350 \"1500\"", "answer 46008 ok", IDC_MP_H0, "set 1350 \"250\""},
        {"choose 1351 \"HRC\"", "answer 46008 ok", IDC_MP_H0, "choose 1351 \"HB\""},
        {"set 1352 \"90\"", "answer 46008 ok", IDC_MP_HK, "set 1352 \"30\""},
        {"set 1020 \"0\"", "answer 46008 ok", IDC_MP_SF, "set 1020 \"1.8\""},
        {"set 1020 \"1e300\"", "answer 46008 ok", IDC_MP_SF, "set 1020 \"1.8\""},
        {"set 1358 \"1e-320\"", "answer 46008 ok", IDC_MP_SIGT, "set 1358 \"560\""},
        {"set 1348 \" \"", "answer 46010 ok", IDC_MP_QUALITY, "set 1348 \"40Х\""},
    };
    GearMaterial material = Steel40X();
    std::vector<DialogStep> steps;
    for (const Case& c : cases) {
        const int field = c.field;
        steps.insert(steps.end(), {c.set, "click ok", c.answer,
                                   DialogStep([&material, field](HWND dialog) {
                                       EXPECT_EQ(GetFocus(), GetDlgItem(dialog, field)) << field;
                                       EXPECT_EQ(material.H_0, 245);
                                   }),
                                   c.mend});
    }
    steps.push_back("click ok");
    PlayDialog(IDD_MATPROP, steps);
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.H_0, 250);
    EXPECT_EQ(material.S_F, 1.8);
    EXPECT_EQ(material.SIG_T, 560);

    std::string told;
    trm::SetUiLanguage(0x0419);
    PlayDialog(IDD_MATPROP, {"set 1020 \"0\"", "click ok"});
    Driver().OnMessageBox([&told](const trm::MessageBoxWait& wait) {
        told = trm::ToUtf8(wait.text);
        return IDOK;
    });
    PlayDialog(IDD_MATPROP, {"click cancel"});
    EXPECT_EQ(Run(material), IDCANCEL);
    trm::SetUiLanguage(0x0409);
    EXPECT_NE(told.find("Поле «S_F» не может принять \"0\": введите число от 1 до 10"), std::string::npos) << told;
}

TEST_F(MatPropDialog, ClearResetsTheFieldsButNotTheCheckBoxes) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {
        "click 1022",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_MP_QUALITY), "Steel sort");
            for (int id : {IDC_MP_H0, IDC_MP_HK, IDC_MP_SF, IDC_MP_SIGFLIMB, IDC_MP_SIGFST, IDC_MP_SIGT})
                EXPECT_EQ(ItemText(dialog, id), "0") << id;
            EXPECT_EQ(ItemText(dialog, IDC_MP_YG), "1");
            EXPECT_EQ(ItemText(dialog, IDC_MP_YD), "1");
            EXPECT_EQ(ItemText(dialog, IDC_MP_COMMENT), "");
            EXPECT_EQ(ItemText(dialog, IDC_MP_TT), "Normalizing");
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MP_NO_TREATMENT), static_cast<UINT>(BST_UNCHECKED));
        },
        "click cancel",
    });
    EXPECT_EQ(Run(material), IDCANCEL);
}

// "Select..." proposes from the hardnesses shown: a nitrided steel with a 30 HRC core gets 650.
TEST_F(MatPropDialog, SelectTakesTheRecommendedValuesOnlyOnOk) {
    GearMaterial material = Steel40X();
    PlayDialog(IDD_MATPROP, {
        "click 1386",
        "dialog 165\n click cancel\nend",
        [](HWND dialog) { EXPECT_EQ(ItemText(dialog, IDC_MP_SIGFLIMB), "430"); },
        "click 1386",
        "dialog 165\n choose 1387 2\n choose 1388 5\n check 1395 on\n click ok\nend",
        [](HWND dialog) {
            EXPECT_EQ(ItemText(dialog, IDC_MP_SIGFLIMB), "650");
            EXPECT_EQ(ItemText(dialog, IDC_MP_SIGFST), "2000");
            EXPECT_EQ(ItemText(dialog, IDC_MP_YD), "1");
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MP_NO_TREATMENT), static_cast<UINT>(BST_CHECKED));
            EXPECT_FALSE(Enabled(dialog, IDC_MP_YD));
        },
        "click ok",
    });
    ASSERT_EQ(Run(material), IDOK);
    EXPECT_EQ(material.SIG_Flimb, 650);
    EXPECT_EQ(material.Y_d, 1);
}

}  // namespace
}  // namespace involca::test
