// The tagged geometry value `trmGeomEnt`, in which all preview and drawable geometry travels
// to and from the platform, its array `trmGeomEntArray` and their stream form; the parameter
// items and lists of parametric objects; the small point, vector and matrix helpers and the
// records handed to the platform's interactive input.
#pragma once

#include <cmath>
#include <cstring>
#include <new>

#include "tmgel/tmgel.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/defparams.h"
#include "tmtyp/ids.h"
#include "tmtyp/primitives.h"
#include "tmtyp/stream.h"
#include "trmtempl.h"
#include "trmtypes.h"

// Holds geometry of many types in one value whose kind code says what lies in its storage.
// Dispatch turns the code into a tag type, and building, releasing, copying, transforming and
// streaming choose their code by that tag. Writing puts the kind ahead of the geometry; reading
// takes the kind, creates an empty value of it and lets the matching Read fill it, so each Read
// must follow its Write field by field. The parameter lists further down find their items by name
// from the end, and the records after them carry plain state for input and selection.
inline constexpr const char* kTrmGeometryFile = __FILE__;

// ---------------------------------------------------------------------------------------------
// Extended display properties

// One property: an id (-1 while unset) and a 64-bit value area.
struct TmGeomExtendedProp {
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmGeometryFile, 2247)

    INT id = -1;
    // Wider than what setIProperty() takes; an INT is widened with its sign, so -3 is stored as
    // the 64-bit -3.
    LONGLONG value = 0;

    void Clear() {
        id = -1;
        value = 0;
    }
};

class TmGeomExtendedPropArray : public TrmArray<TmGeomExtendedProp> {
public:
    // Replaces the value of the property `id`, or adds the property.
    void setIProperty(INT id, INT value) {
        // The search stops at the first match. trmReadGeomEnt adds properties without looking for
        // their ids, so an id that a stream brings twice stays twice, and a later call here
        // changes just the first of them.
        for (INT i = 0; i < GetSize(); ++i) {
            if (m_data[i].id == id) {
                m_data[i].value = value;
                return;
            }
        }
        TmGeomExtendedProp property;
        property.id = id;
        property.value = value;
        Add(property);
    }
};

// Property ids used by the previews; their meaning is the drawing's.
inline constexpr INT kTmGeomPropHatchStyle = 256;
// Written by trmGeomEnt::SetProperty259 with the value 100 for on and 0 for off.
inline constexpr INT kTmGeomProp259 = 259;
inline constexpr INT kTmGeomProp264 = 264;

// ---------------------------------------------------------------------------------------------
// Geometry kinds

enum EntityGeometryTypeEnum : INT {
    // The codes go into streams as they stand, so a changed number would make saved values read as
    // another kind. Apart from this one each code is a single bit, but they are compared whole:
    // two kinds combined by "or" match nothing.
    kTrmGeomNone = 0,
    kTrmGeomPoint = 1,
    // Held as a TmGePoint3d just like a point; the code alone tells the two apart.
    kTrmGeomVector = 2,
    kTrmGeomDimArrow = 16,
    kTrmGeomRepeatedShape = 32,
    kTrmGeomObjRef = 64,
    kTrmGeomMesh = 128,
    kTrmGeomLineSeg = 256,
    kTrmGeomArc = 512,
    kTrmGeomEllipArc = 1024,
    kTrmGeomNurbCurve = 2048,
    kTrmGeomPline = 4096,
    kTrmGeomLine = 8192,
    kTrmGeomRay = 0x4000,
    kTrmGeomOffsetCurve = 0x8000,
    kTrmGeomPlane = 0x10000,
    kTrmGeomCylinder = 0x20000,
    kTrmGeomCone = 0x40000,
    kTrmGeomTorus = 0x80000,
    kTrmGeomSphere = 0x100000,
    kTrmGeomThreePoints = 0x200000,
    kTrmGeomNurbSurface = 0x400000,
    kTrmGeomText = 0x2000000,
    kTrmGeomHatch = 0x4000000,
    kTrmGeomArrow = 0x8000000,
};

// An offset curve and the base curve it was made over, both owned; the base stays null until
// the value is copied (the offset curve keeps a base of its own).
struct OffsetCurveHolder {
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmGeometryFile, 2082)

    TmGeOffsetCurve3d* offset = nullptr;
    TmGeCurve3d* base = nullptr;

    // Starts with the x axis at offset distance 0, so that transforming or writing a value nobody
    // has filled yet still finds a curve.
    OffsetCurveHolder() : offset(new TmGeOffsetCurve3d(TmGeLine3d::kXAxis, TmGeVector3d::kZAxis, 0.0)) {}
    // A member-wise copy would leave two holders deleting the same curves. Copies go through
    // operator=, which clones them.
    OffsetCurveHolder(const OffsetCurveHolder&) = delete;
    ~OffsetCurveHolder() { Release(); }

    // The pointers are set to null so that the destructor can run after an earlier Release()
    // without deleting twice.
    void Release() {
        delete offset;
        delete base;
        offset = nullptr;
        base = nullptr;
    }

    // Rebuilds this curve from the source's base, normal, distance, direction, interval and
    // transformation.
    OffsetCurveHolder& operator=(const OffsetCurveHolder& source) {
        // Rebuild() deletes this holder's curves before it reads its argument, so a holder
        // assigned to itself must stop here. A source without a curve leaves the target as it was.
        if (source.offset && source.offset != offset)
            Rebuild(*source.offset, source.base);
        return *this;
    }

    // A fresh value holds no base of its own: the offset curve's base stands in for it.
    void Rebuild(const TmGeOffsetCurve3d& from, const TmGeCurve3d* fromBase) {
        // Since the old curves go first, neither argument may belong to this holder.
        Release();
        TmGeInterval interval(1e-12);
        from.getInterval(interval);
        // The clone belongs to this holder, so the source's base may be destroyed afterwards.
        base = static_cast<TmGeCurve3d*>((fromBase ? *fromBase : from.curve()).copy());
        offset = new TmGeOffsetCurve3d(*base, from.normal(), from.offsetDistance());
        // Direction, interval and transformation are applied in the same order as in Read() for
        // this type; keep the two sequences alike.
        if (!from.paramDirection())
            offset->reverseParam();
        offset->setInterval(interval);
        offset->transformBy(from.transformation());
    }
};

struct ThreePointBlock {
    // Three points are larger than the three storage words of trmGeomEnt, so a value holds this
    // block through a pointer.
    TmGePoint3d points[3];
};

struct trmRepeatedShape;

// ---------------------------------------------------------------------------------------------
// trmGeomEnt

