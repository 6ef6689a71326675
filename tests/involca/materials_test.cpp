// The calculators take their default materials from the material database when it has them,
// through a stand-in of the material manager's contract.
#include <gtest/gtest.h>

#include <vector>

#include "bevelgearcalc.h"
#include "involcatest.h"
#include "spurgearcalc.h"
#include "tmtyp/objmanager.h"

namespace involca::test {
namespace {

// The manager is created through a factory that takes no arguments, so its contents are kept here,
// where a test can change them before it makes a calculator.
std::vector<GearMaterial> gRecords;
bool gOpens = true;

// Compares every listed value exactly and leaves out the comment, so a record that differs only in
// its comment counts as the same material.
bool SameMaterial(const GearMaterial& a, const GearMaterial& b) {
    return a.Quality == b.Quality && a.H_0 == b.H_0 && a.H_K == b.H_K && a.SIG_Flimb == b.SIG_Flimb &&
           a.Y_g == b.Y_g && a.Y_d == b.Y_d && a.S_F == b.S_F && a.SIG_FSt == b.SIG_FSt && a.SIG_T == b.SIG_T &&
           a.BM == b.BM && a.TT == b.TT && a.H_0U == b.H_0U && a.H_KU == b.H_KU;
}

class FakeMaterialManager final : public ITmGearMaterialManager {
public:
    FakeMaterialManager() { addInterface(CLSID_TmGearMaterialManager, static_cast<ITmGearMaterialManager*>(this)); }
    const CLSID* getClassID() override { return &CLSID_TmGearMaterialManager; }
    HRESULT Open() override { return gOpens ? S_OK : E_FAIL; }
    // A closed database counts as empty. FindRecord and GetRecord both go by this count, so they
    // fail as well without testing gOpens themselves.
    INT GetCount() override { return gOpens ? static_cast<INT>(gRecords.size()) : 0; }
    HRESULT FindRecord(INT& index, const GearMaterial& material, INT start) override {
        for (INT i = start; i < GetCount(); ++i) {
            if (SameMaterial(gRecords[i], material)) {
                // The index is written only on a match; after a failed search the caller's value
                // is unchanged.
                index = i;
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT GetRecord(GearMaterial& material, INT index) override {
        if (index < 0 || index >= GetCount())
            return E_FAIL;
        material = gRecords[index];
        return S_OK;
    }
};

HRESULT CreateFake(ITmObject** out) {
    *out = new FakeMaterialManager();
    return S_OK;
}

class Materials : public InvolcaTest {
protected:
    void SetUp() override {
        InvolcaTest::SetUp();
        // Has to come before a test makes its calculator, because the default materials are
        // settled by the time the factory returns.
        gpTmObjManager->registerClass(CLSID_TmGearMaterialManager, CreateFake, nullptr, -1, nullptr, 0);
        GearMaterial other;
        other.Quality = u"45";
        other.H_0 = 200;
        other.H_0U = 1;
        other.TT = 0;
        // The only record differs from the default materials, so a test that wants them found must
        // add them itself.
        gRecords = {other};
        gOpens = true;
    }
    void TearDown() override {
        gRecords.clear();
        InvolcaTest::TearDown();
    }
};

TEST_F(Materials, DefaultsNotInTheDatabaseGiveWayToItsFirstRecord) {
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    EXPECT_EQ(Display(calculator, kSpQuality), "45");
    // The offset of one material step reaches the second material, which must have been replaced
    // as well.
    EXPECT_EQ(Number(calculator, kSpH0 + kSpMaterialStep), 200.0);
}

TEST_F(Materials, DefaultsFoundInTheDatabaseStay) {
    GearMaterial spur = DefaultSpurMaterial();
    spur.Comment = u"comments are not compared";
    // The default goes in behind the record "45", so it is found at index 1. The hardness stays 58
    // instead of becoming the first record's 200, and the record's comment is not taken over.
    gRecords.push_back(spur);
    ITmGearCalculator* calculator = Make(CreateSpurGearCalc);
    EXPECT_EQ(Number(calculator, kSpH0), 58.0);
    EXPECT_EQ(Display(calculator, kSpMatComment), "");
}

TEST_F(Materials, AClosedOrEmptyDatabaseLeavesTheDefaults) {
    gOpens = false;
    EXPECT_EQ(Number(Make(CreateBevelGearCalc), 329), 54.0);
    // Opened again so that the second half tests an empty list alone; both cases must leave the
    // value at 54.
    gOpens = true;
    gRecords.clear();
    EXPECT_EQ(Number(Make(CreateBevelGearCalc), 329), 54.0);
}

}  // namespace
}  // namespace involca::test
