#include "gearpartcheck.h"

#include "gearmesh.h"
#include "gearpartvalues.h"
#include "gearservices.h"
#include "resource.h"
#include "tmtyp/invariants.h"
#include "tmtyp/parametricpart.h"
#include "win/text.h"

namespace {

// A number as the session writes it (its decimal separator), to the digits it is held with.
std::u16string Number(double value) {
    return FormatExactInWords(value).GetString();
}

// "z = 0, the table takes whole numbers 5..1000", in the session's language.
std::string FaultValues(const GearPartValueFault& fault) {
    const GearPartValue& value = *fault.value;
    const std::u16string number = Number(fault.number);
    TrmStringW text;
    if (value.kind == GearPartValueKind::Form && !IsAxialFormCode(fault.number))
        text.Format(LoadResourceText(IDS_CHECK_FORM_CODE), number.c_str());
    else if (value.kind == GearPartValueKind::Form)
        text.Format(LoadResourceText(IDS_CHECK_FORM_HELIX), number.c_str());
    else if (fault.PairFault())
        text = GearMeshFaultText(fault.pair);
    else if (fault.head && !fault.heads.Any())
        text.Format(LoadResourceText(IDS_CHECK_CUTTER_NONE), number.c_str());
    else if (fault.head)
        text.Format(LoadResourceText(IDS_CHECK_CUTTER_UNSUITED), number.c_str(),
                    CutterHeadsText(fault.heads, CutterHeadInWords).GetString());
    else if (value.kind == GearPartValueKind::Size)
        text.Format(LoadResourceText(IDS_CHECK_TAKES_SIZE), value.parameter, number.c_str(),
                    Number(value.bounds.high).c_str());
    else
        text.Format(LoadResourceText(value.bounds.whole ? IDS_CHECK_TAKES_WHOLE : IDS_CHECK_TAKES_RANGE),
                    value.parameter, number.c_str(), Number(value.bounds.low).c_str(),
                    Number(value.bounds.high).c_str());
    if (fault.joined && value.kind == GearPartValueKind::FormTwo) {
        TrmStringW joined;
        joined.Format(LoadResourceText(IDS_CHECK_WHILE_FORM), text.GetString());
        text = joined;
    }
    return trm::ToUtf8(text.GetString());
}

// The values are judged as the part's behaviour judges them when they are typed or read back.
// A value a part was read with is named as it is read and kept until the person changes it:
// the part, its copies and its erasure undone hold it without a new break.
void CheckGearPart(ITmObject& object, TmInvariantReport& report) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    if (!part)
        return;
    for (const GearPartValueFault& fault : GearPartFaults(*part, part->parameters)) {
        if (!GearPartValueAsRead(fault))
            report.Broken(trm::ToUtf8(LoadResourceText(IDS_CHECK_PART_TABLE).GetString()), FaultValues(fault));
    }
}

}  // namespace

void RegisterGearPartCheck(bool on) {
    trm::RegisterPartCheck(u"gear", on ? TmObjectCheck(CheckGearPart) : TmObjectCheck());
}
