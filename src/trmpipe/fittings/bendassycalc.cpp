// The computations of the assembled welded bend: the standard-bend list, the default split of
// the overall angle θ into trims a1, a2 and section angles p1..pn, the sections' contour in the
// bend's own frame, the checks and the search for the smallest radius that gives long enough
// sections. The angle solver lives in bendassysolve.cpp.
#include "bendassydlg.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "resource.h"
#include "route/pipegeom.h"
#include "route/routeobj.h"
#include "tmtyp/database.h"
#include "tmtyp/context.h"

namespace {

// Turns an overall bend angle into section angles, a flat contour and a verdict, all kept in the
// dialog's own settings and checks. DistributeAngles picks the section count and splits the angle,
// ComputeSections derives corners and lengths, and FitRadius judges the result through CheckBend,
// trying other radii if lengths or range fail. CheckBend reads lengths and corners stored by
// ComputeSections, so a changed angle, diameter or radius needs ComputeSections first. This
// tolerance serves both radians and lengths.
constexpr double kTol = 1e-4;
constexpr ULONGLONG kStandardBendsElementBits = 0x49B23509CB5DFBA9ull;

bool Near(double x, double y, double tol = kTol) {
    return std::fabs(x - y) <= tol;
}

TmGeVector3d Direction(double angle) {
    return TmGeVector3d(std::cos(angle), std::sin(angle), 0.0);
}

TmGeVector3d Turned(const TmGeVector3d& v, double angle) {
    return TmGeVector3d(v).rotateBy(angle, TmGeVector3d(0, 0, 1));
}

// The counter-clockwise angle about Z from `from` to `to`.
double AngleBetween(const TmGeVector3d& from, const TmGeVector3d& to) {
    // The result is signed, from -π to π: X to Y gives atan2(1, 0) = π/2, and Y to X gives -π/2.
    // Neither vector needs unit length.
    return std::atan2(from.crossProduct(to).z, from.dotProduct(to));
}

// Where the line through `point` along `direction` crosses the mitre plane at `angle`.
bool CrossMitre(const TmGePoint3d& point, const TmGeVector3d& direction, double angle, TmGePoint3d& out) {
    const TmGePoint3d origin;
    return IntersectLines(point, point + direction, origin, origin + Direction(angle), out, kIntersectLines);
}

// One section's inner and outer side crossed with its start and end planes.
bool ComputeSection(BendPiece& piece, const TmGePoint3d& inner, const TmGePoint3d& outer,
                    const TmGeVector3d& direction, double startPlane, double endPlane) {
    if (!CrossMitre(inner, direction, startPlane, piece.innerStart) ||
        !CrossMitre(inner, direction, endPlane, piece.innerEnd) ||
        !CrossMitre(outer, direction, startPlane, piece.outerStart) ||
        !CrossMitre(outer, direction, endPlane, piece.outerEnd))
        return false;
    // The inner side faces the centre, where the mitre planes converge, so it is normally the
    // shorter one and the one the minimum length must hold for.
    piece.length = piece.innerStart.distanceTo(piece.innerEnd);
    return true;
}

// Reads a standard bend's element name "std<angle>_<sections>".
bool ParseStandardBendName(const TrmStringW& name, StandardBend& bend) {
    const std::string narrow = trm::ToUtf8(name.GetString());
    if (narrow.size() <= 5 || narrow.compare(0, 3, "std") != 0)
        return false;
    char c1, c2, c3, c4;
    int angle = 0, sections = 0;
    // All six conversions must succeed. "std90_3" yields 's', 't', 'd', 90, '_' and 3, stored as
    // π/2 radians and 3 sections.
    if (std::sscanf(narrow.c_str(), "%c%c%c%d%c%d", &c1, &c2, &c3, &angle, &c4, &sections) != 6)
        return false;
    // The limit of four sections matches the rows of the split table in DistributeAngles and the
    // cases ComputeSections can build.
    if (angle < 0 || angle > 180 || sections < 1 || sections > 4)
        return false;
    bend.angle = angle * M_PI / 180.0;
    bend.sections = sections;
    return true;
}

}  // namespace

