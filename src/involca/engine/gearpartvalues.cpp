// The values of the spur and bevel gear parts, their ranges and words, and the part behaviour
// that holds a parameter set to them.
#include "gearpartvalues.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "bevelgeargeom.h"
#include "bevelgeomchains.h"
#include "gearmesh.h"
#include "gearservices.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/propertygrid.h"
#include "win/text.h"

namespace {

using Kind = GearPartValueKind;

// In the order of the part dialogs' fields; the last is the parameter each part has in its list.
constexpr GearPartValue kSpurValues[] = {
    {u"m", IDS_PART_PITCH, kModuleBounds, Kind::Size},
    {u"b", IDS_PART_SPUR_WIDTH, kWidthBounds, Kind::Size},
    {u"z", IDS_PART_TEETH, kTeethBounds},
    {u"beta", IDS_PART_SPUR_HELIX, kHelixBounds},
    {u"alpha", IDS_PART_PRESSURE, kPressureBounds},
    {u"x2", IDS_PART_MATE_SHIFT, kShiftBounds},
    {u"z2", IDS_PART_MATE_TEETH, kTeethBounds},
    {u"x", IDS_OWN_SHIFT_NAME, kShiftBounds},
};

constexpr GearPartValue kBevelValues[] = {
    {u"sigma", IDS_PART_AXES, kAxesBounds},
    {u"beta", IDS_PART_BEVEL_HELIX, kHelixBounds},
    {u"m", IDS_PART_BEVEL_PITCH, kModuleBounds, Kind::Size},
    {u"z", IDS_PART_TEETH, kTeethBounds},
    {u"b", IDS_PART_BEVEL_WIDTH, kWidthBounds, Kind::Size},
    {u"x", IDS_PART_SHIFT, kShiftBounds},
    {u"z2", IDS_PART_MATE_TEETH, kTeethBounds},
    {u"x2", IDS_PART_MATE_SHIFT, kShiftBounds},
    {u"rForm", IDS_PART_FORM, {1, 4, true}, Kind::Form},
    {u"rHeadAngle", IDS_PART_HEAD_ANGLE, kHeadAngleBounds, Kind::FormTwo},
    {u"dCutter", IDS_PART_CUTTER, kCutterBounds, Kind::FormTwo},
    {u"da", IDS_OWN_TIP_NAME, kWidthBounds, Kind::Unset},
};

bool Is(LPCWSTR a, LPCWSTR b) {
    return a && b && std::u16string_view(a) == std::u16string_view(b);
}

// The part's type by the name its script gives it; false for a part of no gear type.
bool PartType(const TmParamList& parameters, GearPartType& type) {
    TmParamItem name;
    parameters.Find(u"strTheName", name);
    if (name.text == TrmStringW(u"SpurGear"))
        type = GearPartType::Spur;
    else if (name.text == TrmStringW(u"BevelGear"))
        type = GearPartType::Bevel;
    else
        return false;
    return true;
}

double Number(const TmParamList& values, LPCWSTR parameter) {
    TmParamItem item;
    if (!values.Find(parameter, item) || item.kind != kTmParamNumber)
        return 0;
    return item.number;
}

constexpr double kFormOne = 1;
constexpr double kFormTwo = 2;
constexpr double kFormThree = 4;

// The values parts were read with outside their tables, as their faults name them.
std::vector<GearPartValueFault> gReadOutOfRange;

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Forms II and III cut teeth at an angle: straight teeth (a helix of 0) have form I only.
bool FormWantsHelix(const TmParamList& values) {
    const double form = Number(values, u"rForm");
    TmParamItem helix;
    const bool straight = values.Find(u"beta", helix) && helix.kind == kTmParamNumber && helix.number == 0;
    return straight && (form == kFormTwo || form == kFormThree);
}

// The axial form a part holds is judged whatever its helix: a code of no form, then a form the
// helix beside it cannot have. A form the list does not hold is not judged.
bool FormRefused(const TmParamList& values) {
    TmParamItem form;
    if (!values.Find(u"rForm", form) || form.kind != kTmParamNumber)
        return false;
    return !IsAxialFormCode(form.number) || FormWantsHelix(values);
}

LPCWSTR FormName(double form) {
    return form == kFormThree ? u"III" : form == kFormTwo ? u"II" : u"I";
}

// The part's values with those the set proposes over them.
TmParamList Proposed(const TmParamList& part, const TmParamList& list) {
    TmParamList proposed(part);
    for (INT i = 0; i < list.items.GetSize(); ++i) {
        const TmParamItem& item = list.items.GetData()[i];
        if (!proposed.SetItem(item.name, item))
            proposed.Add(item);
    }
    return proposed;
}

bool Holds(const TmParamList& list, LPCWSTR parameter) {
    INT index = -1;
    return list.FindIndex(index, parameter);
}

constexpr double kDegree = std::numbers::pi / 180;

// The values a part holds of a side, as the part's dialog writes them: "%g" of each.
bool SameShown(double held, double side) {
    return FormatDouble(held) == FormatDouble(side);
}

// Whether the part's values are those the analysis gives the side.
bool HoldsSide(const TmParamList& values, const BevelPartSide& side) {
    const std::pair<LPCWSTR, double> pairs[] = {
        {u"sigma", side.axes / kDegree}, {u"beta", side.helix / kDegree}, {u"m", side.pitch},
        {u"z", side.teeth},              {u"z2", side.mateTeeth},         {u"b", side.width},
        {u"x", side.shift},              {u"x2", side.mateShift},         {u"rForm", double(side.form)},
    };
    return std::all_of(std::begin(pairs), std::end(pairs),
                       [&](const auto& pair) { return SameShown(Number(values, pair.first), pair.second); });
}

// The fault of the bevel pair the values hold, as the geometry analysis judges it with the
// part's head (BevelPairFault). None for straight teeth.
GearMeshFault PairFault(const TmParamList& values, const BevelGeomValues* analysis) {
    if (Number(values, u"beta") == 0)
        return {};
    return BevelPairFault(BevelPartPair(values, analysis));
}

// Every value of the pair the cutter head check reads (BevelPartPair): a set giving any of them
// is refused when it leaves the head unsuited, as a set giving the head is.
bool HoldsPairOfHead(const TmParamList& list) {
    for (LPCWSTR parameter : {u"sigma", u"beta", u"m", u"z", u"z2", u"b", u"x", u"x2", u"rForm"}) {
        if (Holds(list, parameter))
            return true;
    }
    return false;
}

// A set is refused for a value it gives, or for a value joined to one it gives (the form, and
// the helix beside it); a value it leaves as stored stays the person's to change.
const GearPartValueFault* FirstRefused(const std::vector<GearPartValueFault>& faults, const TmParamList& list) {
    for (const GearPartValueFault& fault : faults) {
        const bool form = fault.value->kind == Kind::Form && IsAxialFormCode(fault.number) && Holds(list, u"beta");
        const bool head = fault.head && HoldsPairOfHead(list);
        if (form || head || Holds(list, fault.value->parameter) || (fault.joined && Holds(list, u"rForm")))
            return &fault;
    }
    return nullptr;
}

void Tell(const TrmStringW& text) {
    if (gpTmContext)
        gpTmContext->showMessage(text, MB_ICONWARNING);
}

}  // namespace

