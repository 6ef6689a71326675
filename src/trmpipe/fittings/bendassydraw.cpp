// What the assembled bend dialog draws: the trimmed tube ends and the welded sections as tube
// pieces in the bend's own frame (centre of curvature at the origin, the bend in the XY plane),
// and the move of that frame onto the corner in the model.
#include <algorithm>
#include <cmath>

#include "bendassydlg.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/threed.h"

namespace {

constexpr COLORREF kTrim1Colour = 0x0000FF;
constexpr double kLabelSize = 20;
constexpr double kTol = 1e-4;
// Section i takes entry i - 1, the second trim entry n (n the number of sections).
constexpr COLORREF kPieceColours[] = {0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

using P = TmGePoint3d;
using V = TmGeVector3d;

V Turned(const V& v, double angle) {
    return V(v).rotateBy(angle, V(0, 0, 1));
}

V AtAngle(double angle) {
    return V(std::cos(angle), std::sin(angle), 0);
}

constexpr INT kRowLength1 = 10;
constexpr COLORREF kLegendBackground = 0xFFFFFF;

void AddPiece(const AssembledBendSettings& b, const TmGeLineSeg3d& axis, const TmGePlane& start, const TmGePlane& end,
              COLORREF colour, bool sectional, std::vector<Tm3dImages>& bodies) {
    Tm3dImages image;
    if (!gp3dSite || FAILED(gp3dSite->makeTubePiece(axis, b.tubeDiameter / 2, b.tubeWallThickness, start, end, colour,
                                                    sectional, image)))
        return;
    bodies.push_back(image);
}

// The point on the line through `at` along `along` that `from` slides to along `slide`; `from`
// itself when the lines run parallel.
P SlideOnto(const P& from, const V& slide, const P& at, const V& along, const V& normal) {
    const V across = normal.crossProduct(along);
    const double rate = slide.dotProduct(across);
    if (std::fabs(rate) <= 1e-12)
        return from;
    return from + slide * (-(from - at).dotProduct(across) / rate);
}

// Degrees as "%.3lf" without trailing zeros or point, and the degree sign.
TrmStringW DegreesText(double radians) {
    TrmStringW text;
    text.Format(u"%.3lf", radians * 180.0 / M_PI);
    INT length = text.GetLength();
    const char16_t* digits = text.GetString();
    while (length > 0 && digits[length - 1] == u'0')
        --length;
    if (length > 0 && digits[length - 1] == u'.')
        --length;
    TrmStringW shown(digits, length);
    shown += u'\u00B0';
    return shown;
}

// An arc about the centre from p through the middle direction to q with the angle's text, and
// the lines from the centre to both ends; nothing where no arc goes through the three points.
void AddAngleLabel(ITmTempDisplay& view, const P& p, const P& q, double angle, COLORREF colour) {
    const P o(0, 0, 0);
    const double reach = std::max((p - o).length(), (q - o).length());
    const P middle = o + Turned((p - o).normal(), angle / 2) * reach;
    if ((middle - p).crossProduct(q - p).length() <= 1e-9)
        return;
    trmDimArrow label;
    label.setArc(TmGeCircArc3d(p, middle, q));
    label.text = DegreesText(angle);
    label.textSize = kLabelSize;
    view.addLabel(label, colour);
    AddPreviewLine(view, o, p, TrmStringW(), false, colour);
    AddPreviewLine(view, o, q, TrmStringW(), false, colour);
}

// The first section's outer diameter across its middle, and its wall (s, shown as `wallText`)
// beside the start of its outer side, `back` behind it, with extension lines from the wall.
void AddSectionDimensions(ITmTempDisplay& view, const BendPiece& piece, double D, double s, const TrmStringW& wallText,
                          double back) {
    const V along = (piece.innerEnd - piece.innerStart).normal();
    const V outwards = Turned(along, -M_PI / 2);
    const P innerMiddle = piece.innerStart + (piece.innerEnd - piece.innerStart) * 0.5;
    const P outerMiddle = piece.outerStart + (piece.outerEnd - piece.outerStart) * 0.5;
    const P middle = innerMiddle + (outerMiddle - innerMiddle) * 0.5;
    AddPreviewLine(view, middle - outwards * (D / 2), middle + outwards * (D / 2), DiameterText(D), true, 0);
    const P wallOuter = piece.outerStart, wallInner = piece.outerStart - outwards * s;
    AddPreviewDimension(view, wallOuter - along * back, wallInner - along * back, wallOuter, wallInner,
                        wallText);
}

}  // namespace

// The captions of the trims' and sections' rows are a legend of the preview's colours.
COLORREF AssembledBendDialog::CaptionFill(INT rowId) const {
    const INT n = std::clamp(m_settings.sectionCount, 0, 4);
    if (rowId == kBendRowTrim1)
        return kTrim1Colour;
    if (rowId == kBendRowTrim2)
        return kPieceColours[n];
    if (rowId >= kRowLength1 && rowId < kRowLength1 + 4)
        return kPieceColours[rowId - kRowLength1];
    if (rowId >= kBendRowSection1 && rowId < kBendRowSection1 + 4)
        return kPieceColours[rowId - kBendRowSection1];
    return kLegendBackground;
}

// The labels of the trims, the sections' angles, the overall angle and the radius.
void AssembledBendDialog::AddLabels(ITmTempDisplay& view) const {
    const AssembledBendSettings& b = m_settings;
    const double R = b.bendRadius, D = b.outerDiameter, a1 = b.trimAngle1, a2 = b.trimAngle2, theta = b.overallAngle;
    const INT n = std::max(0, std::min(b.sectionCount, b.sections.GetSize()));
    if (std::fabs(a1) > kTol) {
        const P q1(R + D, (R + D) * std::tan(a1), 0);
        AddAngleLabel(view, P((q1 - P(0, 0, 0)).length(), 0, 0), q1, a1, ElementColour(kBendRowTrim1, kTrim1Colour));
    }
    if (std::fabs(a2) > kTol) {
        const double reach = (R + D) * std::sqrt(1 + std::tan(a2) * std::tan(a2));
        AddAngleLabel(view, P(0, 0, 0) + AtAngle(theta - a2) * reach, P(0, 0, 0) + AtAngle(theta) * reach, a2,
                      ElementColour(kBendRowTrim2, kPieceColours[std::min(n, 4)]));
    }
    for (INT i = 0; i < n; ++i) {
        const BendPiece& piece = b.sections.GetData()[i];
        const P start = piece.outerStart + (piece.innerStart - P(0, 0, 0)).normal() * (D / 2);
        const P end = piece.outerEnd + (piece.innerEnd - P(0, 0, 0)).normal() * (D / 2);
        AddAngleLabel(view, start, end, piece.angle, ElementColour(kBendRowSection1 + i, kPieceColours[i]));
    }
    if (n > 0)
        AddSectionDimensions(view, b.sections.GetData()[0], D, b.wallThickness, NumberText(b.wallThickness),
                             std::fabs(a1) > kTol ? D / 2 : D);
    AddAngleLabel(view, P(R / 2, 0, 0), P(0, 0, 0) + AtAngle(theta) * (R / 2), theta, 0);
    if (n == 0)
        return;
    TrmStringW radius;
    radius.Format(u"R = %g", R);
    AddPreviewLine(view, P(0, 0, 0), P(0, -0.75 * D, 0), TrmStringW(), false, 0);
    AddPreviewLine(view, P(R, 0, 0), P(R, -0.75 * D, 0), TrmStringW(), false, 0);
    AddPreviewLine(view, P(0, -0.75 * D, 0), P(R, -0.75 * D, 0), radius, true, 0);
}

void AssembledBendDialog::MakeBodies(bool sectional, std::vector<Tm3dImages>& bodies) const {
    const AssembledBendSettings& b = m_settings;
    const double R = b.bendRadius, D = b.outerDiameter, a1 = b.trimAngle1, a2 = b.trimAngle2, theta = b.overallAngle;
    const V y(0, 1, 0);
    AddPiece(b, TmGeLineSeg3d(P(R, -D / 2, 0), P(R, (R + D / 2) * std::tan(a1), 0)), TmGePlane(P(R, -D / 2, 0), -y),
             TmGePlane(P(R, R * std::tan(a1), 0), Turned(y, a1)), ElementColour(kBendRowTrim1, kTrim1Colour), sectional,
             bodies);
    const INT n = std::max(0, std::min(b.sectionCount, b.sections.GetSize()));
    for (INT i = 0; i < n; ++i) {
        const BendPiece& piece = b.sections.GetData()[i];
        const V u = Turned((piece.innerEnd - piece.innerStart).normal(), -M_PI / 2);
        const TmGeLineSeg3d axis(piece.outerStart - u * (D / 2), piece.outerEnd - u * (D / 2));
        const TmGePlane start(piece.innerStart + (piece.outerStart - piece.innerStart) * 0.5,
                              Turned((piece.innerStart - P(0, 0, 0)).normal(), -M_PI / 2));
        const TmGePlane end(piece.innerEnd + (piece.outerEnd - piece.innerEnd) * 0.5,
                            Turned((piece.innerEnd - P(0, 0, 0)).normal(), M_PI / 2));
        AddPiece(b, axis, start, end, ElementColour(kBendRowSection1 + i, kPieceColours[i]), sectional, bodies);
    }
    const V t = AtAngle(theta - M_PI / 2);
    const P c2 = P(0, 0, 0) + AtAngle(theta) * R;
    const P joint = c2 + t * (R * std::tan(a2));
    AddPiece(b, TmGeLineSeg3d(c2 - t * (D / 2), c2 + t * ((R + D / 2) * std::tan(a2))), TmGePlane(c2 - t * (D / 2), -t),
             TmGePlane(joint, Turned(t, -a2)), ElementColour(kBendRowTrim2, kPieceColours[std::min(n, 4)]), sectional,
             bodies);
}

// The bend's -Y along the first leg and its -Z along first × second, then slid so that the
// start tangent point lies on the first leg and the end tangent point on the second.
TmGeMatrix3d AssembledBendDialog::ModelTransform() const {
    const V& a = m_axes[0];
    const V& c = m_axes[2];
    const double R = m_settings.bendRadius, theta = m_settings.overallAngle;
    TmGeMatrix3d place = TmGeMatrix3d::alignCoordSys(P(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), m_corner,
                                                     a.crossProduct(c), -a, -c);
    const P start = P(R, 0, 0).transformBy(place);
    const P onFirst = m_corner + a * (start - m_corner).dotProduct(a);
    place = TmGeMatrix3d::translation(onFirst - start) * place;
    const P end = P(R * std::cos(theta), R * std::sin(theta), 0).transformBy(place);
    const P onSecond = SlideOnto(end, a, m_corner, m_axes[1], c);
    return TmGeMatrix3d::translation(onSecond - end) * place;
}