// Holds one piece of geometry chosen by `kind`: kept in place in `storage`, or owned through a
// pointer in its first word. Attributes (colour, draw style, line weight, properties) survive a
// change of kind and are replaced only by assignment.
//
// Laid out naturally rather than packed, so that the property array and every pointer held in
// place stay aligned; the platform shares this definition.
class trmGeomEnt {
public:
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmGeometryFile, 2425)

    static constexpr INT kTextLine = 1850;
    // These line constants are handed to the memory tracker with each block. As the number is part
    // of the Owned tag, Build() and Unbuild() pass the same one for a kind.
    static constexpr INT kHatchLine = 1892;
    static constexpr INT kArrowLine = 1944;
    static constexpr INT kDimArrowLine = 1982;
    static constexpr INT kMeshLine = 2010;
    static constexpr INT kRepeatedShapeLine = 2030;
    static constexpr INT kThreePointsLine = 2060;

    trmGeomEnt() { Init(); }
    // The default constructor has to run first: assignment calls Create(), which releases whatever
    // `kind` names, and in raw memory that would be garbage.
    trmGeomEnt(const trmGeomEnt& source) : trmGeomEnt() { *this = source; }
    // A curve that no kind holds leaves the new value empty; GetKind() then returns 0.
    explicit trmGeomEnt(const TmGeCurve3d& curve) : trmGeomEnt() { SetCurve(curve); }
    explicit trmGeomEnt(const TmGePoint3d& point) : trmGeomEnt() { SetPoint(point); }
    explicit trmGeomEnt(const trmPline3d& polyline) : trmGeomEnt() { SetPline(polyline); }
    ~trmGeomEnt() { Destroy(); }

    trmGeomEnt& operator=(const trmGeomEnt& source);
    // Replaces the geometry alone. Unlike assignment from another trmGeomEnt, it keeps colour,
    // draw style, line weight and properties.
    trmGeomEnt& operator=(const TmGeCurve3d& curve) {
        SetCurve(curve);
        return *this;
    }
    trmGeomEnt& operator=(const TmGePoint3d& point) {
        SetPoint(point);
        return *this;
    }

    // Attribute reset of fresh storage; releases nothing.
    void Init() {
        // On a value that still holds geometry this would lose the owned pointer and skip the
        // destructors, so Destroy() has to come first there.
        std::memset(storage, 0, sizeof storage);
        kind = kTrmGeomNone;
        color = 0;
        drawStyle = 2;
        lineWeight = -3;
        properties.RemoveAll();
    }

    // Releases the held geometry, then builds an empty one of `newKind`. A code outside the
    // kinds builds nothing but is kept.
    void Create(INT newKind) {
        // The old and the new geometry share the same storage words, so the old one must be gone
        // before the new one is built.
        Destroy();
        Dispatch(newKind, [this](auto tag) { return Build(tag); });
        // The kind is set even when nothing could be built. Code 3, for example, stays as the
        // kind, and a later Destroy() finds no case for it either. An owned object whose
        // allocation failed leaves a null pointer under its kind, which the typed accessors then
        // return.
        kind = newKind;
    }

    void Destroy() {
        // With the kind set to none afterwards, a second call, such as the destructor's after
        // Reset(), finds nothing to release. The attributes are not touched.
        Dispatch(kind, [this](auto tag) { return Unbuild(tag); });
        kind = kTrmGeomNone;
    }

    void Reset() { Destroy(); }
    // Runs Dispatch with a function that merely returns true, so the list of kinds exists once.
    // kTrmGeomNone has no case there and counts as unknown.
    static bool IsKnownKind(INT code) {
        return Dispatch(code, [](auto) { return true; });
    }
    INT GetKind() const { return kind; }

    // Setters: the current geometry goes, the given one is copied in.
    void SetPoint(const TmGePoint3d& point) { Set(kTrmGeomPoint, point); }
    void SetDimArrow(const trmDimArrow& arrow) { Set(kTrmGeomDimArrow, arrow); }
    void SetLineSeg(const TmGeLineSeg3d& segment) { Set(kTrmGeomLineSeg, segment); }
    void SetArc(const TmGeCircArc3d& arc) { Set(kTrmGeomArc, arc); }
    void SetPline(const trmPline3d& polyline) { Set(kTrmGeomPline, polyline); }
    void SetText(const trmText& text) { Set(kTrmGeomText, text); }
    void SetHatch(const trmHatch& hatch) { Set(kTrmGeomHatch, hatch); }
    void SetArrow(const trmArrow& arrow) { Set(kTrmGeomArrow, arrow); }
    void SetPolyline(const trmPline3d& polyline) { SetPline(polyline); }
    void SetCurve512(const TmGeCircArc3d& arc) { SetArc(arc); }

    // Any curve of the geometry library, by its run-time class; false (and empty) for a curve
    // no kind holds.
    bool SetCurve(const TmGeCurve3d& curve);

    // A dimension arrow along a segment or an arc, with its text in the plane of `normal`.
    void SetDimArrow(const TmGeCurve3d& curve, LPCWSTR text, double textSize, const TmGeVector3d& normal,
                     UINT colour) {
        // A curve that is neither an arc nor a segment leaves the arrow's curve as constructed,
        // yet the value still becomes a dimension arrow with its text.
        trmDimArrow arrow;
        if (curve.type() == TmGe::kCircArc3d)
            arrow.setArc(static_cast<const TmGeCircArc3d&>(curve));
        else if (curve.type() == TmGe::kLineSeg3d)
            arrow.setLine(static_cast<const TmGeLineSeg3d&>(curve));
        arrow.text = text;
        arrow.textSize = textSize;
        arrow.normal = normal;
        SetDimArrow(arrow);
        // Colour belongs to this value and not to the arrow, so SetDimArrow() above does not carry
        // it.
        color = colour;
    }

    // Typed access: null unless the kind matches (or an owned object could not be made).
    TmGePoint3d* AsPointOrVector() { return kind == kTrmGeomPoint || kind == kTrmGeomVector ? In<TmGePoint3d>() : nullptr; }
    // The pointers these accessors return lead into the value or its owned block, so they end with
    // the next setter, Create(), Reset() or assignment.
    TmGeLineSeg3d* AsLineSeg() { return InIf<TmGeLineSeg3d>(kTrmGeomLineSeg); }
    TmGeCircArc3d* AsArc() { return InIf<TmGeCircArc3d>(kTrmGeomArc); }
    TmGePlane* AsPlane() { return InIf<TmGePlane>(kTrmGeomPlane); }
    trmPline3d* AsPline() { return InIf<trmPline3d>(kTrmGeomPline); }
    trmCylinder* AsCylinder() { return InIf<trmCylinder>(kTrmGeomCylinder); }
    trmCone* AsCone() { return InIf<trmCone>(kTrmGeomCone); }
    trmTorus* AsTorus() { return InIf<trmTorus>(kTrmGeomTorus); }
    trmSphere* AsSphere() { return InIf<trmSphere>(kTrmGeomSphere); }
    trmDimArrow* AsDimArrow() { return OwnedIf<trmDimArrow>(kTrmGeomDimArrow); }
    ThreePointBlock* AsThreePoints() { return OwnedIf<ThreePointBlock>(kTrmGeomThreePoints); }
    trmText* AsText() { return OwnedIf<trmText>(kTrmGeomText); }
    trmHatch* AsHatch() { return OwnedIf<trmHatch>(kTrmGeomHatch); }
    trmArrow* AsArrow() { return OwnedIf<trmArrow>(kTrmGeomArrow); }
    trmMesh* AsMesh() { return OwnedIf<trmMesh>(kTrmGeomMesh); }
    trmObjGeomRef* AsObjGeomRef() { return OwnedIf<trmObjGeomRef>(kTrmGeomObjRef); }
    trmRepeatedShape* AsRepeatedShape() { return OwnedIf<trmRepeatedShape>(kTrmGeomRepeatedShape); }
    // The curve or surface of the geometry library held (the offset curve for kind 0x8000).
    TmGeEntity3d* AsGeEntity();

    // The const forms cast only to share the lookup above and hand out a pointer to const.
    const TmGePoint3d* AsPointOrVector() const { return const_cast<trmGeomEnt*>(this)->AsPointOrVector(); }
    const TmGeLineSeg3d* AsLineSeg() const { return const_cast<trmGeomEnt*>(this)->AsLineSeg(); }
    const TmGeCircArc3d* AsArc() const { return const_cast<trmGeomEnt*>(this)->AsArc(); }
    const trmPline3d* AsPline() const { return const_cast<trmGeomEnt*>(this)->AsPline(); }
    const trmText* AsText() const { return const_cast<trmGeomEnt*>(this)->AsText(); }
    const trmDimArrow* AsDimArrow() const { return const_cast<trmGeomEnt*>(this)->AsDimArrow(); }
    const ThreePointBlock* AsThreePoints() const { return const_cast<trmGeomEnt*>(this)->AsThreePoints(); }
    const TmGeEntity3d* AsGeEntity() const { return const_cast<trmGeomEnt*>(this)->AsGeEntity(); }

    void SetIntProperty(INT id, INT value) { properties.setIProperty(id, value); }
    // Switching off keeps the property with the value 0 instead of removing it.
    void SetProperty259(bool flag) { SetIntProperty(kTmGeomProp259, flag ? 100 : 0); }
    // The form with a value: the value is not stored, only the flag counts.
    void SetProperty259(INT, bool flag) { SetProperty259(flag); }

    // Transforms the held geometry in place; false for an empty value or an unknown kind. A
    // point kind takes the whole matrix, translation included, also for a vector.
    bool TransformBy(const TmGeMatrix3d& matrix) {
        // The result is also false when an owned object or the offset curve is missing.
        return Dispatch(kind, [&](auto tag) { return Transform(tag, matrix); });
    }
    bool TransformByGe(const TmGeMatrix3d& matrix) { return TransformBy(matrix); }

    // The stream form of the held geometry alone, without kind and attributes (see
    // trmWriteGeomEnt). Reading fills the geometry of the current kind.
    HRESULT WriteGeometry(ITrmStream* stream);
    HRESULT ReadGeometry(ITrmStream* stream);

    // 24 bytes, which the three coordinates of a point fill exactly. For owned kinds the first
    // word holds the pointer.
    ULONGLONG storage[3];
    // Must describe `storage` at all times, because Destroy() and the typed accessors choose the
    // type by it. Assigning another code directly would make them treat the words as the wrong
    // type.
    INT kind;
    TmGeomExtendedPropArray properties;
    UINT color;
    INT drawStyle;
    INT lineWeight;