bool IsAxialFormCode(double form) {
    return form == kFormOne || form == kFormTwo || form == kFormThree;
}

bool IsInBounds(double value, const NumberBounds& bounds) {
    return value >= bounds.low && value <= bounds.high && (!bounds.whole || value == std::floor(value));
}

TrmStringW OutOfBoundsText(LPCWSTR name, LPCWSTR text, const NumberBounds& bounds, UINT& textId) {
    textId = bounds.whole ? IDS_WHOLE_OUT_OF_BOUNDS : IDS_OUT_OF_BOUNDS;
    TrmStringW message;
    message.Format(LoadResourceText(textId), name ? name : u"", text ? text : u"", FormatNumberInWords(bounds.low).GetString(),
                   FormatNumberInWords(bounds.high).GetString());
    return message;
}

std::span<const GearPartValue> GearPartValues(GearPartType type) {
    if (type == GearPartType::Spur)
        return kSpurValues;
    return kBevelValues;
}

const GearPartValue* FindGearPartValue(GearPartType type, LPCWSTR parameter) {
    for (const GearPartValue& value : GearPartValues(type)) {
        if (Is(value.parameter, parameter))
            return &value;
    }
    return nullptr;
}

bool GearPartValueRefused(const GearPartValue& part, double value, LPCWSTR typed, TrmStringW& text, UINT& textId) {
    if (part.kind == Kind::Form || (part.kind == Kind::Unset && value == 0))
        return false;
    if (part.kind == Kind::Size && !(value > 0)) {
        textId = IDS_NO_GEAR_SIZE;
        text.Format(LoadResourceText(textId), typed ? typed : u"", FormatNumberInWords(kTeethBounds.low).GetString(),
                    FormatNumberInWords(kTeethBounds.high).GetString());
        return true;
    }
    if (IsInBounds(value, part.bounds))
        return false;
    text = OutOfBoundsText(LoadResourceText(part.nameId), typed, part.bounds, textId);
    return true;
}

