// The bevel gear geometry calculator: its parameters, display rules, categories and reports;
// the calculations themselves are the chains of bevelgeomchains.
#include "bevelgeargeom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "gearformulas.h"
#include "gearparams.h"
#include "gearservices.h"
#include "resource.h"

namespace {

constexpr double kPi = std::numbers::pi;

GearValueType ValueType(INT id) {
    if (id == 78 || id == 79 || id == 87 || id == 94 || id == 136 || id == 137 || id == kGeoReducing)
        return GearValueType::Flag;
    if (id == kGeoCogForm || id == kGeoGearType || id == kGeoFinishing)
        return GearValueType::Int;
    return GearValueType::Real;
}

// Every numeric id the analysis holds: results 1 to 212 and the inputs.
bool IsNumericId(INT id) {
    if (id >= 1 && id <= 212)
        return true;
    return (id >= kGeoSum && id <= kGeoReducing && id != kGeoAcc) || (id >= kGeoMn && id <= kGeoD0);
}

bool ShownInDegrees(INT id) {
    static const INT kIds[] = {9, 10, 28, 29, 30, 31, 42, 43, 119, 120, 125, 126, 150, 151, 152, 159, 160, 161, 162,
                               175, 176, 177, 178, 179, 180, 181, 182, 300, 301, 316};
    for (INT each : kIds) {
        if (each == id)
            return true;
    }
    return false;
}

}  // namespace

HRESULT CreateBevelGearGeom(ITmObject** out) {
    return CreateGearCalculator<CTmBevelGearGeom>(out);
}

