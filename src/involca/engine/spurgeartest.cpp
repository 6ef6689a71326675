// The spur gear check calculator: its parameters, categories and display, and the geometry and
// strength steps of its calculation; the control dimensions are in spurgeartestcontrol.
#include "spurgeartest.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gearformulas.h"
#include "gearmesh.h"
#include "gearparams.h"
#include "resource.h"
#include "spurgearcalc.h"

namespace {

// Checks a given gear pair by passing one SpurValues, its numbers indexed by id, through chains of
// steps: geometry, strength, addendum, then control dimensions. Each step reads ids that earlier
// steps wrote, so a run can begin at id 0 or at a later id. RunCalculation stores the mesh fault
// it finds, and GetErrorText later words that stored fault, so a run has to come first.
// SpurMeshFaultAsChecked takes a design's pair through the same geometry and control steps on a
// copy. Angles are held in radians and turned into degrees at the display methods.
constexpr double kPi = std::numbers::pi;

using G = SpurValues;
using Step = GearChainStep<G>;

// The degree at id 83 is the entered kinematic one, or one chosen from the pitch-line speed at id
// 82 when the automatic flag is set. It goes into fullAccuracy while the entered grade stays
// untouched, so the next run starts again from what was entered.
void AccuracyByRule(G& g) {
    g[83] = g.accuracy.kinematic;
    if (g.Flag(kSpAutoAcc))
        g[83] = AccuracyDegreeBySpeed(g.Helical(), g[82]);
    g.fullAccuracy = g.accuracy;
    g.fullAccuracy.kinematic = static_cast<signed char>(static_cast<int>(g[83]));
}

// The braces of each row hold the id ranges its function waits on, written by the row before: id 0
// leads to 59, 59 to 60, and so on. A new row must keep these links, or the rows after it lose
// their trigger. Id 220 is set here to 0.3490658503988659 rad, which the display shows as 20
// degrees.
const Step kGeometry[] = {
    {{{0, 0}}, [](G& g) { g[59] = g[kSpZ2] / g[kSpZ1]; }},
    {{{59, 59}}, [](G& g) { g[60] = g[kSpN2] * g[59]; }},
    {{{60, 60}}, [](G& g) { g[222] = g.Reversing() ? g[kSpNR2] * g[59] : 0; }},
    {{{222, 222}}, SpurContactLimits},
    {{{3, 4}}, [](G& g) { SpurStressCycles(g, 60, 222); }},
    {{{5, 6}}, [](G& g) { SpurReverseCycles(g, 222); }},
    {{{224, 225}}, SpurLimitCycles},
    {{{7, 8}}, [](G& g) { g[9] = 4000000; }},
    {{{9, 9}}, [](G& g) { g[10] = ContactRegimeFactor(g.Int(kSpRegime)); }},
    {{{10, 10}}, SpurBendingExponents},
    {{{11, 12}}, SpurBendingRegimes},
    {{{13, 14}}, SpurEquivalentBendingCycles},
    {{{15, 16}}, SpurEquivalentReverseCycles},
    {{{17, 18}}, SpurEquivalentContactCycles},
    {{{19, 20}}, SpurContactLifeFactors},
    {{{21, 22}}, SpurContactSafety},
    {{{23, 24}}, SpurBendingLifeFactors},
    {{{28, 29}}, SpurReverseLifeFactors},
    {{{215, 216}}, [](G& g) { g[220] = 0.3490658503988659; }},
    {{{220, 220}}, [](G& g) { g[61] = g[kSpT2] / g[59]; }},
    {{{61, 61}}, [](G& g) { g[227] = g.Reversing() ? g[kSpTR2] / g[59] : 0; }},
    {{{227, 227}}, [](G& g) { g[51] = g[kSpX1] + g[kSpX2]; }},
    {{{51, 51}}, [](G& g) { g[47] = g[kSpZ1] + g[kSpZ2]; }},
    {{{47, 47}}, [](G& g) { g[53] = std::asin(std::sin(g[kSpBeta]) * std::cos(g[220])); }},
    {{{53, 53}}, [](G& g) { g[56] = std::atan(std::tan(g[220]) / std::cos(g[kSpBeta])); }},
    {{{56, 56}}, [](G& g) {
         // The centre distance is split in the tooth ratio. For 21 and 42 teeth at 95 the ratio is
         // 2, giving 190 / 3 = 63.333 and 126.667, whose sum is twice the distance.
         g[62] = 2 * g[kSpAw] / (g[59] + 1);
         g[63] = g[62] * g[59];
     }},
    {{{62, 63}}, [](G& g) { g[64] = std::min(g[kSpB1], g[kSpB2]); }},
    {{{64, 64}}, [](G& g) { g[65] = g[64] / g[62]; }},
    {{{65, 65}}, [](G& g) { g[66] = g[64] * std::sin(g[kSpBeta]) / (kPi * g[kSpM]); }},
    {{{66, 66}}, [](G& g) { Both(g, 69, [&](int i) { return g[kSpM] * g[kSpZ1 + i] / std::cos(g[kSpBeta]); }); }},
    {{{69, 70}}, [](G& g) { g[48] = std::acos(std::cos(g[56]) * (g[69] + g[70]) * 0.5 / g[kSpAw]); }},
    {{{48, 48}}, [](G& g) {
         // This is the shift sum less the shift that the centre distance really takes up. With
         // straight teeth, module 3, 63 teeth in sum and distance 95, the unshifted distance is
         // 94.5, so 0.5 / 3 = 0.1667 is taken up; a shift sum of 0.17 leaves 0.0033. The next row
         // lowers both tip diameters by twice the module times this remainder.
         g[71] = g[51] - (std::cos(g[56]) / std::cos(g[48]) - 1) * g[47] / (2 * std::cos(g[kSpBeta]));
     }},
    {{{71, 71}}, [](G& g) { Both(g, 72, [&](int i) { return g[69 + i] + 2 * g[kSpM] * (1 + g[kSpX1 + i] - g[71]); }); }},
    {{{72, 73}}, [](G& g) { Both(g, 74, [&](int i) { return g[69 + i] * std::cos(g[56]); }); }},
    {{{74, 75}}, [](G& g) { Both(g, 76, [&](int i) { return std::acos(g[74 + i] / g[72 + i]); }); }},
    {{{76, 77}}, [](G& g) {
         // Both gears mesh at the same working angle, so its tangent is subtracted from each
         // tip-angle tangent. The sum is the transverse part of the contact ratio; the next row
         // adds the axial part from id 66.
         const double t = std::tan(g[48]);
         g[80] = (g[kSpZ1] * (std::tan(g[76]) - t) + g[kSpZ2] * (std::tan(g[77]) - t)) / (2 * kPi);
     }},
    {{{80, 80}}, [](G& g) { g[81] = g[66] + g[80]; }},
    {{{81, 81}}, [](G& g) { g[82] = kPi * g[69] * g[60] / 60000; }},
    {{{82, 82}}, AccuracyByRule},
    {{{83, 83}}, [](G& g) { g[84] = 2000 * g[kSpT2] / g[63]; }},
    {{{84, 84}}, [](G& g) { g[85] = g[84] * std::tan(g[48]) / std::cos(g[kSpBeta]); }},
    {{{85, 85}}, [](G& g) { g[86] = g[84] * std::tan(g[kSpBeta]); }},
};

// The addendum coefficient follows the redesign estimates (row 99) and opens the control steps.
const Step kAddendum[] = {
    {{{158, 159}}, [](G& g) { g[309] = 1; }},
};

// A new check's modification of the tooth head and accuracy grade.
constexpr double kDefaultHg = 0.45;
// The constructor and SpurMeshFaultAsChecked both take this grade and kDefaultHg. If the two
// places used different defaults, a design could be judged on other terms than a new check
// applies.
constexpr char16_t kDefaultAccuracy[] = u"7-B";

// The full grade starts equal to the entered one, and the automatic flag lets AccuracyByRule
// replace its kinematic degree during a run.
void SetCheckAccuracy(G& g) {
    ParseAccuracyGrade(kDefaultAccuracy, g.accuracy);
    g.fullAccuracy = g.accuracy;
    g[kSpAutoAcc] = 1;
}

// These ids are stored in radians. DisplayById and SetDisplayValue both ask this list, so an id
// added here is converted in both directions, and an angle left out would be shown and read in
// radians.
bool IsAngleId(INT id) {
    return IdInList(id, {48, 53, 56, 76, 77, 166, 220, 356, 357, 359, 360});
}

}  // namespace