BevelPartSide BevelGeometrySide(const BevelGeomValues& g, bool pinion) {
    BevelPartSide side;
    side.circular = g[kGeoGearType] != 0;
    side.helix = side.circular ? g[85] : 0;
    side.pitch = g[side.circular ? 74 : kGeoMe];
    side.axes = g[kGeoSum];
    side.form = g.Int(kGeoCogForm);
    side.teeth = g[pinion ? kGeoZ1 : kGeoZ2];
    side.mateTeeth = g[pinion ? kGeoZ2 : kGeoZ1];
    side.width = g[kGeoB];
    side.shift = g[pinion ? 13 : 14];
    side.mateShift = g[pinion ? 14 : 13];
    side.headAngle = side.circular ? g[pinion ? 208 : 209] : 1;
    side.cutter = g[kGeoD0];
    return side;
}

std::optional<BevelGeomValues> BevelGeometryOf(const trmWorkID& id) {
    if (!gpTmObjManager || id.IsNull())
        return std::nullopt;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmAnalysisManager);
    ITmAnalysisManager* analyses = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_ITmAnalysisManager, reinterpret_cast<void**>(&analyses))) ||
        !analyses)
        return std::nullopt;
    ITmCalculator* calculator = nullptr;
    analyses->getAnalysis(&calculator, id);
    analyses->Release();
    std::optional<BevelGeomValues> values;
    if (const auto* geometry = dynamic_cast<const CTmBevelGearGeom*>(calculator))
        values = geometry->Values();
    if (calculator)
        calculator->Release();
    return values;
}

std::optional<BevelGeomValues> LinkedBevelGeometry(const trmWorkIDArray& links) {
    for (INT entry = 0; entry < links.GetSize(); ++entry) {
        if (std::optional<BevelGeomValues> analysis = BevelGeometryOf(links.GetAt(entry)))
            return analysis;
    }
    return std::nullopt;
}

BevelGeomValues BevelPartPair(const TmParamList& values, const BevelGeomValues* analysis) {
    BevelGeomValues pair;
    if (analysis) {
        pair = *analysis;
        pair[kGeoD0] = Number(values, u"dCutter");
        for (const bool pinion : {true, false}) {
            if (HoldsSide(values, BevelGeometrySide(*analysis, pinion)))
                return pair;
        }
    } else {
        // The part's teeth are circular ones (straight teeth take no head): cut with the
        // standard contour of their kind, as a new analysis of them is.
        SetBevelGeomDefaults(pair);
        pair[kGeoC] = BevelStandardClearance(true);
    }
    const bool gear = Number(values, u"z") > Number(values, u"z2");
    pair[kGeoGearType] = 3;
    pair[kGeoCogForm] = Number(values, u"rForm");
    pair[kGeoSum] = Number(values, u"sigma") * kDegree;
    pair[kGeoBetaN] = Number(values, u"beta") * kDegree;
    pair[kGeoMn] = Number(values, u"m");
    pair[kGeoB] = Number(values, u"b");
    pair[kGeoZ1] = Number(values, gear ? u"z2" : u"z");
    pair[kGeoZ2] = Number(values, gear ? u"z" : u"z2");
    pair[kGeoX1] = Number(values, gear ? u"x2" : u"x");
    pair[kGeoX2] = Number(values, gear ? u"x" : u"x2");
    pair[kGeoD0] = Number(values, u"dCutter");
    return pair;
}

