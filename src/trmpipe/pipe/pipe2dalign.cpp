// The 2D pipe dialog's edits of the path: a typed length or bend radius, and the alignment of
// the current straight vertically, horizontally, perpendicular or parallel to a picked line, or
// parallel to it at a distance, with the undo of the last alignment.
#include <cmath>

#include "pipe2ddlg.h"
#include "pipeacadcmd.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/controls.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr INT kEditLimit = 9;
// The lengths the dialog shows have three decimals.
constexpr double kLengthTolerance = 1e-3;

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

TmGePoint3d CentreOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.cx, entry.cy, entry.cz);
}

double PlanarAngle(const TmGePoint3d& a, const TmGePoint3d& b) {
    return std::atan2(b.y - a.y, b.x - a.x);
}

// An angle brought into [0, pi].
double LineAngle(double angle) {
    if (angle < 0)
        angle += 2 * kPi;
    if (angle > kPi)
        angle -= kPi;
    return angle;
}

TmGePoint3d PolarPoint(const TmGePoint3d& base, double angle, double distance) {
    return TmGePoint3d(base.x + std::cos(angle) * distance, base.y + std::sin(angle) * distance, 0);
}

INT FindPoint(const TrmArray<TmGePoint3d>& points, const TmGePoint3d& point, INT start = 0) {
    for (INT i = start; i < points.GetSize(); ++i) {
        if (points.GetData()[i].isEqualTo(point))
            return i;
    }
    return -1;
}

TmGeVector3d InPlanePerpendicular(const TmGeVector3d& v) {
    return TmGeVector3d(-v.y, v.x, 0).normal();
}

bool Intersect(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q, const TmGeVector3d& v,
               TmGePoint3d& out) {
    return IntersectLines(p, p + u, q, q + v, out, kIntersectLines);
}

bool Foot(const TmGePoint3d& point, const TmGePoint3d& a, const TmGePoint3d& b, TmGePoint3d& out) {
    const TmGeVector3d d = b - a;
    if (d.isZeroLength())
        return false;
    out = a + d * ((point - a).dotProduct(d) / d.dotProduct(d));
    return true;
}

}  // namespace

bool CPipe2DModifyDialog::ReadEdit(INT id, double& value) const {
    WCHAR text[kEditLimit + 2] = {};
    ::GetDlgItemTextW(m_hWnd, id, text, kEditLimit + 1);
    // An empty edit, a text that is no finite number, or a length too large for the path's
    // geometry is named; the pipe's own limits raise what is taken.
    return TakeTypedValue({TypedQuantity::kCoordinate}, text, value);
}

// Enter in the length or radius edit applies the value (raised to the limits); in the number
// edit it selects the segment. The key goes on to the edits; elsewhere it is used up.
bool CPipe2DModifyDialog::OnEnter(HWND focus) {
    CManipulationTools& tools = Tools();
    double value = 0;
    // A text that is not taken gives way to the value the segment holds.
    if (focus == ::GetDlgItem(m_hWnd, IDC_P2D_LENGTH)) {
        if (ReadEdit(IDC_P2D_LENGTH, value)) {
            ApplyTypedLength(std::max(value, gPipeOptions.LminToDn * tools.m_Dn));
            EnableUndo(false);
        } else {
            UpdateControls(false);
        }
        return false;
    }
    if (focus == ::GetDlgItem(m_hWnd, IDC_P2D_RADIUS)) {
        if (ReadEdit(IDC_P2D_RADIUS, value)) {
            ApplyTypedRadius(std::max(value + tools.m_Dn / 2, tools.m_MinBendRadius));
            EnableUndo(false);
        } else {
            UpdateControls(false);
        }
        return false;
    }
    if (focus == ::GetDlgItem(m_hWnd, IDC_P2D_NUMBER))
        OnSegmentEdited();
    return true;
}

INT CPipe2DModifyDialog::CornerIndex(const TmGePoint3d& point, INT& index) {
    TrmArray<TmGePoint3d> corners;
    const HRESULT built = Tools().BuildGripPoints(corners);
    if (FAILED(built))
        return built;
    index = FindPoint(corners, point);
    return S_OK;
}

