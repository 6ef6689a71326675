// The path list control and its float editor: columns and row texts, the geometry of rows
// measured from base rows, the checked cell edits, insert, delete and links, the mouse and the
// context menu, and the owner drawing.
#include "pipepathlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pipeacadcmd.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/text.h"

namespace {

constexpr INT kEditorId = 1002;
constexpr INT kEditorTextLimit = 49;
constexpr INT kLayout2PointLimit = 21;
// The turn accepted in ApplyDistance runs from 2 to 178 degrees: 2 * pi / 180 is 0.0349 and 178 *
// pi / 180 is 3.1067. Below the first the two straights are nearly one line, above the second the
// path nearly doubles back on itself.
constexpr double kMinCornerAngle = 0.03490658503988659;
constexpr double kMaxCornerAngle = 3.106686068549907;
constexpr double kLongest = 1e308;

TrmStringW Formatted(LPCWSTR pattern, double value) {
    TrmStringW text;
    text.Format(pattern, value);
    return text;
}

TrmStringW FormattedInt(INT value) {
    TrmStringW text;
    text.Format(u"%d", value);
    return text;
}

// Coincident points give a zero vector, which is handed back as it is instead of being normalised.
// The geometry checks rely on this: a zero vector never equals a unit direction within 1e-4, so a
// degenerate section is refused by the comparison itself.
TmGeVector3d Unit(const TmGeVector3d& v) {
    return v.isZeroLength() ? v : v.normal();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFloatEdit

CFloatEdit::CFloatEdit() = default;

CFloatEdit::~CFloatEdit() {
    if (m_brush)
        DeleteObject(m_brush);
}

// Answers the colour request that the parent hands back to the edit. The brush returned is used by
// the system after this call and is not freed by it, so one brush is kept in the control and
// reused instead of being made anew for each paint.
BOOL CFloatEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_CTLCOLOREDIT)
        return CEdit::OnChildNotify(message, wParam, lParam, result);
    if (!m_brush)
        m_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    if (result)
        *result = reinterpret_cast<LRESULT>(m_brush);
    return TRUE;
}

// The brush goes with the window. Clearing the member keeps the destructor from deleting it a
// second time, and lets a later colour request make a new one.
LRESULT CFloatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY && m_brush) {
        DeleteObject(m_brush);
        m_brush = nullptr;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Columns and rows

CPathListCtrl::CPathListCtrl() = default;

// The editor is a heap object owned by this control, so it is destroyed here along with the pen if
// it is still open.
CPathListCtrl::~CPathListCtrl() {
    EndEdit();
    if (m_gridPen)
        DeleteObject(m_gridPen);
}

bool CPathListCtrl::InsertColumns() {
    if (!m_hWnd)
        return false;
    CRect client;
    GetClientRect(&client);
    const INT w = client.Width();
    // The shares add up to a little less than the client width. For w = 840 they are 70, 70, 120,
    // 120, 120, 168 and 140, 808 in all, which leaves 32 pixels for headings that need more. A
    // zero in ids picks the heading from plain instead of the resources.
    INT widths[kPathColumnCount] = {w / 12, w / 12, w / 7, w / 7, w / 7, w / 5, w / 6};
    const UINT ids[kPathColumnCount] = {IDS_PATH_COL_NUMBER, IDS_PATH_COL_BASE, 0, 0, 0,
                                        IDS_PATH_COL_DISTANCE, IDS_PATH_COL_RADIUS};
    const LPCWSTR plain[kPathColumnCount] = {nullptr, nullptr, u"dX", u"dY", u"dZ", nullptr, nullptr};
    TrmStringW headings[kPathColumnCount];
    for (INT c = 0; c < kPathColumnCount; ++c) {
        if (ids[c])
            LoadResString(headings[c], ids[c]);
        else
            headings[c] = plain[c];
    }
    FitWidthsToHeadings(headings, widths, w);
    for (INT c = 0; c < kPathColumnCount; ++c)
        CListCtrl::InsertColumn(c, headings[c], 6, widths[c], c);
    m_textColor = GetSysColor(COLOR_WINDOWTEXT);
    m_highlightTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_windowColor = GetSysColor(COLOR_WINDOW);
    m_highlightColor = GetSysColor(COLOR_HIGHLIGHT);
    m_faceColor = GetSysColor(COLOR_BTNFACE);
    m_inactiveColor = GetSysColor(COLOR_INACTIVECAPTION);
    m_activeColor = GetSysColor(COLOR_ACTIVECAPTION);
    // Clear() deletes this pen and sets it to null, so it is created only when absent. The colours
    // above must be read first, because the pen takes m_faceColor.
    if (!m_gridPen)
        m_gridPen = CreatePen(PS_SOLID, 1, m_faceColor);
    m_font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    EndEdit();
    return true;
}

// Each column at least as wide as its heading with the header's margins, in every language:
// what that asks for more comes from the room the shares leave free, then from the columns with
// the most room beyond their own headings.
void CPathListCtrl::FitWidthsToHeadings(const TrmStringW* headings, INT* widths, INT total) {
    constexpr INT kHeadingMargins = 12;
    INT needs[kPathColumnCount] = {};
    INT sum = 0;
    for (INT c = 0; c < kPathColumnCount; ++c) {
        needs[c] = static_cast<INT>(SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(headings[c].GetString()))) +
                   kHeadingMargins;
        widths[c] = std::max(widths[c], needs[c]);
        sum += widths[c];
    }
    // One pixel is taken per pass from the column with the largest surplus over its need, the
    // leftmost one on a tie, so the surpluses even out. With a sum of 850 and a total of 840 there
    // are at most ten passes. When no column has a surplus left the loop gives up and the columns
    // stay wider than the list.
    for (; sum > total; --sum) {
        INT roomiest = 0;
        for (INT c = 1; c < kPathColumnCount; ++c) {
            if (widths[c] - needs[c] > widths[roomiest] - needs[roomiest])
                roomiest = c;
        }
        if (widths[roomiest] <= needs[roomiest])
            return;
        --widths[roomiest];
    }
}

