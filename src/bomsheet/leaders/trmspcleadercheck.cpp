// What a position leader must be after every command: the zones its record keeps are the zones
// at its points, and the size it stores is the size a drawing now gives it, so that reading and
// drawing the document change nothing.
#include <cmath>

#include "specification/speccheck.h"
#include "specification/tmspecification.h"
#include "tmtyp/invariants.h"
#include "trmspcleader.h"
#include "trmspecification/spcentity.h"
#include "win/text.h"

namespace {

constexpr double kSameSize = 1e-6;

// The specification that keeps the leader's record: its owner's, else the document's as stored;
// null when there is none (nothing is made for the check).
CSpecification* RecordingSpecification(CTmSpcLeader& leader) {
    if (ITmSpecificationObject* owner = leader.GetOwnerSpecificationObject()) {
        CSpecification* specification = owner->GetSpecification();
        owner->Release();
        return specification;
    }
    ITmDocument* document = leader.GetLeaderDocument();
    return document ? ReadStoredSpecification(*document) : nullptr;
}

void CheckLeader(ITmObject& object, TmInvariantReport& report) {
    if (auto* leader = dynamic_cast<CTmSpcLeader*>(&object))
        leader->CheckInvariants(report);
}

}  // namespace

void CTmSpcLeader::CheckInvariants(TmInvariantReport& report) {
    double width = 0, height = 0, storedWidth = 0, storedHeight = 0;
    StoredSize(storedWidth, storedHeight);
    if (LaidOutSize(width, height) &&
        (std::fabs(width - storedWidth) > kSameSize || std::fabs(height - storedHeight) > kSameSize))
        report.Broken("the size it stores is the size it draws",
                      "stored " + trm::InvariantNumber(storedWidth) + " x " + trm::InvariantNumber(storedHeight) +
                          ", drawn " + trm::InvariantNumber(width) + " x " + trm::InvariantNumber(height));
    CSpecification* specification = RecordingSpecification(*this);
    SpcRecordContent stored;
    if (!specification || !specification->GetRecordContent(TRMVariant(getWorkID()), stored)) {
        if (specification)
            specification->Release();
        return;
    }
    specification->Release();
    SpcRecordContent now;
    ComputeZones(now);
    for (INT i = 0; i < m_items.GetSize() && i < stored.Items.GetSize(); ++i) {
        TrmStringW kept, here;
        stored.GetZone(i, kept);
        now.GetZone(i, here);
        if (kept != here)
            report.Broken("its record's zone is the zone at its point", "item " + std::to_string(i + 1) + ": the record keeps \"" +
                                                                            trm::ToUtf8(kept.GetString()) + "\", its point is in \"" +
                                                                            trm::ToUtf8(here.GetString()) + "\"");
    }
}

void RegisterLeaderCheck(bool on) {
    trm::RegisterObjectCheck(CLSID_SpcLeader, on ? TmObjectCheck(CheckLeader) : TmObjectCheck());
}
