// The calculators take their default materials from the material database when it has them.
#include <gtest/gtest.h>

#include "engine/bevelgearcalc.h"
#include "engine/spurgearcalc.h"
#include "involcatest.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"

namespace involca::test {
namespace {

// Registers the material manager's class, so that calculators can create one, and holds a manager
// of its own through which the tests edit the records. A calculator picks its materials when it is
// made, so each test changes the database first.
class Materials : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        gpTmObjManager->registerClass(CLSID_TmGearMaterialManager, CreateGearMaterialManager, nullptr, -1, nullptr, 0);
        ITmObject* object = nullptr;
        CreateGearMaterialManager(&object);
        m_manager = dynamic_cast<ITmGearMaterialManager*>(object);
        ASSERT_EQ(m_manager->Open(), S_OK);
    }
    // The manager is released before the base fixture takes down what it was created in.
    void TearDown() override {
        m_manager->Release();
        InvolcaTest::TearDown();
    }

    ITmGearMaterialManager* m_manager = nullptr;
};

TEST_F(Materials, DefaultsNotInTheDatabaseGiveWayToItsFirstRecord) {
    GearMaterial other;
    other.Quality = u"45";
    other.H_0 = 200;
    other.H_0U = 1;
    ASSERT_EQ(m_manager->SetRecord(other, 0), S_OK);  // the seeded spur steel
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    EXPECT_EQ(Display(calculator, kSpQuality), "45");
    // Adding the step to a field's id reaches the same field of the other material, so both are
    // seen to be replaced.
    EXPECT_EQ(Number(calculator, kSpH0 + kSpMaterialStep), 200.0);
}

TEST_F(Materials, DefaultsFoundInTheDatabaseStay) {
    GearMaterial spur;
    ASSERT_EQ(m_manager->GetRecord(spur, 0), S_OK);
    spur.Comment = u"comments are not compared";
    ASSERT_EQ(m_manager->SetRecord(spur, 0), S_OK);
    // The appended copy differs from the default only in its comment, and the first row is then
    // made another steel. The search must therefore look past row 0 and ignore comments.
    INT row = -1;
    ASSERT_EQ(m_manager->AppendRecord(spur, row), S_OK);  // found, but not in the first row
    GearMaterial first = spur;
    first.Quality = u"45";
    ASSERT_EQ(m_manager->SetRecord(first, 0), S_OK);
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    EXPECT_EQ(Number(calculator, kSpH0), 58.0);
    // Both rows written above carry a comment, so an empty one shows that the default was kept and
    // not loaded from a record.
    EXPECT_EQ(Display(calculator, kSpMatComment), "");
    ITmGearCalculator* bevel = Make(CreateBevelGearCalc);
    EXPECT_EQ(Number(bevel, 329), 54.0);
    EXPECT_EQ(Number(bevel, 330), 245.0);
}

TEST_F(Materials, NoOrAnEmptyDatabaseLeavesTheDefaults) {
    GearMaterial other;
    other.Quality = u"45";
    // With each record now a different steel, the default value 54 can appear only if no record
    // was used.
    for (INT row = m_manager->GetCount() - 1; row >= 0; --row)
        m_manager->SetRecord(other, row);
    trmSetPlatformDatabase(nullptr);
    EXPECT_EQ(Number(Make(CreateBevelGearCalc), 329), 54.0);
    ITmDatabase* database = nullptr;
    ASSERT_EQ(trmOpenMemoryDatabase(&database), S_OK);
    trmSetPlatformDatabase(database);
    database->Release();
    ITmObject* object = nullptr;
    CreateGearMaterialManager(&object);
    auto* fresh = dynamic_cast<ITmGearMaterialManager*>(object);
    ASSERT_EQ(fresh->Open(), S_OK);
    // Opening may have seeded the new database, so it is emptied from the front until no record is
    // left.
    while (fresh->GetCount() > 0)
        fresh->DeleteRecord(0);
    fresh->Release();
    EXPECT_EQ(Number(Make(CreateBevelGearCalc), 329), 54.0);
}

}  // namespace
}  // namespace involca::test
