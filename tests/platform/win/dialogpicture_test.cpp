// The checks of a dialog's picture (trm::test::DialogPictureFaults) find what a broken dialog
// would show: a control that does not draw its text or its picture, a character the font lacks,
// a colour that is not painted, a Russian run without Russian texts; and TextFitFaults a text
// cut by its control or a column, controls on one another and texts that run into the next.
#include <gtest/gtest.h>

#include <functional>

#include "sampledialog.h"
#include "trmtest/dialogpicture.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/textcheck.h"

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

// A list view in place of the sample's list box, with columns of these captions and widths.
HWND ListInPlaceOfTheListBox(HWND dialog, const std::vector<std::pair<const char16_t*, int>>& columns) {
    HWND box = GetDlgItem(dialog, IDC_S_LIST);
    RECT place;
    GetWindowRect(box, &place);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
    ShowWindow(box, SW_HIDE);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1200)), nullptr, nullptr);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(columns[i].first);
        column.cx = columns[i].second;
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    return list;
}

// A row of one cell in the list, with the list's label tips on or off.
void AddCell(HWND list, const char16_t* text, bool tips) {
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_LABELTIP, tips ? LVS_EX_LABELTIP : 0);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// A multi-line edit of two lines' height in place of the sample's list box, holding six lines.
void LinesInPlaceOfTheListBox(HWND dialog, DWORD style) {
    HWND box = GetDlgItem(dialog, IDC_S_LIST);
    RECT place;
    GetWindowRect(box, &place);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
    ShowWindow(box, SW_HIDE);
    CreateWindowExW(0, u"Edit", u"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix",
                    WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | style, place.left, place.top, place.right - place.left,
                    28, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1201)), nullptr, nullptr);
}

// Twenty items more in the sample's list box, more than its box holds.
void FillTheListBox(HWND dialog) {
    for (int i = 0; i < 20; ++i)
        SendDlgItemMessageW(dialog, IDC_S_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Bend"));
}

// The right end of a control's drawn text, in the dialog's coordinates.
LONG TextEnd(HWND dialog, HWND control) {
    trm::RenderWindow(dialog);
    for (const trm::DrawItem& item : *trm::WindowPicture(control)) {
        if (item.kind != trm::DrawItem::Kind::Text)
            continue;
        POINT end{trm::TextLineBoxes(item).front().right, 0};
        MapWindowPoints(control, dialog, &end, 1);
        return end.x;
    }
    return 0;
}

// Beyond labels and buttons: the text a closed combo box shows, a combo box's item its open
// list (as wide as its dropped width) would cut, a list's column headers (a hidden column and a
// list that shows cut texts as tips aside) and its cells, the lines of a multi-line edit and the
// items of a list box beyond a box that shows no scroll bar, controls standing on one another,
// and a label whose text runs into the next control.
TEST_F(DialogPictureTest, ClosedCombosHeadersOverlapsAndCrowdedTextsAreFaults) {
    static constexpr const char16_t* kLongChoice = u"A choice far too long for its box";
    const struct {
        const char* what;
        std::function<void(HWND)> breakIt;
        const char* fault;  // null: none
    } cases[] = {
        {"a choice cut by its combo box",
         [](HWND d) {
             const LRESULT added = SendDlgItemMessageW(d, IDC_S_KIND, CB_ADDSTRING, 0,
                                                       reinterpret_cast<LPARAM>(u"A choice far too long for its box"));
             SendDlgItemMessageW(d, IDC_S_KIND, CB_SETCURSEL, static_cast<WPARAM>(added), 0);
         },
         "control 1104 (ComboBox): \"A choice far too long for its box\" does not fit in it"},
        {"an item the combo box's open list would cut",
         [](HWND d) {
             SendDlgItemMessageW(d, IDC_S_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLongChoice));
         },
         "control 1104 (ComboBox): the item \"A choice far too long for its box\" does not fit in its open list"},
        {"an open list wider than the dialog",
         [](HWND d) {
             RECT client{};
             GetClientRect(d, &client);
             SendDlgItemMessageW(d, IDC_S_KIND, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(client.right + 40), 0);
             SendDlgItemMessageW(d, IDC_S_KIND, CB_SHOWDROPDOWN, TRUE, 0);
         },
         "runs out of the dialog"},
        {"an item the combo box's dropped width shows",
         [](HWND d) {
             SendDlgItemMessageW(d, IDC_S_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLongChoice));
             SendDlgItemMessageW(d, IDC_S_KIND, CB_SETDROPPEDWIDTH, 300, 0);
         },
         nullptr},
        {"a cut column header",
         [](HWND d) { ListInPlaceOfTheListBox(d, {{u"", 0}, {u"A heading far too long", 40}, {u"Kind", 40}}); },
         "control 1200 (SysListView32): the column header \"A heading far too long\" does not fit in its column"},
        {"a cut header of a list with label tips",
         [](HWND d) {
             HWND list = ListInPlaceOfTheListBox(d, {{u"A heading far too long", 40}});
             SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_LABELTIP, LVS_EX_LABELTIP);
         },
         nullptr},
        {"a cell cut by its column, though the list has label tips",
         [](HWND d) { AddCell(ListInPlaceOfTheListBox(d, {{u"Value", 60}}), u"Drawn or cold-rolled", true); },
         "control 1200 (SysListView32): the cell text \"Drawn or cold-rolled\" does not fit in its column"},
        {"a cell that its column holds", [](HWND d) { AddCell(ListInPlaceOfTheListBox(d, {{u"Value", 200}}), u"Drawn", false); },
         nullptr},
        {"lines cut by an edit without a scroll bar", [](HWND d) { LinesInPlaceOfTheListBox(d, 0); },
         "control 1201 (Edit): \"onetwothreefourfivesix\" does not fit in it"},
        {"lines an edit's scroll bar reaches", [](HWND d) { LinesInPlaceOfTheListBox(d, WS_VSCROLL); }, nullptr},
        {"items a list box's scroll bar reaches", [](HWND d) { FillTheListBox(d); }, nullptr},
        {"items overflowing a list box without a scroll bar",
         [](HWND d) {
             HWND list = GetDlgItem(d, IDC_S_LIST);
             SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) & ~WS_VSCROLL);
             FillTheListBox(d);
         },
         "control 1111 (ListBox): its items do not all fit in it and it shows no scroll bar"},
        {"an edit moved onto another",
         [](HWND d) {
             RECT name;
             GetWindowRect(GetDlgItem(d, IDC_S_NAME), &name);
             MapWindowPoints(HWND_DESKTOP, d, reinterpret_cast<POINT*>(&name), 2);
             SetWindowPos(GetDlgItem(d, IDC_S_COUNT), nullptr, name.right - 10, name.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         },
         "control 1102 (Edit) and control 1103 (Edit) stand on one another"},
        {"an edit that starts where its label's text ends",
         [](HWND d) {
             HWND name = GetDlgItem(d, IDC_S_NAME);
             RECT box;
             GetWindowRect(name, &box);
             MapWindowPoints(HWND_DESKTOP, d, reinterpret_cast<POINT*>(&box), 2);
             SetDlgItemTextW(d, IDC_S_LABEL, u"Name");
             SetWindowPos(GetDlgItem(d, IDC_S_LABEL), nullptr, 0, 0, box.left - 2, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER);
             SetWindowPos(name, nullptr, TextEnd(d, GetDlgItem(d, IDC_S_LABEL)) + 1, box.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         },
         "control 1101 (Static): \"Name\" runs into control 1102 (Edit)"},
    };
    for (const auto& c : cases) {
        HWND dialog = Sample();
        ASSERT_TRUE(dialog);
        c.breakIt(dialog);
        const std::string faults = Joined(trm::test::TextFitFaults(dialog, trm::test::FitChecks::AllAndCells));
        if (c.fault)
            EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
        else
            EXPECT_EQ(faults, "") << c.what;
        DestroyWindow(dialog);
    }
}