GearMeshFault SpurMeshFaultAsChecked(const SpurValues& design) {
    G g = design;
    const SpurGeometryIds& from = design.geo;
    // The design may keep its geometry under other ids than the check's inputs, so each pair maps
    // an input id to the design's source id. For shifts, tooth numbers and widths, the gear's id
    // directly follows the pinion's.
    const std::pair<INT, INT> given[] = {{kSpM, from.m},      {kSpBeta, from.beta}, {kSpAw, from.aw},
                                         {kSpX1, from.x1},    {kSpX2, from.x1 + 1}, {kSpZ1, from.z1},
                                         {kSpZ2, from.z1 + 1}, {kSpB1, from.b1},    {kSpB2, from.b1 + 1}};
    // Values are read from the design and not from the copy, because a source id may also be a
    // target that this loop has already overwritten.
    for (const auto& [to, of] : given)
        g[to] = design[of];
    // From here on the geometry is looked up under the input ids just filled, as in a new check.
    g.geo = SpurGeometryIds{kSpM, kSpBeta, kSpAw, kSpX1, kSpZ1, kSpB1};
    g[kSpHg] = kDefaultHg;
    SetCheckAccuracy(g);
    g.Start(0);
    // The strength chain of RunSteps is left out, while the other three keep their order.
    RunChains<SpurValues>({std::span<const Step>(kGeometry), std::span<const Step>(kAddendum), SpurTestControlSteps()},
                          g, 0);
    return FindSpurMeshFault(g, true);
}

