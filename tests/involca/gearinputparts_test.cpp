// What the gear input dialogs share: without the material database each of them tells the user
// and ends before anything is shown.
#include <gtest/gtest.h>

#include "involcatest.h"

namespace involca::test {
namespace {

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
        EXPECT_EQ(dialog.run(calc, nullptr), 1);
    }
}

}  // namespace
}  // namespace involca::test