private:
    // Empty tags that carry nothing but a type. Dispatch passes one, and overload resolution on it
    // selects the in-place or the pointer form of each operation.
    template <class T>
    struct InPlace {
        using Type = T;
    };
    template <class T, INT line>
    struct Owned {
        using Type = T;
    };
    // The one owned kind made on the process heap.
    struct HeapRef {
        using Type = trmObjGeomRef;
    };

    // Calls `fn` with the tag that belongs to `code` and returns its result; for a code outside
    // the list it returns false without a call. `fn` is instantiated for each tag, so a generic
    // lambda given here has to compile for all held types.
    template <class Fn>
    static bool Dispatch(INT code, Fn&& fn);

    // This overload is the more specialised one and wins for InPlace tags. Owned and HeapRef use
    // the one below, whose result may be null.
    template <class T>
    T* Object(InPlace<T>) {
        return In<T>();
    }
    template <class Tag>
    typename Tag::Type* Object(Tag) {
        return Pointer<typename Tag::Type>();
    }

    // Checks nothing: the caller must know that a T lives in the storage. std::launder is needed
    // because the object was constructed over an array of ULONGLONG.
    template <class T>
    T* In() {
        return std::launder(reinterpret_cast<T*>(storage));
    }
    template <class T>
    T* InIf(INT wanted) {
        return kind == wanted ? In<T>() : nullptr;
    }
    // Copies the pointer out by memcpy, since reading the ULONGLONG words through a pointer of
    // another type would break the aliasing rules.
    template <class T>
    T* Pointer() const {
        T* object;
        std::memcpy(&object, storage, sizeof object);
        return object;
    }
    void SetPointer(const void* object) { std::memcpy(storage, &object, sizeof object); }
    template <class T>
    T* OwnedIf(INT wanted) {
        return kind == wanted ? Pointer<T>() : nullptr;
    }

    template <class T>
    bool Build(InPlace<T>) {
        // Clears what the previous kind left, including words that a smaller type does not cover.
        std::memset(storage, 0, sizeof storage);
        TrmConstructElements(In<T>(), 1);
        return true;
    }
    template <class T, INT line>
    bool Build(Owned<T, line>) {
        // The memory comes from the tracker and the object is constructed in it; a failed
        // allocation is recorded as a null pointer. The global ::new selects plain placement even
        // where T declares an operator new of its own.
        void* block = GetTrmMem()->Alloc(sizeof(T), kTrmGeometryFile, line, 0);
        SetPointer(block ? ::new (block) T() : nullptr);
        return true;
    }
    bool Build(HeapRef) {
        // nothrow makes a failed allocation end in a null pointer here too, so both owned forms
        // report it alike.
        SetPointer(new (std::nothrow) trmObjGeomRef());
        return true;
    }

    template <class T>
    bool Unbuild(InPlace<T>) {
        TrmDestructElements(In<T>(), 1);
        return true;
    }
    template <class T, INT line>
    bool Unbuild(Owned<T, line>) {
        T* object = Pointer<T>();
        // Cleared before the object is destroyed, so the value does not point at a dying object
        // while the destructor runs.
        SetPointer(nullptr);
        if (object) {
            // The destructor is called by hand because the block came from the tracker's Alloc and
            // has to go back through its Free; delete would use the wrong allocator.
            object->~T();
            GetTrmMem()->Free(object, kTrmGeometryFile, line, 0);
        }
        return true;
    }
    bool Unbuild(HeapRef) {
        delete Pointer<trmObjGeomRef>();
        SetPointer(nullptr);
        return true;
    }

    // Assigns to the empty T that Create() has just built, so both values must be of the tag's
    // kind by now.
    template <class T>
    bool CopyFrom(InPlace<T>, trmGeomEnt& source) {
        *In<T>() = *source.In<T>();
        return true;
    }
    template <class Tag>
    bool CopyFrom(Tag, trmGeomEnt& source) {
        using T = typename Tag::Type;
        T* target = Pointer<T>();
        const T* from = source.Pointer<T>();
        // If either side has no object, because its allocation failed, the content is skipped and
        // the assignment goes on with kind and attributes.
        if (target && from && target != from)
            *target = *from;
        return true;
    }

    template <class T>
    bool Transform(InPlace<T>, const TmGeMatrix3d& matrix) {
        if constexpr (std::is_same_v<T, OffsetCurveHolder>) {
            // The holder is in place; its curve is transformed through the entity.
            TmGeOffsetCurve3d* curve = In<OffsetCurveHolder>()->offset;
            if (!curve)
                return false;
            // `base` is left alone. Rebuild() makes the curve over the base and then applies the
            // curve's transformation(), so moving the base as well would count the matrix twice.
            curve->transformBy(matrix);
        } else {
            In<T>()->transformBy(matrix);
        }
        return true;
    }
    // Defined below trmRepeatedShape, whose transformBy() it calls. That struct holds trmGeomEnt
    // values itself and cannot be complete here.
    template <class Tag>
    bool Transform(Tag, const TmGeMatrix3d& matrix);

    template <class T>
    void Set(INT newKind, const T& value) {
        // The old geometry is released before `value` is read, so `value` must not refer to
        // anything this object holds.
        Create(newKind);
        Dispatch(newKind, [&](auto tag) { return Assign(tag, value); });
    }
    template <class Tag, class T>
    bool Assign(Tag, const T& value) {
        using Held = typename Tag::Type;
        // Dispatch instantiates Assign for all tags with the same T, and most of those pairs have
        // no assignment between them. The compile-time test leaves a body just where the held type
        // is T.
        if constexpr (std::is_same_v<Held, T>) {
            if constexpr (std::is_same_v<Tag, InPlace<T>>) {
                *In<T>() = value;
            } else if (Held* object = Pointer<Held>()) {
                *object = value;
            }
        }
        return true;
    }
};

static_assert(sizeof(trmGeomEnt) % 8 == 0, "arrays of geometry values keep every element aligned");
// Build() constructs in-place types in `storage` without testing their size, so a new in-place
// type of unknown size deserves its own term here.
static_assert(sizeof(TmGeLineSeg3d) <= 24 && sizeof(TmGeNurbSurface) <= 24 && sizeof(OffsetCurveHolder) <= 24,
              "in-place geometry fits the storage words");

// A shape repeated along a path: the shape, three words of the platform's, the placed copies.
struct trmRepeatedShape {
    trmGeomEnt shape;
    // Streamed as three 64-bit numbers and left unchanged by transformBy().
    LONGLONG members[3] = {0, 0, 0};
    TrmArray<trmGeomEnt> copies;

    // Moves the pattern and the placed copies together so that they stay in step. Results are
    // ignored, which lets empty values pass.
    trmRepeatedShape& transformBy(const TmGeMatrix3d& matrix) {
        shape.TransformBy(matrix);
        for (INT i = 0; i < copies.GetSize(); ++i)
            copies.GetData()[i].TransformBy(matrix);
        return *this;
    }
};

// The one list that ties codes to types. A new kind needs a case here, a transformBy() or a branch
// in Transform(), and a Write and Read pair in trmgeomio.
template <class Fn>
bool trmGeomEnt::Dispatch(INT code, Fn&& fn) {
    switch (code) {
    case kTrmGeomPoint:
    case kTrmGeomVector:
        return fn(InPlace<TmGePoint3d>{});
    case kTrmGeomDimArrow:
        return fn(Owned<trmDimArrow, kDimArrowLine>{});
    case kTrmGeomRepeatedShape:
        return fn(Owned<trmRepeatedShape, kRepeatedShapeLine>{});
    case kTrmGeomObjRef:
        return fn(HeapRef{});
    case kTrmGeomMesh:
        return fn(Owned<trmMesh, kMeshLine>{});
    case kTrmGeomLineSeg:
        return fn(InPlace<TmGeLineSeg3d>{});
    case kTrmGeomArc:
        return fn(InPlace<TmGeCircArc3d>{});
    case kTrmGeomEllipArc:
        return fn(InPlace<TmGeEllipArc3d>{});
    case kTrmGeomNurbCurve:
        return fn(InPlace<TmGeNurbCurve3d>{});
    case kTrmGeomPline:
        return fn(InPlace<trmPline3d>{});
    case kTrmGeomLine:
        return fn(InPlace<TmGeLine3d>{});
    case kTrmGeomRay:
        return fn(InPlace<TmGeRay3d>{});
    case kTrmGeomOffsetCurve:
        return fn(InPlace<OffsetCurveHolder>{});
    case kTrmGeomPlane:
        return fn(InPlace<TmGePlane>{});
    case kTrmGeomCylinder:
        return fn(InPlace<trmCylinder>{});
    case kTrmGeomCone:
        return fn(InPlace<trmCone>{});
    case kTrmGeomTorus:
        return fn(InPlace<trmTorus>{});
    case kTrmGeomSphere:
        return fn(InPlace<trmSphere>{});
    case kTrmGeomThreePoints:
        return fn(Owned<ThreePointBlock, kThreePointsLine>{});
    case kTrmGeomNurbSurface:
        return fn(InPlace<TmGeNurbSurface>{});
    case kTrmGeomText:
        return fn(Owned<trmText, kTextLine>{});
    case kTrmGeomHatch:
        return fn(Owned<trmHatch, kHatchLine>{});
    case kTrmGeomArrow:
        return fn(Owned<trmArrow, kArrowLine>{});
    default:
        return false;
    }
}

template <class Tag>
bool trmGeomEnt::Transform(Tag, const TmGeMatrix3d& matrix) {
    using T = typename Tag::Type;
    T* object = Pointer<T>();
    if (!object)
        return false;
    // The block is a plain array without a transformBy() of its own, so its points are moved one
    // by one.
    if constexpr (std::is_same_v<T, ThreePointBlock>) {
        for (TmGePoint3d& point : object->points)
            point.transformBy(matrix);
    } else {
        object->transformBy(matrix);
    }
    return true;
}

inline trmGeomEnt& trmGeomEnt::operator=(const trmGeomEnt& source) {
    // Creating the kind first would release the very geometry about to be copied.
    if (this == &source)
        return *this;
    // The accessors that CopyFrom() uses are not const; the source is only read.
    auto& from = const_cast<trmGeomEnt&>(source);
    // Builds an empty value of the source's kind first, because CopyFrom() assigns to existing
    // objects and constructs none.
    Create(source.kind);
    Dispatch(source.kind, [&](auto tag) { return CopyFrom(tag, from); });
    kind = source.kind;
    color = source.color;
    drawStyle = source.drawStyle;
    lineWeight = source.lineWeight;
    properties = source.properties;
    return *this;
}

