// Preview primitives of the object library: the drawing shapes that preview and drawable
// geometry is made of besides the geometry library's curves and surfaces. Every primitive has a
// default construction, deep copy and transformBy(trmMatrix).
//
// trmPline3d, trmCylinder, trmCone, trmTorus and trmSphere are kept in place inside the 24
// storage bytes of a geometry value: each is one pointer to its data, made on the first change
// (a default primitive holds none), and stays valid when its bytes move to another address, as
// the containers move their elements. The others are owned by the value through a pointer.
//
// Radii, heights and sizes follow a transformation by the scale it applies along the
// primitive's axis (heights) or across it (radii); preview transformations do not shear.
#pragma once

#include "tmgel/circarc3d.h"
#include "tmgel/elements.h"
#include "tmgel/linearent3d.h"
#include "tmgel/matrix3d.h"
#include "tmgel/point3d.h"
#include "tmgel/tol.h"
#include "tmgel/vector3d.h"
#include "tmtyp/ids.h"
#include "utb/trmstring.h"
#include "win/types.h"

// The platform's matrix, passed wherever the geometry library expects a TmGeMatrix3d.
class trmMatrix : public TmGeMatrix3d {
public:
    trmMatrix() = default;
    trmMatrix(const TmGeMatrix3d& matrix) : TmGeMatrix3d(matrix) {}
    trmMatrix& operator=(const TmGeMatrix3d& matrix) {
        TmGeMatrix3d::operator=(matrix);
        return *this;
    }
};

// One owned data block behind a pointer; null stands for the default data.
template <class D>
class trmDataHolder {
public:
    trmDataHolder() = default;
    trmDataHolder(const trmDataHolder& other) : m_data(other.m_data ? new D(*other.m_data) : nullptr) {}
    trmDataHolder& operator=(const trmDataHolder& other) {
        if (this == &other)
            return *this;
        if (!other.m_data) {
            delete m_data;
            m_data = nullptr;
        } else if (m_data) {
            *m_data = *other.m_data;
        } else {
            m_data = new D(*other.m_data);
        }
        return *this;
    }
    ~trmDataHolder() { delete m_data; }

    const D& get() const { return m_data ? *m_data : Default(); }
    D& edit() {
        if (!m_data)
            m_data = new D();
        return *m_data;
    }

private:
    static const D& Default() {
        static const D data;
        return data;
    }
    D* m_data = nullptr;
};

// ---------------------------------------------------------------------------------------------
// 3D polyline: vertices with the bulge of the segment that starts at each (0 straight, else the
// tangent of a quarter of the arc's sweep, positive counter-clockwise about the normal), a
// normal (Z by default) and a closed flag (a closing segment from the last vertex to the first).

class trmPline3d {
public:
    trmPline3d();
    trmPline3d(const trmPline3d& other);
    trmPline3d& operator=(const trmPline3d& other);
    ~trmPline3d();

    int numVerts() const;
    TmGePoint3d vertexAt(int index) const;
    double bulgeAt(int index) const;
    bool setVertexAt(int index, const TmGePoint3d& point);
    bool setBulgeAt(int index, double bulge);
    void appendVertex(const TmGePoint3d& point, double bulge = 0.0);
    // Sets the normal and appends the vertex unless it equals the last one within `tol`;
    // returns whether it was appended.
    bool appendVertex(const TmGePoint3d& point, const TmGeVector3d& normal, const TmGeTol& tol, double bulge = 0.0);
    void reset();

    bool isClosed() const;
    void setClosed(bool closed);
    TmGeVector3d normal() const;
    void setNormal(const TmGeVector3d& normal);

    int numSegments() const;
    double length() const;
    // The point at `fraction` (0..1) of segment `index`, along its arc where it bulges.
    TmGePoint3d segmentPointAt(int index, double fraction) const;
    // Distance along the polyline from its first vertex to `point`; false when the point is
    // not on it within `tol`.
    bool distAtPoint(const TmGePoint3d& point, double& distance, const TmGeTol& tol = TmGeTol()) const;
    bool isOn(const TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;

    trmPline3d& transformBy(const TmGeMatrix3d& matrix);

    struct Data;

private:
    trmDataHolder<Data> m_data;
};

// ---------------------------------------------------------------------------------------------
// Solids of revolution. A default cylinder, cone or torus stands at the origin on the Z axis
// with radius 1 and height 1 (tube radius 0.25); a default sphere has radius 1.

class trmCylinder {
public:
    trmCylinder();
    trmCylinder(const trmCylinder& other);
    trmCylinder& operator=(const trmCylinder& other);
    ~trmCylinder();

    void setData(const TmGePoint3d& baseCenter, const TmGeVector3d& axis, double radius, double height);
    TmGePoint3d baseCenter() const;
    // Unit vector.
    TmGeVector3d axis() const;
    double radius() const;
    double height() const;