AssembledBendDialog::AssembledBendDialog() {
    LoadStandardBends();
}

AssembledBendDialog::~AssembledBendDialog() = default;

// Without a context, database or element the list simply stays empty; lookups then find nothing,
// and DistributeAngles falls back to trimmed tubes. A list already filled is not read again.
void AssembledBendDialog::LoadStandardBends() {
    if (m_standardBends.GetSize() > 0 || !gpTmContext)
        return;
    TObjPtr<ITmDatabase> database;
    database.Attach(gpTmContext->getDatabase());
    if (!database)
        return;
    TObjPtr<IDBElement> element;
    element.Attach(database->getElement(0, std::bit_cast<double>(kStandardBendsElementBits), kDbLoadFull));
    if (!element)
        return;
    TObjPtr<IDBElementList> children;
    children.Attach(element->getChildList(1, 0));
    if (!children)
        return;
    for (LONG i = 0; i < children->getCount(); ++i) {
        TObjPtr<IDBElement> child;
        child.Attach(children->getAt(i));
        TrmStringW name;
        StandardBend bend;
        if (child && SUCCEEDED(child->getName(name)) && ParseStandardBendName(name, bend))
            m_standardBends.Add(bend);
    }
}

// Returns the first match in list order; -1 for `sections` accepts any count. The -1 returned for
// no match may go straight to GetStandardBend, which rejects it.
INT AssembledBendDialog::FindStandardBend(double angle, INT sections) const {
    for (INT i = 0; i < m_standardBends.GetSize(); ++i) {
        const StandardBend& bend = m_standardBends.GetData()[i];
        if (Near(bend.angle, angle) && (sections == -1 || bend.sections == sections))
            return i;
    }
    return -1;
}

// Leaves both outputs untouched on failure. DistributeAngles relies on this: its negative section
// count survives a failed lookup and selects trimming.
bool AssembledBendDialog::GetStandardBend(INT index, double& angle, INT& sections) const {
    if (index < 0 || index >= m_standardBends.GetSize())
        return false;
    angle = m_standardBends.GetData()[index].angle;
    sections = m_standardBends.GetData()[index].sections;
    return true;
}

void AssembledBendDialog::SetParameters(const AssembledBendSettings& settings, bool recompute) {
    m_settings = settings;
    if (recompute)
        DistributeAngles();
}

void AssembledBendDialog::DistributeAngles() {
    AssembledBendSettings& b = m_settings;
    const double theta = b.overallAngle;
    // A negative count means not yet decided. A standard bend takes it from the list; if it is
    // still negative afterwards, the bend becomes two trimmed tubes without sections.
    if (b.sectionCount < 0 && b.bendType == kBendStandard) {
        double angle = 0.0;
        GetStandardBend(FindStandardBend(theta, -1), angle, b.sectionCount);
    }
    if (b.sectionCount < 0) {
        b.bendType = kBendTrimming;
        b.sectionCount = 0;
    }
    const INT n = b.sectionCount;
    b.sections.RemoveAll();
    b.sections.SetSize(n);
    b.trimAngle1 = b.trimAngle2 = 0.0;
    // Row n holds the shares of θ for n sections; the trims supply what a row lacks of 1. For θ =
    // 90° and n = 4 the sections get 15°, 30°, 30° and 15° with no trims; for n = 1 the section
    // gets 45° and each trim 22.5°.
    static const double kSplits[5][4] = {
        {0, 0, 0, 0}, {0.5, 0, 0, 0}, {0.5, 0.5, 0, 0}, {0.25, 0.5, 0.25, 0}, {1 / 6.0, 1 / 3.0, 1 / 3.0, 1 / 6.0}};
    for (INT i = 0; i < n && n <= 4; ++i)
        b.sections.ElementAt(i).angle = kSplits[n][i] * theta;
    if (n == 0)
        b.trimAngle1 = b.trimAngle2 = theta / 2;
    if (n == 1)
        b.trimAngle1 = b.trimAngle2 = theta / 4;
    // Replaces the table's split with equal sections and half a share for each trim, so the total
    // is n·c + c = θ. With θ = 90° and n = 2, c is 30° and the sum is 15 + 30 + 30 + 15.
    if (b.bendType == kBendCustom && n > 1) {
        const double c = theta / (n + 1);
        b.trimAngle1 = b.trimAngle2 = c / 2;
        for (INT i = 0; i < n; ++i)
            b.sections.ElementAt(i).angle = c;
    }
    // The sections come before FitRadius because its first check reads their lengths.
    ComputeSections();
    UpdateDesignation();
    FitRadius();
}

