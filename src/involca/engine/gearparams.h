// The static parameter catalogues of the four gear calculators.
#pragma once

#include "gearcalc.h"

// Each count is part of its table's type: a definition with a different bound won't compile, so
// change it together with the rows.
inline constexpr INT kBevelGearCalcParamsCount = 245;
extern const GearParamDef BevelGearCalcParams[kBevelGearCalcParamsCount];
inline constexpr INT kBevelGearGeomParamsCount = 244;
extern const GearParamDef BevelGearGeomParams[kBevelGearGeomParamsCount];
inline constexpr INT kSpurGearCalcParamsCount = 232;
// Without `extern`, a const array at namespace scope would have internal linkage.
extern const GearParamDef SpurGearCalcParams[kSpurGearCalcParamsCount];
inline constexpr INT kSpurGearTestParamsCount = 278;
extern const GearParamDef SpurGearTestParams[kSpurGearTestParamsCount];
