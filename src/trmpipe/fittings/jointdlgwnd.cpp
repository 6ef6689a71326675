// The tube joint dialog's rows: the joint type and flaring direction chosen from menus, the
// lining's wall, the gap and the length typed, the tube's size shown read-only.
#include "jointdlg.h"

#include <algorithm>

#include "pipe/pipeacadcmd.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"

namespace {

PointFitDialogFrame* gCurrentJointDialog = nullptr;

bool IsFlaring(INT type) {
    return type == kJointFlaringForward || type == kJointFlaringBackward;
}

}  // namespace

PointFitDialogFrame*& TubeJointDialog::CurrentDialog() const {
    return gCurrentJointDialog;
}

UINT TubeJointDialog::CaptionId() const {
    return IDS_JOINT_CAPTION;
}

bool TubeJointDialog::SetPlacement(IRouteDrawContext* context, const TmGePoint3d& point,
                                   const TmGeVector3d& direction) {
    if (!context)
        return false;
    SetDrawContext(context);
    m_point = point;
    m_direction = direction;
    return true;
}

void TubeJointDialog::ListRows(std::vector<INT>& rowIds) const {
    rowIds = {kJointRowType};
    const INT type = m_params.jointType;
    if (type == kJointButtStrap || type == kJointInsert)
        rowIds.insert(rowIds.end(), {kJointRowGap, kJointRowLength, kJointRowLiningWall});
    if (IsFlaring(type))
        rowIds.insert(rowIds.end(), {kJointRowLength, kJointRowGap, kJointRowFlaring});
    rowIds.insert(rowIds.end(), {kJointRowTubeDiameter, kJointRowTubeWall});
}

TrmStringW TubeJointDialog::RowCaption(INT rowId) const {
    const bool strap = m_params.jointType == kJointButtStrap;
    switch (rowId) {
    case kJointRowType: return ResString(IDS_JOINT_TYPE);
    case kJointRowLiningWall: return ResString(strap ? IDS_JOINT_STRAP_WALL : IDS_JOINT_INSERT_WALL);
    case kJointRowGap: return ResString(IDS_JOINT_GAP);
    case kJointRowLength:
        return ResString(IsFlaring(m_params.jointType) ? IDS_JOINT_FLARE_LENGTH
                                                  : strap ? IDS_JOINT_STRAP_LENGTH : IDS_JOINT_INSERT_LENGTH);
    case kJointRowTubeWall: return ResString(IDS_JOINT_TUBE_WALL);
    case kJointRowTubeDiameter: return ResString(IDS_JOINT_TUBE_DIAMETER);
    case kJointRowFlaring: return ResString(IDS_JOINT_FLARING_DIRECTION);
    default: return TrmStringW();
    }
}

TrmStringW TubeJointDialog::RowValue(INT rowId) const {
    static const UINT kTypes[] = {IDS_SIMPLE_JOINT, IDS_JOINT_BUTT_STRAP, IDS_JOINT_INSERT, IDS_JOINT_FLARING,
                                  IDS_JOINT_FLARING};
    const INT type = m_params.jointType;
    switch (rowId) {
    case kJointRowType: return type >= 1 && type <= 5 ? ResString(kTypes[type - 1]) : TrmStringW();
    case kJointRowLiningWall: return NumberText(m_params.liningThickness);
    case kJointRowGap: return NumberText(m_params.gapLength);
    case kJointRowLength: return NumberText(m_params.liningLength);
    case kJointRowTubeWall: return NumberText(m_params.tubeWallThickness);
    case kJointRowTubeDiameter: return NumberText(m_params.tubeDiameter);
    case kJointRowFlaring: return ResString(type == kJointFlaringBackward ? IDS_JOINT_BACKWARD : IDS_JOINT_FORWARD);
    default: return TrmStringW();
    }
}

bool TubeJointDialog::RowEditable(INT rowId) const {
    return rowId != kJointRowTubeWall && rowId != kJointRowTubeDiameter;
}

void TubeJointDialog::RowMenu(INT rowId, std::vector<std::pair<INT, UINT>>& items) const {
    items.clear();
    if (rowId == kJointRowType)
        items = {{kJointSimple, IDS_SIMPLE_JOINT},
                 {kJointButtStrap, IDS_JOINT_BUTT_STRAP},
                 {kJointInsert, IDS_JOINT_INSERT},
                 {kJointFlaringForward, IDS_JOINT_FLARING}};
    if (rowId == kJointRowFlaring)
        items = {{kJointFlaringForward, IDS_JOINT_FORWARD}, {kJointFlaringBackward, IDS_JOINT_BACKWARD}};
}

// A new joint type brings its defaults; the flaring direction keeps the lengths.
void TubeJointDialog::ApplyMenuChoice(INT rowId, INT item) {
    if (rowId == kJointRowFlaring) {
        m_params.jointType = item;
        return;
    }
    if (item == m_params.jointType)
        return;
    m_params.jointType = item;
    SetJointDefaults();
}

// A text that is no finite number, a negative value and a gap the legs cannot hold are named to
// the person and the row keeps its value. A lining's length or wall out of its bounds is taken
// and shown red, so that the person sees which value to change.
void TubeJointDialog::ApplyTypedValue(INT rowId, const TrmStringW& text) {
    double value = 0.0;
    if (!TakeTypedNumber(text, value, RowCaption(rowId)))
        return;
    if (value < InputFloor()) {
        RefuseTypedValue(rowId, text, IDS_TYPED_NEGATIVE);
        return;
    }
    const TubeJointParams kept = m_params;
    ApplyValue(rowId, std::max(value, 0.0));
    if (rowId == kJointRowGap && !JointValueOk(m_params, rowId)) {
        m_params = kept;
        RefuseTypedValue(rowId, text, IDS_TYPED_ABOVE, JointGapBound(m_params));
        return;
    }
    // A flared section no longer than the gap may be: what the legs hold, where they are known.
    const bool flared = rowId == kJointRowLength && IsFlaring(m_params.jointType);
    if (flared && m_params.liningLengthMax > 0 && value > JointGapBound(m_params) + 1e-9) {
        m_params = kept;
        RefuseTypedValue(rowId, text, IDS_TYPED_ABOVE, JointGapBound(m_params));
    }
}