void CPathListCtrl::SetRows(INT version, TrmArray<PathSectionRow>* rows, double dn, double wall) {
    m_version = version;
    // The array is borrowed: edits, inserts and deletes here change the caller's rows directly, so
    // it must outlive its use by the list. Count() treats a null pointer as an empty list.
    m_rows = rows;
    m_dn = dn;
    m_wall = wall;
    // Plain multiples of the diameter: the list's own limits, unlike the toolkit's.
    minLength = dn * gPipeOptions.LminToDn;
    minRadius = dn * gPipeOptions.RminToDn;
    FillList();
}

void CPathListCtrl::FillList() {
    SetRedraw(FALSE);
    DeleteAllItems();
    // Each item carries a copy of its row's flags as item data. OnContextMenu reads that copy
    // while DrawItem and OnLeftButton read the row, so a change of flags has to reach both, as
    // SetBaseFlags does.
    for (INT i = 0; i < Count(); ++i) {
        CListCtrl::InsertItem(LVIF_TEXT | LVIF_STATE | LVIF_PARAM, i, CellText(i, kColNumber), INDEXTOSTATEIMAGEMASK(1),
                              LVIS_STATEIMAGEMASK, 0, static_cast<LPARAM>(Row(i).flags));
        RewriteRow(i);
    }
    SetRedraw(TRUE);
}

void CPathListCtrl::Clear() {
    if (m_gridPen) {
        DeleteObject(m_gridPen);
        m_gridPen = nullptr;
    }
    EndEdit();
    if (m_hWnd)
        DeleteAllItems();
}

TrmStringW CPathListCtrl::CellText(INT row, INT column) const {
    const PathSectionRow& r = Row(row);
    switch (column) {
    case kColNumber:
        return FormattedInt(r.number);
    case kColBase:
        // A base is the one-based number of another row. Zero means the offset is taken from the
        // origin, and the cell is then left blank.
        return r.attribute > 0 ? FormattedInt(r.attribute) : TrmStringW();
    case kColDx:
        return Formatted(u"%.1lf", r.point.x);
    case kColDy:
        return Formatted(u"%.1lf", r.point.y);
    case kColDz:
        return Formatted(u"%.1lf", r.point.z);
    case kColDistance:
        return Formatted(u"%.1lf", r.distance);
    // With a diameter of 100, an axis radius of 150 is shown as 100.0. A row without a bend, its
    // radius no more than 1e-4, is shown unchanged, since taking half the diameter off would give
    // a negative number.
    default:
        // The user sees the radius at the wall; the row holds it at the axis.
        return Formatted(u"%.1lf", r.radius > 1e-4 ? r.radius - m_dn / 2 : r.radius);
    }
}

void CPathListCtrl::RewriteRow(INT row) {
    for (INT c = 0; c < kPathColumnCount; ++c)
        SetItemText(row, c, CellText(row, c));
}

void CPathListCtrl::SetActiveRows(INT first, INT second) {
    m_activeRows[0] = first;
    m_activeRows[1] = second;
}

// ---------------------------------------------------------------------------------------------
// Geometry of the rows

