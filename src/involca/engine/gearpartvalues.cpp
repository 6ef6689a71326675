// The values of the spur and bevel gear parts, their ranges and words, and the part behaviour
// that holds a parameter set to them.
#include "gearpartvalues.h"

#include <cmath>
#include <string_view>

#include "gearservices.h"
#include "resource.h"
#include "tmtyp/context.h"
#include "tmtyp/parametricpart.h"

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
    {u"rHeadAngle", IDS_PART_HEAD_ANGLE, kHeadAngleBounds, Kind::FormTwo},
    {u"dCutter", IDS_PART_CUTTER, kCutterBounds, Kind::FormTwo},
    {u"da", IDS_OWN_TIP_NAME, kWidthBounds, Kind::Unset},
};

constexpr double kFormTwo = 2;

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

// A set is refused for a value it gives, or for a value joined to one it gives (the form); a
// value it leaves as stored stays the person's to change.
const GearPartValueFault* FirstRefused(const std::vector<GearPartValueFault>& faults, const TmParamList& list) {
    for (const GearPartValueFault& fault : faults) {
        if (Holds(list, fault.value->parameter) || (fault.joined && Holds(list, u"rForm")))
            return &fault;
    }
    return nullptr;
}

void Tell(const TrmStringW& text) {
    if (gpTmContext)
        gpTmContext->showMessage(text, MB_ICONWARNING);
}

}  // namespace

bool IsInBounds(double value, const NumberBounds& bounds) {
    return value >= bounds.low && value <= bounds.high && (!bounds.whole || value == std::floor(value));
}

TrmStringW OutOfBoundsText(LPCWSTR name, LPCWSTR text, const NumberBounds& bounds, UINT& textId) {
    textId = bounds.whole ? IDS_WHOLE_OUT_OF_BOUNDS : IDS_OUT_OF_BOUNDS;
    TrmStringW message;
    message.Format(LoadResourceText(textId), name ? name : u"", text ? text : u"", FormatDouble(bounds.low).GetString(),
                   FormatDouble(bounds.high).GetString());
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
    if (part.kind == Kind::Unset && value == 0)
        return false;
    if (part.kind == Kind::Size && !(value > 0)) {
        textId = IDS_NO_GEAR_SIZE;
        text.Format(LoadResourceText(textId), typed ? typed : u"");
        return true;
    }
    if (IsInBounds(value, part.bounds))
        return false;
    text = OutOfBoundsText(LoadResourceText(part.nameId), typed, part.bounds, textId);
    return true;
}

std::vector<GearPartValueFault> GearPartValuesOutOfRange(const TmParamList& values) {
    GearPartType type = GearPartType::Spur;
    if (!PartType(values, type))
        return {};
    return GearPartValuesOutOfRange(type, values);
}

std::vector<GearPartValueFault> GearPartValuesOutOfRange(GearPartType type, const TmParamList& values) {
    std::vector<GearPartValueFault> faults;
    const bool formTwo = type == GearPartType::Bevel && Number(values, u"rForm") == kFormTwo;
    for (const GearPartValue& value : GearPartValues(type)) {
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
        if (GearPartValueRefused(value, number, nullptr, text, textId))
            faults.push_back({&value, number, joined});
    }
    return faults;
}

TrmStringW StoredOutOfRangeText(const std::vector<GearPartValueFault>& faults) {
    TrmStringW list;
    for (const GearPartValueFault& fault : faults) {
        TrmStringW one;
        one.Format(LoadResourceText(IDS_STORED_OUT_OF_RANGE), fault.value->parameter,
                   FormatDouble(fault.number).GetString(), FormatDouble(fault.value->bounds.low).GetString(),
                   FormatDouble(fault.value->bounds.high).GetString());
        if (!list.IsEmpty())
            list += u"; ";
        list += one.GetString();
    }
    TrmStringW text;
    text.Format(LoadResourceText(IDS_STORED_PART_OUT_OF_RANGE), list.GetString());
    return text;
}

HRESULT GearPartBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    if (Is(event, u"Read")) {
        if (const auto faults = GearPartValuesOutOfRange(part.parameters); !faults.empty())
            Tell(StoredOutOfRangeText(faults));
        return S_FALSE;
    }
    if (!list || !Is(event, u"SetParameters"))
        return S_FALSE;
    const auto faults = GearPartValuesOutOfRange(Proposed(part.parameters, *list));
    const GearPartValueFault* refused = FirstRefused(faults, *list);
    if (!refused)
        return S_FALSE;
    TrmStringW text;
    UINT textId = 0;
    GearPartValueRefused(*refused->value, refused->number, FormatDouble(refused->number), text, textId);
    Tell(text);
    return E_INVALIDARG;
}

void RegisterGearPartBehaviour(bool on) {
    trm::RegisterPartBehaviour(u"gear", on ? TmPartBehaviour(GearPartBehaviour) : TmPartBehaviour());
}
