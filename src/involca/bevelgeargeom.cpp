// The bevel gear geometry calculator: its parameters, display rules, categories and reports;
// the calculations themselves are the chains of bevelgeomchains.
#include "bevelgeargeom.h"

#include <cmath>
#include <numbers>

#include "gearformulas.h"
#include "gearparams.h"
#include "gearservices.h"
#include "resource.h"

namespace {

constexpr double kPi = std::numbers::pi;

// These ids are kept as 0.0 or 1.0 among the doubles but are exchanged as booleans by SetParam and
// GetParam.
bool IsBoolResult(INT id) {
    return id == 78 || id == 79 || id == 87 || id == 94 || id == 136 || id == 137 || id == kGeoReducing;
}

// Kept as doubles too, but exchanged as integers, because the code compares them with exact codes
// such as 0, 1 or 2.
bool IsIntInput(INT id) {
    return id == kGeoCogForm || id == kGeoGearType || id == kGeoFinishing;
}

// Every numeric id the analysis holds: results 1 to 212 and the inputs.
bool IsNumericId(INT id) {
    if (id >= 1 && id <= 212)
        return true;
    // kGeoAcc lies inside the input range but is left out: the accuracy grade is a separate
    // member, converted from and to text before this test is reached.
    return (id >= kGeoSum && id <= kGeoReducing && id != kGeoAcc) || (id >= kGeoMn && id <= kGeoD0);
}

// Angles stored in radians and shown in degrees for either tooth type. Ids 24 to 27, 84, 85 and 93
// are absent because their unit or visibility depends on other values; DisplayById and
// SetDisplayValue treat them apart.
bool ShownInDegrees(INT id) {
    static const INT kIds[] = {9, 10, 28, 29, 30, 31, 42, 43, 119, 120, 125, 126, 150, 151, 152, 159, 160, 161, 162,
                               175, 176, 177, 178, 179, 180, 181, 182, 300, 301, 316};
    for (INT each : kIds) {
        if (each == id)
            return true;
    }
    return false;
}

// Both ends are included; a first id above the last adds nothing.
void AddRange(TrmArray<INT>& ids, INT first, INT last) {
    for (INT id = first; id <= last; ++id)
        ids.Add(id);
}

void AddList(TrmArray<INT>& ids, std::initializer_list<INT> list) {
    for (INT id : list)
        ids.Add(id);
}

TRMVariant Text(UINT id) {
    return TRMVariant(LoadResourceText(id));
}

}  // namespace

HRESULT CreateBevelGearGeom(ITmObject** out) {
    if (!out)
        return E_POINTER;
    // The cast fixes the base through which the ITmObject pointer is taken, as the class has two
    // interface bases.
    CTmBevelGearGeom* calculator = new CTmBevelGearGeom();
    *out = calculator ? static_cast<ITmGearCalculator*>(calculator) : nullptr;
    return S_OK;
}

CTmBevelGearGeom::CTmBevelGearGeom() {
    m_params = BevelGearGeomParams;
    m_paramCount = kBevelGearGeomParamsCount;
    addInterface(CLSID_TmBevelGearGeom, static_cast<ITmBevelGearGeom*>(this));
    SetBevelGeomDefaults(m_values);
    m_name = LoadResourceText(IDS_ANALYSIS);
    m_comment = JoinedComment(IDS_BEVEL_GEOM_COMMENT1, IDS_BEVEL_GEOM_COMMENT2);
}

INT CTmBevelGearGeom::ShowInputDialog(HWND parent) {
    return ShowBevelGeomDialog(this, parent);
}

INT CTmBevelGearGeom::CalcStraight(INT fromId) {
    return BevelCalcStraight(m_values, fromId);
}

INT CTmBevelGearGeom::CalcCircular(INT fromId) {
    return BevelCalcCircular(m_values, fromId);
}