inline bool trmGeomEnt::SetCurve(const TmGeCurve3d& curve) {
    // The run-time type is what makes each static_cast below valid, so a case must name exactly
    // the class it casts to.
    switch (curve.type()) {
    case TmGe::kLineSeg3d:
        Set(kTrmGeomLineSeg, static_cast<const TmGeLineSeg3d&>(curve));
        return true;
    case TmGe::kCircArc3d:
        Set(kTrmGeomArc, static_cast<const TmGeCircArc3d&>(curve));
        return true;
    case TmGe::kEllipArc3d:
        Set(kTrmGeomEllipArc, static_cast<const TmGeEllipArc3d&>(curve));
        return true;
    case TmGe::kNurbCurve3d:
        Set(kTrmGeomNurbCurve, static_cast<const TmGeNurbCurve3d&>(curve));
        return true;
    case TmGe::kLine3d:
        Set(kTrmGeomLine, static_cast<const TmGeLine3d&>(curve));
        return true;
    case TmGe::kRay3d:
        Set(kTrmGeomRay, static_cast<const TmGeRay3d&>(curve));
        return true;
    case TmGe::kOffsetCurve3d:
        // Set() cannot be used, because the kind holds an OffsetCurveHolder and not the curve's
        // own type. With null for the base, Rebuild() clones the base that the curve itself
        // reports.
        Create(kTrmGeomOffsetCurve);
        In<OffsetCurveHolder>()->Rebuild(static_cast<const TmGeOffsetCurve3d&>(curve), nullptr);
        return true;
    default:
        // The old geometry goes here too, so a caller that ignores the result does not go on with
        // the previous curve.
        Destroy();
        return false;
    }
}

