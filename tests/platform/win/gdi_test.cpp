#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "sampledialog.h"
#include "win/gdi.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

using GdiTest = trm::test::WindowTest;

static_assert(RGB(1, 2, 3) == 0x030201 && DT_SINGLELINE == 0x20 && DT_NOPREFIX == 0x800 && DT_CALCRECT == 0x400 &&
              SRCCOPY == 0x00CC0020 && COLOR_BTNFACE == 15 && COLOR_HIGHLIGHT == 13 && DEFAULT_GUI_FONT == 17);

// The metric is fixed: the same text measures the same on every machine.
TEST_F(GdiTest, TextMeasuresWithTheFixedMetric) {
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size;
    GetTextExtentPoint32W(dc, u"WW", 2, &size);
    EXPECT_EQ(size.cx, 12);
    EXPECT_EQ(size.cy, 13);
    HFONT big = CreateFontW(100, 0, 0, 0, FW_NORMAL, TRUE, 0, 0, 0, 0, 0, 0, 0, u"GOST 2.134 type A");
    HGDIOBJ old = SelectObject(dc, big);
    GetTextExtentPoint32W(dc, u"WW", 2, &size);
    EXPECT_EQ(size.cx, 92);
    EXPECT_EQ(size.cy, 100);
    OUTLINETEXTMETRICW outline{};
    ASSERT_EQ(GetOutlineTextMetricsW(dc, sizeof outline, &outline), sizeof outline);
    EXPECT_EQ(outline.otmMacAscent, 77);
    EXPECT_FALSE(DeleteObject(big));  // still selected
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(big));

    RECT box{0, 0, 60, 0};
    const int height = DrawTextW(dc, u"one two three four", -1, &box, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(height, 26);  // ten characters a line
    EXPECT_EQ(box.bottom, 26);
    ReleaseDC(nullptr, dc);
}

// A memory DC paints into its bitmap; blitting it records the pixels on the target.
TEST_F(GdiTest, MemoryDcPaintsItsBitmapAndBlitsIt) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 8, 8};
    FillRect(memory, &all, red);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(memory, pen);
    MoveToEx(memory, 0, 4, nullptr);
    LineTo(memory, 8, 4);
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory, 3, 4), RGB(0, 0, 255));
    BitBlt(screen, 10, 10, 8, 8, memory, 0, 0, SRCCOPY);
    const trm::DisplayList& list = *trm::RecordingOf(screen);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, trm::DrawItem::Kind::Image);
    EXPECT_EQ(list[0].image->At(2, 4), 0xFF0000FFu);
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteObject(red);
    DeleteObject(pen);
    ReleaseDC(nullptr, screen);
}

