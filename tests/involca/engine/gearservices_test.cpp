// The dialogs' shared services: numbers as texts both ways, parser items as texts, the
// calculator debug switch, the material description and the tool bars of image buttons.
#include <gtest/gtest.h>

#include "dialogs/dlgservices.h"
#include "engine/gearservices.h"
#include "involcatest.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "trmgeometry.h"
#include "win/afxcmn.h"

namespace involca::test {
namespace {

// Text that is no number reads as 0, so the result alone cannot tell it from a typed zero. The
// formatting and resource functions come in two forms, one filling the caller's text and returning
// it, the other returning a text of its own.
TEST_F(InvolcaTest, NumbersReadWithEitherSeparatorAndShowWithG) {
    EXPECT_EQ(ParseDouble(u"2,5"), 2.5);
    EXPECT_EQ(ParseDouble(u"2.5"), 2.5);
    EXPECT_EQ(ParseDouble(u"steel"), 0);
    EXPECT_EQ(ParseInt(u"42"), 42);
    TrmStringW text;
    EXPECT_EQ(Utf8(FormatDouble(text, 1.125)), "1.125");
    // The caller's text holds the same digits as the returned one.
    EXPECT_EQ(Utf8(text), "1.125");
    EXPECT_EQ(Utf8(FormatDouble(100)), "100");
    EXPECT_EQ(Utf8(FormatDouble(1e-6)), "1e-06");
    EXPECT_EQ(Utf8(LoadResourceText(text, IDS_UNIT_HB)), "HB");
    EXPECT_EQ(Utf8(LoadResourceText(IDS_UNIT_HV)), "HV");
}

// A number said in words is written out in full, as a person writes it: the torque's top was
// said "1e+07 N·m". Each is said again in a Russian session with its comma; a stored value is
// said as held, so that 5.0000001 teeth do not read "5".
TEST_F(InvolcaTest, NumbersInWordsAreWrittenOutInFull) {
    // Seven digits matter here: the %g form would turn 1234567 into 1.23457e+06 and lose the last
    // ones.
    const struct {
        double value;
        const char *english, *russian;
    } numbers[] = {
        {1e7, "10000000", "10000000"},       {1e6, "1000000", "1000000"},        {1e-6, "0.000001", "0,000001"},
        {-5e-5, "-0.00005", "-0,00005"},     {1234567, "1234567", "1234567"},    {-1000.71, "-1000.71", "-1000,71"},
        {87.5, "87.5", "87,5"},              {0.01, "0.01", "0,01"},             {0, "0", "0"},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(Utf8(FormatNumberInWords(n.value)), n.english);
        // The language is shared by the whole session, so it is set back before the next number.
        // The checks between are EXPECTs, which do not leave the test and skip that.
        trm::SetUiLanguage(0x0419);
        EXPECT_EQ(Utf8(FormatNumberInWords(n.value)), n.russian);
        trm::SetUiLanguage(0x0409);
    }
}

TEST_F(InvolcaTest, ParserItemsGoToAndFromText) {
    TmParamItem number;
    number.SetDouble(0.5);
    TmParamItem text;
    text.SetText(u"9-B");
    TmParamItem point;
    point.SetPoint(TmGePoint3d(1, 2, 3));
    TrmStringW shown;
    ParamItemToText(shown, number);
    EXPECT_EQ(Utf8(shown), "0.5");
    ParamItemToText(shown, text);
    EXPECT_EQ(Utf8(shown), "9-B");
    // A point has no text form, and the text left from the item before must be cleared.
    ParamItemToText(shown, point);
    EXPECT_EQ(Utf8(shown), "");

    // The item's kind decides how the text is read: a number item parses it, a text item keeps it
    // as typed.
    SetParamItemFromText(u"2,5", number);
    EXPECT_EQ(number.number, 2.5);
    SetParamItemFromText(u"7-C", text);
    EXPECT_EQ(Utf8(text.text), "7-C");
    // A point item becomes a number item, but its value is -0.12345 and not the 12 typed.
    SetParamItemFromText(u"12", point);
    EXPECT_EQ(point.kind, kTmParamNumber);
    EXPECT_EQ(point.number, -0.12345);
}

TEST_F(InvolcaTest, DebugSwitchIsWrittenOffWhenAbsent) {
    EXPECT_FALSE(IsCalculatorDebugMode());
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"Involca.dll");
    // Starting at -1 shows that the 0 read next was really stored by the first query of the
    // switch.
    INT stored = -1;
    EXPECT_TRUE(section->readInt(u"CalculatorDebugMode", stored));
    EXPECT_EQ(stored, 0);
    // Any nonzero value should count as on, so 2 is used and not 1. The second query must see it,
    // so the first answer may not be cached.
    section->writeInt(u"CalculatorDebugMode", 2);
    section->Release();
    EXPECT_TRUE(IsCalculatorDebugMode());
}

// An empty comment or the force flag makes the description be composed from the material's codes
// and hardnesses. Otherwise the comment is returned unchanged.
TEST_F(InvolcaTest, DescriptionIsTheCommentUnlessForcedOrMissing) {
    GearMaterial material;
    TrmStringW text;
    DescribeGearMaterial(material, text, false);
    EXPECT_EQ(Utf8(text),
              "Method of heat treatment: Normalizing\r\nHardness of surface: 0 HRC\r\nHardness of heart: 0 HRC\r\n"
              "Half-product making: Forging");
    material.Comment = u"kept";
    DescribeGearMaterial(material, text, false);
    EXPECT_EQ(Utf8(text), "kept");
    material.TT = 9;  // a code without a text
    DescribeGearMaterial(material, text, true);
    // The unknown code leaves its value blank but keeps the line. Finding the text at position 0
    // tests only the beginning.
    EXPECT_EQ(Utf8(text).rfind("Method of heat treatment: \r\n", 0), 0u);
}

TEST_F(InvolcaTest, ToolBarButtonsWithoutACommandAreSeparators) {
    InvolcaResourceScope resources;
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_MATERIALS));
    CToolBar bar;
    const int images[] = {8, 9, 0, 6};
    // The zero command at index 2 is what makes that button a separator.
    const UINT commands[] = {ID_MAT_NEW, ID_MAT_DELETE, 0, ID_MAT_EDIT};
    ASSERT_TRUE(CreateDialogToolBar(bar, dialog, IDC_MAT_TOOLBAR, 4, images, commands));
    ASSERT_EQ(bar.GetButtonCount(), 4);
    for (int i = 0; i < 4; ++i) {
        TBBUTTON button{};
        bar.GetButton(i, &button);
        EXPECT_EQ((button.fsStyle & TBSTYLE_SEP) != 0, i == 2) << i;
    }
    RECT place;
    RECT client;
    dialog.GetDlgItem(IDC_MAT_TOOLBAR)->GetWindowRect(&place);
    bar.GetWindowRect(&client);
    // The bar takes the width of the control that marks its place, whose height is then 21.
    EXPECT_EQ(place.right - place.left, client.right - client.left);
    EXPECT_EQ(place.bottom - place.top, 15 + 6);
    CToolBar none;
    // No control has the id 4242, so there is no place for a bar and creation reports failure.
    EXPECT_FALSE(CreateDialogToolBar(none, dialog, 4242, 0, ID_GEAR_HELP));
    // The bar goes first, because destroying the dialog would destroy its child windows too.
    bar.DestroyWindow();
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace involca::test
