// What a position leader must be after every command: the zones its record keeps are the zones
// at its points, and the size it stores is the size a drawing now gives it, so that reading and
// drawing the document change nothing.
#include <cmath>
#include <string>
#include <vector>

#include "specification/speccheck.h"
#include "specification/tmspecification.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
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

CTmSpcLeader* LeaderInDrawing(const TRMVariant& id) {
    ITmObject* object = gpTmObjManager && id.GetType() == TRMVT_WORKID ? gpTmObjManager->getObject(id.ToWorkID()) : nullptr;
    return dynamic_cast<CTmSpcLeader*>(object);
}

bool NamesAnyOf(CSpecification& specification, const SpcRecordContent& content, const SpcIdList& records) {
    for (INT i = 0; i < content.Items.GetSize(); ++i) {
        if (records.Contains(specification.GetItemRecordId(content, i)))
            return true;
    }
    return false;
}

// The zone each record of the leader keeps is the one the leaders in the drawing that name it
// give it where they stand now, composed as the specification composes it: a leader gone from
// the drawing gives none.
void CheckRecordZones(CTmSpcLeader& leader, CSpecification& specification, TmInvariantReport& report) {
    const SpcIdList records = specification.LeaderRecordIds(TRMVariant(leader.getWorkID()));
    if (records.GetSize() == 0 || !specification.ZonesFollowLeaders())
        return;
    std::vector<SpcRecordContent> contents;
    SpcRecordContent content;
    for (INT position = specification.GetFirstRecordContentPosition(); position;) {
        specification.GetNextRecordContent(position, content);
        CTmSpcLeader* other = LeaderInDrawing(content.LeaderId);
        if (!other || !NamesAnyOf(specification, content, records))
            continue;
        SpcRecordContent now;
        now.LeaderId = content.LeaderId;
        now.Items = content.Items;
        other->ComputeZones(now);
        contents.push_back(now);
    }
    for (INT i = 0; i < records.GetSize(); ++i) {
        IRecord* record = specification.GetRecord(records.GetAt(i));
        TRMVariant kept;
        if (record)
            record->GetField(kSpcFieldZone, kept);
        const TrmStringW expected = specification.LeaderZoneText(records.GetAt(i), contents);
        if (kept.ToText() != expected)
            report.Broken("its record's zone is the zone at its point",
                          "record " + std::to_string(records.GetAt(i)) + ": the record keeps \"" +
                              trm::ToUtf8(kept.ToText().GetString()) + "\", its leaders' points give \"" +
                              trm::ToUtf8(expected.GetString()) + "\"");
    }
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
    CheckRecordZones(*this, *specification, report);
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
