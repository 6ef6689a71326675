#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sampledialog.h"
#include "win/gdi.h"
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
    bool textInLabel = false;
    for (int x = 0; x < 30; ++x)
        textInLabel = textInLabel || at(IDC_S_LABEL, x, 5) == 0;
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

}  // namespace