TmGePoint3d CPathListCtrl::AbsolutePoint(INT row) const {
    // Adds up the offsets along the chain of bases until a row without a base is reached. If row 0
    // has offset (100, 0, 0) and no base, and row 1 has offset (0, 50, 0) and base 1, row 1 lies
    // at (100, 50, 0). An index out of range gives the origin, which is what callers count on when
    // they pass base - 1 for a base of 0.
    TmGePoint3d sum;
    if (row < 0 || row >= Count())
        return sum;
    // The step count is bounded by the number of rows, so bases that form a ring end the walk
    // instead of looping for ever.
    for (INT step = 0; step < Count() && row >= 0 && row < Count(); ++step) {
        const PathSectionRow& r = Row(row);
        sum += r.point.asVector();
        if (r.attribute <= 0)
            break;
        row = r.attribute - 1;
    }
    return sum;
}

double CPathListCtrl::RowDistance(INT row) const {
    return AbsolutePoint(row).distanceTo(AbsolutePoint(Row(row).attribute - 1));
}

// Gives the end of the straight at a neighbouring bend, seen from p along v. Of the arc's two
// tangent points it picks the one whose direction from p is nearer to v. For a corner at (100, 0,
// 0) between (0, 0, 0) and (100, 100, 0) with radius 20 these are (80, 0, 0) and (100, 20, 0);
// from the origin along X the first is taken. An end row, a radius under the least one or a fillet
// that cannot be built gives the corner itself.
TmGePoint3d CPathListCtrl::TangentPoint(INT row, const TmGePoint3d& p, const TmGeVector3d& v) const {
    const TmGePoint3d corner = AbsolutePoint(row);
    if (Row(row).radius <= minRadius - 1e-4 || row < 1 || row + 1 >= Count())
        return corner;
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(AbsolutePoint(row - 1), corner, AbsolutePoint(row + 1), Row(row).radius, arc))
        return corner;
    const TmGePoint3d a = arc.startPoint(), b = arc.endPoint();
    return (a - p).angleTo(v) <= (b - p).angleTo(v) ? a : b;
}

// Stores a place as an offset from the row's current base, so the base must be set before the
// call. The base must not move with the row, or the place would not be the one asked for.
void CPathListCtrl::SetOffsetFromPoint(INT row, const TmGePoint3d& point) {
    PathSectionRow& r = Row(row);
    const TmGeVector3d offset = point - AbsolutePoint(r.attribute - 1);
    r.point = TmGePoint3d(offset.x, offset.y, offset.z);
    r.distance = offset.length();
}

// Keeps the direction of the offset and gives it the length in r.distance, which the caller sets
// first. An offset of (30, 40, 0) with distance 100 becomes (60, 80, 0). An offset of zero length
// has no direction and stays zero.
void CPathListCtrl::ScaleOffsetToDistance(INT row) {
    PathSectionRow& r = Row(row);
    const TmGeVector3d offset = Unit(AbsolutePoint(row) - AbsolutePoint(r.attribute - 1)) * r.distance;
    r.point = TmGePoint3d(offset.x, offset.y, offset.z);
}

bool CPathListCtrl::VectorsEqual(const TmGeVector3d& u, const TmGeVector3d& v, double tolerance) {
    return std::fabs(u.x - v.x) <= tolerance && std::fabs(u.y - v.y) <= tolerance && std::fabs(u.z - v.z) <= tolerance;
}

// ---------------------------------------------------------------------------------------------
// Edits

// A cell's text is read as the quantity of its column; a refusal leaves the row as it was and
// keeps the words that say why, for the editor to show.
INT CPathListCtrl::ApplyEdit(INT row, INT column, LPCWSTR text, bool notify) {
    // The reason is cleared at the start of each edit, so words left from an earlier refusal are
    // not shown for this one.
    m_refusal = TrmStringW();
    const INT n = Count();
    if (row < 0 || row >= n || column < 1 || column > 7)
        return -1;
    double g = 0.0;
    if (!ReadTypedValue(CellLimits(row, column), text, g, m_refusal))
        return -1;
    INT result = 1;
    if (column == kColBase)
        result = ApplyBase(row, g);
    else if (column >= kColDx && column <= kColDz)
        (column == kColDx ? Row(row).point.x : column == kColDy ? Row(row).point.y : Row(row).point.z) = g;
    else if (column == kColDistance)
        result = ApplyDistance(row, g);
    else if (column == kColRadius)
        result = ApplyRadius(row, g);
    // ReadTypedValue has already filled m_refusal for text it rejects. This branch is for a number
    // that was read but that one of the Apply methods turned down, so the words are made here.
    if (result < 0) {
        m_refusal = CellRefusal(row, column, text);
        return -1;
    }
    // An edited offset leaves the stored distance stale, so it is measured again from the new
    // place. The other columns need no such step: ApplyBase and ApplyDistance set the distance
    // themselves, and a radius does not change it.
    if (column >= kColDx && column <= kColDz)
        Row(row).distance = RowDistance(row);
    if (column < kPathColumnCount && m_hWnd)
        RewriteRow(row);
    if (notify)
        Notify(kMsgPathChanged, row, column);
    return 1;
}