    trmCylinder& transformBy(const TmGeMatrix3d& matrix);

    struct Data;

private:
    trmDataHolder<Data> m_data;
};

class trmCone {
public:
    trmCone();
    trmCone(const trmCone& other);
    trmCone& operator=(const trmCone& other);
    ~trmCone();

    void setData(const TmGePoint3d& baseCenter, const TmGeVector3d& axis, double baseRadius, double topRadius,
                 double height);
    TmGePoint3d baseCenter() const;
    TmGeVector3d axis() const;
    double baseRadius() const;
    double topRadius() const;
    double height() const;

    // Where the line cuts the cone's side between base and top (points outside a segment or
    // ray are left out), in the order of the line's direction: `count` 0, 1 or 2. Returns
    // whether there is any.
    bool intersectBy(const TmGeLinearEnt3d& line, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                     const TmGeTol& tol = TmGeTol()) const;

    trmCone& transformBy(const TmGeMatrix3d& matrix);

    struct Data;

private:
    trmDataHolder<Data> m_data;
};

class trmTorus {
public:
    trmTorus();
    trmTorus(const trmTorus& other);
    trmTorus& operator=(const trmTorus& other);
    ~trmTorus();

    // The circle of the tube's centre line (centre, normal, radius) and the tube's radius.
    void setData(const TmGePoint3d& center, const TmGeVector3d& normal, double radius, double tubeRadius);
    TmGePoint3d center() const;
    TmGeVector3d normal() const;
    double radius() const;
    double tubeRadius() const;

    trmTorus& transformBy(const TmGeMatrix3d& matrix);

    struct Data;

private:
    trmDataHolder<Data> m_data;
};

class trmSphere {
public:
    trmSphere();
    trmSphere(const trmSphere& other);
    trmSphere& operator=(const trmSphere& other);
    ~trmSphere();

    void setData(const TmGePoint3d& center, double radius);
    TmGePoint3d center() const;
    double radius() const;

    trmSphere& transformBy(const TmGeMatrix3d& matrix);

    struct Data;

private:
    trmDataHolder<Data> m_data;
};

static_assert(sizeof(trmPline3d) <= 24 && sizeof(trmCylinder) <= 24 && sizeof(trmCone) <= 24 &&
              sizeof(trmTorus) <= 24 && sizeof(trmSphere) <= 24, "in-place primitives fit a geometry value");

// ---------------------------------------------------------------------------------------------
// Text: a string in a text style at a position, written along a direction, with a height, a
// size number (negative: relative to the style, as the preview uses -10) and an oblique angle.
// Bit 31 of the state word marks a changed text; the setters set it only on a real change.

class trmText {
public:
    static constexpr DWORD kChanged = 0x80000000u;

    trmText() = default;
    trmText(LPCWSTR text, LPCWSTR styleName, const TmGePoint3d& position, const TmGeVector3d& direction,
            double height, double size, double oblique);

    const TrmStringW& String() const { return m_string; }
    const TrmStringW& StyleName() const { return m_styleName; }
    const TmGePoint3d& Position() const { return m_position; }
    const TmGeVector3d& Direction() const { return m_direction; }
    double Height() const { return m_height; }
    double Size() const { return m_size; }
    double Oblique() const { return m_oblique; }
    DWORD State() const { return m_state; }
    bool IsChanged() const { return (m_state & kChanged) != 0; }
    void SetState(DWORD state) { m_state = state; }

    // Store the value and mark the text when it is already marked or the value differs
    // (exactly); otherwise nothing happens.
    void SetString(LPCWSTR text);
    void SetStyleName(LPCWSTR name);
    void SetPosition(const TmGePoint3d& position);
    void SetDirection(const TmGeVector3d& direction);
    // Stores and marks when the height differs by more than 1e-4, marked or not; returns
    // whether the old height was equal within 1e-4. SetNumber is the same operation.
    bool SetHeight(double height);
    bool SetNumber(double height) { return SetHeight(height); }

    trmText& transformBy(const TmGeMatrix3d& matrix);

private:
    TrmStringW m_string;
    TrmStringW m_styleName;
    TmGePoint3d m_position;
    TmGeVector3d m_direction{1.0, 0.0, 0.0};
    double m_height = 0.0;
    double m_size = 0.0;
    double m_oblique = 0.0;
    DWORD m_state = 0;
};

// ---------------------------------------------------------------------------------------------
// Hatch: boundary polylines, for each boundary the ids of the objects it came from, the
// pattern's angle and scale, its type and spacing, and two texts: the pattern's name and the
// name of its style.

class trmHatch {
public:
    trmHatch() = default;

