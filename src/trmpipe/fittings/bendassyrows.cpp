// The assembled bend dialog's rows: type and section count chosen from menus, diameter, wall,
// radius and angles typed (angles in degrees), lengths and the overall angle shown read-only,
// the lock marks of the values the solver keeps, and the values whose check failed in red.
#include <cmath>

#include "bendassydlg.h"
#include "pipe/pipeacadcmd.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routing/routecmd.h"
#include "uxctl/uxctl.h"

namespace {

constexpr INT kRowName = 1;
constexpr INT kRowType = 2;
constexpr INT kRowSections = 3;
constexpr INT kRowDiameter = 4;
constexpr INT kRowWall = 5;
constexpr INT kRowRadius = 6;
constexpr INT kRowOverallAngle = 7;
// Length and angle rows of the sections have consecutive ids, so the row id minus the id of the
// first such row is the zero-based index into m_settings.sections. RowValue, ApplyNumber and
// RowValueRed rely on this.
constexpr INT kRowLength1 = 10;
constexpr INT kRowLength4 = 13;
constexpr INT kRowSection4 = 17;
// Shared by angles in radians, where it is about 0.0057 degrees, and by lengths in drawing units.
constexpr double kTol = 1e-4;

PointFitDialogFrame* gCurrentBendDialog = nullptr;

// The settings keep angles in radians; RowValue converts for display here and ApplyNumber converts
// typed degrees back.
double Degrees(double radians) {
    return radians * 180.0 / M_PI;
}

bool IsSectionRow(INT rowId) {
    return rowId >= kBendRowSection1 && rowId <= kRowSection4;
}

bool IsAngleRow(INT rowId) {
    return rowId == kBendRowTrim1 || rowId == kBendRowTrim2 || IsSectionRow(rowId);
}

// The lock bit of a row with a lock mark; 0 for the others.
INT LockBit(INT rowId) {
    // These bits are the ones AngleSolver reads as fixed values, with section i (from 0) at
    // kBendLockSection1 shifted left by i; both places must use the same layout.
    if (rowId == kRowRadius)
        return kBendLockRadius;
    if (rowId == kBendRowTrim1)
        return kBendLockTrim1;
    if (rowId == kBendRowTrim2)
        return kBendLockTrim2;
    return IsSectionRow(rowId) ? kBendLockSection1 << (rowId - kBendRowSection1) : 0;
}

// Indexed directly by section count, 0 to 4, so a caller has to check the range first.
const UINT kCountTexts[] = {IDS_BEND_NO_SECTION, IDS_BEND_ONE_SECTION, IDS_BEND_TWO_SECTIONS,
                            IDS_BEND_THREE_SECTIONS, IDS_BEND_FOUR_SECTIONS};

}  // namespace

// Hands out a reference to one slot shared by the instances of this dialog, so the caller can read
// it and also set or clear it.
PointFitDialogFrame*& AssembledBendDialog::CurrentDialog() const {
    return gCurrentBendDialog;
}

UINT AssembledBendDialog::CaptionId() const {
    return IDS_BEND_CAPTION;
}

void AssembledBendDialog::OnEditStarted(INT rowId) {
    // Starting an edit in any other row leaves m_editedRow at its former value and causes no
    // redraw.
    if (!IsAngleRow(rowId))
        return;
    m_editedRow = rowId;
    RedrawPreview();
}

bool AssembledBendDialog::SetPlacement(IRouteDrawContext* context, const TmGePoint3d& corner,
                                       const TmGeVector3d& first, const TmGeVector3d& second) {
    // Without a context nothing is stored, so the former corner and axes stay in force.
    if (!context)
        return false;
    SetDrawContext(context);
    m_corner = corner;
    m_axes[0] = first.normal();
    m_axes[1] = second.normal();
    // Third axis is the normal of the bend's plane, which ModelTransform uses for orientation. The
    // legs must be neither zero nor parallel, since their cross product would then have no
    // direction.
    m_axes[2] = m_axes[0].crossProduct(m_axes[1]).normal();
    return true;
}