std::span<const GearChainStep<SpurValues>> SpurTestGeometrySteps() {
    return kGeometry;
}

HRESULT CreateSpurGearTest(ITmObject** out) {
    return CreateGearCalculator<CTmSpurGearTest>(out);
}

CTmSpurGearTest::CTmSpurGearTest()
    : CTmGearCalculator(SpurGearTestParams, kSpurGearTestParamsCount, IDS_SPUR_TEST_COMMENT1, IDS_SPUR_TEST_COMMENT2) {
    addInterface(CLSID_TmSpurGearTest, static_cast<ITmSpurGearTest*>(this));
    SpurValues& g = m_values;
    g.geo = SpurGeometryIds{kSpM, kSpBeta, kSpAw, kSpX1, kSpZ1, kSpB1};
    // The general defaults go in first so that the example pair below overrides them. With
    // straight teeth its unshifted distance would be 3 * 63 / 2 = 94.5, against the 95 given.
    SetSpurDefaults(g);
    g[kSpHg] = kDefaultHg;
    g[kSpZ1] = 21;
    g[kSpZ2] = 42;
    g[kSpB1] = 55;
    g[kSpB2] = 51;
    g[kSpX1] = 0.17;
    g[kSpM] = 3;
    g[kSpAw] = 95;
    SetCheckAccuracy(g);
}

INT CTmSpurGearTest::ShowInputDialog(HWND parent) {
    return ShowSpurTestInputDialog(this, parent);
}

HRESULT CTmSpurGearTest::SetParam(const TRMVariant& value, INT id) {
    // The type name can be read through GetParam but not set. A refused id gives S_FALSE, which is
    // a success code to a caller that tests for negative values.
    if (!InCatalogue(id) || id == kParamStringType)
        return S_FALSE;
    if (SetNameOrComment(value, id))
        return S_OK;
    switch (id) {
    case kParamParentId: m_values.parent = value.ToWorkID(); return S_OK;
    // Text that does not parse as a grade gives S_FALSE.
    case kSpAccuracy: return ParseAccuracyGrade(value.ToText(), m_values.accuracy) ? S_OK : S_FALSE;
    case kSpFullAcc: return ParseAccuracyGrade(value.ToText(), m_values.fullAccuracy) ? S_OK : S_FALSE;
    default: SpurSetValue(m_values, value, id); return S_OK;
    }
}

HRESULT CTmSpurGearTest::GetParam(TRMVariant& value, INT id) {
    if (!InCatalogue(id))
        return S_FALSE;
    if (GetNameOrComment(value, id))
        return S_OK;
    TrmStringW text;
    switch (id) {
    case kParamStringType: value = LoadResourceText(IDS_SPUR_GEAR_TEST); return S_OK;
    case kParamParentId: value = m_values.parent; return S_OK;
    case kSpAccuracy: value = FormatAccuracyGrade(text, m_values.accuracy); return S_OK;
    case kSpFullAcc: value = FormatAccuracyGrade(text, m_values.fullAccuracy); return S_OK;
    default: value = SpurGetValue(m_values, id); return S_OK;
    }
}

// The check's steps over `g` from the id: geometry, strength, heights and control dimensions.
static void RunSteps(SpurValues& g, INT fromId) {
    g.Start(fromId);
    // The addendum chain stands between strength and control because it writes id 309, which the
    // first control row waits on.
    RunChains<SpurValues>({std::span<const Step>(kGeometry), SpurStrengthSteps(), std::span<const Step>(kAddendum),
                           SpurTestControlSteps()},
                          g, fromId);
}

