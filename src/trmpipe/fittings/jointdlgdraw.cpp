// What the tube joint dialog draws: the joint cut lengthwise as profiles turned about the tube
// axis (two tubes, the lining of a butt strap or insert, the flared end), its dimensions, and the
// turn that puts the joint's own frame at its place in the model.
#include <cmath>

#include "jointdlg.h"
#include "tmtyp/context.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/threed.h"

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so tube 1 is red, tube 2 green and the lining blue.
constexpr COLORREF kTube1Colour = 0x0000FF;
constexpr COLORREF kTube2Colour = 0x00FF00;
constexpr COLORREF kLiningColour = 0xFF0000;
// Lengths up to this count as zero: a sleeve is not drawn and a gap gets no dimension.
constexpr double kTol = 1e-4;
constexpr double kPlainTolerance = 0.2;

using P = TmGePoint3d;

// jointdlg.cpp keeps its own copy of this test and of IsFlaring, so a new joint type has to be
// entered in both files.
bool HasLining(INT type) {
    return type == kJointButtStrap || type == kJointInsert;
}

bool IsFlaring(INT type) {
    return type == kJointFlaringForward || type == kJointFlaringBackward;
}

// A tube wall or lining in half section: x runs along the axis, y is the radius. Closing the
// outline supplies the fourth side.
trmPline3d Rectangle(double x0, double x1, double y0, double y1) {
    trmPline3d outline;
    for (const P& corner : {P(x0, y0, 0), P(x1, y0, 0), P(x1, y1, 0), P(x0, y1, 0)})
        outline.appendVertex(corner);
    outline.setClosed(true);
    return outline;
}

// The flared tube: its wall widens over √5·s into a sleeve of length L around the other tube.
trmPline3d FlaredOutline(double r, double s, double L, double E, double F, double& tolerance) {
    // With F = √5·s the two arc centres, (0, r - s) and (F, r + s), lie 3·s apart, since √(5s² +
    // 4s²) = 3s. Each centre serves an arc of radius s on one face and one of 2·s on the other,
    // which keeps the wall s thick through the bend.
    const TmGeVector3d u = (P(0, r - s, 0) - P(F, r + s, 0)).normal();
    const TmGeVector3d v = -u;
    const TmGeVector3d up(0, 1, 0);
    const double a = (-up).angleTo(-v), b = v.angleTo(up), c = u.angleTo(-up), d = (-u).angleTo(up);
    // Both points lie on the line between the centres, s from the nearer one and 2·s from the
    // other, so the two arcs of a face meet there without a kink.
    const P p11 = P(F, r + s, 0) + u * s, p14 = P(0, r - s, 0) + v * s;
    trmPline3d outline;
    // A vertex's bulge shapes the edge that leaves it: the tangent of a quarter of the arc's
    // angle, negative for a clockwise arc. The signs alternate because each face curves one way
    // and then back.
    outline.appendVertex(P(0, r, 0), -std::tan(b / 4));
    outline.appendVertex(p14, std::tan(a / 4));
    outline.appendVertex(P(F, r - s, 0));
    outline.appendVertex(P(F + E, r - s, 0));
    outline.appendVertex(P(F + E, r, 0));
    outline.appendVertex(P(F, r, 0), -std::tan(c / 4));
    outline.appendVertex(p11, std::tan(d / 4));
    outline.appendVertex(P(0, r + s, 0));
    // The sleeve's inner radius r is the other tube's outer radius. Without a sleeve the closing
    // edge runs straight from (0, r + s) to (0, r).
    if (L > kTol) {
        outline.appendVertex(P(-L, r + s, 0));
        outline.appendVertex(P(-L, r, 0));
    }
    outline.setClosed(true);
    // The tolerance follows the size of the small arc, whose length is a·s: with s = 6 and a ≈
    // 0.841 it is about 0.017, far finer than the plain 0.2.
    tolerance = a * s / 300;
    return outline;
}

trmPline3d Mirrored(const trmPline3d& outline) {
    trmPline3d mirrored = outline;
    mirrored.transformBy(TmGeMatrix3d::mirroring(TmGePlane(P(0, 0, 0), TmGeVector3d(1, 0, 0))));
    return mirrored;
}

// Without the 3D site, or when the revolution fails, this body is left out and the others are
// still drawn.
void AddBody(const trmPline3d& outline, COLORREF colour, bool sectional, double tolerance,
             std::vector<Tm3dImages>& bodies) {
    Tm3dImages image;
    if (!gp3dSite || FAILED(gp3dSite->makeRevolution(outline, sectional, tolerance, image)))
        return;
    image.setColour(colour);
    bodies.push_back(image);
}

void AddLine(ITmTempDisplay& view, const P& from, const P& to, const TrmStringW& text, bool arrows) {
    AddPreviewLine(view, from, to, text, arrows, 0);
}

}  // namespace