std::vector<GearPartValueFault> GearPartValuesOutOfRange(const TmParamList& values, const BevelGeomValues* analysis) {
    GearPartType type = GearPartType::Spur;
    if (!PartType(values, type))
        return {};
    return GearPartValuesOutOfRange(type, values, analysis);
}

std::vector<GearPartValueFault> GearPartValuesOutOfRange(GearPartType type, const TmParamList& values,
                                                         const BevelGeomValues* analysis) {
    std::vector<GearPartValueFault> faults;
    const bool formTwo = type == GearPartType::Bevel && Number(values, u"rForm") == kFormTwo;
    for (const GearPartValue& value : GearPartValues(type)) {
        if (value.kind == Kind::Form) {
            if (FormRefused(values))
                faults.push_back({&value, Number(values, value.parameter), true, false, {}});
            continue;
        }
        const bool joined = value.kind == Kind::FormTwo;
        if (joined && !formTwo)
            continue;
        TmParamItem item;
        const bool held = values.Find(value.parameter, item);
        if ((held && item.kind != kTmParamNumber) || (!held && !joined))
            continue;
        const double number = Number(values, value.parameter);
        TrmStringW text;
        UINT textId = 0;
        if (GearPartValueRefused(value, number, nullptr, text, textId)) {
            faults.push_back({&value, number, joined, false, {}});
            continue;
        }
        // A pair one of whose own values is refused (a fraction of a tooth, say) is no pair to
        // judge a head by: that value is named, not the head.
        if (!Is(value.parameter, u"dCutter") || !faults.empty())
            continue;
        const GearMeshFault pair = PairFault(values, analysis);
        if (pair.kind == GearMeshFaultKind::CutterHead)
            faults.push_back({&value, number, joined, true, pair.heads});
        else if (pair.kind != GearMeshFaultKind::None)
            faults.push_back({&value, number, joined, true, {}, pair});
    }
    return faults;
}

std::vector<GearPartValueFault> GearPartFaults(const ITmIfaceEB98CA4F& part, const TmParamList& values) {
    const std::optional<BevelGeomValues> analysis = LinkedBevelGeometry(part.links);
    return GearPartValuesOutOfRange(values, analysis ? &*analysis : nullptr);
}

TrmStringW GearPartFaultText(const GearPartValueFault& fault, LPCWSTR typed, UINT& textId) {
    const TrmStringW number = FormatDoubleExact(fault.number);
    TrmStringW text;
    if (fault.value->kind == Kind::Form && !IsAxialFormCode(fault.number)) {
        textId = IDS_FORM_NO_CODE;
        text.Format(LoadResourceText(textId), LoadResourceText(fault.value->nameId).GetString(),
                    typed ? typed : number.GetString());
        return text;
    }
    if (fault.PairFault()) {
        textId = 0;
        return GearMeshFaultText(fault.pair);
    }
    if (fault.head) {
        textId = fault.heads.Any() ? IDS_CUTTER_UNSUITED : IDS_CUTTER_NONE;
        return CutterHeadText(fault.number, fault.heads);
    }
    if (fault.value->kind == Kind::Form) {
        textId = IDS_FORM_WANTS_HELIX;
        text.Format(LoadResourceText(textId), FormName(fault.number));
        return text;
    }
    GearPartValueRefused(*fault.value, fault.number, typed ? typed : number.GetString(), text, textId);
    return text;
}

// A sentence said as a clause of a list: its first letter small and its full stop dropped, so that
// "...takes: these gears cannot mesh: ..." reads on as one sentence in either language.
static TrmStringW AsClause(TrmStringW sentence) {
    std::u16string text(sentence.GetString());
    if (!text.empty() && text.back() == u'.')
        text.pop_back();
    if (!text.empty()) {
        char16_t& first = text.front();
        if ((first >= u'A' && first <= u'Z') || (first >= u'\u0410' && first <= u'\u042F'))
            first = static_cast<char16_t>(first + 0x20);
        else if (first == u'\u0401')
            first = u'\u0451';
    }
    return TrmStringW(text.c_str());
}