HRESULT CTmSpurGearTest::RunCalculation(INT fromId) {
    // A full run first clears earlier results, so no stale number survives a step that leaves its
    // id unwritten. A partial run must keep them, since the values before the starting id are its
    // inputs.
    if (fromId == 0)
        MarkUndefined(m_values, kGearParamsResetOnRun);
    RunSteps(m_values, fromId);
    m_meshFault = FindSpurMeshFault(m_values, true);
    if (m_meshFault.kind == GearMeshFaultKind::ContactRatio) {
        // Each trial pair of shifts gets a full run on a copy, cleared first, so m_values keeps
        // the results of the person's own shifts while the advice is sought.
        const auto ratioAt = [this](double x1, double x2) {
            G g = m_values;
            g[kSpX1] = x1;
            g[kSpX2] = x2;
            MarkUndefined(g, kGearParamsResetOnRun);
            RunSteps(g, 0);
            return g[kSpTotalContactRatio];
        };
        m_meshFault.shifts = AdviseShifts(m_meshFault.value, m_values[kSpX1], m_values[kSpX2], ratioAt);
    }
    // A mesh fault takes precedence over the checks of the results. GetErrorText recognises this
    // status and turns m_meshFault into words.
    if (m_meshFault.kind != GearMeshFaultKind::None)
        return TRM_E_CANNOT_MESH;
    return CheckResults();
}

bool CTmSpurGearTest::GetParamIds(TrmArray<INT>& ids, INT category) {
    static const std::initializer_list<INT> kIntermediates = {160, 161, 162, 163, 164, 334, 335, 344, 345, 361, 362};
    static const std::initializer_list<INT> kReverseSide = {222, 224, 225, 17, 18, 215, 216, 227};
    switch (category) {
    case kGearParamsStored:
        AddCatalogueIds(ids);
        return true;
    case kGearParamsInputs:
        return true;
    case kGearParamsResetOnRun:
    case kGearParamsResults:
        // The loop relies on catalogue order: ids placed before kSpHg count as results and are
        // reset on a full run, so an input inserted there would be wiped. The results category
        // also drops the intermediates and, for a drive that does not reverse, the reverse-side
        // values.
        for (INT i = 0; i < m_paramCount && m_params[i].id != kSpHg; ++i) {
            const INT id = m_params[i].id;
            if (id == kSpFullAcc)
                continue;
            if (category == kGearParamsResults &&
                (IdInList(id, kIntermediates) || (!m_values.Reversing() && IdInList(id, kReverseSide))))
                continue;
            ids.Add(id);
        }
        return true;
    default:
        return false;
    }
}

bool CTmSpurGearTest::CanRecalculateFrom(INT id) {
    if (IsCalculatorDebugMode())
        return true;
    // These are the values a person may edit and continue from. Id 83 is an example: the row that
    // waits on it comes after the one that writes it.
    return IdInList(id, {3, 4, 5, 6, 23, 24, 47, 83, 92, 104, 105, 113, 114, 115, 121, 135, 136, 139, 140, 150, 151,
                       152, 153, 154, 155, 220, 224, 225, 302});
}

bool CTmSpurGearTest::DisplayById(TRMVariant& value, INT id) const {
    if (IsAngleId(id)) {
        value = value.ToDouble() * 180 / kPi;
        return true;
    }
    if (IdInList(id, {336, 337, 352, 353, 363, 364})) {
        value = TextValue(value.ToBool() ? IDS_RECOMMENDED : IDS_NOT_RECOMMENDED);
        return true;
    }
    if (SpurDisplayReverseOnly(m_values, value, id))
        return true;
    // The step for the top active point reads this value when the modification flag is set and
    // ignores it otherwise, so without the flag it is shown as undefined although a number is
    // stored.
    if (id == kSpHg && !m_values.Flag(kSpModified)) {
        value = TextValue(IDS_GEAR_UNDEFINED);
        return true;
    }
    SpurDisplayEnumeration(m_values, value, id);
    return true;
}

bool CTmSpurGearTest::SetDisplayValue(const TRMVariant& value, INT id) {
    // This is the inverse of DisplayById: 20 typed in is stored as 0.349066.
    if (IsAngleId(id))
        return SetParam(TRMVariant(value.ToDouble() * kPi / 180), id) >= 0;
    return SetParam(value, id) >= 0;
}

bool CTmSpurGearTest::GetErrorText(TrmStringW& text, HRESULT status) {
    if (status != TRM_E_CANNOT_MESH)
        return CTmGearCalculator::GetErrorText(text, status);
    text = GearMeshFaultText(m_meshFault);
    return true;
}

void CTmSpurGearTest::AddReportValues(ITmReportDictionary& report) {
    report.setValue(u"trm_IsTTValid", SpurHardeningWarning(m_values, m_values[kSpM]));
}