// What a cell of the column takes: a point number of the path, a distance not under the least
// straight, a radius from the least one up to what the corner holds, or an offset.
TypedLimits CPathListCtrl::CellLimits(INT row, INT column) const {
    switch (column) {
    case kColBase: return {TypedQuantity::kPointNumber, 0, static_cast<double>(Count())};
    case kColDistance: return {TypedQuantity::kLength, minLength};
    case kColRadius: return {TypedQuantity::kRadius, minRadius, LargestRadius(row)};
    case kColDx:
    case kColDy:
    case kColDz: return {TypedQuantity::kCoordinate};
    default: return {TypedQuantity::kNumber};
    }
}

// The words for a value within the column's bounds that the path's geometry still refuses.
TrmStringW CPathListCtrl::CellRefusal(INT row, INT column, LPCWSTR text) const {
    TrmStringW words;
    if (column == kColBase)
        words.Format(ResString(IDS_TYPED_POINT_NUMBER), text, Count());
    else if (column == kColRadius)
        words.Format(ResString(IDS_BEND_RADIUS_TOO_LARGE), text, TypedLimitText(LargestRadius(row)).GetString());
    else
        words.Format(ResString(IDS_TYPED_POINT_NOT_FITTED), text, FormatNumberInWords(minLength, u"%.4lf").GetString());
    return words;
}

// The largest radius (at the wall) the bend at the row takes: its tangents leave each straight
// next to it its least length.
double CPathListCtrl::LargestRadius(INT row) const {
    if (row < 1 || row + 1 >= Count())
        return kLargestTypedLength;
    const TmGePoint3d pp = AbsolutePoint(row - 1), p = AbsolutePoint(row), pn = AbsolutePoint(row + 1);
    const TmGeVector3d e = Unit(p - pp), w = Unit(p - pn);
    const TmGePoint3d t1 = TangentPoint(row - 1, p, -e), t2 = TangentPoint(row + 1, p, -w);
    // The shorter of the two tangent lengths available, less the least straight, is what the bend
    // may use. A bend of axis radius R uses R / tan(angle / 2), so the product below turns room
    // back into a radius. At a right angle with 1000 free, a least straight of 100 and a diameter
    // of 100, that is 900 * 1 - 50 = 850 at the wall.
    const double room = std::min(p.distanceTo(t1), p.distanceTo(t2)) - minLength;
    const double largest = room * std::fabs(std::tan(e.angleTo(w) / 2)) - m_dn / 2;
    // With less room than the least straight the formula goes negative, and near a straight line
    // the tangent grows without useful limit. The clamp keeps both within what a typed length can
    // be.
    return std::clamp(largest, 0.0, kLargestTypedLength);
}

INT CPathListCtrl::ApplyBase(INT row, double value) {
    const INT n = Count();
    const INT o = static_cast<INT>(value);
    // A row can be measured neither from itself nor from a row measured from it.
    if (o < 0 || o > n || o == row + 1 || (o != 0 && Row(o - 1).attribute == row + 1))
        return -1;
    // The absolute place is taken before the base changes, because AbsolutePoint follows the base.
    // A row at (300, 0, 0) given a base at (100, 0, 0) gets offset (200, 0, 0) and distance 200,
    // so the point itself does not move.
    const TmGePoint3d p = AbsolutePoint(row);
    Row(row).attribute = o;
    SetOffsetFromPoint(row, p);
    SetBaseFlags(row, o);
    return 1;
}

// The no-base bit is also the shading bit of the base column, so a row without a base gets that
// cell shaded. The item data is updated as well, because the context menu reads the flags from
// there.
void CPathListCtrl::SetBaseFlags(INT row, INT base) {
    INT& flags = Row(row).flags;
    flags = base != 0 ? flags & ~kRowNoBase : flags | kRowNoBase;
    if (m_hWnd && row < GetItemCount())
        SetItemData(row, static_cast<DWORD_PTR>(flags));
}