INT CPipe2DModifyDialog::ApplyLength(double length) {
    CManipulationTools& tools = Tools();
    TrmArray<TmPathPointM2>& path = tools.m_PlanPathM2;
    const INT size = path.GetSize();
    if (segment < 0 || segment + 1 >= size)
        return 1;
    TmGePoint3d a = PointOf(path.GetData()[segment]);
    TmGePoint3d b = PointOf(path.GetData()[segment + 1]);
    TmGeVector3d v = (b - a).normal() * (length - a.distanceTo(b));
    if (segment == size - 2 && size > 2) {
        v = -v;
        std::swap(a, b);
    }
    if (size == 2) {
        if (!IsNullObjectId(tools.m_EndPartId) && gpTmObjManager->getObject(tools.m_EndPartId))
            return 1;
        b = b + v;
        TmPathPointM2& entry = path.GetData()[1];
        entry.x = b.x, entry.y = b.y, entry.z = b.z;
        UpdateControls(true);
        return 0;
    }
    INT point = -1;
    if (segment == 0) {
        point = 0;
    } else if (size == 4) {
        point = segment == 2 ? 1 : -1;
    } else if (size == 6) {
        point = segment == 4 ? 2 : -1;
    } else if (segment == 2) {
        point = 2;
    } else {
        const INT found = CornerIndex(b, point);
        if (FAILED(found))
            ERRRET(found);
        if (point < 0 && SUCCEEDED(CornerIndex(a, point)) && point >= 0)
            v = -v;
    }
    if (point < 0) {
        UpdateControls(false);
        return 1;
    }
    const HRESULT moved = tools.MovePathPoint(point, v, nullptr);
    UpdateControls(true);
    return moved;
}

// The path edit re-fits the straights and bends around the straight, and that fit may not give
// it the length asked for: a pipe of one bend keeps both ends where they are, so its bend only
// shrinks (down to the least radius) or turns into a larger one on the other side, and a
// straight whose far end is joined keeps its length. Rather than a straight of some other
// length, the path stays as it was and the person is told.
void CPipe2DModifyDialog::ApplyTypedLength(double length) {
    const TrmArray<TmPathPointM2> before = Tools().m_PlanPathM2;
    const double old = SegmentLength();
    ApplyLength(length);
    if (std::fabs(SegmentLength() - length) <= kLengthTolerance)
        return;
    RestorePath(before);
    UpdateControls(true);
    TrmStringW pattern, text;
    LoadResString(pattern, IDS_P2D_LENGTH_NOT_TAKEN);
    text.Format(pattern, FormatNumberInWords(length, u"%.3lf").GetString(), FormatNumberInWords(old, u"%.3lf").GetString());
    gpTmContext->showMessage(text);
}

// A radius the straights next to the bend cannot be fitted to leaves the path as it was; the
// person is told, as for a length.
void CPipe2DModifyDialog::ApplyTypedRadius(double radius) {
    const TrmArray<TmPathPointM2>& path = Tools().m_PlanPathM2;
    if (segment < 0 || segment >= path.GetSize())
        return;
    const double half = Tools().m_Dn / 2;
    const double old = path.GetData()[segment].radius - half;
    if (ApplyRadius(radius) == 0)
        return;
    TrmStringW pattern, text;
    LoadResString(pattern, IDS_P2D_RADIUS_NOT_TAKEN);
    text.Format(pattern, FormatNumberInWords(radius - half, u"%.3lf").GetString(),
                FormatNumberInWords(old, u"%.3lf").GetString());
    gpTmContext->showMessage(text);
}

double CPipe2DModifyDialog::SegmentLength() const {
    const TrmArray<TmPathPointM2>& path = Tools().m_PlanPathM2;
    if (segment < 0 || segment + 1 >= path.GetSize())
        return 0;
    return PointOf(path.GetData()[segment]).distanceTo(PointOf(path.GetData()[segment + 1]));
}

INT CPipe2DModifyDialog::ApplyRadius(double radius) {
    CManipulationTools& tools = Tools();
    const TrmArray<TmPathPointM2>& path = tools.m_PlanPathM2;
    const INT size = path.GetSize();
    if (size == 2)
        return 1;
    PathRadiusRequest request;
    request.radius = radius;
    INT point = 0;
    if (size == 4) {
        request.which = 1;
    } else if (size == 6 || segment == 1 || segment == 3) {
        request.which = segment == 3 ? 2 : 1;
    } else {
        const HRESULT found = CornerIndex(PointOf(path.GetData()[segment]), point);
        if (FAILED(found))
            ERRRET(found);
        request.which = 1;
        if (point < 0 && segment + 1 < size && SUCCEEDED(CornerIndex(PointOf(path.GetData()[segment + 1]), point)))
            request.which = 2;
        if (point < 0) {
            UpdateControls(false);
            return 1;
        }
    }
    const HRESULT moved = tools.MovePathPoint(point, TmGeVector3d(), &request);
    UpdateControls(true);
    return moved;
}

