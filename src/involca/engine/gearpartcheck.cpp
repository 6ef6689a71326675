#include "gearpartcheck.h"

#include "tmtyp/invariants.h"
#include "tmtyp/parametricpart.h"
#include "win/text.h"

namespace {

constexpr double kFormTwo = 2;

// The part's type by the name its script gives it; none for a part of no gear type.
std::optional<GearPartType> TypeOf(const ITmIfaceEB98CA4F& part) {
    TmParamItem name;
    part.parameters.Find(u"strTheName", name);
    if (name.text == TrmStringW(u"SpurGear"))
        return GearPartType::Spur;
    if (name.text == TrmStringW(u"BevelGear"))
        return GearPartType::Bevel;
    return std::nullopt;
}

double Held(const ITmIfaceEB98CA4F& part, LPCWSTR parameter) {
    TmParamItem item;
    return part.parameters.Find(parameter, item) ? item.number : 0;
}

std::string Range(const NumberBounds& bounds) {
    return trm::InvariantNumber(bounds.low) + ".." + trm::InvariantNumber(bounds.high) + (bounds.whole ? " whole" : "");
}

void CheckGearPart(ITmObject& object, TmInvariantReport& report) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    const std::optional<GearTableBreak> broken = part ? FindGearTableBreak(*part) : std::nullopt;
    if (!broken)
        return;
    const GearPartValue& value = *broken->value;
    std::string values = trm::ToUtf8(value.parameter) + " = " + trm::InvariantNumber(broken->held) + ", the table takes " +
                         (value.kind == GearPartValueKind::Size ? "more than 0 up to " + trm::InvariantNumber(value.bounds.high)
                                                                 : Range(value.bounds));
    if (value.kind == GearPartValueKind::FormTwo)
        values += " while rForm = 2";
    report.Broken("every value within its part's table", values);
}

}  // namespace

std::optional<GearTableBreak> FindGearTableBreak(const ITmIfaceEB98CA4F& part) {
    const std::optional<GearPartType> type = TypeOf(part);
    if (!type)
        return std::nullopt;
    const bool formTwo = *type == GearPartType::Bevel && Held(part, u"rForm") == kFormTwo;
    for (const GearPartValue& value : GearPartValues(*type)) {
        TmParamItem item;
        if (!part.parameters.Find(value.parameter, item) || item.kind != kTmParamNumber ||
            (value.kind == GearPartValueKind::FormTwo && !formTwo))
            continue;
        TrmStringW text;
        UINT textId = 0;
        if (GearPartValueRefused(value, item.number, u"", text, textId))
            return GearTableBreak{&value, item.number};
    }
    return std::nullopt;
}

void RegisterGearPartCheck(bool on) {
    trm::RegisterPartCheck(u"gear", on ? TmObjectCheck(CheckGearPart) : TmObjectCheck());
}