HRESULT CTmBevelGearGeom::QueryInterface(REFIID iid, void** object) {
    // Only the calculator's own interface is answered here, with the reference the caller must
    // release; a null object pointer or another id goes on to the base class.
    if (object && IsEqualInterfaceId(iid, CLSID_TmBevelGearGeom)) {
        *object = static_cast<ITmBevelGearGeom*>(this);
        AddRef();
        return S_OK;
    }
    return CTmGearCalculator::QueryInterface(iid, object);
}

// ---------------------------------------------------------------------------------------------
// Values

HRESULT CTmBevelGearGeom::SetParam(const TRMVariant& value, INT id) {
    // The values that are not plain numbers are handled first. S_FALSE means that nothing was
    // recognised: an accuracy text that does not parse, or an id that is not held.
    switch (id) {
    case kParamVersion:
        m_values.version = value.ToDouble();
        return S_OK;
    case kParamName:
        m_name = value.ToText();
        return S_OK;
    case kParamComment:
        m_comment = value.ToText();
        return S_OK;
    case kParamParentId:
        m_values.parent = value.ToWorkID();
        return S_OK;
    case kGeoAcc:
        return ParseAccuracyGrade(value.ToText(), m_values.accuracy) ? S_OK : S_FALSE;
    default:
        break;
    }
    if (!IsNumericId(id))
        return S_FALSE;
    // Storing exactly 1.0 or 0.0 lets the rest of the class test a flag with a plain comparison to
    // zero.
    if (IsBoolResult(id))
        m_values[id] = value.ToBool() ? 1.0 : 0.0;
    else if (IsIntInput(id))
        m_values[id] = value.ToInt();
    else
        m_values[id] = value.ToDouble();
    return S_OK;
}