void CPipe2DModifyDialog::OnAlign(INT mode) {
    alignMode = mode;
    if (mode == kAlignVertical || mode == kAlignHorizontal) {
        SavePath(undoPath);
        if (RecomputePath() == 0)
            EnableUndo(true);
        else
            RestorePath(undoPath);
        UpdateControls(true);
        return;
    }
    gAcadPipeCommand.state = kStateAlignLine;
    gAcadPipeCommand.BuildPromptTexts();
    UpdateControls(true);
}

void CPipe2DModifyDialog::OnUndo() {
    RestorePath(undoPath);
    UpdateControls(true);
    EnableUndo(false);
}

// Turns straight `segment` to the target direction by moving the bend at its free end.
INT CPipe2DModifyDialog::RecomputePath() {
    CManipulationTools& tools = Tools();
    const TrmArray<TmPathPointM2>& path = tools.m_PlanPathM2;
    const INT size = path.GetSize();
    const INT k = segment;
    if (k <= 0 || k >= size - 2 || k + 1 >= size)
        return 1;
    if (alignMode == kAlignParallelAtDistance)
        return RecomputeAtDistance(k);
    const bool fixStart = IsDlgButtonChecked(IDC_P2D_FIX_START) == BST_CHECKED;
    const TmPathPointM2* e = path.GetData();
    const TmGePoint3d a = PointOf(e[k]), b = PointOf(e[k + 1]);
    const double m = std::fabs(LineAngle(PlanarAngle(a, b)));
    const TmGePoint3d c1 = CentreOf(e[k - 1]), c2 = CentreOf(e[k + 1]);
    const double g = k + 3 < size ? LineAngle(PlanarAngle(PointOf(e[k + 2]), PointOf(e[k + 3]))) : 0.0;
    TmGeVector3d axis;
    double n = 0, target = 0;
    const double o = LineAngle(PlanarAngle(lineStart, lineEnd));
    switch (alignMode) {
    case kAlignVertical:
        if (IsEqualTol(m, kPi / 2, 1e-4))
            return 0;
        n = std::fabs(std::cos(g)), axis = TmGeVector3d(0, 1, 0), target = kPi / 2;
        break;
    case kAlignHorizontal:
        if (IsEqualTol(LineAngle(PlanarAngle(a, b)), 0.0, 1e-4) || IsEqualTol(m, kPi, 1e-4))
            return 0;
        n = std::fabs(std::sin(g)), axis = TmGeVector3d(1, 0, 0), target = kPi;
        break;
    case kAlignPerpendicular:
        target = std::fabs(LineAngle(o + kPi / 2));
        axis = InPlanePerpendicular(lineEnd - lineStart);
        if (IsEqualTol(target, m, 1e-4))
            return 0;
        n = std::fabs(std::cos(o - g));
        break;
    case kAlignParallel:
        target = std::fabs(o);
        axis = (lineEnd - lineStart).normal();
        if (IsEqualTol(target, m, 1e-4))
            return 0;
        n = std::fabs(std::sin(o - g));
        break;
    default: break;
    }
    const INT p1 = fixStart ? k + 2 : k - 2, p2 = fixStart ? k + 3 : k - 1;
    if (p1 < 0 || p2 >= size)
        return 1;
    const TmGePoint3d q1 = PointOf(e[p1]), q2 = PointOf(e[p2]);
    const TmGePoint3d fixed = fixStart ? c1 : c2, moving = fixStart ? c2 : c1;
    TmGePoint3d target2, q, r;
    if (!Intersect(fixed, axis, moving, q1 - q2, target2))
        return 1;
    if (!Intersect(fixed, fixStart ? b - a : a - b, q1, q2 - q1, q) || !Intersect(a, b - a, q1, q2 - q1, r) ||
        IsEqualTol(n, 0.0, 1e-4))
        return 1;
    const double v = e[k + 1].radius, w = e[k - 1].radius;
    if (!IsEqualTol(w, v, 1e-4))
        target2 = PolarPoint(target2, PlanarAngle(q, r), (w - v) / n);
    // Bends turning opposite ways put the moving centre a diameter of the bend across; the sense
    // comes from the geometry, as a converted path stores unsigned bulges.
    TrmArray<TmPathPointM2> signedPlan = path;
    SignBulgesByTurn(signedPlan, tools.m_PlaneNormal);
    if ((signedPlan.GetData()[k - 1].bulge < 0) != (signedPlan.GetData()[k + 1].bulge < 0))
        target2 = PolarPoint(target2, PlanarAngle(q, r), 2 * v / n);
    INT point = -1;
    const TmGeVector3d move = target2 - (fixStart ? c2 : c1);
    if (size == 6) {
        point = fixStart ? 2 : 0;
    } else {
        const HRESULT found = CornerIndex(PointOf(e[fixStart ? k + 2 : k - 1]), point);
        if (FAILED(found))
            ERRRET(found);
    }
    if (point < 0)
        return 1;
    const HRESULT moved = tools.MovePathPoint(point, move, nullptr);
    if (moved != S_OK)
        return moved;
    const TmPathPointM2* after = tools.m_PlanPathM2.GetData();
    const double reached = std::fabs(LineAngle(PlanarAngle(PointOf(after[k]), PointOf(after[k + 1]))));
    if (alignMode == kAlignHorizontal && IsEqualTol(reached, 0.0, 1e-4))
        return 0;
    if (!IsEqualTol(reached, target, 1e-4))
        return 1;
    UpdateControls(false);
    return 0;
}