CTmBevelGearGeom::CTmBevelGearGeom()
    : CTmGearCalculator(BevelGearGeomParams, kBevelGearGeomParamsCount, IDS_BEVEL_GEOM_COMMENT1, IDS_BEVEL_GEOM_COMMENT2) {
    addInterface(CLSID_TmBevelGearGeom, static_cast<ITmBevelGearGeom*>(this));
    SetBevelGeomDefaults(m_values);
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

// ---------------------------------------------------------------------------------------------
// Values

HRESULT CTmBevelGearGeom::SetParam(const TRMVariant& value, INT id) {
    if (SetNameOrComment(value, id))
        return S_OK;
    switch (id) {
    case kParamVersion:
        m_values.version = value.ToDouble();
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
    StoreTypedValue(m_values[id], value, ValueType(id));
    return S_OK;
}

HRESULT CTmBevelGearGeom::GetParam(TRMVariant& value, INT id) {
    if (GetNameOrComment(value, id))
        return S_OK;
    switch (id) {
    case kParamVersion:
        value = m_values.version;
        return S_OK;
    case kParamStringType:
        value = LoadResourceText(IDS_BEVEL_GEAR_GEOMETRY);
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
    value = IsNumericId(id) ? TypedValue(m_values[id], ValueType(id)) : TRMVariant(TRMCLC_UNDEFINED);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Calculation

HRESULT CTmBevelGearGeom::RunCalculation(INT fromId) {
    const HRESULT status = RunOnce(fromId);
    if (status == S_OK || Straight() || fromId != 0)
        return status;
    const GearMeshFault head = CutterHeadFault(m_values);
    if (head.kind == GearMeshFaultKind::None)
        return status;
    m_meshFault = head;
    return TRM_E_CANNOT_MESH;
}

HRESULT CTmBevelGearGeom::RunWithHead(const BevelGeomValues& g, double head) {
    m_values = g;
    m_values[kGeoD0] = head;
    m_meshFault = {};
    return RunOnce(0);
}

HRESULT CTmBevelGearGeom::RunOnce(INT fromId) {
    if (fromId == 0)
        MarkUndefined(m_values, kGearParamsResetOnRun);
    const INT status = Straight() ? CalcStraight(fromId) : CalcCircular(fromId);
    if (status != 0)
        return status;
    m_meshFault = FindBevelMeshFault(m_values);
    if (m_meshFault.kind == GearMeshFaultKind::ContactRatio) {
        const auto ratioAt = [this](double x1, double x2) {
            CTmBevelGearGeom probe;
            return probe.ContactRatioWithShifts(m_values, x1, x2);
        };
        m_meshFault.shifts = AdviseShifts(m_meshFault.value, m_values[13], m_values[14], ratioAt);
    }
    if (m_meshFault.kind != GearMeshFaultKind::None)
        return TRM_E_CANNOT_MESH;
    return CheckResults();
}

double CTmBevelGearGeom::ContactRatioWithShifts(const BevelGeomValues& g, double x1, double x2) {
    m_values = g;
    m_values[kGeoX1] = x1;
    m_values[kGeoX2] = x2;
    MarkUndefined(m_values, kGearParamsResetOnRun);
    if (Straight())
        CalcStraight(0);
    else
        CalcCircular(0);
    return BevelMeshValues(m_values).endContact[0];
}

namespace {

// Samples of the coarse scan, spaced evenly in the logarithm of the head.
constexpr int kScanSteps = 120;

// How close two heads failing for different reasons are searched for a window between them:
// finer than the 0.1 mm the heads are named to.
constexpr double kWindowSearch = 0.01;

// Why a head fails: the calculation's status and, for a pair that does not mesh, what fails
// and on which wheel.
struct HeadOutcome {
    HRESULT status = S_OK;
    GearMeshFaultKind kind = GearMeshFaultKind::None;
    int gear = 0;
    bool Passes() const { return status == S_OK; }
    bool operator==(const HeadOutcome&) const = default;
};

struct HeadSample {
    double head = 0;
    HeadOutcome outcome;
};

// The edge between a head that fails and one that passes (either way round), to 1e-6 mm.
template <class Passes>
double Edge(Passes passes, double fails, double passing) {
    for (int step = 0; step < 60 && std::abs(passing - fails) > 1e-6; ++step) {
        const double middle = 0.5 * (fails + passing);
        (passes(middle) ? passing : fails) = middle;
    }
    return passing;
}

// Two neighbouring heads failing for different reasons may hide between them a window where
// neither reason holds yet (one margin has come above zero, the other not yet below): as narrow
// as 1% near the cone's least head. Bisected toward the reason's change, the window's head is
// returned when one passes. Neighbours failing for the same reason hide none: across a step of
// the scan that reason's margin (a tip's thickness, a height, the contact ratio) moves one way
// with the head, so it stays below its bound between them; sampled 25 times as densely over
// 3,500 pairs, no margin turned between samples by more than 1e-6 mm, nor nearer its bound
// than 0.12 mm where it did.
template <class Outcome>
std::optional<HeadSample> WindowBetween(Outcome outcome, HeadSample low, HeadSample high) {
    while (high.head - low.head > kWindowSearch) {
        const HeadSample middle{0.5 * (low.head + high.head), outcome(0.5 * (low.head + high.head))};
        if (middle.outcome.Passes())
            return middle;
        (middle.outcome == low.outcome ? low : high) = middle;
    }
    return std::nullopt;
}

}  // namespace

CutterHeadRange CutterHeadsTaken(const BevelGeomValues& g) {
    // The cone's distances are the same whatever the head.
    BevelGeomValues cut = g;
    BevelCalcCircular(cut, 0);
    const double cone = LeastCutterHeadOfCone(cut);
    if (g.Int(kGeoGearType) == 0 || !std::isfinite(cone))
        return {};
    CTmBevelGearGeom probe;
    const auto outcome = [&](double head) {
        const HRESULT status = probe.RunWithHead(g, head);
        return HeadOutcome{status, probe.MeshFault().kind, probe.MeshFault().gear};
    };
    const auto passes = [&](double head) { return outcome(head).Passes(); };
    const double bottom = std::max(cone, 0.1);
    const double ratio = std::pow(kLargestCutterHead / bottom, 1.0 / kScanSteps);
    std::vector<HeadSample> samples;
    for (int i = 0; i <= kScanSteps; ++i) {
        const double head = i == kScanSteps ? kLargestCutterHead : bottom * std::pow(ratio, i);
        HeadSample sample{head, outcome(head)};
        const bool changed = !samples.empty() && !sample.outcome.Passes() && !samples.back().outcome.Passes() &&
                             !(sample.outcome == samples.back().outcome);
        if (changed) {
            if (const std::optional<HeadSample> window = WindowBetween(outcome, samples.back(), sample))
                samples.push_back(*window);
        }
        samples.push_back(sample);
    }
    CutterHeadRange heads;
    const size_t count = samples.size();
    for (size_t first = 0; first < count; ++first) {
        if (!samples[first].outcome.Passes())
            continue;
        size_t last = first;
        while (last + 1 < count && samples[last + 1].outcome.Passes())
            ++last;
        const double low = first == 0 ? bottom : Edge(passes, samples[first - 1].head, samples[first].head);
        const double high = last + 1 == count ? kLargestCutterHead : Edge(passes, samples[last + 1].head, samples[last].head);
        const CutterHeadRun run{std::ceil(low * 10 - 1e-9) / 10, std::floor(high * 10 + 1e-9) / 10};
        // The ends are named to be taken: a run narrower than the rounding names none.
        if (run.low <= run.high && passes(run.low) && passes(run.high))
            heads.runs.push_back(run);
        first = last;
    }
    return heads;
}

GearMeshFault CutterHeadFault(const BevelGeomValues& g) {
    CTmBevelGearGeom probe;
    if (probe.RunWithHead(g, g[kGeoD0]) == S_OK)
        return {};
    const GearMeshFault fault = probe.MeshFault();
    CutterHeadRange heads = CutterHeadsTaken(g);
    if (heads.Takes(g[kGeoD0]) || (!heads.Any() && !IsCutterHeadFault(fault)))
        return {};
    return {GearMeshFaultKind::CutterHead, 0, g[kGeoD0], 0, true, std::move(heads)};
}

GearMeshFault BevelPairFault(const BevelGeomValues& g) {
    if (GearMeshFault head = CutterHeadFault(g); head.kind != GearMeshFaultKind::None)
        return head;
    CTmBevelGearGeom probe;
    if (probe.RunWithHead(g, g[kGeoD0]) == S_OK)
        return {};
    return probe.MeshFault();
}

bool CTmBevelGearGeom::GetErrorText(TrmStringW& text, HRESULT status) {
    if (status != TRM_E_CANNOT_MESH)
        return CTmGearCalculator::GetErrorText(text, status);
    text = GearMeshFaultText(m_meshFault);
    return true;
}

bool CTmBevelGearGeom::CanRecalculateFrom(INT) {
    return IsCalculatorDebugMode();
}

// ---------------------------------------------------------------------------------------------
// Categories

void CTmBevelGearGeom::AddStraightResults(TrmArray<INT>& ids) const {
    AddIds(ids, {1, 2, 3, 7, 5, 6, 4, 8, 9, 10});
    if (!m_values.RightShaftAngle())
        AddIds(ids, {11, 12});
    AddIdRange(ids, 13, 39);
    AddIds(ids, {62, 63, 64, 65});
    AddIdRange(ids, 40, 45);
    AddIds(ids, {66, 67, 68, 69, 46, 47, 48, 49});
    if (!MeasuredAtOuterFace())
        AddIds(ids, {310, 311, 52, 53, 50, 51, 54, 55, 56, 57, 70, 71, 72, 73, 58, 59, 60, 146, 147, 61});
}

void CTmBevelGearGeom::AddCircularResults(TrmArray<INT>& ids) const {
    const bool twoSide = m_values.Int(kGeoFinishing) == 1;
    AddIds(ids, {1, 9, 10, 8});
    if (!m_values.RightShaftAngle())
        AddIds(ids, {11, 12});
    AddIds(ids, {200, 201, 148, 149});
    if (!m_values.Given(kGeoMn)) {
        if (twoSide)
            AddIds(ids, {75, 76, 77});
        if (m_values.parent.IsNull()) {
            AddIds(ids, {83, 15, 16, 136});
            if (m_values[136] != 0)
                AddIds(ids, {84, 85});
            ids.Add(137);
            if (m_values[137] != 0)
                AddIds(ids, {86, 88});
        }
        AddIds(ids, {74, 2, 3, 81});
    } else {
        if (twoSide) {
            AddIds(ids, {76, 77});
            ids.Add(m_values[kGeoXTau1] == 0 ? 78 : 79);
            ids.Add(74);
            if (m_values[kGeoXTau1] == 0)
                ids.Add(80);
            else
                AddIds(ids, {15, 16});
        }
        AddIds(ids, {3, 81, 2, 82});
    }
    AddIds(ids, {89, 90, 91, 92, 93, 24, 25});
    if (m_values.Int(kGeoCogForm) == 2)
        AddIds(ids, {208, 209});
    AddIds(ids, {26, 27});
    AddIdRange(ids, 95, 102);
    AddIds(ids, {17, 18, 19, 20, 103, 104, 28, 29, 30, 31, 5, 6});
    AddIdRange(ids, 32, 37);
    AddIds(ids, {105, 106, 138, 139, 140, 141});
    AddIdRange(ids, 107, 114);
    AddIdRange(ids, 142, 145);
    AddIds(ids, {115, 116, 117, 204, 205});
    AddIdRange(ids, 118, 124);
    AddIds(ids, {52, 53, 50, 51});
    AddIdRange(ids, 125, 132);
    AddIds(ids, {56, 57, 70, 71, 72, 73, 133, 134, 58, 59, 135, 206, 207, 61});
    AddIdRange(ids, 150, 183);
    AddIds(ids, {202, 203});
    AddIdRange(ids, 184, 199);
}

bool CTmBevelGearGeom::GetParamIds(TrmArray<INT>& ids, INT category) {
    switch (category) {
    case kGearParamsStored:
        AddCatalogueIds(ids);
        return true;
    case kGearParamsResults:
        if (Straight())
            AddStraightResults(ids);
        else
            AddCircularResults(ids);
        return true;
    case kGearParamsResetOnRun:
        // The list is handed out, but the category is not one this calculator answers for.
        AddIdRange(ids, 1, 16);
        AddIds(ids, {148, 149});
        AddIdRange(ids, 17, 47);
        ids.Add(210);
        AddIdRange(ids, 48, 59);
        ids.Add(212);
        AddIdRange(ids, 60, 73);
        AddIds(ids, {146, 147, 204, 205, 206, 207, 200, 201});
        AddIdRange(ids, 74, 93);
        AddIds(ids, {208, 209});
        AddIdRange(ids, 94, 116);
        ids.Add(211);
        AddIdRange(ids, 117, 145);
        AddIdRange(ids, 150, 182);
        AddIds(ids, {202, 203});
        AddIdRange(ids, 183, 199);
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Display

bool CTmBevelGearGeom::DisplayById(TRMVariant& value, INT id) const {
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
        value = straight ? v * 180 / kPi : v * 10800 / kPi;
        return true;
    case 93:
        value = m_values.Int(kGeoCogForm) == 1 ? TextValue(IDS_GEAR_UNDEFINED) : TRMVariant(v * 10800 / kPi);
        return true;
    case 11: case 12:
        if (m_values.RightShaftAngle())
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 50: case 51: case 52: case 53: case 56: case 57: case 58: case 59: case 61:
    case 70: case 71: case 72: case 73: case 212:
        if (straight && outer)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 54: case 55: case 60: case 146: case 147:
        if (outer)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 308: case 309:
        if (straight && outer)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 75: case 83:
        if (!(outerModule && !oneSide))
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 76: case 77: case 87:
        if (oneSide)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 78: case 79: {
        if (outerModule || oneSide) {
            value = TextValue(IDS_GEAR_UNDEFINED);
            return true;
        }
        const bool zeroTau = m_values[kGeoXTau1] == 0;
        if ((id == 78) != zeroTau)
            value = TextValue(IDS_NOT_REQUIRED);
        else
            value = TextValue(value.ToBool() ? IDS_EXECUTED : IDS_NOT_EXECUTED);
        return true;
    }
    case 80:
        if (outerModule || oneSide)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 82:
        if (m_values.Int(kGeoGearType) == 3 && outerModule)
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 84: case 85:
        value = outerModule && m_values[136] != 0 && !oneSide ? TRMVariant(v * 180 / kPi) : TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 86: case 88:
        if (!(outerModule && m_values[137] != 0 && !oneSide))
            value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case 136: case 137:
        value = outerModule && !oneSide ? TextValue(value.ToBool() ? IDS_YES : IDS_NO) : TextValue(IDS_GEAR_UNDEFINED);
        return true;
    case kGeoCogForm: {
        const INT form = value.ToInt();
        value = form == 1 ? u"I" : (form == 2 ? u"II" : u"III");
        return true;
    }
    case kGeoGearType: {
        static const UINT kTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRINGBONE,
                                      IDS_GEAR_TYPE_CIRCULAR};
        value = EnumText(value.ToInt(), kTypes, 4, IDS_GEAR_TYPE_CIRCULAR);
        return true;
    }
    case kGeoReducing:
        value = TextValue(value.ToBool() ? IDS_YES : IDS_NO);
        return true;
    case kGeoFinishing: {
        const INT method = value.ToInt();
        value = TextValue(method == 0 ? IDS_FINISH_ONE_SIDE : (method == 1 ? IDS_FINISH_TWO_SIDE : IDS_FINISH_ROTARY));
        return true;
    }
    case kParamVersion: {
        TrmStringW text;
        text.Format(u"%.2f", v);
        value = text;
        return true;
    }
    default:
        return true;
    }
}

bool CTmBevelGearGeom::SetDisplayValue(const TRMVariant& value, INT id) {
    TRMVariant stored = value;
    const bool minutes = !Straight() && ((id >= 24 && id <= 27) || (id == 93 && m_values.Int(kGeoCogForm) != 1));
    const bool degrees = !minutes && (ShownInDegrees(id) || (id >= 24 && id <= 27) || id == 84 || id == 85);
    if (minutes)
        stored = value.ToDouble() * kPi / 10800;
    else if (degrees)
        stored = value.ToDouble() * kPi / 180;
    return SetParam(stored, id) >= 0;
}

bool CTmBevelGearGeom::GetParamDescription(TrmStringW& text, INT id) {
    if (!Straight() && id >= 24 && id <= 27) {
        text = LoadResourceText(id <= 25 ? IDS_ROOT_ANGLE_MINUTES : IDS_HEAD_ANGLE_MINUTES);
        return true;
    }
    return CTmGearCalculator::GetParamDescription(text, id);
}

// ---------------------------------------------------------------------------------------------
// Report

void CTmBevelGearGeom::AddReportValues(ITmReportDictionary& report) {
    const TrmStringW dash = LoadResourceText(IDS_GEAR_UNDEFINED);
    const bool outerModule = !m_values.Given(kGeoMn);
    static const INT kModuleVariants[] = {76, 77, 15, 16, 74, 3, 81, 2};
    for (INT id : kModuleVariants) {
        const GearParamDef* row = FindRow(id);
        TrmStringW byMn = dash;
        TrmStringW byMte = dash;
        TRMVariant shown;
        GetDisplayValue(shown, id);
        const bool hidden = ((id == 15 || id == 16) && OneSide()) || (shown.GetType() == TRMVT_TEXT && shown.Text() == dash);
        if (!hidden) {
            const TrmStringW v = FormatDouble(m_values[id]);
            if (outerModule)
                byMte = v;
            else if (!(id == 74 && OneSide()))
                byMn = v;
        }
        TrmStringW key(row->key);
        key += u"(m_n)";
        report.setValue(key, byMn);
        key = row->key;
        key += u"(m_te)";
        report.setValue(key, byMte);
    }
    TrmStringW warning;
    if (outerModule && m_values[137] != 0 && std::fabs(m_values[86] - m_values[75]) > 0.2 && m_values.parent.IsNull())
        warning.Format(LoadResourceText(IDS_W2_TEST), FormatNumberInWords(m_values[kGeoMte]).GetString(),
                       FormatNumberInWords(m_values[77]).GetString());
    report.setValue(u"trm_W2_Test", warning);
    static const INT kAngles[] = {9, 10, 93, 24, 25, 26, 27, 28, 29, 30, 31, 84, 85, 119, 120, 125, 126, 150, 151, 152,
                                  159, 160, 161, 162, 175, 176, 177, 178, 179, 180, 181, 182, 300, 301, 42, 43};
    for (INT id : kAngles) {
        TrmStringW key(FindRow(id)->key);
        key += u"_DMS";
        TrmStringW text;
        if (m_values.Given(id))
            FormatAngleDegMinSec(text, m_values[id], 0);
        else
            text = dash;
        report.setValue(key, text);
    }
}
