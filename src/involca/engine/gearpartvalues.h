// The values a person or a file gives a gear part (module, teeth, widths, angles, displacement
// coefficients, ...): each with its part parameter, its name in words and the range it takes,
// and the one refusal text for a value outside it. The gear part dialogs, the host's property
// grid (through the part behaviour "gear" that the parts' scripts name) and a part's values
// read back all check here.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "bevelgeomchains.h"
#include "gearmesh.h"
#include "utb/trmstring.h"
#include "win/types.h"

class ITmIfaceEB98CA4F;
class TmParamList;

// The closed range a typed number must lie in, and whether it must be whole.
struct NumberBounds {
    double low, high;
    bool whole = false;
};
bool IsInBounds(double value, const NumberBounds& bounds);
// "The field "name" cannot take "text": enter a (whole) number from low to high."; `textId`
// names the string it was made from.
TrmStringW OutOfBoundsText(LPCWSTR name, LPCWSTR text, const NumberBounds& bounds, UINT& textId);

// The ranges of a wheel's values: a module of the standard series' span, from the least number
// of teeth a pair meshes with to 1000 teeth, a
// ring width up to 10 m, helix angles to 45 degrees, pressure angles from 5 to 45 degrees,
// displacement coefficients within +-3, a bevel pair's angle between the axes from 1 to 179
// degrees, the nominal diameter of a cutting head in mm.
inline constexpr NumberBounds kModuleBounds{0.05, 100};
inline constexpr NumberBounds kWidthBounds{0.1, 10000};
inline constexpr NumberBounds kTeethBounds{kLeastSpurTeeth, 1000, true};
inline constexpr NumberBounds kHelixBounds{0, 45};
inline constexpr NumberBounds kPressureBounds{5, 45};
inline constexpr NumberBounds kShiftBounds{-3, 3};
inline constexpr NumberBounds kAxesBounds{1, 179};
inline constexpr NumberBounds kCutterBounds{1, kLargestCutterHead};
inline constexpr NumberBounds kHeadAngleBounds{0.1, 10};

enum class GearPartValueKind {
    Plain,
    Size,     // a pitch or a width: 0 or less makes no wheel, said in its own words
    Unset,    // 0 means "not given" (the bevel part's outer tip diameter)
    FormTwo,  // joins the bevel part's axial tooth form: counts, and must be set, for form II
    Form,     // the bevel part's axial tooth form: forms II and III want teeth at an angle
};

struct GearPartValue {
    LPCWSTR parameter;
    UINT nameId;
    NumberBounds bounds;
    GearPartValueKind kind = GearPartValueKind::Plain;
};

// The codes of the bevel part's axial tooth forms: 1 form I, 2 form II, 4 form III. Forms II
// and III want teeth at an angle; form I goes with any.
bool IsAxialFormCode(double form);

enum class GearPartType { Spur, Bevel };
std::span<const GearPartValue> GearPartValues(GearPartType type);
// The value of the part type named `parameter`; null for a parameter the part keeps unchecked
// (its side flag, its form list, its names).
const GearPartValue* FindGearPartValue(GearPartType type, LPCWSTR parameter);

// Why `value` (typed as `typed`) is no value of `part`; false, with no text, when it is one.
// The axial form is judged with the helix beside it (GearPartValuesOutOfRange), not alone.
bool GearPartValueRefused(const GearPartValue& part, double value, LPCWSTR typed, TrmStringW& text, UINT& textId);

// What a bevel analysis gives a part of one side of its pair, as the part holds it: angles in
// radians, the pitch the mean normal module of circular teeth and the outer module of straight
// ones, the side's own teeth and shift before the mate's.
struct BevelPartSide {
    double helix = 0, pitch = 0, axes = 0, teeth = 0, mateTeeth = 0, width = 0, shift = 0, mateShift = 0;
    double headAngle = 1, cutter = 0;
    INT form = 1;
    bool circular = false;
};
// The side of the pinion (or the gear) of the geometry analysis whose values are `g`.
BevelPartSide BevelGeometrySide(const BevelGeomValues& g, bool pinion);
// The values of the bevel geometry analysis of the document whose id is `id`; none when it is
// no such analysis. A part's links hold its gearing (other gear parts) beside its analysis:
// the first that is one is the analysis the part is linked to.
std::optional<BevelGeomValues> BevelGeometryOf(const trmWorkID& id);
std::optional<BevelGeomValues> LinkedBevelGeometry(const trmWorkIDArray& links);
// The pair the geometry analysis judges a bevel part's cutter head on, the part's values
// `values` (its parameters, or a list to check) given. Linked to a geometry `analysis`, the part
// is cut as that analysis cuts its pair (finishing, thickness changes, contour): a part whose
// values are those the analysis gives one of its sides is that analysis's pair exactly, and
// one that has left them is the analysis's inputs with the part's values over them. Without
// one, a new analysis's inputs with the part's values. The pinion is the wheel of fewer teeth,
// the module the mean normal one; the head is always the part's.
BevelGeomValues BevelPartPair(const TmParamList& values, const BevelGeomValues* analysis);

