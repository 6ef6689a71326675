// The gear material record: one steel with its strength data, shared by the calculators, the
// material dialogs and the material database, with the texts of its coded fields and the
// description made from it.
#pragma once

#include "utb/trmstring.h"
#include "win/types.h"

struct GearMaterial {
    TrmStringW Quality;  // the steel grade
    double H_0 = 0;      // tooth surface hardness, in the unit H_0U
    double H_K = 0;      // tooth core hardness, in the unit H_KU
    double SIG_Flimb = 0;
    double Y_g = 1;
    double Y_d = 1;
    double S_F = 0;
    double SIG_FSt = 0;
    double SIG_T = 0;
    INT BM = 0;    // half-product making, 0 to 3
    INT TT = 0;    // heat treatment method, 0 to 6
    INT H_0U = 0;  // 0 HRC, 1 HB, 2 HV
    INT H_KU = 0;
    TrmStringW Comment;
};

// The longest commentary the material table stores (five columns of 49 characters).
inline constexpr INT kMostMaterialComment = 245;
// The characters of a commentary as a person counts them: a character outside the basic plane
// (a formula's sigma, two UTF-16 units) is one.
INT CommentCharacters(const TrmStringW& comment);
// The offset in UTF-16 units `count` characters past `start` (at most the end): a piece ends
// between characters, never inside a pair.
INT CommentCharacterOffset(const TrmStringW& comment, INT start, INT count);
// The commentary edit's limit, counted as the table's cut counts: an edit that turned `before`
// into `after` and left it past the longest commentary inserted characters that do not fit;
// those are [start, start + count) of `after` in UTF-16 units, the insertion kept up to the
// characters that still fit, between characters (into a text too long already, none). False
// when `after` fits, or when the edit inserted nothing.
bool CommentOverflow(const TrmStringW& before, const TrmStringW& after, INT& start, INT& count);

// How many codes each coded field has; the text of code c is the first text id + c.
inline constexpr INT kHalfProductCount = 4;
inline constexpr INT kHeatTreatmentCount = 7;
inline constexpr INT kHardnessUnitCount = 3;
inline constexpr UINT kHalfProductTextId = 45033;
inline constexpr UINT kHeatTreatmentTextId = 45037;
inline constexpr UINT kHardnessUnitTextId = 45044;

// The text of a code of a coded field; empty for a code the field does not have.
TrmStringW HalfProductText(INT code);
TrmStringW HeatTreatmentText(INT code);
TrmStringW HardnessUnitText(INT code);
// The code whose text equals `text` exactly; -1 when none does.
INT HalfProductCode(const TrmStringW& text);
INT HeatTreatmentCode(const TrmStringW& text);
INT HardnessUnitCode(const TrmStringW& text);

// The record's comment, or (forced, or without a comment) the description generated from its
// treatment, hardnesses and half-product.
void DescribeGearMaterial(const GearMaterial& material, TrmStringW& text, bool force);
