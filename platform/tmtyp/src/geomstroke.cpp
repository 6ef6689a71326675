// The strokes of drawable geometry: arcs and bulged polyline pieces broken into short chords.
#include "geomstroke.h"

#include <algorithm>
#include <cmath>

namespace {

// Chords no longer than 7.5 degrees of arc.
constexpr double kChordAngle = 3.14159265358979323846 / 24;

// The 1e-9 keeps rounding noise from adding a chord: a quarter turn is 90 / 7.5 = 12 chords even
// when the quotient comes out a hair above 12. The clamp gives a zero sweep one chord and stops at
// 96, which is two full turns.
int ChordsOf(double sweep) {
    return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / kChordAngle - 1e-9)), 1, 96);
}

// Both ends are emitted, so n chords give n + 1 points. An end angle below the start runs
// backwards, since only the chord count uses the sweep's size.
void AppendArc(const TmGeCircArc3d& arc, std::vector<TmGePoint3d>& points) {
    const double start = arc.startAng(), end = arc.endAng();
    const int chords = ChordsOf(end - start);
    for (int i = 0; i <= chords; ++i)
        points.push_back(arc.evalPoint(start + (end - start) * i / chords));
}

void AppendPline(const trmPline3d& pline, std::vector<TmGePoint3d>& points) {
    if (pline.numVerts() > 0)
        points.push_back(pline.vertexAt(0));
    for (int i = 0; i < pline.numSegments(); ++i) {
        // A bulge is the tangent of a quarter of the arc's angle, so a bulge of 1 gives a sweep of
        // pi, a half circle in 24 chords.
        const int chords = pline.bulgeAt(i) == 0.0 ? 1 : ChordsOf(4.0 * std::atan(pline.bulgeAt(i)));
        // Counting from 1 leaves out the segment's start, which is already there as vertex 0 or as
        // the end of the segment before.
        for (int k = 1; k <= chords; ++k)
            points.push_back(pline.segmentPointAt(i, static_cast<double>(k) / chords));
    }
}

}  // namespace

namespace trm::detail {

bool AppendStroke(const trmGeomEnt& entity, std::vector<TmGePoint3d>& points) {
    if (const TmGeLineSeg3d* line = entity.AsLineSeg()) {
        points.push_back(line->startPoint());
        points.push_back(line->endPoint());
        return true;
    }
    if (const TmGeCircArc3d* arc = entity.AsArc()) {
        AppendArc(*arc, points);
        return true;
    }
    if (const trmPline3d* pline = entity.AsPline()) {
        AppendPline(*pline, points);
        return true;
    }
    const trmDimArrow* arrow = entity.AsDimArrow();
    if (!arrow || arrow->curveKind() == trmDimArrow::kNone)
        return false;
    if (arrow->curveKind() == trmDimArrow::kArc) {
        AppendArc(arrow->arc(), points);
        return true;
    }
    points.push_back(arrow->line().startPoint());
    points.push_back(arrow->line().endPoint());
    return true;
}

}  // namespace trm::detail