TrmStringW StoredFaultText(const GearPartValueFault& fault) {
    // Said as held: six digits would make 5.0000001 teeth "5 ... not a whole number".
    const TrmStringW number = FormatExactInWords(fault.number);
    TrmStringW one;
    if (fault.value->kind == Kind::Form && !IsAxialFormCode(fault.number)) {
        one.Format(LoadResourceText(IDS_STORED_FORM_NO_CODE), number.GetString());
        return one;
    }
    if (fault.value->kind == Kind::Form) {
        one.Format(LoadResourceText(IDS_STORED_FORM_WANTS_HELIX), FormName(fault.number));
        return one;
    }
    if (fault.PairFault())
        return AsClause(GearMeshFaultText(fault.pair));
    if (fault.head && !fault.heads.Any()) {
        one.Format(LoadResourceText(IDS_STORED_CUTTER_NONE), number.GetString());
        return one;
    }
    if (fault.head) {
        one.Format(LoadResourceText(IDS_STORED_CUTTER_UNSUITED), number.GetString(), CutterHeadsText(fault.heads, CutterHeadInWords).GetString());
        return one;
    }
    // A fraction within the range of a whole count is wrong for being no whole number, not for
    // where it lies.
    const NumberBounds& bounds = fault.value->bounds;
    const bool fraction = bounds.whole && fault.number >= bounds.low && fault.number <= bounds.high;
    one.Format(LoadResourceText(fraction ? IDS_STORED_NOT_WHOLE : IDS_STORED_OUT_OF_RANGE), fault.value->parameter,
               number.GetString(), FormatNumberInWords(bounds.low).GetString(),
               FormatNumberInWords(bounds.high).GetString());
    return one;
}

// The words `textId` naming each value a part keeps though it is out of its table.
static TrmStringW KeptFaultsText(const std::vector<GearPartValueFault>& faults, UINT textId) {
    TrmStringW list;
    for (const GearPartValueFault& fault : faults) {
        if (!list.IsEmpty())
            list += u"; ";
        list += StoredFaultText(fault).GetString();
    }
    TrmStringW text;
    text.Format(LoadResourceText(textId), list.GetString());
    return text;
}

TrmStringW StoredOutOfRangeText(const std::vector<GearPartValueFault>& faults) {
    return KeptFaultsText(faults, IDS_STORED_PART_OUT_OF_RANGE);
}

bool GearPartValueAsRead(const GearPartValueFault& fault) {
    return std::any_of(gReadOutOfRange.begin(), gReadOutOfRange.end(), [&](const GearPartValueFault& read) {
        return read.value == fault.value && SameNumber(read.number, fault.number);
    });
}

namespace {

bool LinkedToAny(const ITmIfaceEB98CA4F& part, std::span<const trmWorkID> analyses) {
    for (INT entry = 0; entry < part.links.GetSize(); ++entry) {
        if (std::find(analyses.begin(), analyses.end(), part.links.GetAt(entry)) != analyses.end())
            return true;
    }
    return false;
}

// A part among others out of step: "object 3 (Bevel gear): the stored dCutter = 56 ...".
TrmStringW NamedPartFaultsText(ITmIfaceEB98CA4F& part, const std::vector<GearPartValueFault>& faults) {
    TrmStringW list;
    for (const GearPartValueFault& fault : faults) {
        if (!list.IsEmpty())
            list += u", ";
        list += StoredFaultText(fault).GetString();
    }
    TrmStringW text;
    text.Format(LoadResourceText(IDS_PART_OUT_OF_STEP_NAMED), part.platformPart() ? part.platformPart()->number() : 0,
                trm::FromUtf8(trm::ObjectName(&part)).c_str(), list.GetString());
    return text;
}

}  // namespace

