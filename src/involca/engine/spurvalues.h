// The values of a spur gear analysis (design or check) by id, and the strength steps that both
// spur calculators share: from the equivalent tooth numbers to the redesign estimates.
#pragma once

#include <span>

#include "gearaccuracy.h"
#include "gearchain.h"
#include "gearservices.h"
#include "tmtyp/ids.h"

// Input ids shared by the two spur calculators.
enum SpurInput : INT {
    kSpGearType = 165, kSpBeta = 166, kSpU = 167, kSpN2 = 168, kSpLh = 169, kSpModified = 170,
    kSpReversing = 171, kSpRegime = 172, kSpT2 = 173, kSpScheme = 174, kSpTR2 = 175, kSpX1 = 176,
    kSpX2 = 177, kSpC1 = 178, kSpC2 = 179, kSpTmaxTnom = 180, kSpNR2 = 181, kSpLhR = 182,
    kSpPolished = 183, kSpClean = 185, kSpSweep = 187,
    // Material fields: the pinion's id; the gear's is 13 more.
    kSpQuality = 189, kSpTT = 190, kSpH0 = 191, kSpH0U = 192, kSpHK = 193, kSpHKU = 194, kSpSigFlimb = 195,
    kSpYg = 196, kSpYd = 197, kSpSF = 198, kSpSigFSt = 199, kSpBM = 200, kSpSigT = 201,
    kSpMatComment = 305,
    // Check inputs.
    kSpAw = 229, kSpZ1 = 230, kSpZ2 = 231, kSpM = 232, kSpB1 = 233, kSpB2 = 234, kSpAccuracy = 235,
    kSpAutoAcc = 307, kSpFullAcc = 308, kSpHg = 390,
};

inline constexpr INT kSpMaterialStep = 13;
// The total contact ratio both spur calculators compute: the face's and the overlap's.
inline constexpr INT kSpTotalContactRatio = 81;

// Where the strength steps find the geometry: the design computes it (module 41, helix angle
// 52, ...), the check takes it from its inputs (232, 166, ...).
struct SpurGeometryIds {
    INT m, beta, aw, x1, z1, b1;
};

struct SpurValues {
    static constexpr INT kCount = 391;
    double v[kCount];
    TrmStringW quality[2];
    TrmStringW comment[2];
    AccuracyGrade accuracy;
    AccuracyGrade fullAccuracy;
    trmWorkID parent;
    double version = 4.0;
    SpurGeometryIds geo{};
    // The id the running calculation was entered with, and its status so far.
    INT from = 0;
    HRESULT status = S_OK;

    SpurValues();
    double& operator[](INT id) { return v[id >= 0 && id < kCount ? id : 0]; }
    double operator[](INT id) const { return v[id >= 0 && id < kCount ? id : 0]; }
    INT Int(INT id) const { return static_cast<INT>((*this)[id]); }
    bool Flag(INT id) const { return (*this)[id] != 0; }
    // A run entered at `fromId`: the version of this library, no failure so far.
    void Start(INT fromId) {
        version = 4.0;
        from = fromId;
        status = S_OK;
    }
    bool Proceed() const { return SUCCEEDED(status); }
    bool Helical() const { return Int(kSpGearType) != 0; }
    bool Reversing() const { return Flag(kSpReversing); }
    GearMaterial Material(int gear) const;
    void SetMaterial(int gear, const GearMaterial& material);
    // Surface hardness of the pinion (0) or the gear (1) in HV, HB and HRC.
    double HV(int gear) const;
    double HB(int gear) const;
    double HRC(int gear) const;
    INT TT(int gear) const { return Int(kSpTT + kSpMaterialStep * gear); }
    double Mat(INT pinionId, int gear) const { return (*this)[pinionId + kSpMaterialStep * gear]; }
};

// The default material of both spur calculators.
GearMaterial DefaultSpurMaterial();
// The inputs both spur calculators start with: load, life, helix angle, regime and scheme,
// flags and the default materials.
void SetSpurDefaults(SpurValues& g);

// The strength steps shared by both calculators (entry 86 to the redesign estimates).
std::span<const GearChainStep<SpurValues>> SpurStrengthSteps();

// The fatigue steps both calculators begin with; `n1Id` is where the pinion speed is.
void SpurContactLimits(SpurValues& g);
void SpurStressCycles(SpurValues& g, INT n1Id, INT nR1Id);
void SpurReverseCycles(SpurValues& g, INT nR1Id);
void SpurLimitCycles(SpurValues& g);
void SpurBendingExponents(SpurValues& g);
void SpurBendingRegimes(SpurValues& g);
void SpurEquivalentBendingCycles(SpurValues& g);
void SpurEquivalentReverseCycles(SpurValues& g);
void SpurEquivalentContactCycles(SpurValues& g);
void SpurContactLifeFactors(SpurValues& g);
void SpurContactSafety(SpurValues& g);
void SpurBendingLifeFactors(SpurValues& g);
void SpurReverseLifeFactors(SpurValues& g);