HRESULT CTmBevelGearGeom::GetParam(TRMVariant& value, INT id) {
    switch (id) {
    case kParamVersion:
        value = m_values.version;
        return S_OK;
    case kParamName:
        value = m_name;
        return S_OK;
    case kParamStringType:
        value = LoadResourceText(IDS_BEVEL_GEAR_GEOMETRY);
        return S_OK;
    case kParamComment:
        value = m_comment;
        return S_OK;
    case kParamParentId:
        value = m_values.parent;
        return S_OK;
    case kGeoAcc: {
        TrmStringW text;
        value = FormatAccuracyGrade(text, m_values.accuracy);
        return S_OK;
    }
    default:
        break;
    }
    if (!IsNumericId(id)) {
        // An id that is not held still returns S_OK, so a caller has to look at the value's type,
        // not at the result code, to notice it.
        value = TRMCLC_UNDEFINED;
        return S_OK;
    }
    if (IsBoolResult(id))
        value = m_values[id] != 0;
    else if (IsIntInput(id))
        value = m_values.Int(id);
    else
        value = m_values[id];
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Calculation

HRESULT CTmBevelGearGeom::Calculate(INT fromId) {
    // A run from 0 is a full run: the undefined value is first written to each id of the reset
    // category. A run from another id skips this and keeps the earlier results for the chain to
    // start from. GetParamIds returns false for that category but fills the list, so its result is
    // not tested.
    if (fromId == 0) {
        TrmArray<INT> ids;
        GetParamIds(ids, kGearParamsResetOnRun);
        const TRMVariant undefined(TRMCLC_UNDEFINED);
        for (INT i = 0; i < ids.GetSize(); ++i)
            SetParam(undefined, ids.GetAt(i));
    }
    const INT status = Straight() ? CalcStraight(fromId) : CalcCircular(fromId);
    // A nonzero status of the chain is returned unchanged and the check of the results is skipped.
    if (status != 0)
        return status;
    TrmArray<INT> results;
    GetParamIds(results, kGearParamsResults);
    // One infinite or NaN result fails the whole run with E_INVALIDARG, although the values stay
    // stored. Only ids listed for the present inputs are checked, and booleans and integers pass
    // by their type.
    for (INT i = 0; i < results.GetSize(); ++i) {
        TRMVariant value;
        GetParam(value, results.GetAt(i));
        if (value.GetType() == TRMVT_DOUBLE && !std::isfinite(value.ToDouble()))
            return E_INVALIDARG;
    }
    return S_OK;
}

// The id plays no part: either every step can be restarted or none.
bool CTmBevelGearGeom::CanRecalculateFrom(INT) {
    return IsCalculatorDebugMode();
}

// ---------------------------------------------------------------------------------------------
// Categories

void CTmBevelGearGeom::AddStraightResults(TrmArray<INT>& ids) const {
    // Callers receive the ids in the order they are added, which is not numeric, so a new id
    // belongs at its place in the sequence.
    AddList(ids, {1, 2, 3, 7, 5, 6, 4, 8, 9, 10});
    // Ids 11 and 12 are left out for a right shaft angle, the same case in which DisplayById
    // replaces them with the undefined text.
    if (!m_values.RightShaftAngle())
        AddList(ids, {11, 12});
    AddRange(ids, 13, 39);
    AddList(ids, {62, 63, 64, 65});
    AddRange(ids, 40, 45);
    AddList(ids, {66, 67, 68, 69, 46, 47, 48, 49});
    // These ids are listed once either kGeoLx1 or kGeoLx2 is nonzero. With both at zero
    // DisplayById hides nearly the same set.
    if (!MeasuredAtOuterFace())
        AddList(ids, {310, 311, 52, 53, 50, 51, 54, 55, 56, 57, 70, 71, 72, 73, 58, 59, 60, 146, 147, 61});
}

void CTmBevelGearGeom::AddCircularResults(TrmArray<INT>& ids) const {
    // Finishing code 1 only. Code 2 is neither this nor OneSide(), so it adds none of the ids that
    // depend on twoSide.
    const bool twoSide = m_values.Int(kGeoFinishing) == 1;
    AddList(ids, {1, 9, 10, 8});
    if (!m_values.RightShaftAngle())
        AddList(ids, {11, 12});
    AddList(ids, {200, 201, 148, 149});
    // Which module was given decides the branch: without kGeoMn the outer module is the input,
    // otherwise kGeoMn is.
    if (!m_values.Given(kGeoMn)) {
        if (twoSide)
            AddList(ids, {75, 76, 77});
        // Ids 83, 15, 16, 136, 137 and their followers are listed here only for a calculation
        // without a parent. Flags 136 and 137 are themselves results, so the list is complete only
        // when taken after the chain has run, as Calculate does.
        if (m_values.parent.IsNull()) {
            AddList(ids, {83, 15, 16, 136});
            if (m_values[136] != 0)
                AddList(ids, {84, 85});
            ids.Add(137);
            if (m_values[137] != 0)
                AddList(ids, {86, 88});
        }
        AddList(ids, {74, 2, 3, 81});
    } else {
        if (twoSide) {
            AddList(ids, {76, 77});
            // Just one of the two checks applies: 78 when kGeoXTau1 is zero, 79 when it is not.
            // DisplayById makes the same choice and must change with this one.
            ids.Add(m_values[kGeoXTau1] == 0 ? 78 : 79);
            ids.Add(74);
            if (m_values[kGeoXTau1] == 0)
                ids.Add(80);
            else
                AddList(ids, {15, 16});
        }
        AddList(ids, {3, 81, 2, 82});
    }
    AddList(ids, {89, 90, 91, 92, 93, 24, 25});
    if (m_values.Int(kGeoCogForm) == 2)
        AddList(ids, {208, 209});
    AddList(ids, {26, 27});
    AddRange(ids, 95, 102);
    AddList(ids, {17, 18, 19, 20, 103, 104, 28, 29, 30, 31, 5, 6});
    AddRange(ids, 32, 37);
    AddList(ids, {105, 106, 138, 139, 140, 141});
    AddRange(ids, 107, 114);
    AddRange(ids, 142, 145);
    AddList(ids, {115, 116, 117, 204, 205});
    AddRange(ids, 118, 124);
    AddList(ids, {52, 53, 50, 51});
    AddRange(ids, 125, 132);
    AddList(ids, {56, 57, 70, 71, 72, 73, 133, 134, 58, 59, 135, 206, 207, 61});
    AddRange(ids, 150, 183);
    AddList(ids, {202, 203});
    AddRange(ids, 184, 199);
}

bool CTmBevelGearGeom::GetParamIds(TrmArray<INT>& ids, INT category) {
    // Ids are appended and the array is never cleared, so a caller passes an empty one to get a
    // single category.
    switch (category) {
    case kGearParamsStored:
        for (INT i = 0; i < m_paramCount; ++i)
            ids.Add(m_params[i].id);
        return true;
    case kGearParamsResults:
        // This list depends on the current inputs and results, unlike the stored and reset lists,
        // so it should be fetched anew after a change.
        if (Straight())
            AddStraightResults(ids);
        else
            AddCircularResults(ids);
        return true;
    case kGearParamsResetOnRun:
        // The list is handed out, but the category is not one this calculator answers for.
        AddRange(ids, 1, 16);
        // Taken together, these calls cover 1 to 212, each id once and for both tooth types, so
        // results of the other type do not outlive a change of type. Ids above 212 are not reset.
        AddList(ids, {148, 149});
        AddRange(ids, 17, 47);
        ids.Add(210);
        AddRange(ids, 48, 59);
        ids.Add(212);
        AddRange(ids, 60, 73);
        AddList(ids, {146, 147, 204, 205, 206, 207, 200, 201});
        AddRange(ids, 74, 93);
        AddList(ids, {208, 209});
        AddRange(ids, 94, 116);
        ids.Add(211);
        AddRange(ids, 117, 145);
        AddRange(ids, 150, 182);
        AddList(ids, {202, 203});
        AddRange(ids, 183, 199);
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Display

bool CTmBevelGearGeom::DisplayById(TRMVariant& value, INT id) const {
    // The raw number is read before anything overwrites the value, which may end up as text. The
    // value must be a real one here; GetDisplayValue has already dealt with undefined and error
    // values.
    const double v = value.ToDouble();
    const bool straight = Straight();
    const bool outer = MeasuredAtOuterFace();
    const bool outerModule = !m_values.Given(kGeoMn);
    const bool oneSide = OneSide();
    if (ShownInDegrees(id)) {
        value = v * 180 / kPi;
        return true;
    }
    switch (id) {
    case 24: case 25: case 26: case 27:
        // Straight teeth show these angles in degrees, circular teeth in minutes of arc, 60 times
        // as many: 0.01 rad is 0.573 degrees or 34.38 minutes.
        value = straight ? v * 180 / kPi : v * 10800 / kPi;
        return true;
    case 93:
        // Tooth form 1 has no value to show here; other forms show minutes whatever the tooth
        // type.
        value = m_values.Int(kGeoCogForm) == 1 ? Text(IDS_GEAR_UNDEFINED) : TRMVariant(v * 10800 / kPi);
        return true;
    case 11: case 12:
        if (m_values.RightShaftAngle())
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 50: case 51: case 52: case 53: case 56: case 57: case 58: case 59: case 61:
    case 70: case 71: case 72: case 73: case 212:
        // Hidden only for straight teeth with both kGeoLx inputs at zero; circular teeth keep
        // these values.
        if (straight && outer)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 54: case 55: case 60: case 146: case 147:
        // Unlike the group above, these are hidden for circular teeth as well when both kGeoLx
        // inputs are zero.
        if (outer)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 308: case 309:
        if (straight && outer)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 75: case 83:
        // Shown only when kGeoMn was not given and the finishing is not one-sided.
        if (!(outerModule && !oneSide))
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 76: case 77: case 87:
        if (oneSide)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 78: case 79: {
        if (outerModule || oneSide) {
            value = Text(IDS_GEAR_UNDEFINED);
            return true;
        }
        const bool zeroTau = m_values[kGeoXTau1] == 0;
        // True for the check that does not apply. With kGeoXTau1 at zero, id 79 compares false
        // with true and reads as not required, while id 78 shows whether it was met.
        if ((id == 78) != zeroTau)
            value = Text(IDS_NOT_REQUIRED);
        else
            value = Text(value.ToBool() ? IDS_EXECUTED : IDS_NOT_EXECUTED);
        return true;
    }
    case 80:
        if (outerModule || oneSide)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 82:
        if (m_values.Int(kGeoGearType) == 3 && outerModule)
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 84: case 85:
        // The conversion to degrees stands here rather than in ShownInDegrees because the angle
        // exists only when flag 136 is set; otherwise a text takes its place.
        value = outerModule && m_values[136] != 0 && !oneSide ? TRMVariant(v * 180 / kPi) : Text(IDS_GEAR_UNDEFINED);
        return true;
    case 86: case 88:
        if (!(outerModule && m_values[137] != 0 && !oneSide))
            value = Text(IDS_GEAR_UNDEFINED);
        return true;
    case 136: case 137:
        value = outerModule && !oneSide ? Text(value.ToBool() ? IDS_YES : IDS_NO) : Text(IDS_GEAR_UNDEFINED);
        return true;
    case kGeoCogForm: {
        const INT form = value.ToInt();
        // A code other than 1 or 2 is shown as III.
        value = form == 1 ? u"I" : (form == 2 ? u"II" : u"III");
        return true;
    }
    case kGeoGearType: {
        // The order follows the stored codes: 0 is straight, the code Straight() tests, and 3 is
        // circular.
        static const UINT kTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE,
                                      IDS_GEAR_TYPE_CIRCULAR};
        value = EnumText(value.ToInt(), kTypes, 4, IDS_GEAR_TYPE_CIRCULAR);
        return true;
    }
    case kGeoReducing:
        value = Text(value.ToBool() ? IDS_YES : IDS_NO);
        return true;
    case kGeoFinishing: {
        const INT method = value.ToInt();
        value = Text(method == 0 ? IDS_FINISH_ONE_SIDE : (method == 1 ? IDS_FINISH_TWO_SIDE : IDS_FINISH_ROTARY));
        return true;
    }
    case kParamVersion: {
        TrmStringW text;
        text.Format(u"%.2f", v);
        value = text;
        return true;
    }
    // An id without a rule is shown as it is stored.
    default:
        return true;
    }
}

bool CTmBevelGearGeom::GetDisplayValue(TRMVariant& value, INT id) {
    if (GetParam(value, id) != S_OK)
        return false;
    // This must come before DisplayById, which would read an undefined or error value as a number.
    if (DisplayUndefinedOrError(value))
        return true;
    return DisplayById(value, id);
}

bool CTmBevelGearGeom::SetDisplayValue(const TRMVariant& value, INT id) {
    TRMVariant stored = value;
    // Converts what the user typed back to radians. Minutes are decided first because 24 to 27
    // change unit with the tooth type: 30 entered for id 24 is stored as 0.00873 with circular
    // teeth, as 30 minutes, and as 0.5236 with straight teeth, as 30 degrees.
    const bool minutes = !Straight() && ((id >= 24 && id <= 27) || (id == 93 && m_values.Int(kGeoCogForm) != 1));
    const bool degrees = !minutes && (ShownInDegrees(id) || (id >= 24 && id <= 27) || id == 84 || id == 85);
    if (minutes)
        stored = value.ToDouble() * kPi / 10800;
    else if (degrees)
        stored = value.ToDouble() * kPi / 180;
    // Only a negative code counts as failure; S_FALSE is 1, so it gives true.
    return SetParam(stored, id) >= 0;
}

bool CTmBevelGearGeom::GetParamDescription(TrmStringW& text, INT id) {
    // For circular teeth the description must name minutes, to agree with the unit DisplayById
    // uses; 24 and 25 take the root angle text, 26 and 27 the head angle text.
    if (!Straight() && id >= 24 && id <= 27) {
        text = LoadResourceText(id <= 25 ? IDS_ROOT_ANGLE_MINUTES : IDS_HEAD_ANGLE_MINUTES);
        return true;
    }
    return CTmGearCalculator::GetParamDescription(text, id);
}

// ---------------------------------------------------------------------------------------------
// Report

void CTmBevelGearGeom::GetReportValues(ITmReportDictionary** dictionary) {
    // The base class fills the dictionary first; the entries below are added to it.
    CTmGearCalculator::GetReportValues(dictionary);
    ITmReportDictionary* report = dictionary ? *dictionary : nullptr;
    if (!report)
        return;
    const TrmStringW dash = LoadResourceText(IDS_GEAR_UNDEFINED);
    const bool outerModule = !m_values.Given(kGeoMn);
    // Each id is reported under two keys, one per module, and only the key of the module that was
    // given can carry the number. Without kGeoMn the number goes under "(m_te)" and the dash under
    // "(m_n)". An id added here needs a row in the parameter table, since its key is read from
    // there.
    static const INT kModuleVariants[] = {76, 77, 15, 16, 74, 3, 81, 2};
    for (INT id : kModuleVariants) {
        const GearParamDef* row = FindRow(id);
        TrmStringW byMn = dash;
        TrmStringW byMte = dash;
        TRMVariant shown;
        GetDisplayValue(shown, id);
        // The text from GetDisplayValue tells whether the value applies: a dash means it does not.
        // Ids 15 and 16 have no such rule in DisplayById, so one-sided finishing is tested here.
        const bool hidden = ((id == 15 || id == 16) && OneSide()) || (shown.GetType() == TRMVT_TEXT && shown.Text() == dash);
        if (!hidden) {
            // The stored number can be formatted directly because none of these ids is an angle.
            // For one-sided finishing, id 74 still keeps its dash under "(m_n)".
            const TrmStringW v = FormatDouble(m_values[id]);
            if (outerModule)
                byMte = v;
            else if (!(id == 74 && OneSide()))
                byMn = v;
        }
        TrmStringW key(row->key);
        key += u"(m_n)";
        report->setValue(key, byMn);
        key = row->key;
        key += u"(m_te)";
        report->setValue(key, byMte);
    }
    TrmStringW warning;
    // Warns when the value with id 86 is more than 0.2 away from id 75 in either direction: 5.5
    // against 5.2 warns, 5.3 against 5.2 does not.
    if (outerModule && m_values[137] != 0 && std::fabs(m_values[86] - m_values[75]) > 0.2 && m_values.parent.IsNull())
        warning.Format(LoadResourceText(IDS_W2_TEST), m_values[kGeoMte], m_values[77]);
    // The key is set in either case, with an empty text when there is no warning.
    report->setValue(u"trm_W2_Test", warning);
    static const INT kAngles[] = {9, 10, 93, 24, 25, 26, 27, 28, 29, 30, 31, 84, 85, 119, 120, 125, 126, 150, 151, 152,
                                  159, 160, 161, 162, 175, 176, 177, 178, 179, 180, 181, 182, 300, 301, 42, 43};
    // The stored radians go straight to the formatter, so 24 to 27 and 93 appear in degrees,
    // minutes and seconds for both tooth types. A dash stands for an angle that was not given.
    for (INT id : kAngles) {
        TrmStringW key(FindRow(id)->key);
        key += u"_DMS";
        TrmStringW text;
        if (m_values.Given(id))
            FormatAngleDegMinSec(text, m_values[id], 0);
        else
            text = dash;
        report->setValue(key, text);
    }
}