// Moves the point along the line from its base and accepts the move only if the path still fits.
// With the base at the origin, the point at (100, 0, 0) and g = 150, the trial corner i is (150,
// 0, 0). The checks work on i and leave the row alone until they have passed, so a refusal changes
// nothing.
INT CPathListCtrl::ApplyDistance(INT row, double g) {
    if (g < minLength || row < 1 || row + 1 >= Count())
        return -1;
    const TmGePoint3d pp = AbsolutePoint(row - 1), p = AbsolutePoint(row), pn = AbsolutePoint(row + 1);
    const TmGeVector3d e = Unit(p - pp), w = Unit(p - pn);
    const TmGePoint3d b = AbsolutePoint(Row(row).attribute - 1);
    const TmGeVector3d d = Unit(p - b);
    const TmGePoint3d i = b + d * g;
    const TmGePoint3d t1 = TangentPoint(row - 1, i, -e), t2 = TangentPoint(row + 1, i, -w);
    // Without a bend the straights run up to the corner itself, so both tangent points start
    // there. With one they are replaced by the start and end of the arc fitted at the trial
    // corner.
    TmGePoint3d f1 = i, f2 = i;
    if (Row(row).radius > 1e-4) {
        MakeFilletArc(pp, i, pn, Row(row).radius, 1, f1);
        MakeFilletArc(pp, i, pn, Row(row).radius, 2, f2);
    }
    if (f2.distanceTo(t2) < minLength || f1.distanceTo(t1) < minLength)
        return -1;
    const TmGeVector3d u = Unit(i - pp), t = Unit(i - pn);
    // The base must lie along one of the two straights that meet at the point. Sliding along that
    // straight keeps its direction, and only the other one turns. A base elsewhere would swing
    // both straights, and is refused.
    bool sameLine = false;
    if (VectorsEqual(d, e, 1e-4))
        sameLine = VectorsEqual(u, e, 1e-4);
    else if (VectorsEqual(d, w, 1e-4))
        sameLine = VectorsEqual(t, w, 1e-4);
    else
        ERRRET(-1);  // "Vectors of changed sections are BAD !"
    // The turn at the trial corner: u runs into it and -t runs out of it, so 0 means straight on.
    const double angle = u.angleTo(-t);
    if (!sameLine || angle < kMinCornerAngle || angle > kMaxCornerAngle)
        return -1;
    Row(row).distance = g;
    ScaleOffsetToDistance(row);
    return 1;
}

INT CPathListCtrl::ApplyRadius(INT row, double g) {
    if (g < minRadius || row < 1 || row + 1 >= Count())
        return -1;
    // The value typed is the radius at the wall, while the row and the fillet work at the axis.
    // With a diameter of 100, a typed 100 is tried as 150.
    const double value = g + m_dn / 2;
    const TmGePoint3d pp = AbsolutePoint(row - 1), p = AbsolutePoint(row), pn = AbsolutePoint(row + 1);
    const TmGeVector3d e = Unit(p - pp), w = Unit(p - pn);
    const TmGePoint3d t1 = TangentPoint(row - 1, p, -e), t2 = TangentPoint(row + 1, p, -w);
    const double room = std::min(p.distanceTo(t1), p.distanceTo(t2));
    const double tangent = value / std::fabs(std::tan(e.angleTo(w) / 2));
    if (tangent > room || room < minLength)
        return -1;
    // TangentPoint reads the radius from the row, so the trial value is put there just for the two
    // calls and taken out again. Returning between these lines would leave an unchecked radius in
    // the row.
    const double old = Row(row).radius;
    Row(row).radius = value;
    const TmGePoint3d u = TangentPoint(row, pp, e), v = TangentPoint(row, pn, w);
    Row(row).radius = old;
    double k = u.distanceTo(t1), l = v.distanceTo(t2);
    k = k == 0 ? kLongest : k;
    l = l == 0 ? kLongest : l;
    // Distances alone can't tell a straight from an overlap. The directions are compared too: if
    // this bend's tangent point had passed the neighbour's, the vector between them would point
    // the other way and the radius is refused.
    if (std::min(k, l) < minLength || !VectorsEqual(Unit(u - t1), e, 1e-4) || !VectorsEqual(Unit(v - t2), w, 1e-4))
        return -1;
    Row(row).radius = value;
    return 1;
}

