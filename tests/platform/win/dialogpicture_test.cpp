// The checks of a dialog's picture (trm::test::DialogPictureFaults) find what a broken dialog
// would show: a control that does not draw its text or its picture, a character the font lacks,
// a colour that is not painted, a Russian run without Russian texts; and TextFitFaults a text
// cut by its control.
#include <gtest/gtest.h>

#include <functional>

#include "sampledialog.h"
#include "trmtest/dialogpicture.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

using DialogPictureTest = trm::test::WindowTest;

WNDPROC gOwnProcedure = nullptr;

// A control that paints nothing at all, as a broken owner-drawn control would; it answers
// everything else as it did.
LRESULT CALLBACK PaintNothing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return CallWindowProcW(gOwnProcedure, window, message, wParam, lParam);
}

void PaintsNothing(HWND control) {
    gOwnProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintNothing)));
}

HWND Sample() {
    return CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, trm::test::SampleProc, 0);
}

std::string Joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults)
        text += fault + "\n";
    return text;
}

TEST_F(DialogPictureTest, TheSampleDialogShowsEverythingInBothLanguages) {
    for (LANGID language : {0x0409, 0x0419}) {
        trm::SetUiLanguage(language);
        HWND dialog = Sample();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(Joined(trm::test::DialogPictureFaults(dialog, {{IDC_S_PICTURE}, {{IDC_S_LIST, RGB(255, 255, 255)}}})), "")
            << language;
        DestroyWindow(dialog);
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(DialogPictureTest, EachMissingThingIsAFault) {
    const struct {
        const char* what;
        std::function<void(HWND)> breakIt;
        trm::test::PictureExpectations expected;
        const char* fault;
    } cases[] = {
        {"a button that draws no caption",
         [](HWND d) { PaintsNothing(GetDlgItem(d, IDOK)); },
         {}, "control 1 (Button): its text \"OK\" is not drawn"},
        {"a picture control that draws no picture",
         [](HWND d) { PaintsNothing(GetDlgItem(d, IDC_S_PICTURE)); },
         {}, "its image is not drawn"},
        {"an expected icon not drawn", [](HWND) {}, {{IDC_S_LABEL}, {}}, "the icon is not drawn"},
        {"a letter the font lacks", [](HWND d) { SetDlgItemTextW(d, IDC_S_LABEL, u"Name \u4E2D"); }, {},
         "is drawn with boxes for"},
        {"a text whose letters a code page lost", [](HWND d) { SetDlgItemTextW(d, IDC_S_LABEL, u"???? ???"); }, {},
         "has lost its letters"},
        {"a colour not painted", [](HWND) {}, {{}, {{IDC_S_LIST, RGB(255, 0, 0)}}}, "the colour 0x0000FF is not painted"},
    };
    for (const auto& c : cases) {
        HWND dialog = Sample();
        ASSERT_TRUE(dialog);
        c.breakIt(dialog);
        const std::string faults = Joined(trm::test::DialogPictureFaults(dialog, c.expected));
        EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
        DestroyWindow(dialog);
    }
}

// Every label and button of the sample fits in both languages; a text that runs out of its
// control at a side, or whose lines are cut off below it, is named with its control.
TEST_F(DialogPictureTest, ATextThatDoesNotFitItsControlIsNamed) {
    for (LANGID language : {0x0409, 0x0419}) {
        trm::SetUiLanguage(language);
        HWND dialog = Sample();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(Joined(trm::test::TextFitFaults(dialog)), "") << language;
        DestroyWindow(dialog);
    }
    trm::SetUiLanguage(0x0409);
    const struct {
        int id;
        const char16_t* text;
        const char* fault;
    } cases[] = {
        {IDC_S_FAST, u"A caption far too long for it", "(Button): \"A caption far too long for it\" does not fit in it"},
        {IDOK, u"Accept every change", "control 1 (Button): \"Accept every change\" does not fit in it"},
        {IDC_S_LABEL, u"Name\nof the part\nand its kind", "(Static): \"Nameof the partand its kind\" does not fit in it"},
    };
    for (const auto& c : cases) {
        HWND dialog = Sample();
        ASSERT_TRUE(dialog);
        SetDlgItemTextW(dialog, c.id, c.text);
        const std::vector<std::string> faults = trm::test::TextFitFaults(dialog);
        ASSERT_EQ(faults.size(), 1u) << Joined(faults);
        EXPECT_NE(faults.front().find(c.fault), std::string::npos) << faults.front();
        DestroyWindow(dialog);
    }
}

TEST_F(DialogPictureTest, ARussianRunWithoutRussianTextsIsAFault) {
    trm::SetUiLanguage(0x0419);
    HWND dialog = Sample();
    ASSERT_TRUE(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SetWindowTextW(child, u"OK");
    SetWindowTextW(dialog, u"Sample");
    EXPECT_NE(Joined(trm::test::DialogPictureFaults(dialog)).find("a Russian run shows no Russian text"), std::string::npos);
    DestroyWindow(dialog);
    trm::SetUiLanguage(0x0409);
}

}  // namespace
