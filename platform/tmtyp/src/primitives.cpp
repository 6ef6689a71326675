// Preview primitives: their data, setters, transformation and the few measurements callers
// make of them (polyline distances, cone intersections).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tmtyp/primitives.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A unit vector along `v`, or `fallback` for a vector too short to have a direction.
TmGeVector3d UnitOr(const TmGeVector3d& v, const TmGeVector3d& fallback) {
    // The threshold keeps the division away from zero. Callers can therefore count on a unit
    // result as long as their fallback is one.
    const double length = v.length();
    return length > 1e-12 ? v * (1.0 / length) : fallback;
}

TmGeVector3d Transformed(const TmGeVector3d& v, const TmGeMatrix3d& m) {
    // transformBy changes its object in place, so the copy keeps the caller's vector intact. The
    // point overload below does the same.
    TmGeVector3d result = v;
    return result.transformBy(m);
}

TmGePoint3d Transformed(const TmGePoint3d& p, const TmGeMatrix3d& m) {
    TmGePoint3d result = p;
    return result.transformBy(m);
}

// How much the matrix stretches lengths along the unit vector `direction`.
double ScaleAlong(const TmGeMatrix3d& m, const TmGeVector3d& direction) {
    // The length of the image is the scale only because `direction` has length 1.
    return Transformed(direction, m).length();
}