// The sample dialog rendered to PNG: the file is a PNG of the dialog's size, and the controls
// are where the template puts them.
TEST_F(GdiTest, DialogRendersToPngWithItsControlsInPlace) {
    HWND dialog = CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr,
                                     trm::test::SampleProc, 0);
    ASSERT_TRUE(dialog);
    SetDlgItemTextW(dialog, IDC_S_NAME, u"Tube");
    SendDlgItemMessageW(dialog, IDC_S_KIND, CB_SETCURSEL, 2, 0);
    CheckDlgButton(dialog, IDC_S_ENABLED, BST_CHECKED);
    const std::string path = TempDir() + "/sample.png";
    ASSERT_TRUE(trm::RenderWindowToPng(dialog, path));
    if (const char* keep = std::getenv("TRM_KEEP_PNG"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

    RECT window;
    GetWindowRect(dialog, &window);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    auto be32 = [&](std::size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    EXPECT_EQ(be32(16), window.right - window.left);
    EXPECT_EQ(be32(20), window.bottom - window.top);

    const trm::Image image = trm::RenderWindow(dialog);
    auto at = [&](int id, int dx, int dy) {
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        return image.At(rect.left - window.left + dx, rect.top - window.top + dy) & 0xFFFFFF;
    };
    EXPECT_EQ(at(IDC_S_NAME, 40, 2), 0xFFFFFFu);      // the edit's white field, right of its text
    EXPECT_EQ(at(IDOK, 4, 4), 0xF0F0F0u);             // a push button's face
    EXPECT_EQ(at(IDC_S_ENABLED, 4, 8), 0x000000u);    // the tick in the checked box
    EXPECT_EQ(at(IDC_S_LIST, 2, 2), 0xFFFFFFu);       // the list's white field
    EXPECT_EQ(image.At(window.right - window.left - 20, 10) & 0xFFFFFF, 0xBFCDDBu);  // the caption, inactive: never shown
    bool textInLabel = false;  // dark ink: the glyphs' edges are smoothed, their stems nearly black
    for (int x = 0; x < 30; ++x)
        textInLabel = textInLabel || (at(IDC_S_LABEL, x, 5) & 0xC0C0C0u) == 0;
    EXPECT_TRUE(textInLabel);

    const trm::DisplayList* ok = trm::WindowPicture(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(ok);
    bool pushFrame = false;
    bool caption = false;
    for (const trm::DrawItem& item : *ok) {
        pushFrame = pushFrame || (item.kind == trm::DrawItem::Kind::FrameControl && (item.state & DFCS_BUTTONPUSH));
        caption = caption || (item.kind == trm::DrawItem::Kind::Text && item.text == u"OK");
    }
    EXPECT_TRUE(pushFrame);
    EXPECT_TRUE(caption);
    DestroyWindow(dialog);
}

using Pixels = std::vector<std::pair<int, int>>;

// Where the dialog's picture changes when the control's text is taken away: the ink of that
// text, in the dialog's picture coordinates.
Pixels InkOf(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    WCHAR text[64] = {};
    GetWindowTextW(control, text, 64);
    const trm::Image with = trm::RenderWindow(dialog);
    SetWindowTextW(control, u"");
    const trm::Image without = trm::RenderWindow(dialog);
    SetWindowTextW(control, text);
    Pixels ink;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            if (with.At(x, y) != without.At(x, y))
                ink.emplace_back(x, y);
        }
    }
    return ink;
}

RECT PlaceOf(HWND dialog, int id) {
    RECT window;
    RECT control;
    GetWindowRect(dialog, &window);
    GetWindowRect(GetDlgItem(dialog, id), &control);
    OffsetRect(&control, -window.left, -window.top);
    return control;
}

// Every text of the sample dialog, English and Russian, is painted inside its own control and
// nowhere else: a caption too long for its button is cut at its edges. The two pictures differ
// where the texts do; the glyphs are smoothed (grey edges), not a bitmap font's.
TEST_F(GdiTest, TextsInkTheirOwnControlsInEnglishAndRussian) {
    const int texts[] = {IDC_S_LABEL, IDC_S_ENABLED, IDC_S_MIXED, IDC_S_GROUP,  IDC_S_FAST,
                         IDC_S_SLOW,  IDC_S_OFF,     IDC_S_NESTED, IDOK, IDCANCEL};
    const struct {
        LANGID language;
        const char16_t* longCaption;
        const char* keep;
    } languages[] = {{0x0409, u"Nested pipe parts...", "TRM_KEEP_PNG_EN"},
                     {0x0419, u"Вложенные детали трубы...", "TRM_KEEP_PNG_RU"}};
    std::map<int, Pixels> inks[2];
    for (int i = 0; i < 2; ++i) {
        trm::SetUiLanguage(languages[i].language);
        HWND dialog = CreateDialogParamW(trm::test::SampleModule(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr,
                                         trm::test::SampleProc, 0);
        ASSERT_TRUE(dialog);
        SetDlgItemTextW(dialog, IDC_S_NESTED, languages[i].longCaption);
        for (int id : texts) {
            inks[i][id] = InkOf(dialog, id);
            EXPECT_FALSE(inks[i][id].empty()) << id;
            const RECT place = PlaceOf(dialog, id);
            int outside = 0;
            for (const auto& [x, y] : inks[i][id])
                outside += PtInRect(&place, {x, y}) ? 0 : 1;
            EXPECT_EQ(outside, 0) << "control " << id << ", language " << languages[i].language;
        }
        const trm::Image picture = trm::RenderWindow(dialog);
        const RECT button = PlaceOf(dialog, IDC_S_NESTED);
        int left = button.right;
        int right = 0;
        for (const auto& [x, y] : inks[i][IDC_S_NESTED]) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
        EXPECT_LT(left, button.left + 6);  // the long caption, centred, runs up to both edges
        EXPECT_GT(right, button.right - 6);
        int grey = 0;
        for (const auto& [x, y] : inks[i][IDC_S_LABEL]) {
            const DWORD pixel = picture.At(x, y) & 0xFFFFFF;
            grey += pixel != 0 && pixel != 0xF0F0F0u ? 1 : 0;
        }
        EXPECT_GT(grey, 0);
        if (const char* keep = std::getenv(languages[i].keep))
            trm::WritePng(picture, keep);
        DestroyWindow(dialog);
    }
    for (int id : {IDC_S_LABEL, IDC_S_ENABLED, IDC_S_MIXED, IDC_S_GROUP, IDC_S_FAST, IDC_S_SLOW, IDC_S_NESTED, IDCANCEL})
        EXPECT_NE(inks[0][id], inks[1][id]) << id;
}

// The symbols the plug-ins' texts use are drawn as themselves, not as the box of a missing
// glyph, upright and slanted; drawings on any DC (here a bitmap) paint text the same way.
TEST_F(GdiTest, SymbolsAndCyrillicHaveGlyphsOfTheirOwn) {
    auto drawn = [](const std::u16string& text, HGDIOBJ font) {
        trm::Image white;
        white.width = 24;
        white.height = 16;
        white.pixels.assign(static_cast<std::size_t>(white.width) * white.height, 0xFFFFFFFFu);
        HBITMAP bitmap = trm::CreateBitmapFromImage(white);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, bitmap);
        SelectObject(memory, font);
        TextOutW(memory, 2, 1, text.c_str(), static_cast<int>(text.size()));
        const std::vector<DWORD> pixels = trm::ImageOf(bitmap)->pixels;
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        return pixels;
    };
    HFONT italic = CreateFontW(-11, 0, 0, 0, FW_NORMAL, TRUE, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
    for (HGDIOBJ font : {GetStockObject(DEFAULT_GUI_FONT), static_cast<HGDIOBJ>(italic)}) {
        const std::vector<DWORD> missing = drawn(u"\uE000", font);  // a private-use character no font has
        const std::vector<DWORD> blank = drawn(u" ", font);
        for (const char16_t* symbol : {u"°", u"±", u"×", u"Ø", u"№", u"«", u"»", u"·", u"β", u"δ", u"τ", u"Σ", u"☐",
                                       u"☑", u"Ж", u"ё", u"Щ", u"ß", u"\uE712", u"\uE738"}) {
            const std::vector<DWORD> pixels = drawn(symbol, font);
            EXPECT_NE(pixels, missing) << trm::ToUtf8(symbol);
            EXPECT_NE(pixels, blank) << trm::ToUtf8(symbol);
        }
        // The drawing font's diameter sign is a circle as tall as a capital, with a slash.
        EXPECT_EQ(drawn(u"\uE712", font), drawn(u"∅", font));
    }
    DeleteObject(italic);
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A script takes pictures (a module that is not loaded is reported): of a module's dialog template in a language it names (the UI
// language is the same afterwards), and of the window of a dialog block.
TEST_F(GdiTest, ScriptTakesPicturesOfTemplatesAndOpenDialogs) {
    trm::test::SampleModule();
    RecordFailures();
    const std::string dir = TempDir();
    Script("picture \"Nowhere.dll\" 500 \"" + dir + "/none.png\"\n"
           "picture \"WinUi.dll\" 500 \"" + dir + "/en.png\" en\n" +
           "picture \"WinUi.dll\" 500 \"" + dir + "/ru.png\" ru\n" +
           "dialog 500\n  picture \"" + dir + "/open.png\"\n  click cancel\nend\n");
    EXPECT_EQ(RunSample(), IDCANCEL);
    EXPECT_EQ(trm::UiLanguage(), 0x0409);
    const std::vector<char> english = FileBytes(dir + "/en.png");
    const std::vector<char> russian = FileBytes(dir + "/ru.png");
    const std::vector<char> open = FileBytes(dir + "/open.png");
    for (const auto* bytes : {&english, &russian, &open}) {
        ASSERT_GT(bytes->size(), 8u);
        EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG");
    }
    EXPECT_NE(english, russian);
    EXPECT_EQ(failures, std::vector<std::string>{"line 1: picture \"Nowhere.dll\" 500 \"" + dir +
                                                 "/none.png\": no module Nowhere.dll is loaded"});
}

// A picture of a template that is not written says why: no such dialog, or what stands in the
// way of its file.
TEST_F(GdiTest, APictureNotWrittenSaysWhy) {
    trm::test::SampleModule();
    RecordFailures();
    const std::string dir = TempDir();
    Script("picture \"WinUi.dll\" 99999 \"" + dir + "/none.png\"\n"
           "picture \"WinUi.dll\" 500 \"" + dir + "/gone/none.png\"\n"
           "picture \"WinUi.dll\" 500 \"" + dir + "\"\n"
           "picture \"WinUi.dll\" 500 \"/dev/null\"\n"
           "dialog 500\n  click cancel\nend\n");
    EXPECT_EQ(RunSample(), IDCANCEL);
    const std::string dialog = "\": no picture of dialog 500 written to ";
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "line 1: picture \"WinUi.dll\" 99999 \"" + dir + "/none.png\": WinUi.dll has no dialog 99999",
                            "line 2: picture \"WinUi.dll\" 500 \"" + dir + "/gone/none.png" + dialog + dir +
                                "/gone/none.png: its folder " + dir + "/gone does not exist",
                            "line 3: picture \"WinUi.dll\" 500 \"" + dir + dialog + dir + ": it is a folder",
                            "line 4: picture \"WinUi.dll\" 500 \"/dev/null" + dialog + "/dev/null: it is a pipe or a device"}));
}

}  // namespace
