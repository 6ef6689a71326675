// The tube joint's values: defaults per joint type, typed values with their floor, the bounds of
// the gap and of a butt strap or insert, and where the joint's ports lie.
#include "jointdlg.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFloor = -1e-5;
constexpr double kTol = 1e-4;

bool HasLining(INT type) {
    return type == kJointButtStrap || type == kJointInsert;
}

bool IsFlaring(INT type) {
    return type == kJointFlaringForward || type == kJointFlaringBackward;
}

}  // namespace

void SetJointBounds(TubeJointParams& params, double diameter, double wall, double shorterLeg, double minLength) {
    params.tubeDiameter = diameter;
    params.tubeWallThickness = wall;
    params.liningThicknessMax = 3 * wall;
    params.liningLengthMax = shorterLeg - minLength;
}

// The preview draws the tube ends g/2 either side of the joint plane, and so do the ports: the
// gap between the tubes is g, not twice g. A flared end reaches √5·s past the joint point.
void JointPortOffsets(const TubeJointParams& params, double& offset0, double& offset1) {
    const double flare = TubeJointParams::GetFlareLength(params);
    switch (params.jointType) {
    case kJointFlaringForward:
        offset0 = flare;
        offset1 = params.gapLength;
        return;
    case kJointFlaringBackward:
        offset0 = params.gapLength;
        offset1 = flare;
        return;
    default:
        offset0 = offset1 = params.gapLength / 2;
    }
}

TubeJointDialog::TubeJointDialog() = default;

TubeJointDialog::~TubeJointDialog() = default;

void TubeJointDialog::SetJointDefaults() {
    TubeJointParams& p = m_params;
    const double s = p.tubeWallThickness, D = p.tubeDiameter;
    if (HasLining(p.jointType)) {
        p.liningThickness = p.gapLength = s;
        p.liningLength = 2 * D;
    } else if (IsFlaring(p.jointType)) {
        p.liningThickness = p.gapLength = 0;
        p.liningLength = 5 * s;
    } else {
        p.liningThickness = p.gapLength = p.liningLength = 0;
    }
}

bool TubeJointDialog::ApplyValue(INT rowId, double value) {
    if (value < kFloor)
        return false;
    switch (rowId) {
    case kJointRowLiningWall: m_params.liningThickness = value; return true;
    case kJointRowGap: m_params.gapLength = value; return true;
    case kJointRowLength: m_params.liningLength = value; return true;
    default: return false;
    }
}

// A tube keeps Lmin of its leg, as a lining leaves it; a leg shorter than that takes no gap, but a
// joint without one all the same. A butt strap or insert reaches both tubes only over a gap
// shorter than itself.
double JointGapBound(const TubeJointParams& p) {
    const double legs = std::max(p.liningLengthMax, 0.0);
    const double bound = IsFlaring(p.jointType) ? legs : 2 * legs;
    return HasLining(p.jointType) ? std::min(bound, std::max(p.liningLength, 0.0)) : bound;
}

bool JointValueOk(const TubeJointParams& p, INT rowId) {
    switch (rowId) {
    case kJointRowGap: return p.gapLength >= 0 && p.gapLength <= JointGapBound(p) + kTol;
    case kJointRowLength:
        return !HasLining(p.jointType) || (p.liningLength > kTol && p.liningLength <= p.liningLengthMax + kTol);
    case kJointRowLiningWall: return !HasLining(p.jointType) || p.liningThickness <= p.liningThicknessMax + kTol;
    default: return true;
    }
}

bool JointParametersOk(const TubeJointParams& params) {
    return JointValueOk(params, kJointRowGap) && JointValueOk(params, kJointRowLength) &&
           JointValueOk(params, kJointRowLiningWall);
}