// Expands the upper-left 3x3 part along its first row, so translation has no effect. A negative
// result means the matrix mirrors.
double Determinant(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

// The scale of a uniform scaling, which is what preview transformations apply to sizes.
double UniformScale(const TmGeMatrix3d& m) {
    // The determinant is the volume factor: scaling by 2 gives 8, whose cube root is 2. The
    // absolute value keeps sizes positive under a mirror.
    return std::cbrt(std::fabs(Determinant(m)));
}

// Transforms an axis-bound shape: the base point, the unit axis, and the factors by which
// lengths along the axis and across it change.
struct AxisFrame {
    TmGePoint3d base;
    TmGeVector3d axis;
    double along = 1.0;
    double across = 1.0;

    // `unitAxis` must have length 1, which the shapes ensure by storing normalized axes. `along`
    // is measured on the old axis, since the new one is normalized again and has lost the scale.
    // `across` is sampled in one perpendicular direction only, so it holds for matrices that scale
    // equally all round the axis.
    AxisFrame(const TmGePoint3d& point, const TmGeVector3d& unitAxis, const TmGeMatrix3d& m)
        : base(Transformed(point, m)),
          axis(UnitOr(Transformed(unitAxis, m), unitAxis)),
          along(ScaleAlong(m, unitAxis)),
          across(ScaleAlong(m, UnitOr(unitAxis.perpVector(), TmGeVector3d::kXAxis))) {}
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// trmPline3d

struct trmPline3d::Data {
    // Points and bulges are parallel arrays and must stay equally long. Bulge i shapes the segment
    // that leaves vertex i.
    std::vector<TmGePoint3d> points;
    std::vector<double> bulges;
    // Kept at unit length by setNormal and transformBy. The sign of a bulge has a meaning only
    // relative to it.
    TmGeVector3d normal{0.0, 0.0, 1.0};
    bool closed = false;
};

namespace {

// One segment of a polyline: a straight piece, or an arc given by its centre and sweep.
struct PlineSegment {
    TmGePoint3d start;
    TmGePoint3d end;
    bool isArc = false;
    // The centre, axis, radius and sweep are filled in only when isArc is set.
    TmGePoint3d center;
    TmGeVector3d axis;  // the arc turns counter-clockwise about it
    double radius = 0.0;
    double sweep = 0.0;

    // A bulge is the tangent of a quarter of the arc's angle, positive for a counter-clockwise arc
    // about `normal`. The constructor turns it into a centre, radius and sweep.
    PlineSegment(const TmGePoint3d& from, const TmGePoint3d& to, double bulge, const TmGeVector3d& normal)
        : start(from), end(to) {
        const TmGeVector3d chord = to - from;
        const double chordLength = chord.length();
        // A negligible bulge or coincident ends leave the segment straight, which also avoids
        // dividing by the sine of a zero sweep below.
        if (std::fabs(bulge) < 1e-12 || chordLength < 1e-12)
            return;
        isArc = true;
        // Points to the right of the chord when the normal faces the viewer, the side a
        // counter-clockwise arc swells to: chord +X with normal +Z gives -Y.
        const TmGeVector3d side = UnitOr(chord.crossProduct(normal), TmGeVector3d::kXAxis);
        // The sweep is in radians and positive, as the direction of turning goes into `axis`.
        // Bulge 1 gives pi, a half circle.
        sweep = 4.0 * std::atan(std::fabs(bulge));
        radius = chordLength / (2.0 * std::sin(sweep / 2.0));
        const TmGePoint3d chordMiddle = from + chord * 0.5;
        // Bulge times half the chord is the signed height of the arc. From (0,0) to (2,0) with
        // bulge 1 and normal +Z, the radius is 1, the arc's middle (1,-1) and the centre (1,0).
        const TmGePoint3d arcMiddle = chordMiddle + side * (bulge * chordLength / 2.0);
        // Stepping back from the arc's middle by one radius also works for arcs beyond a half
        // circle, whose centre lies on the arc's side of the chord.
        center = arcMiddle - side * (bulge > 0 ? radius : -radius);
        axis = bulge > 0 ? normal : -normal;
    }

    double length() const { return isArc ? sweep * radius : start.distanceTo(end); }

    // Fraction 0 is the start and 1 the end. Values outside that range are not clamped and run on
    // along the line or circle.
    TmGePoint3d At(double fraction) const {
        if (!isArc)
            return start + (end - start) * fraction;
        return center + (start - center).rotateBy(sweep * fraction, axis);
    }

    // Length from the start to `point`, or a negative value when the point is not on it.
    double lengthTo(const TmGePoint3d& point, double tol) const {
        // Tested first because a point slightly before an arc's start would otherwise measure
        // almost a full turn and be refused. It also settles segments of zero length.
        if (point.distanceTo(start) <= tol)
            return 0.0;
        return isArc ? ArcLengthTo(point, tol) : LineLengthTo(point, tol);
    }

private:
    double LineLengthTo(const TmGePoint3d& point, double tol) const {
        const double length = start.distanceTo(end);
        if (length < 1e-12)
            return -1.0;
        const TmGeVector3d direction = (end - start) * (1.0 / length);
        // Projects the point on the line. The foot must lie within the segment and near the point,
        // both within tol.
        const double along = (point - start).dotProduct(direction);
        const TmGePoint3d foot = start + direction * along;
        if (along < -tol || along > length + tol || foot.distanceTo(point) > tol)
            return -1.0;
        // Tolerance may let the projection pass an end: on a segment of length 10, 10.005 is
        // returned as 10.
        return std::clamp(along, 0.0, length);
    }

    double ArcLengthTo(const TmGePoint3d& point, double tol) const {
        const TmGeVector3d fromCenter = point - center;
        // The point must lie in the arc's plane and at its radius before its angle means anything.
        if (std::fabs(fromCenter.dotProduct(axis)) > tol || std::fabs(fromCenter.length() - radius) > tol)
            return -1.0;
        const TmGeVector3d toStart = start - center;
        // The signed angle from the start, counted in the arc's own direction. atan2 gives -pi to
        // pi, so negative angles get a full turn added: -pi/2 becomes 3pi/2.
        double angle = std::atan2(toStart.crossProduct(fromCenter).dotProduct(axis), toStart.dotProduct(fromCenter));
        if (angle < 0.0)
            angle += 2.0 * kPi;
        // Compared as lengths, not angles, so that tol means the same distance at every radius.
        if (angle * radius > sweep * radius + tol)
            return -1.0;
        return std::min(angle, sweep) * radius;
    }
};

}  // namespace

// Defaulted here because Data is defined only in this file. The other shapes below follow the same
// pattern.
trmPline3d::trmPline3d() = default;
trmPline3d::trmPline3d(const trmPline3d& other) = default;
trmPline3d& trmPline3d::operator=(const trmPline3d& other) = default;
trmPline3d::~trmPline3d() = default;

int trmPline3d::numVerts() const {
    return static_cast<int>(m_data.get().points.size());
}

// An index out of range gives a default point, and in bulgeAt a straight segment, instead of an
// error.
TmGePoint3d trmPline3d::vertexAt(int index) const {
    if (index < 0 || index >= numVerts())
        return TmGePoint3d();
    return m_data.get().points[static_cast<std::size_t>(index)];
}

double trmPline3d::bulgeAt(int index) const {
    if (index < 0 || index >= numVerts())
        return 0.0;
    return m_data.get().bulges[static_cast<std::size_t>(index)];
}

bool trmPline3d::setVertexAt(int index, const TmGePoint3d& point) {
    // The index is checked before edit() is called, so a refused call leaves the data untouched.
    if (index < 0 || index >= numVerts())
        return false;
    m_data.edit().points[static_cast<std::size_t>(index)] = point;
    return true;
}

bool trmPline3d::setBulgeAt(int index, double bulge) {
    if (index < 0 || index >= numVerts())
        return false;
    m_data.edit().bulges[static_cast<std::size_t>(index)] = bulge;
    return true;
}

void trmPline3d::appendVertex(const TmGePoint3d& point, double bulge) {
    Data& data = m_data.edit();
    data.points.push_back(point);
    data.bulges.push_back(bulge);
}

bool trmPline3d::appendVertex(const TmGePoint3d& point, const TmGeVector3d& normal, const TmGeTol& tol, double bulge) {
    // The normal is taken over even when the vertex is then refused as a repeat.
    setNormal(normal);
    // Only the last vertex is compared, so a path may return to an earlier point. On a repeat the
    // new bulge is dropped as well.
    if (numVerts() > 0 && vertexAt(numVerts() - 1).isEqualTo(point, tol))
        return false;
    appendVertex(point, bulge);
    return true;
}

void trmPline3d::reset() {
    *this = trmPline3d();
}

bool trmPline3d::isClosed() const {
    return m_data.get().closed;
}

void trmPline3d::setClosed(bool closed) {
    m_data.edit().closed = closed;
}

TmGeVector3d trmPline3d::normal() const {
    return m_data.get().normal;
}

void trmPline3d::setNormal(const TmGeVector3d& normal) {
    m_data.edit().normal = UnitOr(normal, TmGeVector3d::kZAxis);
}

// Four vertices make three segments when open and four when closed. Two closed vertices count
// twice, there and back, which lets two arcs form a full circle.
int trmPline3d::numSegments() const {
    const int vertices = numVerts();
    if (vertices < 2)
        return 0;
    return isClosed() ? vertices : vertices - 1;
}

namespace {

PlineSegment SegmentOf(const trmPline3d& pline, int index) {
    // The remainder leads the closing segment back to vertex 0. The index must come from the range
    // of numSegments, which also rules out a division by zero vertices.
    const int next = (index + 1) % pline.numVerts();
    return PlineSegment(pline.vertexAt(index), pline.vertexAt(next), pline.bulgeAt(index), pline.normal());
}

}  // namespace

double trmPline3d::length() const {
    double total = 0.0;
    for (int i = 0; i < numSegments(); ++i)
        total += SegmentOf(*this, i).length();
    return total;
}

TmGePoint3d trmPline3d::segmentPointAt(int index, double fraction) const {
    if (index < 0 || index >= numSegments())
        return TmGePoint3d();
    return SegmentOf(*this, index).At(fraction);
}

bool trmPline3d::distAtPoint(const TmGePoint3d& point, double& distance, const TmGeTol& tol) const {
    // A single vertex has no segments, so the loop below would never find it.
    if (numVerts() == 1 && vertexAt(0).isEqualTo(point, tol)) {
        distance = 0.0;
        return true;
    }
    double before = 0.0;
    for (int i = 0; i < numSegments(); ++i) {
        const PlineSegment segment = SegmentOf(*this, i);
        // The first segment holding the point wins. With segments of 3 and 4, a point 1 into the
        // second gives 3 + 1 = 4, while the start of a closed polyline gives 0 and not the full
        // length. `distance` is left alone when nothing matches.
        const double along = segment.lengthTo(point, tol.equalPoint());
        if (along >= 0.0) {
            distance = before + along;
            return true;
        }
        before += segment.length();
    }
    return false;
}

bool trmPline3d::isOn(const TmGePoint3d& point, const TmGeTol& tol) const {
    double distance = 0.0;
    return distAtPoint(point, distance, tol);
}

trmPline3d& trmPline3d::transformBy(const TmGeMatrix3d& matrix) {
    // An open polyline without vertices is left as it is, its normal included.
    if (numVerts() == 0 && !isClosed())
        return *this;
    Data& data = m_data.edit();
    for (TmGePoint3d& point : data.points)
        point.transformBy(matrix);
    data.normal = UnitOr(Transformed(data.normal, matrix), data.normal);
    // A mirror turns every arc the other way about the transformed normal.
    if (Determinant(matrix) < 0.0) {
        // For example, a mirror in Z leaves points in the XY plane where they are but turns the
        // normal to -Z, so the same arc needs the opposite sign.
        for (double& bulge : data.bulges)
            bulge = -bulge;
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmCylinder

struct trmCylinder::Data {
    TmGePoint3d base;
    // Stored at unit length, as AxisFrame requires. Radius and height are stored just as setData
    // receives them.
    TmGeVector3d axis{0.0, 0.0, 1.0};
    double radius = 1.0;
    double height = 1.0;
};

trmCylinder::trmCylinder() = default;
trmCylinder::trmCylinder(const trmCylinder& other) = default;
trmCylinder& trmCylinder::operator=(const trmCylinder& other) = default;
trmCylinder::~trmCylinder() = default;

void trmCylinder::setData(const TmGePoint3d& baseCenter, const TmGeVector3d& axis, double radius, double height) {
    m_data.edit() = Data{baseCenter, UnitOr(axis, TmGeVector3d::kZAxis), radius, height};
}

TmGePoint3d trmCylinder::baseCenter() const {
    return m_data.get().base;
}

TmGeVector3d trmCylinder::axis() const {
    return m_data.get().axis;
}

double trmCylinder::radius() const {
    return m_data.get().radius;
}

double trmCylinder::height() const {
    return m_data.get().height;
}

trmCylinder& trmCylinder::transformBy(const TmGeMatrix3d& matrix) {
    // A copy and not a reference, because the data is replaced while the old values are still
    // needed. Doubling the size turns radius 1 and height 3 into 2 and 6.
    const Data old = m_data.get();
    const AxisFrame frame(old.base, old.axis, matrix);
    m_data.edit() = Data{frame.base, frame.axis, old.radius * frame.across, old.height * frame.along};
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmCone

struct trmCone::Data {
    TmGePoint3d base;
    TmGeVector3d axis{0.0, 0.0, 1.0};
    double baseRadius = 1.0;
    double topRadius = 0.0;
    double height = 1.0;
};

trmCone::trmCone() = default;
trmCone::trmCone(const trmCone& other) = default;
trmCone& trmCone::operator=(const trmCone& other) = default;
trmCone::~trmCone() = default;

void trmCone::setData(const TmGePoint3d& baseCenter, const TmGeVector3d& axis, double baseRadius, double topRadius,
                      double height) {
    m_data.edit() = Data{baseCenter, UnitOr(axis, TmGeVector3d::kZAxis), baseRadius, topRadius, height};
}

TmGePoint3d trmCone::baseCenter() const {
    return m_data.get().base;
}

TmGeVector3d trmCone::axis() const {
    return m_data.get().axis;
}

double trmCone::baseRadius() const {
    return m_data.get().baseRadius;
}

double trmCone::topRadius() const {
    return m_data.get().topRadius;
}

double trmCone::height() const {
    return m_data.get().height;
}

// Puts the line's equation into that of the cone's side and solves the quadratic for the line
// parameter. Only the side counts, not the end discs. The result is true when at least one point
// remains, and point2 is set only when count is 2.
bool trmCone::intersectBy(const TmGeLinearEnt3d& line, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                          const TmGeTol& tol) const {
    count = 0;
    const Data& cone = m_data.get();
    // Without a positive height the slope k below cannot be computed.
    if (cone.height <= 0.0)
        return false;
    // A point base + w lies on the side when |w - (w.a) a| = R0 + k (w.a), 0 <= w.a <= h.
    const TmGeVector3d d = line.direction();
    const TmGeVector3d w0 = line.pointOnLine() - cone.base;
    // Change of radius per unit of height: base 2, top 0 and height 4 give -0.5, and equal radii
    // give 0, a cylinder.
    const double k = (cone.topRadius - cone.baseRadius) / cone.height;
    const double t0 = w0.dotProduct(cone.axis);
    const double dt = d.dotProduct(cone.axis);
    const double r0 = cone.baseRadius + k * t0;
    // With t0 + s dt as the height and r0 + k s dt as the radius at parameter s, these are the
    // coefficients of s squared, s and 1. For radius 1 and k = 0, a line from (-3,0,1) along +X
    // gives 1, -6 and 8, so s is 2 and 4 and x is -1 and 1.
    const double a = d.dotProduct(d) - dt * dt - k * k * dt * dt;
    const double b = 2.0 * (w0.dotProduct(d) - t0 * dt - r0 * k * dt);
    const double c = w0.dotProduct(w0) - t0 * t0 - r0 * r0;

    std::vector<double> params;
    // The quadratic term vanishes for a line parallel to one of the side's straight lines, which
    // leaves at most one crossing. If b vanishes too, there is no single point to report.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12)
            params.push_back(-c / b);
    } else {
        const double discriminant = b * b - 4.0 * a * c;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            params.push_back((-b - root) / (2.0 * a));
            // A zero root means the line only touches the side, and that point is reported once.
            if (root > 1e-12)
                params.push_back((-b + root) / (2.0 * a));
            // A negative `a` reverses the two solutions. Sorting makes point1 the first one met
            // along the line's direction.
            if (params.size() == 2 && params[0] > params[1])
                std::swap(params[0], params[1]);
        }
    }
    const double eps = tol.equalPoint();
    for (double s : params) {
        const TmGePoint3d point = line.pointOnLine() + d * s;
        const double along = (point - cone.base).dotProduct(cone.axis);
        // The equation describes an endless surface and, being squared, also accepts negative
        // radii. This keeps the part between base and top.
        if (along < -eps || along > cone.height + eps || cone.baseRadius + k * along < -eps)
            continue;
        // The solution treats the line as endless, so the entity itself decides whether it covers
        // the point.
        if (!line.isOn(point, tol))
            continue;
        (count == 0 ? point1 : point2) = point;
        if (++count == 2)
            break;
    }
    return count > 0;
}

trmCone& trmCone::transformBy(const TmGeMatrix3d& matrix) {
    const Data old = m_data.get();
    const AxisFrame frame(old.base, old.axis, matrix);
    // Both radii get the same factor, so their ratio is kept.
    m_data.edit() = Data{frame.base, frame.axis, old.baseRadius * frame.across, old.topRadius * frame.across,
                         old.height * frame.along};
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmTorus

struct trmTorus::Data {
    TmGePoint3d center;
    TmGeVector3d normal{0.0, 0.0, 1.0};
    double radius = 1.0;
    double tubeRadius = 0.25;
};

trmTorus::trmTorus() = default;
trmTorus::trmTorus(const trmTorus& other) = default;
trmTorus& trmTorus::operator=(const trmTorus& other) = default;
trmTorus::~trmTorus() = default;

void trmTorus::setData(const TmGePoint3d& center, const TmGeVector3d& normal, double radius, double tubeRadius) {
    m_data.edit() = Data{center, UnitOr(normal, TmGeVector3d::kZAxis), radius, tubeRadius};
}

TmGePoint3d trmTorus::center() const {
    return m_data.get().center;
}

TmGeVector3d trmTorus::normal() const {
    return m_data.get().normal;
}

double trmTorus::radius() const {
    return m_data.get().radius;
}

double trmTorus::tubeRadius() const {
    return m_data.get().tubeRadius;
}

trmTorus& trmTorus::transformBy(const TmGeMatrix3d& matrix) {
    const Data old = m_data.get();
    const AxisFrame frame(old.center, old.normal, matrix);
    // Both radii use the factor across the axis; the one along it plays no part.
    m_data.edit() = Data{frame.base, frame.axis, old.radius * frame.across, old.tubeRadius * frame.across};
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmSphere

struct trmSphere::Data {
    TmGePoint3d center;
    double radius = 1.0;
};

trmSphere::trmSphere() = default;
trmSphere::trmSphere(const trmSphere& other) = default;
trmSphere& trmSphere::operator=(const trmSphere& other) = default;
trmSphere::~trmSphere() = default;

void trmSphere::setData(const TmGePoint3d& center, double radius) {
    m_data.edit() = Data{center, radius};
}

TmGePoint3d trmSphere::center() const {
    return m_data.get().center;
}

double trmSphere::radius() const {
    return m_data.get().radius;
}

trmSphere& trmSphere::transformBy(const TmGeMatrix3d& matrix) {
    const Data old = m_data.get();
    m_data.edit() = Data{Transformed(old.center, matrix), old.radius * UniformScale(matrix)};
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmText

trmText::trmText(LPCWSTR text, LPCWSTR styleName, const TmGePoint3d& position, const TmGeVector3d& direction,
                 double height, double size, double oblique)
    : m_string(text),
      m_styleName(styleName),
      m_position(position),
      m_direction(direction),
      m_height(height),
      m_size(size),
      m_oblique(oblique) {}

void trmText::SetString(LPCWSTR text) {
    // Equality is tested only while nothing is marked as changed. Once the flag is set, the value
    // is stored without comparing. The next three setters work the same way.
    if (!IsChanged() && m_string == text)
        return;
    m_string = text;
    m_state |= kChanged;
}

void trmText::SetStyleName(LPCWSTR name) {
    if (!IsChanged() && m_styleName == name)
        return;
    m_styleName = name;
    m_state |= kChanged;
}

void trmText::SetPosition(const TmGePoint3d& position) {
    if (!IsChanged() && m_position == position)
        return;
    m_position = position;
    m_state |= kChanged;
}

void trmText::SetDirection(const TmGeVector3d& direction) {
    if (!IsChanged() && m_direction == direction)
        return;
    m_direction = direction;
    m_state |= kChanged;
}

bool trmText::SetHeight(double height) {
    if (std::fabs(height - m_height) <= 1e-4)
        return true;
    m_height = height;
    m_state |= kChanged;
    return false;
}

trmText& trmText::transformBy(const TmGeMatrix3d& matrix) {
    const TmGeVector3d unit = UnitOr(m_direction, TmGeVector3d::kXAxis);
    // The height runs across the text direction, so its scale is measured there. This must come
    // before m_direction is transformed, because the matrix expects the old direction.
    m_height *= ScaleAlong(matrix, UnitOr(unit.perpVector(), TmGeVector3d::kYAxis));
    m_position.transformBy(matrix);
    m_direction.transformBy(matrix);
    m_state |= kChanged;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// trmHatch, trmArrow, trmDimArrow, trmMesh, trmObjGeomRef

trmHatch& trmHatch::transformBy(const TmGeMatrix3d& matrix) {
    for (INT i = 0; i < m_boundaries.GetSize(); ++i)
        m_boundaries.GetData()[i].transformBy(matrix);
    // The boundaries take the full matrix, but a single number can only follow its overall scale.
    scale *= UniformScale(matrix);
    return *this;
}

trmArrow& trmArrow::transformBy(const TmGeMatrix3d& matrix) {
    size *= UniformScale(matrix);
    basePoint.transformBy(matrix);
    vector.transformBy(matrix);
    return *this;
}

// m_kind names the geometry in use. Setting a line leaves an earlier arc stored, but transformBy
// then ignores it.
void trmDimArrow::setLine(const TmGeLineSeg3d& line) {
    m_line = line;
    m_kind = kLine;
}

void trmDimArrow::setArc(const TmGeCircArc3d& arc) {
    m_arc = arc;
    m_kind = kArc;
}

trmDimArrow& trmDimArrow::transformBy(const TmGeMatrix3d& matrix) {
    if (m_kind == kLine)
        m_line.transformBy(matrix);
    else if (m_kind == kArc)
        m_arc.transformBy(matrix);
    // Keeps the old normal if the matrix flattens it to nothing.
    normal = UnitOr(Transformed(normal, matrix), normal);
    const double scale = UniformScale(matrix);
    size *= scale;
    textSize *= scale;
    return *this;
}

trmMesh& trmMesh::transformBy(const TmGeMatrix3d& matrix) {
    for (INT i = 0; i < m_vertices.GetSize(); ++i)
        m_vertices.GetData()[i].transformBy(matrix);
    return *this;
}

trmObjGeomRef& trmObjGeomRef::transformBy(const TmGeMatrix3d& transformation) {
    // The new transformation goes on the left of the one already held. Matrix products depend on
    // order, so swapping the factors would give another placement once rotation and translation
    // mix.
    matrix = transformation * matrix;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// _trmBoundBlock, VxImage

_trmBoundBlock::_trmBoundBlock(bool atOrigin) : m_empty(!atOrigin) {}

// Takes any two opposite corners and sorts each coordinate: (5,0,0) and (1,2,-3) give (1,0,-3) and
// (5,2,0). contains relies on this order.
void _trmBoundBlock::set(const TmGePoint3d& corner1, const TmGePoint3d& corner2) {
    m_min = TmGePoint3d(std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y), std::min(corner1.z, corner2.z));
    m_max = TmGePoint3d(std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y), std::max(corner1.z, corner2.z));
    m_empty = false;
}

_trmBoundBlock& _trmBoundBlock::extend(const TmGePoint3d& point) {
    // The first point becomes the whole box. Merging it with the unset corners would draw the box
    // towards them.
    if (m_empty)
        set(point, point);
    else
        set(TmGePoint3d(std::min(m_min.x, point.x), std::min(m_min.y, point.y), std::min(m_min.z, point.z)),
            TmGePoint3d(std::max(m_max.x, point.x), std::max(m_max.y, point.y), std::max(m_max.z, point.z)));
    return *this;
}

bool _trmBoundBlock::contains(const TmGePoint3d& point, const TmGeTol& tol) const {
    if (m_empty)
        return false;
    // The box is widened by the tolerance on each side, and its faces count as inside.
    const double e = tol.equalPoint();
    return point.x >= m_min.x - e && point.x <= m_max.x + e && point.y >= m_min.y - e && point.y <= m_max.y + e &&
           point.z >= m_min.z - e && point.z <= m_max.z + e;
}

void VxImage::clear() {
    m_width = m_height = 0;
    m_pixels.RemoveAll();
}

bool VxImage::setPixels(INT width, INT height, const DWORD* pixels) {
    // Clearing comes first, so refused input leaves an empty image and not the previous one.
    // `pixels` must therefore not point into this image's own buffer.
    clear();
    // The product is formed in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. The
    // limit keeps the element count within INT.
    if (width <= 0 || height <= 0 || !pixels || static_cast<LONGLONG>(width) * height > 0x7FFFFFFF)
        return false;
    m_pixels.SetSize(width * height);
    std::memcpy(m_pixels.GetData(), pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(DWORD));
    m_width = width;
    m_height = height;
    return true;
}

bool VxImage::operator==(const VxImage& other) const {
    if (m_width != other.m_width || m_height != other.m_height)
        return false;
    // Equal dimensions imply equally long buffers, since setPixels and clear change both together.
    // Two empty images are equal without a memcmp call.
    return m_pixels.GetSize() == 0 || std::memcmp(m_pixels.GetData(), other.m_pixels.GetData(),
                       static_cast<std::size_t>(m_pixels.GetSize()) * sizeof(DWORD)) == 0;
}
