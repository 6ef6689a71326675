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
bool PartType(const ITmIfaceEB98CA4F& part, GearPartType& type) {
    TmParamItem name;
    part.parameters.Find(u"strTheName", name);
    if (name.text == TrmStringW(u"SpurGear"))
        type = GearPartType::Spur;
    else if (name.text == TrmStringW(u"BevelGear"))
        type = GearPartType::Bevel;
    else
        return false;
    return true;
}

// The number the set gives the parameter, else the one the part holds.
double Proposed(const ITmIfaceEB98CA4F& part, const TmParamList& list, LPCWSTR parameter) {
    TmParamItem item;
    if (!list.Find(parameter, item))
        part.parameters.Find(parameter, item);
    return item.number;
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

HRESULT GearPartBehaviour(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list) {
    GearPartType type = GearPartType::Spur;
    if (!list || !Is(event, u"SetParameters") || !PartType(part, type))
        return S_FALSE;
    const bool formTwo = type == GearPartType::Bevel && Proposed(part, *list, u"rForm") == kFormTwo;
    for (INT i = 0; i < list->items.GetSize(); ++i) {
        const TmParamItem& item = list->items.GetData()[i];
        const GearPartValue* value = FindGearPartValue(type, item.name);
        if (!value || item.kind != kTmParamNumber || (value->kind == Kind::FormTwo && !formTwo))
            continue;
        TrmStringW text;
        UINT textId = 0;
        if (!GearPartValueRefused(*value, item.number, FormatDouble(item.number), text, textId))
            continue;
        if (gpTmContext)
            gpTmContext->showMessage(text, MB_ICONWARNING);
        return E_INVALIDARG;
    }
    return S_FALSE;
}

void RegisterGearPartBehaviour(bool on) {
    trm::RegisterPartBehaviour(u"gear", on ? TmPartBehaviour(GearPartBehaviour) : TmPartBehaviour());
}