void AssembledBendDialog::ListRows(std::vector<INT>& rowIds) const {
    // The angle rows follow the bend from one end to the other: trim 1, the sections, trim 2. A
    // custom bend of two sections gets 13 rows, a standard one 11 because its trims are left out,
    // and a trimming bend, whose section count is 0, shows five.
    const INT type = m_settings.bendType, n = std::max(0, m_settings.sectionCount);
    rowIds = {kRowType, kRowSections, kRowOverallAngle};
    if (type != kBendTrimming)
        rowIds.insert(rowIds.end(), {kRowRadius, kRowDiameter, kRowWall});
    if (type != kBendStandard)
        rowIds.push_back(kBendRowTrim1);
    for (INT i = 0; i < n; ++i)
        rowIds.push_back(kBendRowSection1 + i);
    if (type != kBendStandard)
        rowIds.push_back(kBendRowTrim2);
    for (INT i = 0; i < n; ++i)
        rowIds.push_back(kRowLength1 + i);
    if (n > 1)
        rowIds.push_back(kRowName);
}

TrmStringW AssembledBendDialog::RowCaption(INT rowId) const {
    static const std::pair<INT, UINT> kCaptions[] = {
        {kRowName, IDS_BEND_SUBASSEMBLY}, {kRowType, IDS_BEND_TYPE},         {kRowSections, IDS_BEND_SECTIONS},
        {kRowDiameter, IDS_BEND_DIAMETER}, {kRowWall, IDS_BEND_WALL},        {kRowRadius, IDS_BEND_RADIUS},
        {kRowOverallAngle, IDS_BEND_OVERALL_ANGLE}};
    // Rows with a fixed caption are answered from the table; the rest get a text with a number
    // counted from 1, and an id that matches nothing yields an empty caption.
    for (const auto& [id, text] : kCaptions)
        if (id == rowId)
            return ResString(text);
    TrmStringW caption;
    if (rowId == kBendRowTrim1 || rowId == kBendRowTrim2)
        caption.Format(u"%s %d", ResString(IDS_BEND_TRIM_ANGLE).GetString(), rowId == kBendRowTrim1 ? 1 : 2);
    else if (rowId >= kRowLength1 && rowId <= kRowLength4)
        caption.Format(u"%s %d", ResString(IDS_BEND_SECTION_LENGTH).GetString(), rowId - kRowLength1 + 1);
    else if (IsSectionRow(rowId))
        caption.Format(u"%s %d", ResString(IDS_BEND_SECTION_ANGLE).GetString(), rowId - kBendRowSection1 + 1);
    return caption;
}

TrmStringW AssembledBendDialog::RowValue(INT rowId) const {
    const AssembledBendSettings& b = m_settings;
    static const UINT kTypeTexts[] = {IDS_BEND_STANDARD, IDS_BEND_CUSTOM, IDS_BEND_TRIMMING};
    const INT n = std::max(0, b.sectionCount);
    switch (rowId) {
    case kRowName: return b.subAssemblyName;
    // Bend types count from 1, so the type less one picks the text; a type outside 1 to 3 is shown
    // blank instead of reading past the table.
    case kRowType: return b.bendType >= 1 && b.bendType <= 3 ? ResString(kTypeTexts[b.bendType - 1]) : TrmStringW();
    case kRowSections: return n <= 4 ? ResString(kCountTexts[n]) : TrmStringW();
    case kRowDiameter: return NumberText(b.outerDiameter);
    case kRowWall: return NumberText(b.wallThickness);
    case kRowRadius: return NumberText(b.bendRadius);
    case kRowOverallAngle: return NumberText(Degrees(b.overallAngle));
    case kBendRowTrim1: return NumberText(Degrees(b.trimAngle1));
    case kBendRowTrim2: return NumberText(Degrees(b.trimAngle2));
    default: break;
    }
    const INT length = rowId - kRowLength1, section = rowId - kBendRowSection1;
    // The bound of 4 keeps the higher angle row ids from being taken for lengths: row 17 gives 7
    // here. Comparing with the array's size leaves a row blank while its section does not exist
    // yet.
    if (length >= 0 && length < 4 && length < b.sections.GetSize())
        return NumberText(b.sections.GetData()[length].length);
    if (IsSectionRow(rowId) && section < b.sections.GetSize())
        return NumberText(Degrees(b.sections.GetData()[section].angle));
    return TrmStringW();
}

