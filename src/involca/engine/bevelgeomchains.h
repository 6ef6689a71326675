// The values of a bevel gear geometry analysis and the two calculation chains over them:
// straight teeth and circular teeth.
#pragma once

#include "gearaccuracy.h"
#include "tmtyp/ids.h"
#include "win/types.h"

// Input ids of the geometry analysis.
enum BevelGeomInput : INT {
    kGeoSum = 300,
    kGeoBetaN = 301,
    kGeoZ1 = 302,
    kGeoZ2 = 303,
    kGeoMe = 304,
    kGeoB = 305,
    kGeoRx1 = 306,
    kGeoRx2 = 307,
    kGeoLx1 = 308,
    kGeoLx2 = 309,
    kGeoDae1 = 310,
    kGeoDae2 = 311,
    kGeoX1 = 312,
    kGeoX2 = 313,
    kGeoXTau1 = 314,
    kGeoXTau2 = 315,
    kGeoAlpha = 316,
    kGeoHa = 317,
    kGeoC = 318,
    kGeoCogForm = 319,
    kGeoGearType = 320,
    kGeoAcc = 321,
    kGeoReducing = 322,
    kGeoMn = 333,
    kGeoMte = 334,
    kGeoFinishing = 335,
    kGeoD0 = 336,
};

inline constexpr INT kGeoVersionId = 1000;
inline constexpr INT kGeoParentId = 1010;
inline constexpr INT kGeoValueCount = 337;

struct BevelGeomValues {
    // Every numeric parameter by its id (results 1 to 212, inputs 300 to 336); the ids 200 and
    // 201 are stored at 13 and 14. Flags and enumerations are held as 0/1 and small integers.
    double v[kGeoValueCount];
    AccuracyGrade accuracy;
    trmWorkID parent;
    double version = 4.0;

    BevelGeomValues();
    static int Slot(INT id);
    double& operator[](INT id) { return v[Slot(id)]; }
    double operator[](INT id) const { return v[Slot(id)]; }
    INT Int(INT id) const { return static_cast<INT>(v[Slot(id)]); }
    bool Given(INT id) const;
    bool RightShaftAngle() const;
};

// The defaults of a new analysis: inputs set, every result undefined.
void SetBevelGeomDefaults(BevelGeomValues& g);
// The clearance coefficient of the standard contour: circular teeth have a deeper root than
// straight ones.
double BevelStandardClearance(bool circular);

// The chains return 0; a restart id that no step lists computes nothing more.
INT BevelCalcStraight(BevelGeomValues& g, INT fromId);
INT BevelCalcCircular(BevelGeomValues& g, INT fromId);

// The normal tooth thickness on the tip of an equivalent spur gear of `zv` teeth (a wheel of
// more than 150 teeth taken as a rack); the circular chain's tip thicknesses are this.
double ThicknessAtTip(double zv, double st, double betaN, double ha, double tanA, double betaNa, double dav,
                      double dv, double at, double ata);
// The share of the transverse contact ratio an equivalent spur gear of `zv` teeth and addendum
// `haOverM` modules brings, at the transverse profile angle `at`.
double EquivalentGearContact(double zv, double haOverM, double at);

// What the mesh rule judges of a bevel pair, straight or circular, on its equivalent spur gears:
// the addendum and dedendum of the pinion and the gear (0, 1) at the outer and inner end (0, 1),
// the tooth thickness on the tip there, the radius of curvature of each profile at its lower
// active point, the contact ratio of each end (the outer end's the pair's, at the mean section),
// and the pair's contact ratio (for circular teeth each with the overlap of the spiral along the
// face). Values the chain left undefined stay undefined.
struct BevelMesh {
    double height[2][2][2] = {};  // [wheel][end][addendum, dedendum]
    double tip[2][2] = {};
    double lowerPoint[2][2] = {};
    double endContact[2] = {};
    double contactRatio = 0;
};
BevelMesh BevelMeshValues(const BevelGeomValues& g);
