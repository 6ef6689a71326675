// What the two spur input dialogs share: the material parameters of pinion and gear.
#pragma once

#include "dlgmaterialchoice.h"
#include "engine/spurvalues.h"

// Compile-time tables of control ids for the material fields of both gears, in the same field
// order, gathered with the two clean ids into one constant.
inline constexpr GearMaterialIds kSpurPinionMaterial = {kSpQuality, kSpH0,     kSpHK,  kSpSigFlimb, kSpYg,
                                                        kSpYd,      kSpSF,     kSpSigFSt, kSpSigT,   kSpBM,
                                                        kSpTT,      kSpH0U,    kSpHKU, kSpMatComment};
// Each gear id is the pinion's plus kSpMaterialStep, except the comment, which directly follows
// the pinion's, so renumbering the controls must keep both spacings.
inline constexpr GearMaterialIds kSpurGearMaterial = {
    kSpQuality + kSpMaterialStep, kSpH0 + kSpMaterialStep,    kSpHK + kSpMaterialStep,  kSpSigFlimb + kSpMaterialStep,
    kSpYg + kSpMaterialStep,      kSpYd + kSpMaterialStep,    kSpSF + kSpMaterialStep,  kSpSigFSt + kSpMaterialStep,
    kSpSigT + kSpMaterialStep,    kSpBM + kSpMaterialStep,    kSpTT + kSpMaterialStep,  kSpH0U + kSpMaterialStep,
    kSpHKU + kSpMaterialStep,     kSpMatComment + 1};
inline constexpr GearMaterialParams kSpurMaterials = {kSpurPinionMaterial, kSpurGearMaterial, kSpClean, kSpClean + 1};