bool AssembledBendDialog::RowEditable(INT rowId) const {
    const INT type = m_settings.bendType;
    if (rowId == kRowName || rowId == kRowType)
        return true;
    // A trimming bend has no section count, diameter, wall or radius to change, and the angles can
    // be typed for a custom bend alone. The lengths and the overall angle fall through to the last
    // test and are refused.
    if (rowId == kRowSections || rowId == kRowDiameter || rowId == kRowWall || rowId == kRowRadius)
        return type != kBendTrimming;
    return IsAngleRow(rowId) && type == kBendCustom;
}

void AssembledBendDialog::RowMenu(INT rowId, std::vector<std::pair<INT, UINT>>& items) const {
    items.clear();
    if (rowId == kRowType) {
        // A standard bend only where the list holds one of the overall angle.
        if (FindStandardBend(m_settings.overallAngle, -1) >= 0)
            items.push_back({kBendStandard, IDS_BEND_STANDARD});
        items.push_back({kBendCustom, IDS_BEND_CUSTOM});
        items.push_back({kBendTrimming, IDS_BEND_TRIMMING});
    }
    if (rowId != kRowSections)
        return;
    if (m_settings.bendType == kBendCustom) {
        for (INT n = 1; n <= 4; ++n)
            items.push_back({n, kCountTexts[n]});
        return;
    }
    // The type is tested in the loop condition, so a trimming bend gets an empty count menu. A
    // standard bend is offered the counts that the list holds for its overall angle, within kTol.
    for (INT i = 0; i < m_standardBends.GetSize() && m_settings.bendType == kBendStandard; ++i) {
        const StandardBend& bend = m_standardBends.GetData()[i];
        if (std::fabs(bend.angle - m_settings.overallAngle) <= kTol && bend.sections >= 1 && bend.sections <= 4)
            items.push_back({bend.sections, kCountTexts[bend.sections]});
    }
}

// A new type or section count starts over: every value is free again and the split is the
// default one.
void AssembledBendDialog::ApplyMenuChoice(INT rowId, INT item) {
    // Picking the entry already in force does nothing, so it does not cost the user the locks and
    // typed angles.
    if (rowId == kRowType && item != m_settings.bendType) {
        m_settings.bendType = item;
        OnBendTypeChanged();
    } else if (rowId == kRowSections && item != m_settings.sectionCount) {
        m_settings.sectionCount = item;
        m_settings.lockFlags = 0;
        DistributeAngles();
    }
}

// Expects bendType to be set already and brings the section count in line with it. A custom bend
// keeps the count it had, and takes 4 only when it comes from 0: standard with 2 to custom stays
// at 2, trimming to custom gives 4.
void AssembledBendDialog::OnBendTypeChanged() {
    AssembledBendSettings& b = m_settings;
    // Receives the listed bend's angle, which is not used; the overall angle stays as it is.
    double angle = 0.0;
    if (b.bendType == kBendStandard)
        GetStandardBend(FindStandardBend(b.overallAngle, -1), angle, b.sectionCount);
    else if (b.bendType == kBendCustom && b.sectionCount == 0)
        b.sectionCount = 4;
    else if (b.bendType == kBendTrimming)
        b.sectionCount = 0;
    b.lockFlags = 0;
    DistributeAngles();
}

void AssembledBendDialog::ApplyTypedValue(INT rowId, const TrmStringW& text) {
    if (rowId == kRowName) {
        m_settings.subAssemblyName = text;
        return;
    }
    // A text that is no finite number, a negative value and a radius the legs cannot take are
    // named to the person and the row keeps its value.
    double value = 0.0;
    if (!TakeTypedNumber(text, value, RowCaption(rowId)))
        return;
    if (value < InputFloor()) {
        RefuseTypedValue(rowId, text, IDS_TYPED_NEGATIVE);
        return;
    }
    const AssembledBendSettings& b = m_settings;
    // The slack of kTol accepts a radius typed at the limit but rounded slightly past it; with a
    // limit of 100, 100.00005 passes and 100.001 is refused.
    if (rowId == kRowRadius && value > b.radiusMax + kTol) {
        RefuseTypedValue(rowId, text, IDS_TYPED_ABOVE, b.radiusMax);
        return;
    }
    if (rowId == kRowRadius && value < b.radiusMin - kTol) {
        RefuseTypedValue(rowId, text, IDS_TYPED_BELOW, b.radiusMin);
        return;
    }
    ApplyNumber(rowId, value);
    // Comes after ApplyNumber so that it works on the settings as changed, whichever number was
    // typed.
    FitRadius();
}