// Parallel to the picked line at the align distance (signed), the pipe's half diameter kept
// off the line; two tries, one on each side.
INT CPipe2DModifyDialog::RecomputeAtDistance(INT k) {
    CManipulationTools& tools = Tools();
    const TmPathPointM2* e = tools.m_PlanPathM2.GetData();
    const INT size = tools.m_PlanPathM2.GetSize();
    if (k < 2)
        return 1;
    const TmGePoint3d a = PointOf(e[k]), b2 = PointOf(e[k + 1]);
    const TmGeVector3d axis = InPlanePerpendicular(lineEnd - lineStart);
    TmGePoint3d foot;
    if (!Foot(a, lineStart, lineEnd, foot))
        return 1;
    if (alignPointGiven) {
        TmGePoint3d p4, p;
        if (!Intersect(a, axis, alignPoint, b2 - a, p4) || !Foot(alignPoint, lineStart, lineEnd, p))
            return 1;
        alignDistance = p.distanceTo(alignPoint);
        if ((foot - a).dotProduct(p4 - a) > 0 && p4.distanceTo(a) > foot.distanceTo(a))
            alignDistance = -alignDistance;
    }
    const double sign = alignDistance < 0 ? -1.0 : 1.0;
    const TmGeVector3d off = axis * (sign * tools.m_Dn / 2 + alignDistance);
    const TmGeVector3d along = PointOf(e[k - 1]) - PointOf(e[k - 2]);
    TmGeVector3d vec;
    bool taken = false;
    for (double side : {-1.0, 1.0}) {
        TmGePoint3d shifted, unshifted;
        if (!Intersect(a, along, lineStart + off * side, lineEnd - lineStart, shifted) ||
            !Intersect(a, along, lineStart, lineEnd - lineStart, unshifted))
            return 1;
        vec = shifted - a;
        const TmGeVector3d u = unshifted - a;
        if (vec.isZeroLength())
            continue;
        const bool same = vec.dotProduct(u) > 0;
        const bool longer = vec.length() > u.length();
        taken = same ? ((longer && alignDistance < 0) || (!longer && alignDistance >= 0))
                     : ((longer && alignDistance >= 0) || (!longer && alignDistance < 0));
        if (taken)
            break;
    }
    if (!taken)
        return 1;
    INT point = -1;
    if (size == 6 || k == 2) {
        point = 0;
    } else {
        const HRESULT found = CornerIndex(PointOf(e[k - 1]), point);
        if (FAILED(found))
            ERRRET(found);
    }
    if (point < 0)
        return 1;
    return tools.MovePathPoint(point, vec, nullptr);
}