void AssembledBendDialog::UpdateDesignation() {
    TrmStringW bend;
    LoadResString(bend, IDS_BEND_DESIGNATION);
    m_settings.subAssemblyName.Format(u"%s %gx%g", bend.GetString(), m_settings.outerDiameter,
                                      m_settings.wallThickness);
}

// The bend's frame: the centre of curvature at the origin, the incoming tube's axis on x = R
// running +Y, the mitre planes through the origin. Sections 1 and 2 are built forward from the
// incoming tube, sections n and 3 backward from the outgoing one.
bool AssembledBendDialog::ComputeSections() {
    AssembledBendSettings& b = m_settings;
    const INT n = b.sectionCount;
    if (n < 1 || n > 4 || b.sections.GetSize() < n)
        return false;
    for (INT i = 0; i < n; ++i)
        if (b.sections.GetData()[i].angle < -kTol)
            return false;
    const double theta = b.overallAngle, a1 = b.trimAngle1, a2 = b.trimAngle2, R = b.bendRadius;
    const double h = b.outerDiameter / 2;
    auto p = [&](INT i) { return b.sections.GetData()[i - 1].angle; };
    const TmGePoint3d origin;
    // A is where the incoming axis x = R meets the plane at a1. B below is its counterpart on the
    // outgoing axis, stepped back from the tangent point by R·tan(a2): for θ = 90°, R = 100 and a2
    // = 22.5° it is about (41.4, 100).
    const TmGePoint3d A = origin + TmGeVector3d(R, Near(a1, 0) ? 0.0 : R * std::tan(a1), 0);
    TmGePoint3d B = origin + Direction(theta) * R;
    if (!Near(a2, 0))
        B += Direction(theta - M_PI / 2) * (R * std::tan(a2));

    // A mitre at a1 turns the axis by twice that angle, away from +Y. g1 points towards the
    // centre, so adding g1·h gives the inner side and subtracting it the outer.
    const TmGeVector3d d1 = Direction(M_PI / 2 + 2 * a1);
    const TmGeVector3d g1 = Turned(d1, M_PI / 2);
    BendPiece& first = b.sections.ElementAt(0);
    if (!ComputeSection(first, A + g1 * h, A - g1 * h, d1, a1, a1 + p(1)))
        return false;
    if (n == 1)
        return true;
    // This equals p1 - a1, the cut at the end of section 1; section 2 turns by twice as much.
    const double w1 = AngleBetween(-g1, Direction(a1 + p(1)));

    // The last section is built against the direction of flow, hence the opposite signs. Its start
    // and end planes are still passed in flow order, so its innerStart faces the section before
    // it.
    const TmGeVector3d dn = Direction(theta - M_PI / 2 - 2 * a2);
    const TmGeVector3d gn = Turned(dn, -M_PI / 2);
    BendPiece& last = b.sections.ElementAt(n - 1);
    if (!ComputeSection(last, B + gn * h, B - gn * h, dn, theta - a2 - p(n), theta - a2))
        return false;
    const double wn = AngleBetween(Direction(theta - a2 - p(n)), -gn);
    if (n == 2)
        return true;

    // Section 2 starts from section 1's inner corner and lies a full diameter wide, so that joint
    // closes by construction. A mismatch shows up where the forward and backward chains meet,
    // which SectionsJoined tests at the outer corners.
    const TmGeVector3d d2 = Turned(d1, 2 * w1);
    const TmGeVector3d g2 = Turned(d2, M_PI / 2);
    const TmGePoint3d inner2 = first.innerEnd;
    if (!ComputeSection(b.sections.ElementAt(1), inner2, inner2 - g2 * b.outerDiameter, d2, a1 + p(1),
                        a1 + p(1) + p(2)))
        return false;
    if (n == 3)
        return true;

    // d3 runs backward, so turning it by +90° points away from the centre. That is why the outer
    // side adds g3 here, while section 2 subtracts g2.
    const TmGeVector3d d3 = Turned(dn, -2 * wn);
    const TmGeVector3d g3 = Turned(d3, M_PI / 2);
    const TmGePoint3d inner3 = last.innerStart;
    return ComputeSection(b.sections.ElementAt(2), inner3, inner3 + g3 * b.outerDiameter, d3,
                          theta - a2 - p(4) - p(3), theta - a2 - p(4));
}