void AssembledBendDialog::ApplyNumber(INT rowId, double value) {
    AssembledBendSettings& b = m_settings;
    if (rowId == kRowDiameter) {
        // The bore must stay open: with a wall of 2 the smallest diameter is 4.0002, so a typed 3
        // becomes 4.0002. The wall below is limited the other way round: a diameter of 60 allows
        // 29.9998, so a typed 30 is cut to that.
        b.outerDiameter = value < 2 * (b.wallThickness + kTol) - kTol ? 2 * (b.wallThickness + kTol) : value;
        UpdateDesignation();
        ComputeSections();
    } else if (rowId == kRowWall) {
        b.wallThickness = value > b.outerDiameter / 2 - 2e-4 + kTol ? b.outerDiameter / 2 - 2e-4 : value;
        UpdateDesignation();
    } else if (rowId == kRowRadius) {
        // The same limits as in ApplyTypedValue, so a radius that arrives from there passes
        // through unchanged.
        b.bendRadius = value < b.radiusMin - kTol ? b.radiusMin : value > b.radiusMax + kTol ? b.radiusMax : value;
        b.lockFlags |= kBendLockRadius;
        ComputeSections();
    } else if (IsAngleRow(rowId)) {
        const double angle = value * M_PI / 180.0;
        const INT section = rowId - kBendRowSection1;
        if (rowId == kBendRowTrim1)
            b.trimAngle1 = angle;
        else if (rowId == kBendRowTrim2)
            b.trimAngle2 = angle;
        else if (section < b.sections.GetSize())
            b.sections.ElementAt(section).angle = angle;
        else
            return;
        // The lock has to be set before SolveAngles: the solver keeps just the locked values and
        // could otherwise overwrite the angle just typed. ComputeSections follows because it needs
        // the final angles.
        b.lockFlags |= LockBit(rowId);
        SolveAngles(rowId);
        ComputeSections();
    }
}

bool AssembledBendDialog::RowValueRed(INT rowId) const {
    const INT length = rowId - kRowLength1, section = rowId - kBendRowSection1;
    if (rowId == kRowDiameter || rowId == kRowWall)
        return !m_checks.diameterOk;
    if (rowId == kRowRadius)
        return !m_checks.radiusOk;
    // The angles are judged together, so one failed check turns both trims and the sections red; a
    // section also turns red for its own joint.
    if (rowId == kBendRowTrim1 || rowId == kBendRowTrim2)
        return !m_checks.anglesOk;
    if (length >= 0 && length < 4 && length < m_settings.sections.GetSize())
        return !m_settings.sections.GetData()[length].lengthOk;
    if (IsSectionRow(rowId) && section < m_settings.sections.GetSize())
        return !m_checks.anglesOk || !m_settings.sections.GetData()[section].jointOk;
    return false;
}

// Releasing or fixing a value recomputes nothing until the next change.
void AssembledBendDialog::OnLockClicked(INT rowId) {
    // A row without a lock gives 0, and the exclusive or then changes nothing.
    m_settings.lockFlags ^= LockBit(rowId);
}

INT AssembledBendDialog::LockIcon(INT rowId) const {
    const INT bit = LockBit(rowId);
    // -1 means no icon; section rows past the current count get none even if their bit is set.
    if (!bit || (IsSectionRow(rowId) && rowId - kBendRowSection1 >= m_settings.sectionCount))
        return -1;
    return (m_settings.lockFlags & bit) ? kCommonImageLocked : kCommonImageUnlocked;
}