// The message is sent, not posted, so the owner has dealt with it before the edit goes on. Without
// a window nothing is sent.
void CPathListCtrl::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd)
        ::SendMessageW(::GetParent(m_hWnd), message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Insert, delete, links

void CPathListCtrl::OnInsert() {
    const INT n = Count(), b = hitRow;
    if (b < 0 || b >= n)
        return;
    // A version-2 path may grow to 21 points: at 20 rows the insert goes ahead, at 21 it is
    // refused.
    if (m_version == 2 && n > kLayout2PointLimit - 1) {
        TrmStringW pattern, text;
        LoadResString(pattern, IDS_TOO_MANY_POINTS);
        text.Format(pattern, kLayout2PointLimit);
        gpTmContext->showMessage(text);
        return;
    }
    const TmGePoint3d p = AbsolutePoint(b), q = AbsolutePoint(b - 1);
    PathSectionRow row;
    row.number = b + 1;
    // The new point goes halfway between row b and the one before it, and is normally measured
    // from the earlier one. Between (100, 0, 0) and (300, 0, 0) with b = 2 it gets number 3, base
    // 2 and offset (100, 0, 0). Before the last row it is measured from that row instead, whose
    // number will be b + 2 after the shift.
    const bool last = b == n - 1;
    row.attribute = last ? b + 2 : b;
    const TmGeVector3d half = (last ? q - p : p - q) * 0.5;
    row.point = TmGePoint3d(half.x, half.y, half.z);
    row.distance = p.distanceTo(q) / 2;
    SetRedraw(FALSE);
    // The last-but-one row is always measured from the last row.
    if (Row(n - 2).attribute != n)
        ApplyEdit(n - 2, kColBase, FormattedInt(n), false);
    // Numbers and bases from b + 1 up move by one: with b = 2, numbers 3, 4, 5 become 4, 5, 6 and
    // a base of 3 becomes 4. This is done before the new row goes in, which already has its final
    // number and must not be shifted, and while list items and rows still share indexes.
    for (INT i = 0; i < n; ++i) {
        PathSectionRow& r = Row(i);
        r.number += r.number >= b + 1 ? 1 : 0;
        r.attribute += r.attribute >= b + 1 ? 1 : 0;
        RewriteRow(i);
    }
    m_rows->InsertAt(b, row);
    CListCtrl::InsertItem(LVIF_TEXT | LVIF_STATE | LVIF_PARAM, b, FormattedInt(row.number), INDEXTOSTATEIMAGEMASK(1),
                          LVIS_STATEIMAGEMASK, 0, 0);
    RewriteRow(b);
    // The owner gets the address of this point, so it is kept in a member and not in a local.
    lastInsertedPoint = AbsolutePoint(b);
    Notify(kMsgPathPointInserted, b, reinterpret_cast<LPARAM>(&lastInsertedPoint));
    Notify(kMsgPathChanged, b, hitColumn);
    SetRedraw(TRUE);
}

// Every row keeps its place: rows measured from the deleted row are measured from the start
// point instead, and every offset is taken again against the renumbered bases.
void CPathListCtrl::OnDelete() {
    const INT n = Count(), b = hitRow;
    if (b < 0 || b >= n)
        return;
    const INT a = Row(b).number;
    // The places are saved while the old bases still hold. Once the row is gone and the numbers
    // shift, AbsolutePoint would follow half-changed bases.
    TrmArray<TmGePoint3d> absolute;
    for (INT i = 0; i < n; ++i)
        absolute.Add(AbsolutePoint(i));
    absolute.RemoveAt(b);
    SetRedraw(FALSE);
    m_rows->RemoveAt(b);
    DeleteItem(b);
    for (INT i = 0; i < Count(); ++i) {
        PathSectionRow& r = Row(i);
        r.number -= r.number > a ? 1 : 0;
        // Deleting point 3 of five turns 4 and 5 into 3 and 4, a base of 4 into 3, and a base of 3
        // into 1. The row that is now number 1 gets no base in that case, since it cannot be
        // measured from itself.
        if (r.attribute == a)
            r.attribute = r.number == 1 ? 0 : 1;
        else if (r.attribute > a)
            r.attribute -= 1;
        const TmGeVector3d offset = absolute.GetData()[i] - (r.attribute > 0 ? absolute.GetData()[r.attribute - 1] : TmGePoint3d());
        r.point = TmGePoint3d(offset.x, offset.y, offset.z);
        r.distance = offset.length();
        SetBaseFlags(i, r.attribute);
        RewriteRow(i);
    }
    Notify(kMsgPathPointDeleted, b, 0);
    Notify(kMsgPathChanged, b, hitColumn);
    SetRedraw(TRUE);
}

void CPathListCtrl::OnSetLink() {
    // hitRow counts from zero and bases count from one, so the index of the row is the number of
    // the point before it. For point 4 the index is 3, and the row is linked to point 3.
    EditAndSay(hitRow, hitColumn, FormattedInt(hitRow));
}

void CPathListCtrl::OnDeleteLink() {
    EditAndSay(hitRow, hitColumn, u"0");
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys and the editor

void CPathListCtrl::HitTestAt(CPoint point) {
    LVHITTESTINFO info{};
    info.pt = point;
    hitRow = SubItemHitTest(&info);
    // Both hit fields stay set after the click. The editor and the menu commands later use them to
    // know which cell they act on.
    hitColumn = hitRow >= 0 ? info.iSubItem : -1;
    if (hitRow < 0)
        return;
    GetItemRect(hitRow, &rowRect, LVIR_BOUNDS);
    GetSubItemRect(hitRow, hitColumn, LVIR_BOUNDS, cellRect);
}

// The first and last rows are fixed. The rows next to them keep their base and offsets locked, as
// their straight must follow the direction of the pipe's end; their distance can be typed only
// when it is measured from that end row, where it is the length of that straight. Their radius
// stays editable.
bool CPathListCtrl::CanEdit(INT r, INT c) const {
    const INT n = Count();
    if (r <= 0 || r >= n - 1)
        return false;
    if (r != 1 && r != n - 2)
        return true;
    if (c >= kColBase && c <= kColDz)
        return false;
    if (c == kColDistance)
        return (r != 1 || Row(r).attribute == 1) && (r != n - 2 || Row(n - 2).attribute == n);
    return true;
}

void CPathListCtrl::OnLeftButton(CPoint point) {
    // The open editor writes to hitRow and hitColumn, so it is closed before the hit test changes
    // them. Text typed but not entered is dropped.
    EndEdit();
    HitTestAt(point);
    if (hitRow < 0)
        return;
    gInvPipeCommand.HighlightNode(hitRow);
    const bool readOnly = (Row(hitRow).flags >> (kRowReadOnlyShift + hitColumn)) & 1;
    if (hitColumn > 0 && CanEdit(hitRow, hitColumn) && !readOnly)
        OpenEditor();
}

void CPathListCtrl::OpenEditor() {
    if (!m_editor) {
        m_editor = new CFloatEdit;
        m_editor->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cellRect, this, kEditorId);
        m_editor->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
    }
    m_editor->MoveWindow(&cellRect);
    m_editor->SetWindowText(CellText(hitRow, hitColumn));
    m_editor->SetFocus();
}

void CPathListCtrl::EndEdit() {
    if (!m_editor)
        return;
    CFloatEdit* editor = m_editor;
    // The member is cleared before the window is destroyed, so that a call to EndEdit made while
    // the window goes down finds nothing to do and the object is deleted once.
    m_editor = nullptr;
    if (editor->m_hWnd)
        editor->DestroyWindow();
    delete editor;
}

// A refused value keeps the editor open with the text typed and is said in words.
bool CPathListCtrl::OnEditorEnter() {
    WCHAR text[kEditorTextLimit + 1] = {};
    m_editor->GetWindowText(text, kEditorTextLimit + 1);
    // True means that the key has been used up, whether or not the value was taken, so Enter goes
    // no further in either case.
    if (!EditAndSay(hitRow, hitColumn, text))
        return true;
    EndEdit();
    SetFocus();
    return true;
}

bool CPathListCtrl::EditAndSay(INT row, INT column, LPCWSTR text) {
    if (ApplyEdit(row, column, text, true) > 0)
        return true;
    if (!m_refusal.IsEmpty() && gpTmContext)
        gpTmContext->showMessage(m_refusal);
    // The message took the focus: the editor still open gets it back, for the next value.
    if (m_editor && m_editor->m_hWnd)
        m_editor->SetFocus();
    return false;
}

BOOL CPathListCtrl::PreTranslateMessage(MSG* msg) {
    // Enter and Escape are caught here, ahead of normal dispatch, and only when they are meant for
    // the editor. Other keys take the usual way.
    if (m_editor && msg->hwnd == m_editor->m_hWnd && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_RETURN)
            return OnEditorEnter();
        if (msg->wParam == VK_ESCAPE) {
            EndEdit();
            SetFocus();
            return TRUE;
        }
    }
    return CListCtrl::PreTranslateMessage(msg);
}