// A combo box's open list takes its dropped width where that is wider than the field: the list
// is drawn out to it, framed, while the field keeps its width; closed, the combo is as before.
TEST_F(DialogPictureTest, AComboListOpensAsWideAsItsDroppedWidth) {
    HWND dialog = Sample();
    ASSERT_TRUE(dialog);
    HWND combo = GetDlgItem(dialog, IDC_S_KIND);
    RECT closed;
    GetWindowRect(combo, &closed);
    const LONG field = closed.right - closed.left;
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), field);
    const LONG wide = field + 80;
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(wide), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), wide);

    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const trm::Image image = trm::RenderWindow(combo);
    ASSERT_EQ(image.width, wide);
    const auto fieldHeight = static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const LONG listRow = (image.height + fieldHeight) / 2;
    EXPECT_EQ(image.At(wide - 1, listRow) & 0xFFFFFF, 0u) << "the list's frame at its far side";
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), wide);

    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    RECT after;
    GetWindowRect(combo, &after);
    EXPECT_EQ(after.right - after.left, field);
    DestroyWindow(dialog);
}

// A combo box near its dialog's right side, whose open list is wider than the room it has there:
// the list opens leftward so that the dialog cuts none of it (but never past the dialog's left
// side; a list wider than the dialog is still cut, and the text-fit check says so), the field
// stays where it was, and closed, the combo is back in its place.
TEST_F(DialogPictureTest, AWideComboListNearTheRightSideOpensLeftward) {
    HWND dialog = Sample();
    ASSERT_TRUE(dialog);
    HWND combo = GetDlgItem(dialog, IDC_S_KIND);
    RECT client, closed;
    GetClientRect(dialog, &client);
    const auto inDialog = [&](RECT& box) {
        GetWindowRect(combo, &box);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&box), 2);
    };
    inDialog(closed);
    const LONG field = closed.right - closed.left;
    const LONG fieldLeft = client.right - field - 10;
    SetWindowPos(combo, nullptr, fieldLeft, closed.top, field, closed.bottom - closed.top, SWP_NOZORDER);
    const struct {
        LONG wide;
        LONG openLeft;
    } cases[] = {{field + 60, client.right - field - 60}, {client.right + 40, 0}};
    for (const auto& c : cases) {
        SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(c.wide), 0);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        RECT open;
        inDialog(open);
        EXPECT_EQ(open.left, c.openLeft) << c.wide;
        EXPECT_EQ(open.right - open.left, c.wide);
        // The field is drawn where it stood: its frame's dark edge at its old left side.
        const trm::Image image = trm::RenderWindow(combo);
        const LONG fieldInOpen = fieldLeft - open.left;
        EXPECT_NE(image.At(fieldInOpen, 4) & 0xFFFFFF, image.At(fieldInOpen - 1, 4) & 0xFFFFFF) << c.wide;
        const bool cut = Joined(trm::test::TextFitFaults(dialog)).find("runs out of the dialog") != std::string::npos;
        EXPECT_EQ(cut, c.wide > client.right) << c.wide;
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        RECT after;
        inDialog(after);
        EXPECT_EQ(after.left, fieldLeft);
        EXPECT_EQ(after.right - after.left, field);
    }
    DestroyWindow(dialog);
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