// Needs at least one section, which CheckBend ensures. Cuts are worked inward from both trims:
// each outer section's inner cut is its angle less its trim. With three sections the middle one
// copies its neighbours' cuts; with four, the joint between sections 2 and 3 is where the two
// sides can disagree.
void AssembledBendDialog::SetCutAngles() {
    AssembledBendSettings& b = m_settings;
    const INT n = b.sectionCount;
    BendPiece* s = b.sections.GetData();
    s[0].startCut = b.trimAngle1;
    s[n - 1].endCut = b.trimAngle2;
    if (n >= 2) {
        s[0].endCut = s[0].angle - s[0].startCut;
        s[n - 1].startCut = s[n - 1].angle - s[n - 1].endCut;
    }
    if (n == 3) {
        s[1].startCut = s[0].endCut;
        s[1].endCut = s[2].startCut;
    }
    if (n == 4) {
        s[1].startCut = s[0].endCut;
        s[2].endCut = s[3].startCut;
        s[1].endCut = s[1].angle - s[1].startCut;
        s[2].startCut = s[2].angle - s[2].endCut;
    }
}

bool AssembledBendDialog::AnglesConsistent() const {
    constexpr double kAngleTol = 0.001;
    const AssembledBendSettings& b = m_settings;
    const INT n = b.sectionCount;
    const BendPiece* s = b.sections.GetData();
    for (INT i = 0; i + 1 < n; ++i)
        if (!Near(s[i].endCut, s[i + 1].startCut, kAngleTol))
            return false;
    double sum = b.trimAngle1 + b.trimAngle2;
    for (INT i = 0; i < n; ++i)
        sum += s[i].angle;
    if (!Near(sum, b.overallAngle, kAngleTol))
        return false;
    // Trims and sections may not exceed the overall angle or 90°, whichever is smaller; sections
    // must also reach 1°.
    const double ceiling = std::min(b.overallAngle, M_PI / 2) + kAngleTol;
    if (b.trimAngle1 > ceiling || b.trimAngle2 > ceiling)
        return false;
    for (INT i = 0; i < n; ++i)
        if (s[i].angle < M_PI / 180 - kAngleTol || s[i].angle > ceiling)
            return false;
    return true;
}

bool AssembledBendDialog::SectionLengthsOk() {
    const AssembledBendSettings& b = m_settings;
    bool ok = true;
    for (INT i = 0; i < b.sectionCount; ++i) {
        BendPiece& piece = m_settings.sections.ElementAt(i);
        // With a 4 mm wall and a bend radius of 100 mm, lengths from 12 to 200 mm pass. The loop
        // runs on after a failure so that every section gets its own flag.
        piece.lengthOk = piece.length >= 3 * b.wallThickness - kTol && piece.length <= 2 * b.bendRadius + kTol;
        ok = ok && piece.lengthOk;
    }
    return ok;
}