void CPathListCtrl::OnContextMenu(CPoint point) {
    HitTestAt(point);
    const INT n = Count();
    if (hitRow <= 0 || hitColumn <= 0)
        return;
    EndEdit();
    const INT flags = static_cast<INT>(GetItemData(hitRow));
    CMenu menu;
    menu.CreatePopupMenu();
    TrmStringW text;
    LoadResString(text, IDS_PATH_INSERT);
    menu.AppendMenu(MF_STRING, ID_PATH_INSERT, text);
    if (hitRow > 1 && hitRow < n - 2) {
        LoadResString(text, IDS_PATH_DELETE);
        menu.AppendMenu(MF_STRING, ID_PATH_DELETE, text);
    }
    const bool linkItems = hitColumn == kColBase && hitRow > 1 && hitRow < n - 2;
    // The link items come before the shading test on purpose: a row without a base has its base
    // cell shaded, and that is the row a link is set on. For other cells a set shading bit means
    // no menu.
    if (linkItems) {
        menu.AppendMenu(MF_SEPARATOR);
        LoadResString(text, IDS_PATH_SET_LINK);
        menu.AppendMenu(MF_STRING, ID_PATH_SET_LINK, text);
        LoadResString(text, IDS_PATH_DELETE_LINK);
        menu.AppendMenu(MF_STRING, ID_PATH_DELETE_LINK, text);
    } else if ((flags >> hitColumn) & 1) {
        return;
    }
    CPoint screen;
    GetCursorPos(&screen);
    // The list is the menu's owner, so the choice comes back as WM_COMMAND to its own WindowProc,
    // which calls the matching handler.
    menu.TrackPopupMenu(TPM_LEFTBUTTON, screen.x, screen.y, this);
}

