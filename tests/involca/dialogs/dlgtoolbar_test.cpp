// The picture palette: its two picture sets, the index of the picture clicked, and no choice
// for Escape, Enter or a set it does not know.
#include <gtest/gtest.h>

#include "dialogs/dlgservices.h"
#include "dialogs/dlgtoolbar.h"
#include "involcatest.h"
#include "resource.h"

namespace involca::test {
namespace {

class PictureTest : public InvolcaTest {
protected:
    INT_PTR Run(INT kind) {
        InvolcaResourceScope resources;
        CdlgToolBar palette(kind, nullptr, 1, 0, 0);
        return palette.DoModal();
    }
};

TEST_F(PictureTest, ThePictureClickedIsTheResult) {
    const struct {
        INT kind;
        UINT command;
        INT_PTR index;
        SIZE size;  // the palette: its pictures with their button margins, and a frame of 6
    } cases[] = {
        {kPaletteSpurSchemes, 35113, 8, {3 * (45 + 7) + 6, 3 * (45 + 6) + 6}},
        {kPaletteBevelSchemes, 35100, 0, {5 * (75 + 7) + 6, 50 + 6 + 6}},
        {kPaletteSpurSchemes, 35109, 4, {3 * (45 + 7) + 6, 3 * (45 + 6) + 6}},
    };
    for (const auto& c : cases) {
        PlayDialog(IDD_PICTURES, {
            [&c](HWND palette) {
                RECT box;
                GetWindowRect(palette, &box);
                EXPECT_EQ(box.right - box.left, c.size.cx) << c.command;
                EXPECT_EQ(box.bottom - box.top, c.size.cy) << c.command;
            },
            "press 1343 " + std::to_string(c.command),
        });
        EXPECT_EQ(Run(c.kind), c.index) << c.command;
    }
}

// Closing without a choice gives no index, so that callers keep their picture (Escape and
// Enter used to answer 2 and 1, read as the third and second pictures).
TEST_F(PictureTest, ClosingWithoutAChoiceGivesNoPicture) {
    for (const char* key : {"key esc", "key enter"}) {
        PlayDialog(IDD_PICTURES, {key});
        EXPECT_EQ(Run(kPaletteSpurSchemes), kPaletteNoChoice) << key;
    }
    EXPECT_EQ(Run(3), kPaletteNoChoice);  // an unknown set closes at once

    PlayDialog(IDD_PICTURES, {"key esc"});
    EXPECT_EQ(ChoosePicture(kPaletteBevelSchemes, nullptr, 4), 4);
    PlayDialog(IDD_PICTURES, {"press 1343 35102"});
    EXPECT_EQ(ChoosePicture(kPaletteBevelSchemes, nullptr, 4), 2);
}

}  // namespace
}  // namespace involca::test