// A value of a gear part outside its table: the parameter, the number it holds (absent: none)
// and the range it must lie in. `joined` marks a value that counts only with another (the
// bevel part's form-II values with its axial form).
struct GearPartValueFault {
    const GearPartValue* value;
    double number;
    bool joined;
    // A cutter head within its range that the pair beside it does not take: the heads it takes.
    bool head = false;
    CutterHeadRange heads;
    // A pair no head cuts for a fault of its own (a height, a ring past the apex), judged where
    // its head is: the fault as the geometry analysis names it.
    GearMeshFault pair{};
    bool PairFault() const { return pair.kind != GearMeshFaultKind::None; }
};
// Every value of the gear part whose parameters are `values` (a part's list, or a list to
// check) that lies outside its table, joint limits included, in the table's order; empty for a
// list of no gear part (its "strTheName" names none). A value the list does not hold is not
// judged, but for one the joint calls for, which counts as 0. A bevel part's cutter head is
// judged on BevelPartPair with `analysis`, the geometry analysis the part is linked to (or that
// its dialog has chosen), if any.
std::vector<GearPartValueFault> GearPartValuesOutOfRange(const TmParamList& values,
                                                         const BevelGeomValues* analysis = nullptr);
// The same for values of a part of `type` (a part dialog's fields, named by their parameters,
// the bevel part's axial form "rForm" among them).
std::vector<GearPartValueFault> GearPartValuesOutOfRange(GearPartType type, const TmParamList& values,
                                                         const BevelGeomValues* analysis = nullptr);
// The values `values` of the part `part` (its own, or those a set proposes over them), judged
// with the geometry analysis the part is linked to: what its behaviour and its check judge.
std::vector<GearPartValueFault> GearPartFaults(const ITmIfaceEB98CA4F& part, const TmParamList& values);
// The refusal of a value outside its table, in the words every door says it with; `typed` is
// the text the person gave (none: the number).
TrmStringW GearPartFaultText(const GearPartValueFault& fault, LPCWSTR typed, UINT& textId);
// "the stored z = 0 is outside 5..1000", said of each such value of a part read back.
TrmStringW StoredOutOfRangeText(const std::vector<GearPartValueFault>& faults);
// The same words of one stored value: "the stored z = 0 is outside 5..1000".
TrmStringW StoredFaultText(const GearPartValueFault& fault);
// Whether the value is one a part was read with (event "Read") in this session: named as it
// was read, it is kept as read, in the part, its copies and its erasure undone, until the
// person changes it; a door never gives it.
bool GearPartValueAsRead(const GearPartValueFault& fault);
// The parts of the active document linked to one of `analyses`, which the wizard changed under
// them (run from the dialog of the part `own`), keep their values: those their analysis no
// longer takes are named, each part by its number when another than `own` is among them, and
// kept as a read part's are, until the person changes them. `own` is judged when its dialog
// was cancelled (`ownKept`), not when it ended OK with the values it gives the part.
void TellPartsOutOfStep(std::span<const trmWorkID> analyses, const ITmIfaceEB98CA4F* own, bool ownKept);

// The part behaviour "gear": a parameter set (the property grid's, a script's) holding a value
// outside its range, or one that leaves a value joined to it outside its range, is refused, the
// person told why, and the part keeps its values. A part read back with values outside their
// ranges (event "Read") names them and keeps them until the person changes them. Registered
// (or taken back), the behaviour forgets the values parts were read with.
HRESULT GearPartBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list);
void RegisterGearPartBehaviour(bool on);