void TellPartsOutOfStep(std::span<const trmWorkID> analyses, const ITmIfaceEB98CA4F* own, bool ownKept) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document || analyses.empty())
        return;
    // Every part is judged before any is noted, so that two parts holding the same value are
    // both named.
    std::vector<std::pair<ITmIfaceEB98CA4F*, std::vector<GearPartValueFault>>> behind;
    for (INT index = 0; index < document->objectCount(); ++index) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document->objectAt(index));
        if (!part || !LinkedToAny(*part, analyses) || (part == own && !ownKept))
            continue;
        std::vector<GearPartValueFault> faults = GearPartFaults(*part, part->parameters);
        std::erase_if(faults, GearPartValueAsRead);
        if (!faults.empty())
            behind.emplace_back(part, std::move(faults));
    }
    if (behind.empty())
        return;
    for (const auto& [part, faults] : behind)
        gReadOutOfRange.insert(gReadOutOfRange.end(), faults.begin(), faults.end());
    // The part whose dialog ran the wizard, alone behind, needs no name.
    if (behind.size() == 1 && behind.front().first == own) {
        Tell(KeptFaultsText(behind.front().second, IDS_PART_OUT_OF_STEP));
        return;
    }
    TrmStringW list;
    for (const auto& [part, faults] : behind) {
        if (!list.IsEmpty())
            list += u"; ";
        list += NamedPartFaultsText(*part, faults).GetString();
    }
    TrmStringW text;
    text.Format(LoadResourceText(IDS_PARTS_OUT_OF_STEP), list.GetString());
    Tell(text);
}

// Names the faults not kept yet, in the words `textId`, and keeps them as a read part's are.
static void KeepFaultsAndTell(std::vector<GearPartValueFault> faults, UINT textId) {
    std::erase_if(faults, GearPartValueAsRead);
    if (faults.empty())
        return;
    gReadOutOfRange.insert(gReadOutOfRange.end(), faults.begin(), faults.end());
    Tell(KeptFaultsText(faults, textId));
}

// The geometry analysis a part is linked to leaving its document: the part is judged by the
// links it keeps from then on; the values it holds that it no longer takes are named and kept,
// so that neither the erase nor its check breaks the part without a word.
static HRESULT TellAnalysisErased(const ITmIfaceEB98CA4F& part, const TmParamList& erased) {
    TmParamItem link;
    trmWorkID id;
    if (!erased.Find(u"strLink", link) || !id.FromString(link.text.GetString()) || !BevelGeometryOf(id))
        return S_FALSE;
    trmWorkIDArray kept;
    for (INT i = 0; i < part.links.GetSize(); ++i) {
        if (part.links.GetAt(i) != id)
            kept.Add(part.links.GetAt(i));
    }
    const std::optional<BevelGeomValues> analysis = LinkedBevelGeometry(kept);
    KeepFaultsAndTell(GearPartValuesOutOfRange(part.parameters, analysis ? &*analysis : nullptr), IDS_PART_ANALYSIS_ERASED);
    return S_FALSE;
}

HRESULT GearPartBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (Is(event, u"Read")) {
        const auto faults = GearPartFaults(part, part.parameters);
        if (faults.empty())
            return S_FALSE;
        gReadOutOfRange.insert(gReadOutOfRange.end(), faults.begin(), faults.end());
        Tell(StoredOutOfRangeText(faults));
        return S_FALSE;
    }
    if (list && Is(event, u"LinkErased"))
        return TellAnalysisErased(part, *list);
    if (!list || !Is(event, u"SetParameters"))
        return S_FALSE;
    const auto faults = GearPartFaults(part, Proposed(part.parameters, *list));
    const GearPartValueFault* refused = FirstRefused(faults, *list);
    if (!refused)
        return S_FALSE;
    UINT textId = 0;
    Tell(GearPartFaultText(*refused, trm::TypedPropertyText(refused->value->parameter), textId));
    return E_INVALIDARG;
}

void RegisterGearPartBehaviour(bool on) {
    gReadOutOfRange.clear();
    trm::RegisterPartBehaviour(u"gear", on ? TmPartBehaviour(GearPartBehaviour) : TmPartBehaviour());
}