BOOL CPathListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_RCLICK) {
        const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        OnContextMenu(activate->ptAction);
        if (result)
            *result = 0;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CPathListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // The click is handled first and then still passed to the base class, so the list does its
        // own selection work as well.
        OnLeftButton(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_PATH_INSERT:
            OnInsert();
            return 0;
        case ID_PATH_DELETE:
            OnDelete();
            return 0;
        case ID_PATH_SET_LINK:
            OnSetLink();
            return 0;
        case ID_PATH_DELETE_LINK:
            OnDeleteLink();
            return 0;
        }
        break;
    case WM_DESTROY:
        EndEdit();
        break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CPathListCtrl::MeasureItem(LPMEASUREITEMSTRUCT measure) {
    measure->itemHeight = 16;
}

void CPathListCtrl::DrawCell(HDC dc, const CRect& rect, const TrmStringW& text, bool shaded, bool active) {
    // A shaded cell is filled and left without text, and this takes precedence over the active
    // colours.
    if (shaded) {
        HBRUSH brush = CreateSolidBrush(m_inactiveColor);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
        return;
    }
    if (active) {
        HBRUSH brush = CreateSolidBrush(m_activeColor);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    ::SetTextColor(dc, active ? m_highlightTextColor : m_textColor);
    ::SetBkColor(dc, active ? m_activeColor : m_windowColor);
    CRect inner = rect;
    DrawTextW(dc, text, -1, &inner, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

void CPathListCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    const INT row = static_cast<INT>(draw->itemID);
    // An item without a row behind it is not drawn. This also covers an itemID of -1, which the
    // system uses for an empty list.
    if (row < 0 || row >= Count())
        return;
    HDC dc = draw->hDC;
    CRect bounds = draw->rcItem;
    HBRUSH window = CreateSolidBrush(m_windowColor);
    FillRect(dc, &bounds, window);
    DeleteObject(window);
    HGDIOBJ oldPen = SelectObject(dc, m_gridPen ? m_gridPen : GetStockObject(BLACK_PEN));
    const INT flags = Row(row).flags;
    const bool active = row == m_activeRows[0] || row == m_activeRows[1];
    CRect label;
    // For subitem 0 the bounds are those of the whole row, so the number column takes the label
    // rectangle and the loop starts at column 1.
    GetItemRect(row, &label, LVIR_LABEL);
    DrawCell(dc, label, CellText(row, kColNumber), flags & 1, active);
    for (INT c = 1; c < kPathColumnCount; ++c) {
        CRect cell;
        GetSubItemRect(row, c, LVIR_BOUNDS, cell);
        DrawCell(dc, cell, CellText(row, c), (flags >> c) & 1, active);
        MoveToEx(dc, cell.left, cell.top, nullptr);
        LineTo(dc, cell.left, cell.bottom);
    }
    MoveToEx(dc, bounds.left, bounds.top, nullptr);
    LineTo(dc, bounds.right - 1, bounds.top);
    LineTo(dc, bounds.right - 1, bounds.bottom - 1);
    LineTo(dc, bounds.left, bounds.bottom - 1);
    LineTo(dc, bounds.left, bounds.top);
    // The old pen goes back into the device context, because a pen must not be deleted while it is
    // still selected and the grid pen is deleted elsewhere.
    SelectObject(dc, oldPen);
}