bool AssembledBendDialog::SectionsJoined() {
    bool ok = true;
    for (INT i = 0; i + 1 < m_settings.sectionCount; ++i) {
        BendPiece& first = m_settings.sections.ElementAt(i);
        BendPiece& second = m_settings.sections.ElementAt(i + 1);
        if (first.outerEnd.isEqualTo(second.outerStart))
            continue;
        first.jointOk = second.jointOk = 0;
        ok = false;
    }
    return ok;
}

BYTE AssembledBendDialog::CheckBend() {
    // Results and flags are reset before the early return, so a bend without sections cannot
    // inherit an earlier failure.
    m_checks = BendChecks();
    const INT n = m_settings.sectionCount;
    for (INT i = 0; i < m_settings.sections.GetSize(); ++i) {
        m_settings.sections.ElementAt(i).lengthOk = 1;
        m_settings.sections.ElementAt(i).jointOk = 1;
    }
    // A bend of trimmed tubes only is always accepted.
    if (n <= 0 || m_settings.sections.GetSize() < n)
        return m_checks.ok;
    const AssembledBendSettings& b = m_settings;
    // Must precede AnglesConsistent, which compares the cuts set here.
    SetCutAngles();
    m_checks.anglesOk = AnglesConsistent();
    m_checks.lengthsOk = SectionLengthsOk();
    m_checks.radiusOk = !(b.bendRadius < b.radiusMin - kTol || b.bendRadius > b.radiusMax + kTol);
    m_checks.diameterOk = IsOverlapTol(b.outerDiameter, b.wallThickness, b.tubeDiameter, b.tubeWallThickness);
    m_checks.joinedOk = SectionsJoined();
    m_checks.ok = m_checks.anglesOk && m_checks.lengthsOk && m_checks.joinedOk && m_checks.diameterOk &&
                  m_checks.radiusOk;
    return m_checks.ok;
}

// Bisects for the smallest radius whose sections are long enough. The best radius starts at
// radiusMax, which is known to pass, so a search in which no step passed still ends on a
// radius that does.
bool AssembledBendDialog::SearchRadius() {
    double lo = m_settings.radiusMin, hi = m_settings.radiusMax, best = hi;
    // Starts true so that a range too narrow to search keeps the radiusMax state FitRadius has
    // just computed.
    bool lastPassed = true;
    // Halving relies on sections growing longer with the radius. A range 1000 wide falls below
    // 0.01 after 17 steps; the cap of 20 covers widths up to about 10485.
    for (INT step = 0; step < 20 && lo < hi - 0.01; ++step) {
        const double mid = lo + (hi - lo) / 2;
        m_settings.bendRadius = mid;
        ComputeSections();
        CheckBend();
        lastPassed = m_checks.lengthsOk;
        if (lastPassed)
            hi = best = mid;
        else
            lo = mid;
    }
    // The last radius tried was too small, and the stored sections and checks still belong to it;
    // all are recomputed for the best one.
    if (!lastPassed) {
        m_settings.bendRadius = best;
        ComputeSections();
        CheckBend();
    }
    return true;
}

void AssembledBendDialog::FitRadius() {
    CheckBend();
    // A radius that already passes is kept, not reduced. Angle, joint and diameter failures do not
    // start a search.
    if (!(m_settings.lockFlags & kBendLockRadius) && !LengthsAndRangePass()) {
        const double kept = m_settings.bendRadius;
        m_settings.bendRadius = m_settings.radiusMax;
        ComputeSections();
        CheckBend();
        if (LengthsAndRangePass()) {
            SearchRadius();
        } else {
            // Even the largest radius fails, so the former one returns, with its sections and
            // checks rebuilt to match.
            m_settings.bendRadius = kept;
            ComputeSections();
            CheckBend();
        }
    }
}
