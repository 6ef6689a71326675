#include "gearpartcheck.h"

#include "gearpartvalues.h"
#include "tmtyp/invariants.h"
#include "tmtyp/parametricpart.h"
#include "win/text.h"

namespace {

std::string Range(const NumberBounds& bounds) {
    return trm::InvariantNumber(bounds.low) + ".." + trm::InvariantNumber(bounds.high) + (bounds.whole ? " whole" : "");
}

// The values are judged as the part's behaviour judges them when they are typed or read back.
void CheckGearPart(ITmObject& object, TmInvariantReport& report) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    if (!part)
        return;
    for (const GearPartValueFault& fault : GearPartValuesOutOfRange(part->parameters)) {
        const GearPartValue& value = *fault.value;
        std::string values = trm::ToUtf8(value.parameter) + " = " + trm::InvariantNumber(fault.number) +
                             ", the table takes " +
                             (value.kind == GearPartValueKind::Size ? "more than 0 up to " + trm::InvariantNumber(value.bounds.high)
                                                                     : Range(value.bounds));
        if (fault.joined)
            values += " while rForm = 2";
        report.Broken("every value within its part's table", values);
    }
}

}  // namespace

void RegisterGearPartCheck(bool on) {
    trm::RegisterPartCheck(u"gear", on ? TmObjectCheck(CheckGearPart) : TmObjectCheck());
}
