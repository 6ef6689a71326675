// What the gear input dialogs share: without the material database each of them tells the user
// and ends before anything is shown; "More..." and "Less..." fit the window to what it shows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "involcatest.h"
#include "resource.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/window.h"

namespace involca::test {
namespace {

// Drives the gear input dialogs from tables whose rows pair a calculator factory with the function
// that shows its dialog, so one loop body tests each row. Answers and steps are queued before that
// function is called, because the dialog runs and ends inside the call. The first test leaves the
// material database unregistered; the second registers it first so that the dialogs open.
class MaterialPair : public InvolcaTest {};

TEST_F(MaterialPair, AMissingDatabaseEndsTheDialogWithItsMessage) {
    const struct {
        const char* name;
        HRESULT (*factory)(ITmObject**);
        INT (*run)(ITmGearCalculator*, HWND);
    } dialogs[] = {
        {"spur design", CreateSpurGearCalc, ShowSpurCalcInputDialog},
        {"spur check", CreateSpurGearTest, ShowSpurTestInputDialog},
        {"bevel strength", CreateBevelGearCalc, ShowBevelInitDialog},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        ITmGearCalculator* calc = Make(dialog.factory);
        Script("answer 45336 ok\n");
        // The same 1 comes back when a dialog is cancelled in the next test, so the result alone
        // does not tell the two endings apart.
        EXPECT_EQ(dialog.run(calc, nullptr), 1);
    }
}

// Expanded, the window ends 4 pixels below its last control, a drop-down list's closed field;
// collapsed, 4 pixels below "OK".
TEST_F(MaterialPair, MoreAndLessEndTheWindowBelowWhatItShows) {
    RegisterMaterialDatabase();
    const struct {
        const char* name;
        UINT dialog;
        int more;
        int last;
        HRESULT (*factory)(ITmObject**);
        INT (*run)(ITmGearCalculator*, HWND);
    } dialogs[] = {
        {"spur design", IDD_SPUR_CALC, IDC_SC_MORE, IDC_SC_CLEAN2, CreateSpurGearCalc, ShowSpurCalcInputDialog},
        {"spur check", IDD_SPUR_TEST, IDC_ST_MORE, IDC_ST_CLEAN2, CreateSpurGearTest, ShowSpurTestInputDialog},
        {"bevel strength", IDD_BEVEL_INIT, IDC_BI_MORE, IDC_BI_CLEAN2, CreateBevelGearCalc, ShowBevelInitDialog},
        {"bevel geometry", IDD_BEVEL_GEOM, IDC_BG_MORE, IDC_BG_L_X2, CreateBevelGearGeom, ShowBevelGeomDialog},
    };
    // Distance from a control's bottom edge to the client area's: 300 against 296 gives 4, and a
    // control cut off by the window gives a negative number.
    auto gap = [](HWND dialog, int id) {
        HWND control = GetDlgItem(dialog, id);
        RECT place;
        RECT client;
        GetWindowRect(control, &place);
        // The rectangle is mapped as two points, from screen to client coordinates, to be
        // comparable with the client rectangle.
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
        GetClientRect(dialog, &client);
        WCHAR kind[16] = {};
        // A combo box gets its bottom recomputed from its closed field: top 200 and field height
        // 16 give 220.
        GetClassNameW(control, kind, 16);
        if (std::u16string_view(kind) == u"ComboBox")
            place.bottom = place.top + static_cast<LONG>(SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 4;
        return client.bottom - place.bottom;
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        const int more = d.more;
        const int last = d.last;
        // The same button is clicked twice: the first click must expand the dialog, the second
        // collapse it.
        PlayDialog(d.dialog, {
            "click " + std::to_string(more),
            [&](HWND dialog) { EXPECT_EQ(gap(dialog, last), 4); },
            "click " + std::to_string(more),
            [&](HWND dialog) { EXPECT_EQ(gap(dialog, IDOK), 4); },
            "click cancel",
        });
        EXPECT_EQ(d.run(Make(d.factory), nullptr), 1);
    }
}

}  // namespace
}  // namespace involca::test