    TrmArray<trmPline3d>& Boundaries() { return m_boundaries; }
    const TrmArray<trmPline3d>& Boundaries() const { return m_boundaries; }
    TrmArray<trmWorkIDArray>& BoundaryIds() { return m_boundaryIds; }
    const TrmArray<trmWorkIDArray>& BoundaryIds() const { return m_boundaryIds; }

    double angle = 0.78539816339744831;  // pi / 4
    double scale = 1.0;
    INT patternType = 1;
    double spacing = 1.0;
    TrmStringW patternName;
    TrmStringW styleName;

    trmHatch& transformBy(const TmGeMatrix3d& matrix);

private:
    TrmArray<trmPline3d> m_boundaries;
    TrmArray<trmWorkIDArray> m_boundaryIds;
};

// ---------------------------------------------------------------------------------------------
// Arrow: from a base point along a vector (its length is the arrow's), with a head size
// (0: the platform's default).

class trmArrow {
public:
    trmArrow() = default;
    trmArrow(const TmGePoint3d& base, const TmGeVector3d& direction, double headSize = 0.0)
        : basePoint(base), vector(direction), size(headSize) {}

    TmGePoint3d basePoint;
    TmGeVector3d vector;
    double size = 0.0;

    trmArrow& transformBy(const TmGeMatrix3d& matrix);
};

// ---------------------------------------------------------------------------------------------
// Dimension arrow: a line or an arc with its measure text in the plane of `normal`; s2 and s3
// put an arrowhead at the first and the second end, s1 is the platform's display switch.

class trmDimArrow {
public:
    enum CurveKind : INT { kNone = 0, kLine = 256, kArc = 512 };

    trmDimArrow() = default;

    CurveKind curveKind() const { return m_kind; }
    const TmGeLineSeg3d& line() const { return m_line; }
    const TmGeCircArc3d& arc() const { return m_arc; }
    void setLine(const TmGeLineSeg3d& line);
    void setArc(const TmGeCircArc3d& arc);

    TmGeVector3d normal{0.0, 0.0, 1.0};
    bool s1 = false;
    bool s2 = true;
    bool s3 = true;
    TrmStringW text;
    double textSize = 0.0;
    double size = 0.0;

    trmDimArrow& transformBy(const TmGeMatrix3d& matrix);

private:
    CurveKind m_kind = kNone;
    TmGeLineSeg3d m_line;
    TmGeCircArc3d m_arc;
};

// ---------------------------------------------------------------------------------------------
// Mesh: vertices and triangles (three vertex indices each).

class trmMesh {
public:
    trmMesh() = default;

    TrmArray<TmGePoint3d>& Vertices() { return m_vertices; }
    const TrmArray<TmGePoint3d>& Vertices() const { return m_vertices; }
    TrmArray<INT>& Triangles() { return m_triangles; }
    const TrmArray<INT>& Triangles() const { return m_triangles; }

    trmMesh& transformBy(const TmGeMatrix3d& matrix);

private:
    TrmArray<TmGePoint3d> m_vertices;
    TrmArray<INT> m_triangles;
};

// ---------------------------------------------------------------------------------------------
// Reference to the geometry of another object, placed by a transformation.

struct trmObjGeomRef {
    trmWorkID id;
    TmGeMatrix3d matrix;
    INT flags = 0;

    trmObjGeomRef& transformBy(const TmGeMatrix3d& transformation);
};

// ---------------------------------------------------------------------------------------------
// Bounding block: two corners. Constructed empty (false) or as the block of the origin (true);
// extending an empty block by a point makes the block of that point.

class _trmBoundBlock {
public:
    explicit _trmBoundBlock(bool atOrigin = false);

    bool isEmpty() const { return m_empty; }
    void reset() { m_empty = true; }
    void set(const TmGePoint3d& corner1, const TmGePoint3d& corner2);
    _trmBoundBlock& extend(const TmGePoint3d& point);
    const TmGePoint3d& minPoint() const { return m_min; }
    const TmGePoint3d& maxPoint() const { return m_max; }
    bool contains(const TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;

private:
    TmGePoint3d m_min;
    TmGePoint3d m_max;
    bool m_empty = true;
};

// ---------------------------------------------------------------------------------------------
// Preview picture: empty, or a bitmap of 32-bit pixels (0xAARRGGBB, rows top down).

class VxImage {
public:
    VxImage() = default;

    bool isEmpty() const { return m_pixels.GetSize() == 0; }
    void clear();
    // False (and an empty picture) when the size is not positive.
    bool setPixels(INT width, INT height, const DWORD* pixels);
    INT width() const { return m_width; }
    INT height() const { return m_height; }
    const TrmArray<DWORD>& pixels() const { return m_pixels; }

    bool operator==(const VxImage& other) const;

private:
    INT m_width = 0;
    INT m_height = 0;
    TrmArray<DWORD> m_pixels;
};