// The joint's X axis along the direction, turned about +X × direction; a direction opposite to
// +X turns by π about an axis across it, where that product has no length.
TmGeMatrix3d JointModelTransform(const TmGePoint3d& point, const TmGeVector3d& direction) {
    const TmGeVector3d x(1, 0, 0);
    const double angle = x.angleTo(direction);
    TmGeVector3d axis = x.crossProduct(direction);
    // For a direction along +X the angle is 0 and any axis will do; this one also keeps normal()
    // from being taken of a zero vector.
    if (axis.length() <= 1e-12)
        axis = TmGeVector3d(0, 0, 1);
    // The rotation acts first, about the origin where the joint's own frame lies, and the
    // translation then carries it to the point. Swapped, the point itself would be swung round the
    // origin.
    return TmGeMatrix3d::translation(point - P(0, 0, 0)) * TmGeMatrix3d::rotation(angle, axis.normal());
}

TmGeMatrix3d TubeJointDialog::ModelTransform() const {
    return JointModelTransform(m_point, m_direction);
}

void TubeJointDialog::MakeBodies(bool sectional, std::vector<Tm3dImages>& bodies) const {
    const TubeJointParams& p = m_params;
    const double r = p.tubeDiameter / 2, s = p.tubeWallThickness, g = p.gapLength, L = p.liningLength;
    // Each tube is drawn as a stub about four diameters long, whatever the real leg measures.
    const double E = 4 * p.tubeDiameter;
    const bool backward = p.jointType == kJointFlaringBackward;
    trmPline3d tube1, tube2;
    double tolerance = kPlainTolerance;
    if (IsFlaring(p.jointType)) {
        tube1 = FlaredOutline(r, s, L, E, TubeJointParams::GetFlareLength(p), tolerance);
        // The flared tube's bend starts at x = 0, so the whole gap lies on the plain tube's side:
        // with g = 4 that tube ends at x = -4, inside the sleeve.
        tube2 = Rectangle(-g / 2 - E, -g, r - s, r);
    } else {
        // The gap is split about the joint plane: with D = 100, s = 5 and g = 4 this tube covers x
        // from 2 to 402 and radii 45 to 50.
        tube1 = Rectangle(g / 2, g / 2 + E, r - s, r);
        tube2 = Rectangle(-g / 2 - E, -g / 2, r - s, r);
    }
    // A backward flare is the forward one mirrored in the joint plane, so the flared tube keeps
    // colour 1 on either side.
    AddBody(backward ? Mirrored(tube1) : tube1, kTube1Colour, sectional, tolerance, bodies);
    AddBody(backward ? Mirrored(tube2) : tube2, kTube2Colour, sectional, kPlainTolerance, bodies);
    if (!HasLining(p.jointType))
        return;
    const double S = p.liningThickness;
    // U is the lining's outer radius. A butt strap lies on the tubes: with r = 50 and S = 5 it
    // fills radii 50 to 55.
    const double U = p.jointType == kJointButtStrap ? r + S : r - S;
    AddBody(Rectangle(-L / 2, L / 2, U - S, U), kLiningColour, sectional, kPlainTolerance, bodies);
}

void TubeJointDialog::AddLabels(ITmTempDisplay& view) const {
    const TubeJointParams& p = m_params;
    const double D = p.tubeDiameter, r = D / 2, s = p.tubeWallThickness, g = p.gapLength, L = p.liningLength;
    const double side = p.jointType == kJointFlaringBackward ? -1 : 1;
    // Flips the label points just as MakeBodies mirrors the bodies, so the labels stay with a
    // backward flare.
    const auto at = [side](double x, double y) { return P(side * x, y, 0); };
    if (HasLining(p.jointType)) {
        const double S = p.liningThickness;
        const double U = p.jointType == kJointButtStrap ? r + S : r - S;
        if (g > kTol)
            AddPreviewDimension(view, at(g / 2, D + S), at(-g / 2, D + S), at(g / 2, r), at(-g / 2, r), NumberText(g));
        // The length is placed below the axis, clear of the gap's dimension above it.
        AddPreviewDimension(view, at(-L / 2, -(D + S)), at(L / 2, -(D + S)), at(-L / 2, -U), at(L / 2, -U), NumberText(L));
        AddLine(view, at(-L / 2, U), at(-L / 2, U - S), NumberText(S), true);
    } else if (IsFlaring(p.jointType)) {
        // Length and gap both start at x = 0, so they sit at different heights: with D = 100 and s
        // = 5, at 105 and 75.
        AddPreviewDimension(view, at(0, D + s), at(-L, D + s), at(0, r), at(-L, r), NumberText(L));
        if (g > kTol)
            AddPreviewDimension(view, at(0, 0.75 * D), at(-g, 0.75 * D), at(0, r), at(-g, r), NumberText(g));
    }
    // Every joint type gets the diameter and the wall, placed one diameter apart along tube 1's
    // stub.
    AddLine(view, at(g / 2 + 2 * D, -r), at(g / 2 + 2 * D, r), DiameterText(D), true);
    AddLine(view, at(g / 2 + 3 * D, r), at(g / 2 + 3 * D, r - s), NumberText(s), true);
}