inline TmGeEntity3d* trmGeomEnt::AsGeEntity() {
    switch (kind) {
    case kTrmGeomLineSeg:
    case kTrmGeomArc:
    case kTrmGeomEllipArc:
    case kTrmGeomNurbCurve:
    case kTrmGeomLine:
    case kTrmGeomRay:
    case kTrmGeomPlane:
    case kTrmGeomNurbSurface:
        // Reads the storage directly as the base class, which works only while TmGeEntity3d lies
        // at the start of each type listed above. Polylines, cylinders and the other platform
        // shapes fall to the default and give null.
        return In<TmGeEntity3d>();
    case kTrmGeomOffsetCurve:
        return In<OffsetCurveHolder>()->offset;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// trmGeomEntArray

// The platform's array of geometry values, with its whole-array operations and a visibility
// that the drawing honours.
class trmGeomEntArray : public TrmArray<trmGeomEnt> {
public:
    trmGeomEntArray() = default;
    trmGeomEntArray(const trmGeomEntArray& source) : TrmArray(source), m_visible(source.m_visible) {}
    trmGeomEntArray& operator=(const trmGeomEntArray& source) {
        TrmArray::operator=(source);
        m_visible = source.m_visible;
        return *this;
    }
    // A plain array has no visibility to offer, so the present one stays.
    trmGeomEntArray& operator=(const TrmArray<trmGeomEnt>& source) {
        TrmArray::operator=(source);
        return *this;
    }

    // `count` empty values of `kind`.
    void init(INT count, INT kind) {
        // Emptying the array first matters: Create() keeps attributes, so reused elements would
        // carry their old colour, styles and properties into the new values.
        SetSize(0);
        SetSize(count);
        for (INT i = 0; i < GetSize(); ++i)
            m_data[i].Create(kind);
    }

    // Sets the colour of the elements themselves; values nested in a repeated shape keep theirs.
    void setColor(UINT colour) {
        for (INT i = 0; i < GetSize(); ++i)
            m_data[i].color = colour;
    }

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    // Empty elements report false, which is ignored, so a mixed array can be moved in one call.
    void transformBy(const TmGeMatrix3d& matrix) {
        for (INT i = 0; i < GetSize(); ++i)
            m_data[i].TransformBy(matrix);
    }

    // Copies of all values of `source` at the end.
    void Append(const TrmArray<trmGeomEnt>& source) { InsertAt(GetSize(), source); }

private:
    // Not part of the stream form: trmWriteGeomEntArray takes the base array and writes just the
    // count and the values.
    bool m_visible = true;
};

// ---------------------------------------------------------------------------------------------
// Stream form of geometry values
//
// A value is one version block (1.0): int32 kind, the geometry of the kind, uint32 colour,
// int32 draw style, int32 line weight, uint32 count of properties and each property as int32
// id and int64 value. Arrays are a uint32 count and the values.


HRESULT trmWriteGeomEnt(ITrmStream* stream, const trmGeomEnt& value);
// Declared ahead of the overloads because the calls form a circle: a repeated shape is written
// through WriteGeometry() and in turn writes whole values with these functions.
HRESULT trmReadGeomEnt(ITrmStream* stream, trmGeomEnt& value);
HRESULT trmWriteGeomEntArray(ITrmStream* stream, const TrmArray<trmGeomEnt>& values);
HRESULT trmReadGeomEntArray(ITrmStream* stream, TrmArray<trmGeomEnt>& values);

// Returns from the enclosing function when the call gives a negative status, so it fits only
// functions that return HRESULT. The call is evaluated once. The do-while makes the macro a single
// statement, which lets it stand under an if without braces.
#define TRM_GEOM_IO(call)                \
    do {                                 \
        const HRESULT trmIoStatus = (call); \
        if (trmIoStatus < 0)             \
            return trmIoStatus;          \
    } while (0)

namespace trmgeomio {

// Serves kind 2 as well, since a vector is held as a point.
inline HRESULT Write(ITrmStream* s, const TmGePoint3d& point) {
    return s->writePoint(point);
}
inline HRESULT Read(ITrmStream* s, TmGePoint3d& point) {
    return s->readPoint(point);
}

// Writes the 16 entries row by row; ReadMatrix() relies on the same order.
inline HRESULT WriteMatrix(ITrmStream* s, const TmGeMatrix3d& matrix) {
    for (const auto& row : matrix.entry) {
        for (double value : row)
            TRM_GEOM_IO(s->writeDouble(value));
    }
    return S_OK;
}
inline HRESULT ReadMatrix(ITrmStream* s, TmGeMatrix3d& matrix) {
    for (auto& row : matrix.entry) {
        for (double& value : row)
            TRM_GEOM_IO(s->readDouble(value));
    }
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const TmGeLineSeg3d& segment) {
    TRM_GEOM_IO(s->writePoint(segment.startPoint()));
    return s->writePoint(segment.endPoint());
}
// Reads into locals and sets the segment at the end, so a failing read leaves the segment as it
// was. The other readers that build from locals work the same way.
inline HRESULT Read(ITrmStream* s, TmGeLineSeg3d& segment) {
    TmGePoint3d start, end;
    TRM_GEOM_IO(s->readPoint(start));
    TRM_GEOM_IO(s->readPoint(end));
    segment.set(start, end);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const TmGeCircArc3d& arc) {
    TRM_GEOM_IO(s->writePoint(arc.center()));
    TRM_GEOM_IO(s->writeVector(arc.normal()));
    TRM_GEOM_IO(s->writeVector(arc.refVec()));
    TRM_GEOM_IO(s->writeDouble(arc.radius()));
    TRM_GEOM_IO(s->writeDouble(arc.startAng()));
    return s->writeDouble(arc.endAng());
}
inline HRESULT Read(ITrmStream* s, TmGeCircArc3d& arc) {
    TmGePoint3d center;
    TmGeVector3d normal, refVec;
    double radius, start, end;
    TRM_GEOM_IO(s->readPoint(center));
    TRM_GEOM_IO(s->readVector(normal));
    TRM_GEOM_IO(s->readVector(refVec));
    TRM_GEOM_IO(s->readDouble(radius));
    TRM_GEOM_IO(s->readDouble(start));
    TRM_GEOM_IO(s->readDouble(end));
    // Built in one step once all six fields have arrived, so no half-read arc is ever stored.
    arc = TmGeCircArc3d(center, normal, refVec, radius, start, end);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const TmGeEllipArc3d& arc) {
    TRM_GEOM_IO(s->writePoint(arc.center()));
    TRM_GEOM_IO(s->writeVector(arc.majorAxis()));
    TRM_GEOM_IO(s->writeVector(arc.minorAxis()));
    TRM_GEOM_IO(s->writeDouble(arc.majorRadius()));
    TRM_GEOM_IO(s->writeDouble(arc.minorRadius()));
    TRM_GEOM_IO(s->writeDouble(arc.startAng()));
    return s->writeDouble(arc.endAng());
}
inline HRESULT Read(ITrmStream* s, TmGeEllipArc3d& arc) {
    TmGePoint3d center;
    TmGeVector3d major, minor;
    double majorRadius, minorRadius, start, end;
    TRM_GEOM_IO(s->readPoint(center));
    TRM_GEOM_IO(s->readVector(major));
    TRM_GEOM_IO(s->readVector(minor));
    TRM_GEOM_IO(s->readDouble(majorRadius));
    TRM_GEOM_IO(s->readDouble(minorRadius));
    TRM_GEOM_IO(s->readDouble(start));
    TRM_GEOM_IO(s->readDouble(end));
    arc = TmGeEllipArc3d(center, major, minor, majorRadius, minorRadius, start, end);
    return S_OK;
}

// The library's NURBS curves and surfaces carry no data of their own yet.
inline HRESULT Write(ITrmStream*, const TmGeNurbCurve3d&) {
    return S_OK;
}
// Takes nothing from the stream, in step with the Write above. If one of the two starts to carry
// data, the other has to follow, or the attributes after the geometry are read from the wrong
// place.
inline HRESULT Read(ITrmStream*, TmGeNurbCurve3d&) {
    return S_OK;
}
inline HRESULT Write(ITrmStream*, const TmGeNurbSurface&) {
    return S_OK;
}
inline HRESULT Read(ITrmStream*, TmGeNurbSurface&) {
    return S_OK;
}

// Lines and rays share this form because both offer pointOnLine(), direction() and set(). The kind
// written ahead of the geometry tells them apart when reading.
template <class Linear>
HRESULT WriteLinear(ITrmStream* s, const Linear& line) {
    TRM_GEOM_IO(s->writePoint(line.pointOnLine()));
    return s->writeVector(line.direction());
}
template <class Linear>
HRESULT ReadLinear(ITrmStream* s, Linear& line) {
    TmGePoint3d point;
    TmGeVector3d direction;
    TRM_GEOM_IO(s->readPoint(point));
    TRM_GEOM_IO(s->readVector(direction));
    line.set(point, direction);
    return S_OK;
}
inline HRESULT Write(ITrmStream* s, const TmGeLine3d& line) {
    return WriteLinear(s, line);
}
inline HRESULT Read(ITrmStream* s, TmGeLine3d& line) {
    return ReadLinear(s, line);
}
inline HRESULT Write(ITrmStream* s, const TmGeRay3d& ray) {
    return WriteLinear(s, ray);
}
inline HRESULT Read(ITrmStream* s, TmGeRay3d& ray) {
    return ReadLinear(s, ray);
}

inline HRESULT Write(ITrmStream* s, const TmGePlane& plane) {
    TRM_GEOM_IO(s->writePoint(plane.pointOnPlane()));
    return s->writeVector(plane.normal());
}
inline HRESULT Read(ITrmStream* s, TmGePlane& plane) {
    TmGePoint3d origin;
    TmGeVector3d normal;
    TRM_GEOM_IO(s->readPoint(origin));
    TRM_GEOM_IO(s->readVector(normal));
    plane.set(origin, normal);
    return S_OK;
}

// Each vertex is followed directly by its bulge; the normal and the closed flag come after the
// last pair.
inline HRESULT Write(ITrmStream* s, const trmPline3d& polyline) {
    TRM_GEOM_IO(s->writeUInt(static_cast<UINT>(polyline.numVerts())));
    for (int i = 0; i < polyline.numVerts(); ++i) {
        TRM_GEOM_IO(s->writePoint(polyline.vertexAt(i)));
        TRM_GEOM_IO(s->writeDouble(polyline.bulgeAt(i)));
    }
    TRM_GEOM_IO(s->writeVector(polyline.normal()));
    return s->writeByte(polyline.isClosed() ? 1 : 0);
}
inline HRESULT Read(ITrmStream* s, trmPline3d& polyline) {
    UINT count;
    TRM_GEOM_IO(s->readUInt(count));
    // Emptied before the vertices arrive, so a failing read leaves a partly filled polyline.
    // trmReadGeomEnt resets the whole value in that case.
    polyline.reset();
    for (UINT i = 0; i < count; ++i) {
        TmGePoint3d vertex;
        double bulge;
        TRM_GEOM_IO(s->readPoint(vertex));
        TRM_GEOM_IO(s->readDouble(bulge));
        polyline.appendVertex(vertex, bulge);
    }
    TmGeVector3d normal;
    BYTE closed;
    TRM_GEOM_IO(s->readVector(normal));
    TRM_GEOM_IO(s->readByte(closed));
    polyline.setNormal(normal);
    // Any non-zero byte counts as closed, though Write() produces just 0 and 1.
    polyline.setClosed(closed != 0);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmCylinder& cylinder) {
    TRM_GEOM_IO(s->writePoint(cylinder.baseCenter()));
    TRM_GEOM_IO(s->writeVector(cylinder.axis()));
    TRM_GEOM_IO(s->writeDouble(cylinder.radius()));
    return s->writeDouble(cylinder.height());
}
inline HRESULT Read(ITrmStream* s, trmCylinder& cylinder) {
    TmGePoint3d base;
    TmGeVector3d axis;
    double radius, height;
    TRM_GEOM_IO(s->readPoint(base));
    TRM_GEOM_IO(s->readVector(axis));
    TRM_GEOM_IO(s->readDouble(radius));
    TRM_GEOM_IO(s->readDouble(height));
    cylinder.setData(base, axis, radius, height);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmCone& cone) {
    TRM_GEOM_IO(s->writePoint(cone.baseCenter()));
    TRM_GEOM_IO(s->writeVector(cone.axis()));
    TRM_GEOM_IO(s->writeDouble(cone.baseRadius()));
    TRM_GEOM_IO(s->writeDouble(cone.topRadius()));
    return s->writeDouble(cone.height());
}
inline HRESULT Read(ITrmStream* s, trmCone& cone) {
    TmGePoint3d base;
    TmGeVector3d axis;
    double baseRadius, topRadius, height;
    TRM_GEOM_IO(s->readPoint(base));
    TRM_GEOM_IO(s->readVector(axis));
    TRM_GEOM_IO(s->readDouble(baseRadius));
    TRM_GEOM_IO(s->readDouble(topRadius));
    TRM_GEOM_IO(s->readDouble(height));
    // The base radius comes before the top radius here and in the stream. Both are doubles, so the
    // compiler would not notice an exchange.
    cone.setData(base, axis, baseRadius, topRadius, height);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmTorus& torus) {
    TRM_GEOM_IO(s->writePoint(torus.center()));
    TRM_GEOM_IO(s->writeVector(torus.normal()));
    TRM_GEOM_IO(s->writeDouble(torus.radius()));
    return s->writeDouble(torus.tubeRadius());
}
inline HRESULT Read(ITrmStream* s, trmTorus& torus) {
    TmGePoint3d center;
    TmGeVector3d normal;
    double radius, tubeRadius;
    TRM_GEOM_IO(s->readPoint(center));
    TRM_GEOM_IO(s->readVector(normal));
    TRM_GEOM_IO(s->readDouble(radius));
    TRM_GEOM_IO(s->readDouble(tubeRadius));
    torus.setData(center, normal, radius, tubeRadius);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmSphere& sphere) {
    TRM_GEOM_IO(s->writePoint(sphere.center()));
    return s->writeDouble(sphere.radius());
}
inline HRESULT Read(ITrmStream* s, trmSphere& sphere) {
    TmGePoint3d center;
    double radius;
    TRM_GEOM_IO(s->readPoint(center));
    TRM_GEOM_IO(s->readDouble(radius));
    sphere.setData(center, radius);
    return S_OK;
}

// The base curve as a kind and its geometry, then the offset's own data.
inline HRESULT Write(ITrmStream* s, const OffsetCurveHolder& holder) {
    // Needs a holder that has its curve; the constructor and Rebuild() both leave one.
    const TmGeOffsetCurve3d& curve = *holder.offset;
    // Wrapping the base in a geometry value reuses its kind code and its writer, so a base that is
    // itself an offset curve is written by recursion. Its attributes are not stored.
    trmGeomEnt base(holder.base ? *holder.base : curve.curve());
    TRM_GEOM_IO(s->writeInt(base.kind));
    TRM_GEOM_IO(base.WriteGeometry(s));
    TRM_GEOM_IO(s->writeVector(curve.normal()));
    TRM_GEOM_IO(s->writeDouble(curve.offsetDistance()));
    TRM_GEOM_IO(s->writeByte(curve.paramDirection() ? 1 : 0));
    TmGeInterval interval;
    curve.getInterval(interval);
    // Both bounds are written even for an open side, which keeps the field order fixed. The flag
    // before each bound tells Read() whether the number counts.
    TRM_GEOM_IO(s->writeByte(interval.isBoundedBelow() ? 1 : 0));
    TRM_GEOM_IO(s->writeDouble(interval.lowerBound()));
    TRM_GEOM_IO(s->writeByte(interval.isBoundedAbove() ? 1 : 0));
    TRM_GEOM_IO(s->writeDouble(interval.upperBound()));
    return WriteMatrix(s, curve.transformation());
}
inline HRESULT Read(ITrmStream* s, OffsetCurveHolder& holder) {
    INT baseKind;
    TRM_GEOM_IO(s->readInt(baseKind));
    trmGeomEnt base;
    base.Create(baseKind);
    // Refuses a kind that cannot be a base before its geometry is read: a polyline gives no
    // library entity at all, and a plane gives one that is not a curve.
    auto* baseCurve = dynamic_cast<TmGeCurve3d*>(base.AsGeEntity());
    if (!baseCurve)
        return STG_E_INVALIDHEADER;
    TRM_GEOM_IO(base.ReadGeometry(s));
    TmGeVector3d normal;
    double distance, lower, upper;
    BYTE direction, boundedBelow, boundedAbove;
    TmGeMatrix3d transformation;
    TRM_GEOM_IO(s->readVector(normal));
    TRM_GEOM_IO(s->readDouble(distance));
    TRM_GEOM_IO(s->readByte(direction));
    TRM_GEOM_IO(s->readByte(boundedBelow));
    TRM_GEOM_IO(s->readDouble(lower));
    TRM_GEOM_IO(s->readByte(boundedAbove));
    TRM_GEOM_IO(s->readDouble(upper));
    TRM_GEOM_IO(ReadMatrix(s, transformation));
    TmGeOffsetCurve3d curve(*baseCurve, normal, distance);
    if (!direction)
        curve.reverseParam();
    TmGeInterval interval;
    // A side without its flag stays as the fresh interval has it, and the number read for it is
    // dropped.
    if (boundedBelow)
        interval.setLower(lower);
    if (boundedAbove)
        interval.setUpper(upper);
    curve.setInterval(interval);
    curve.transformBy(transformation);
    // Rebuild() clones what it is given, which it must, because `base` and `curve` end with this
    // function.
    holder.Rebuild(curve, baseCurve);
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmDimArrow& arrow) {
    // The kind tells the reader which curve follows; for an arrow without a curve the normal comes
    // next.
    TRM_GEOM_IO(s->writeInt(arrow.curveKind()));
    if (arrow.curveKind() == trmDimArrow::kLine)
        TRM_GEOM_IO(Write(s, arrow.line()));
    if (arrow.curveKind() == trmDimArrow::kArc)
        TRM_GEOM_IO(Write(s, arrow.arc()));
    TRM_GEOM_IO(s->writeVector(arrow.normal));
    TRM_GEOM_IO(s->writeByte(arrow.s1 ? 1 : 0));
    TRM_GEOM_IO(s->writeByte(arrow.s2 ? 1 : 0));
    TRM_GEOM_IO(s->writeByte(arrow.s3 ? 1 : 0));
    TRM_GEOM_IO(s->writeString(arrow.text));
    TRM_GEOM_IO(s->writeDouble(arrow.textSize));
    return s->writeDouble(arrow.size);
}
inline HRESULT Read(ITrmStream* s, trmDimArrow& arrow) {
    INT curveKind;
    TRM_GEOM_IO(s->readInt(curveKind));
    if (curveKind == trmDimArrow::kLine) {
        TmGeLineSeg3d line;
        TRM_GEOM_IO(Read(s, line));
        arrow.setLine(line);
    } else if (curveKind == trmDimArrow::kArc) {
        TmGeCircArc3d arc;
        TRM_GEOM_IO(Read(s, arc));
        arrow.setArc(arc);
    } else if (curveKind != trmDimArrow::kNone) {
        // The layout after an unknown curve kind cannot be known, so reading stops instead of
        // taking the following bytes for the normal.
        return STG_E_INVALIDHEADER;
    }
    BYTE s1, s2, s3;
    TRM_GEOM_IO(s->readVector(arrow.normal));
    TRM_GEOM_IO(s->readByte(s1));
    TRM_GEOM_IO(s->readByte(s2));
    TRM_GEOM_IO(s->readByte(s3));
    TRM_GEOM_IO(s->readString(arrow.text));
    TRM_GEOM_IO(s->readDouble(arrow.textSize));
    TRM_GEOM_IO(s->readDouble(arrow.size));
    arrow.s1 = s1 != 0;
    arrow.s2 = s2 != 0;
    arrow.s3 = s3 != 0;
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmRepeatedShape& shape) {
    // The pattern is written as a complete value with its own version, kind and attributes, and so
    // are the copies. Such shapes may therefore be nested.
    TRM_GEOM_IO(trmWriteGeomEnt(s, shape.shape));
    for (LONGLONG member : shape.members)
        TRM_GEOM_IO(s->writeInt64(member));
    return trmWriteGeomEntArray(s, shape.copies);
}
inline HRESULT Read(ITrmStream* s, trmRepeatedShape& shape) {
    TRM_GEOM_IO(trmReadGeomEnt(s, shape.shape));
    for (LONGLONG& member : shape.members)
        TRM_GEOM_IO(s->readInt64(member));
    return trmReadGeomEntArray(s, shape.copies);
}

// Stores the reference alone: the object's id, its matrix and the flags, not the geometry it
// refers to.
inline HRESULT Write(ITrmStream* s, const trmObjGeomRef& reference) {
    TRM_GEOM_IO(s->writeWorkID(reference.id));
    TRM_GEOM_IO(WriteMatrix(s, reference.matrix));
    return s->writeInt(reference.flags);
}
inline HRESULT Read(ITrmStream* s, trmObjGeomRef& reference) {
    TRM_GEOM_IO(s->readWorkID(reference.id));
    TRM_GEOM_IO(ReadMatrix(s, reference.matrix));
    return s->readInt(reference.flags);
}

inline HRESULT Write(ITrmStream* s, const trmMesh& mesh) {
    TRM_GEOM_IO(s->writeUInt(static_cast<UINT>(mesh.Vertices().GetSize())));
    for (INT i = 0; i < mesh.Vertices().GetSize(); ++i)
        TRM_GEOM_IO(s->writePoint(mesh.Vertices().GetData()[i]));
    // This count is the number of single entries in the index list, which are written one by one.
    TRM_GEOM_IO(s->writeUInt(static_cast<UINT>(mesh.Triangles().GetSize())));
    for (INT i = 0; i < mesh.Triangles().GetSize(); ++i)
        TRM_GEOM_IO(s->writeInt(mesh.Triangles().GetData()[i]));
    return S_OK;
}
inline HRESULT Read(ITrmStream* s, trmMesh& mesh) {
    UINT count;
    TRM_GEOM_IO(s->readUInt(count));
    // The lists are emptied just before they are refilled, and `count` serves both in turn, so the
    // vertices have to be finished before the second count is read.
    mesh.Vertices().RemoveAll();
    for (UINT i = 0; i < count; ++i) {
        TmGePoint3d vertex;
        TRM_GEOM_IO(s->readPoint(vertex));
        mesh.Vertices().Add(vertex);
    }
    TRM_GEOM_IO(s->readUInt(count));
    mesh.Triangles().RemoveAll();
    for (UINT i = 0; i < count; ++i) {
        INT index;
        TRM_GEOM_IO(s->readInt(index));
        mesh.Triangles().Add(index);
    }
    return S_OK;
}

// No count is written, because the block has three points by definition.
inline HRESULT Write(ITrmStream* s, const ThreePointBlock& block) {
    for (const TmGePoint3d& point : block.points)
        TRM_GEOM_IO(s->writePoint(point));
    return S_OK;
}
inline HRESULT Read(ITrmStream* s, ThreePointBlock& block) {
    for (TmGePoint3d& point : block.points)
        TRM_GEOM_IO(s->readPoint(point));
    return S_OK;
}

inline HRESULT Write(ITrmStream* s, const trmText& text) {
    TRM_GEOM_IO(s->writeString(text.String()));
    TRM_GEOM_IO(s->writeString(text.StyleName()));
    TRM_GEOM_IO(s->writePoint(text.Position()));
    TRM_GEOM_IO(s->writeVector(text.Direction()));
    TRM_GEOM_IO(s->writeDouble(text.Height()));
    TRM_GEOM_IO(s->writeDouble(text.Size()));
    TRM_GEOM_IO(s->writeDouble(text.Oblique()));
    return s->writeUInt(text.State());
}
inline HRESULT Read(ITrmStream* s, trmText& text) {
    TrmStringW string, style;
    TmGePoint3d position;
    TmGeVector3d direction;
    double height, size, oblique;
    UINT state;
    TRM_GEOM_IO(s->readString(string));
    TRM_GEOM_IO(s->readString(style));
    TRM_GEOM_IO(s->readPoint(position));
    TRM_GEOM_IO(s->readVector(direction));
    TRM_GEOM_IO(s->readDouble(height));
    TRM_GEOM_IO(s->readDouble(size));
    TRM_GEOM_IO(s->readDouble(oblique));
    TRM_GEOM_IO(s->readUInt(state));
    text = trmText(string, style, position, direction, height, size, oblique);
    // The constructor has no parameter for the state. It is set after the assignment, which would
    // otherwise overwrite it.
    text.SetState(state);
    return S_OK;
}

// Boundaries and id lists each have a count of their own; nothing here requires the two to be
// equally long.
inline HRESULT Write(ITrmStream* s, const trmHatch& hatch) {
    TRM_GEOM_IO(s->writeUInt(static_cast<UINT>(hatch.Boundaries().GetSize())));
    for (INT i = 0; i < hatch.Boundaries().GetSize(); ++i)
        TRM_GEOM_IO(Write(s, hatch.Boundaries().GetData()[i]));
    TRM_GEOM_IO(s->writeUInt(static_cast<UINT>(hatch.BoundaryIds().GetSize())));
    for (INT i = 0; i < hatch.BoundaryIds().GetSize(); ++i)
        TRM_GEOM_IO(s->writeWorkIDArray(hatch.BoundaryIds().GetData()[i]));
    TRM_GEOM_IO(s->writeDouble(hatch.angle));
    TRM_GEOM_IO(s->writeDouble(hatch.scale));
    TRM_GEOM_IO(s->writeInt(hatch.patternType));
    TRM_GEOM_IO(s->writeDouble(hatch.spacing));
    TRM_GEOM_IO(s->writeString(hatch.patternName));
    return s->writeString(hatch.styleName);
}
inline HRESULT Read(ITrmStream* s, trmHatch& hatch) {
    UINT count;
    TRM_GEOM_IO(s->readUInt(count));
    // Both lists are replaced and not extended, so reading into a used hatch leaves none of its
    // old boundaries.
    hatch.Boundaries().RemoveAll();
    for (UINT i = 0; i < count; ++i) {
        trmPline3d boundary;
        TRM_GEOM_IO(Read(s, boundary));
        hatch.Boundaries().Add(boundary);
    }
    TRM_GEOM_IO(s->readUInt(count));
    hatch.BoundaryIds().RemoveAll();
    for (UINT i = 0; i < count; ++i) {
        trmWorkIDArray ids;
        TRM_GEOM_IO(s->readWorkIDArray(ids));
        hatch.BoundaryIds().Add(ids);
    }
    TRM_GEOM_IO(s->readDouble(hatch.angle));
    TRM_GEOM_IO(s->readDouble(hatch.scale));
    TRM_GEOM_IO(s->readInt(hatch.patternType));
    TRM_GEOM_IO(s->readDouble(hatch.spacing));
    TRM_GEOM_IO(s->readString(hatch.patternName));
    return s->readString(hatch.styleName);
}

inline HRESULT Write(ITrmStream* s, const trmArrow& arrow) {
    TRM_GEOM_IO(s->writePoint(arrow.basePoint));
    TRM_GEOM_IO(s->writeVector(arrow.vector));
    return s->writeDouble(arrow.size);
}
inline HRESULT Read(ITrmStream* s, trmArrow& arrow) {
    TRM_GEOM_IO(s->readPoint(arrow.basePoint));
    TRM_GEOM_IO(s->readVector(arrow.vector));
    return s->readDouble(arrow.size);
}

}  // namespace trmgeomio

// An owned object that could not be made has nothing to write or read into.
inline HRESULT trmGeomEnt::WriteGeometry(ITrmStream* stream) {
    // Stays S_OK when Dispatch finds no case, so an empty value writes no geometry and still
    // succeeds. The real result travels through `status`; the lambda's true only satisfies
    // Dispatch.
    HRESULT status = S_OK;
    Dispatch(kind, [&](auto tag) {
        auto* object = Object(tag);
        status = object ? trmgeomio::Write(stream, *object) : E_OUTOFMEMORY;
        return true;
    });
    return status;
}

// Create() must have set the kind before, since nothing in the geometry's own data names it. For
// an empty value nothing is read and the result is S_OK.
inline HRESULT trmGeomEnt::ReadGeometry(ITrmStream* stream) {
    HRESULT status = S_OK;
    Dispatch(kind, [&](auto tag) {
        auto* object = Object(tag);
        status = object ? trmgeomio::Read(stream, *object) : E_OUTOFMEMORY;
        return true;
    });
    return status;
}

inline HRESULT trmWriteGeomEnt(ITrmStream* stream, const trmGeomEnt& value) {
    if (!stream)
        return E_POINTER;
    // WriteGeometry() is not const because it uses the accessors that are not; the value itself
    // does not change.
    auto& source = const_cast<trmGeomEnt&>(value);
    TRM_GEOM_IO(stream->writeVersion(1, 0));
    TRM_GEOM_IO(stream->writeInt(value.kind));
    TRM_GEOM_IO(source.WriteGeometry(stream));
    TRM_GEOM_IO(stream->writeUInt(value.color));
    TRM_GEOM_IO(stream->writeInt(value.drawStyle));
    TRM_GEOM_IO(stream->writeInt(value.lineWeight));
    TRM_GEOM_IO(stream->writeUInt(static_cast<UINT>(value.properties.GetSize())));
    for (INT i = 0; i < value.properties.GetSize(); ++i) {
        TRM_GEOM_IO(stream->writeInt(value.properties.GetData()[i].id));
        TRM_GEOM_IO(stream->writeInt64(value.properties.GetData()[i].value));
    }
    // Closes the block that began with writeVersion(); the reader's counterpart is readBlockEnd().
    return stream->endWrite();
}

// A newer major version gives E_UNEXPECTED and an unknown kind STG_E_INVALIDHEADER; a value
// that fails to read is left empty.
inline HRESULT trmReadGeomEnt(ITrmStream* stream, trmGeomEnt& value) {
    if (!stream)
        return E_POINTER;
    WORD major, minor;
    INT kind;
    TRM_GEOM_IO(stream->readVersion(major, minor));
    // Only the major number decides: 1.7 is read like 1.0, while 2.0 is refused before anything in
    // `value` changes.
    if (major > 1)
        return E_UNEXPECTED;
    TRM_GEOM_IO(stream->readInt(kind));
    // Kind 0 is tested on its own because IsKnownKind() denies it, although an empty value is
    // legal in a stream. After an unknown kind the length of the geometry cannot be told, so
    // reading ends.
    if (kind != kTrmGeomNone && !trmGeomEnt::IsKnownKind(kind)) {
        value.Reset();
        return STG_E_INVALIDHEADER;
    }
    value.Create(kind);
    // From here on the status is carried along instead of returned at once, because a failure must
    // still reach the Reset() at the end.
    HRESULT status = value.ReadGeometry(stream);
    UINT count = 0;
    if (status >= 0)
        status = stream->readUInt(value.color);
    if (status >= 0)
        status = stream->readInt(value.drawStyle);
    if (status >= 0)
        status = stream->readInt(value.lineWeight);
    if (status >= 0)
        status = stream->readUInt(count);
    // Create() keeps the old properties, so they are removed here or the ones read would be added
    // to them.
    value.properties.RemoveAll();
    for (UINT i = 0; status >= 0 && i < count; ++i) {
        TmGeomExtendedProp property;
        status = stream->readInt(property.id);
        if (status >= 0)
            status = stream->readInt64(property.value);
        if (status >= 0)
            value.properties.Add(property);
    }
    if (status >= 0)
        status = stream->readBlockEnd();
    // Reset() clears geometry and kind alone; attributes read before the failure remain in the
    // value.
    if (status < 0)
        value.Reset();
    return status;
}

inline HRESULT trmWriteGeomEntArray(ITrmStream* stream, const TrmArray<trmGeomEnt>& values) {
    if (!stream)
        return E_POINTER;
    TRM_GEOM_IO(stream->writeUInt(static_cast<UINT>(values.GetSize())));
    for (INT i = 0; i < values.GetSize(); ++i)
        TRM_GEOM_IO(trmWriteGeomEnt(stream, values.GetData()[i]));
    return S_OK;
}

// Replaces the array's content; what was read before a failure stays.
inline HRESULT trmReadGeomEntArray(ITrmStream* stream, TrmArray<trmGeomEnt>& values) {
    if (!stream)
        return E_POINTER;
    UINT count;
    TRM_GEOM_IO(stream->readUInt(count));
    values.RemoveAll();
    // Each value is read in its place: a copy would clone its geometry.
    for (UINT i = 0; i < count; ++i) {
        // Growing by one element at a time means that a large count reserves nothing before its
        // values have been read. The index is widened first, so adding 1 cannot wrap around in 32
        // bits.
        values.SetSize(INT_PTR{i} + 1);
        if (HRESULT status = trmReadGeomEnt(stream, values.GetData()[i]); status < 0) {
            // Drops the element that failed: if the third value cannot be read, i is 2 and the
            // first two stay.
            values.SetSize(i);
            return status;
        }
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Points, vectors and matrices

inline void CopyPoint3d(TmGePoint3d& destination, const TmGePoint3d& source) {
    destination.x = source.x;
    destination.y = source.y;
    destination.z = source.z;
}

inline void CopyPoint3d(TmGeVector3d& destination, const TmGeVector3d& source) {
    destination.x = source.x;
    destination.y = source.y;
    destination.z = source.z;
}

inline double PointDistance(const TmGePoint3d& a, const TmGePoint3d& b) {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Leaves z out: between (0, 0, 0) and (3, 4, 12) it gives 5, where PointDistance() gives 13.
inline double PlanarDistance(const TmGePoint3d& a, const TmGePoint3d& b) {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

inline TmGeVector3d operator*(double s, const TmGeVector3d& v) {
    return TmGeVector3d(s * v.x, s * v.y, s * v.z);
}

// The cross product of the two arms that leave p2. With p1 = (1, 0, 0), p2 at the origin and p3 =
// (0, 1, 0) it gives (0, 0, 1); exchanging p1 and p3 turns the sign. Points on one line have no
// normal, as their cross product is zero.
inline TmGeVector3d ThreePointNormal(const TmGePoint3d& p1, const TmGePoint3d& p2, const TmGePoint3d& p3) {
    return (p1 - p2).crossProduct(p3 - p2).normal(TmGeContext::gTol);
}

inline TmGePoint3d MidPoint(const TmGePoint3d& a, const TmGePoint3d& b) {
    return TmGePoint3d((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5);
}

inline TmGePoint3d PointsMidpoint(const TmGePoint3d& a, const TmGePoint3d& b) {
    return MidPoint(a, b);
}

// The 16 values in the matrix's own order, row by row.
inline TmGeMatrix3d MatrixFromValues(const double* values) {
    TmGeMatrix3d matrix;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            matrix.entry[row][column] = values[row * 4 + column];
    }
    return matrix;
}

// ---------------------------------------------------------------------------------------------
// Object ids and streams

inline bool IsNullObjectId(const trmWorkID& id) {
    return id.IsNull();
}

inline HRESULT RewindStream(ITrmStream* stream) {
    return stream->seek(0, kTrmSeekStart);
}

// ---------------------------------------------------------------------------------------------
// Platform wrappers

// The host's main window; null once the host has none left.
inline HWND GetHostMainWindow() {
    const HWND window = gpTmContext->getMainWindow();
    // A stored handle can outlive its window, so it is tested before use. IsWindow() also says no
    // to a null handle.
    return IsWindow(window) ? window : nullptr;
}

inline bool DefParamGetBool(INT id, INT scope, INT reserved) {
    return gpTmDefParamManager->getBool(id, scope, reserved);
}

inline HRESULT DefParamPut(INT id, const TRMVariant& value, INT scope, INT reserved) {
    return gpTmDefParamManager->setValue(id, value, scope, reserved);
}

// 1 when the user confirmed the page ("15002" pipe options, "15003" route options).
inline INT ShowSettingsPage(HWND owner, LPCWSTR pageId, INT flags) {
    return gpTmDefParamManager->showSettingsPage(owner, pageId, flags);
}

// ---------------------------------------------------------------------------------------------
// Parameter items and lists

enum TmParamKind : INT {
    // Also what TmParamList::Find() puts into the out item when it does not find the name.
    kTmParamNone = 0,
    kTmParamPoint = 1,
    kTmParamVector = 2,
    kTmParamNumber = 4,
    kTmParamText = 16,
    // A point with its direction (a work point); some callers name it the plane kind.
    kTmParamPointVector = 32,
};

// The number a parameter holds when nobody set it.
inline constexpr double kTmParamUnset = -0.12345;

// One typed value; `kind` says which member is current, the others keep what they held.
struct TmParamValue {
    TmGePoint3d point;
    TmGeVector3d vector;
    union {
        // Both names are a double in the same storage, so a write through one is seen through the
        // other, and copying `number` copies `value` too.
        double number = kTmParamUnset;
        double value;  // the same number, under the name some callers use
    };
    // A fresh value thus counts as a number that nobody has set.
    INT kind = kTmParamNumber;
    TrmStringW text;

    TmParamValue() = default;
    TmParamValue(const TmParamValue& source) { *this = source; }
    TmParamValue& operator=(const TmParamValue& source) {
        if (this == &source)
            return *this;
        // All members are copied, not just the one that `kind` names, so values left from an
        // earlier kind survive in the copy.
        kind = source.kind;
        point = source.point;
        vector = source.vector;
        number = source.number;
        text = source.text;
        return *this;
    }

    // Turns a work point (kind 32) into a plain point: its direction stays in `vector` but is no
    // longer current.
    void SetPoint(const TmGePoint3d& newPoint) {
        CopyPoint3d(point, newPoint);
        kind = kTmParamPoint;
    }
    void SetDouble(double x) {
        number = x;
        kind = kTmParamNumber;
    }
    void SetText(const TrmStringW& newText) {
        text = newText;
        kind = kTmParamText;
    }
};

// A named value; the layout is shared with the expression parser, which passes runs of items.
struct TmParamItem : TmParamValue {
    TRM_DECLARE_TRMMEM_OPERATORS(kTrmGeometryFile, 5265)

    INT extra = 0;
    TrmStringW name;

    TmParamItem() = default;
    // The base starts empty and operator= then fills base and own members, so the list of copied
    // fields is kept in one place.
    TmParamItem(const TmParamItem& source) : TmParamValue() { *this = source; }
    TmParamItem& operator=(const TmParamItem& source) {
        if (this == &source)
            return *this;
        TmParamValue::operator=(source);
        name = source.name;
        extra = source.extra;
        return *this;
    }

    void SetName(const TrmStringW& newName) { name = newName; }
};

// The parameters of a parametric object in list order. Names need not be unique: every
// look-up finds the last item of a name, case-sensitively; setters never add an item.
class TmParamList {
public:
    TmParamList() = default;
    TmParamList(const TmParamList& source) { *this = source; }
    TmParamList& operator=(const TmParamList& source) {
        items = source.items;
        listName = source.listName;
        return *this;
    }

    // Returns what the array gives for the new item. If its name is already in the list, the new
    // item hides the earlier one from look-ups without removing it.
    INT Add(const TmParamItem& item) { return items.Add(item); }

    // Copies the last item of the name out; otherwise the out item loses its name and gets
    // kind 0, its values kept.
    bool Find(LPCWSTR name, TmParamItem& item) const {
        INT index = -1;
        if (name && FindIndex(index, name)) {
            item = items.GetData()[index];
            return true;
        }
        item.name.Empty();
        item.kind = kTmParamNone;
        return false;
    }

    // A null name finds nothing.
    bool FindIndex(INT& index, LPCWSTR name) const {
        index = -1;
        if (!name)
            return false;
        const TrmStringW key(name);
        // Goes from the end so that the latest addition wins: with the names "L", "D", "L" at 0 to
        // 2, looking for "L" gives 2.
        for (INT i = items.GetSize() - 1; i >= 0; --i) {
            if (items.GetData()[i].name == key) {
                index = i;
                return true;
            }
        }
        return false;
    }

    // Replaces the whole item, its name included. An item that carries another name therefore
    // renames the entry, and `name` may no longer find it.
    bool SetItem(LPCWSTR name, const TmParamItem& item) {
        TmParamItem* target = Named(name);
        if (target)
            *target = item;
        return target != nullptr;
    }
    // Makes the item a number whatever kind it had. False means that there is no such name and
    // nothing was stored, so a caller that needs the value must test it.
    bool SetDouble(LPCWSTR name, double x) {
        TmParamItem* target = Named(name);
        if (target)
            target->SetDouble(x);
        return target != nullptr;
    }
    bool SetPoint(LPCWSTR name, const TmGePoint3d& point) {
        TmParamItem* target = Named(name);
        if (target)
            target->SetPoint(point);
        return target != nullptr;
    }
    bool SetVector(LPCWSTR name, const TmGeVector3d& vector) {
        TmParamItem* target = Named(name);
        if (target) {
            // TmParamValue has no setter for vectors, so the value and its kind are set here;
            // leaving out the kind would keep the old member current.
            CopyPoint3d(target->vector, vector);
            target->kind = kTmParamVector;
        }
        return target != nullptr;
    }
    bool SetText(LPCWSTR name, const TrmStringW& text) {
        TmParamItem* target = Named(name);
        if (target)
            target->SetText(text);
        return target != nullptr;
    }

    bool IsFlatFlange() const {
        INT index;
        // The parameter's name must match in case, but its text need not: lstrcmpiW ignores case,
        // so "VAFLATFLANGE" counts as well.
        return FindIndex(index, u"strTheType") && lstrcmpiW(items.GetData()[index].text, u"vaFlatFlange") == 0;
    }

    TrmArray<TmParamItem> items;
    TrmStringW listName;

private:
    // The pointer leads into the array, so it must not be kept across a change of the list. It is
    // null for an unknown or null name, which is why the setters test it.
    TmParamItem* Named(LPCWSTR name) {
        INT index;
        return FindIndex(index, name) ? &items.GetData()[index] : nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Records of the platform's interactive input and database selection

// What the platform's input fills for a point, a plane or another piece of geometry. Laid out
// naturally, as the geometry value it holds.
class ITmInputView;

struct PipeGeometryItem {
    // A field of its own beside geometry.kind; nothing in this record keeps the two equal.
    INT kind = kTrmGeomNone;  // the kind of a fresh geometry value
    trmGeomEnt geometry;
    trmWorkID objectId;
    trmWorkID secondId;
    TmGePoint3d pickPoint;
    TmGePoint3d cursorPoint;
    TmGeVector3d vector1;
    TmGeVector3d vector2;
    // The view the input was given in (the monitor's, valid while the monitor lives).
    ITmInputView* view = nullptr;
    TmGePlane plane;
    TmGeometryParam param;
    BYTE flag = 0;
};

// The options handed to the input monitor with the command's sink.
struct PipeEndFlags {
    WORD options = 256;
    void* context = nullptr;
    INT mode = 1;
    BYTE flag1 = 1;
    BYTE flag2 = 1;
    // Fills the two bytes left after the flags, so mode, flags and these together make eight bytes
    // without unset padding.
    BYTE reserved[2] = {0, 0};
};

// Two directions and two points of the path computations, and six words of scratch.
struct PointVectorBlock {
    TmGeVector3d vector1;
    TmGeVector3d vector2;
    TmGePoint3d point1;
    TmGePoint3d point2;
    ULONGLONG words[6];

    // Runs after the members' own constructors and sets them to zero together with `words`, which
    // has no initializer. It works only while the members are plain numbers.
    PointVectorBlock() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    // A copy takes the points and vectors only; the scratch words start at zero.
    PointVectorBlock(const PointVectorBlock& source) : PointVectorBlock() {
        vector1 = source.vector1;
        vector2 = source.vector2;
        point1 = source.point1;
        point2 = source.point2;
    }
    // Unlike the copy constructor, assignment brings the six scratch words along.
    PointVectorBlock& operator=(const PointVectorBlock& source) {
        if (this != &source)
            std::memcpy(static_cast<void*>(this), &source, sizeof *this);
        return *this;
    }
};

// The compass drawn around a point: a ring with angle ticks and labels in a plane.
struct FrameDisplaySettings {
    BYTE enabled = 0;
    BYTE showText = 1;
    BYTE snap = 1;
    UINT color = 0xFFFF00;
    double diameter = 150.0;
    double tickStep = 15.0;
    double tickRadius = 1.0;
    TmGePoint3d origin{0.0, 0.0, 0.0};
    // With these defaults the ring lies in the xy plane, and the reference direction, the x axis,
    // lies in that plane too.
    TmGeVector3d normal{0.0, 0.0, 1.0};
    TmGeVector3d refDirection{1.0, 0.0, 0.0};
    TrmArray<double> tickAngles;
};

// The key of a parameter in the platform's parameter stores.
struct ParamKey {
    INT id;
    TrmStringW name;

    // Sets the id alone; the name stays empty until the caller fills it in.
    explicit ParamKey(INT keyId = 0) : id(keyId) {}
};

// The platform database's selection request: the platform's own head (`PipeCommandStateBase`),
// then the state of the command that asks.
struct PipeStatePathEntry {
    BYTE bytes[108];
};

struct PipeCommandState {
    PipeCommandStateBase base;
    // The braces zero the 108 bytes, which the entry's own type leaves unset.
    PipeStatePathEntry pathEntry{};
    WORD word1 = 0;
    BYTE area1[398];
    INT index1 = -1;
    INT index2 = -1;
    WORD word2 = 0;
    ULONGLONG word3 = 0;
    WORD word4 = 0;
    BYTE area2[508];
    WORD word5 = 256;
    TrmArray<double> values;
    TrmStringW text;
};
