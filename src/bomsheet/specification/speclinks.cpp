// The specification's ties to leaders in the drawing: the record contents brought up to date
// with the records they name.
#include "specvalues.h"
#include "tmtyp/defparams.h"
#include "trmspecification/spcservices.h"
#include "trmspecification/specification.h"

namespace {

// Refreshes the items stored for a leader from the records they stand for. UpdateRecordContent
// finds the leader's content and hands a copy to RefreshContentItems, which writes the result back
// through SetRecordContent.
constexpr INT kLeaderCountsParameter = 5064;

}  // namespace

INT CSpecification::RefreshContentItems(SpcRecordContent& content) {
    TRMVariant itemCounts;
    DefParamGet(itemCounts, kLeaderCountsParameter, kTmScopeDocument, 0);
    for (INT i = 0; i < content.Items.GetSize();) {
        const INT recordId = GetItemRecordId(content, i);
        // An item that leads to no record is kept as it is.
        if (recordId == -1) {
            ++i;
            continue;
        }
        CRecord* record = Find(recordId);
        if (!record) {
            // The record is gone, so its item goes too. The index stays, because the next item has
            // moved into this place.
            content.Items.RemoveAt(i);
            continue;
        }
        SpcLeaderItem& item = content.Items.ElementAt(i);
        TRMVariant position, count, showCount, name, flags;
        record->GetField(kSpcFieldPosition, position);
        record->GetField(kSpcFieldCount, count);
        record->GetField(kSpcFieldShowCount, showCount);
        record->GetField(kSpcFieldName, name);
        record->GetField(kSpcFieldFlags, flags);
        item.Position = position.ToInt();
        // The parameter decides whose count is shown: the item's own when it is set, otherwise the
        // record's.
        item.Label = FormatLeaderItemText(item.Position, itemCounts.ToBool() ? TRMVariant(item.Count) : count, showCount);
        item.Name = RemoveChar(name.ToText(), u'#');
        // The flag is added to those the record has; nothing here takes it away.
        record->SetField(kSpcFieldFlags, TRMVariant(flags.ToInt() | kSpcRecordOnLeader));
        ++i;
    }
    SetRecordContent(content);
    return 1;
}

INT CSpecification::UpdateRecordContent(const TRMVariant& leaderId) {
    for (INT i = m_recordContents.GetSize() - 1; i >= 0; --i) {
        if (m_recordContents.ElementAt(i)->LeaderId == leaderId) {
            SpcRecordContent content = *m_recordContents.ElementAt(i);
            return RefreshContentItems(content);
        }
    }
    return 0;
}
