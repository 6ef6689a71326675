// Base classes of curves and surfaces. Each entity is a pointer to its data behind a virtual
// table (16 bytes), so that the platform's geometry value can hold any of them in place in
// three 64-bit words; a fresh entity may be constructed over zero-filled storage.
#pragma once

#include "tmgel/tol.h"

class TmGeMatrix3d;
class TmGeVector3d;
class TmGePlane;
class TmGeInterval;
struct TmGeImpEntity3d;

class TmGeEntity3d {
public:
    virtual ~TmGeEntity3d();

    TmGe::EntityId type() const;
    bool isKindOf(TmGe::EntityId id) const;

    // A new object of the same class, owned by the caller.
    virtual TmGeEntity3d* copy() const = 0;
    virtual TmGeEntity3d& transformBy(const TmGeMatrix3d& m);
    TmGeEntity3d& translateBy(const TmGeVector3d& v);
    TmGeEntity3d& mirror(const TmGePlane& plane);
    // Same class and the same geometry within tol.
    bool isEqualTo(const TmGeEntity3d& other, const TmGeTol& tol = TmGeTol()) const;

protected:
    // Takes over imp, whose one owner it becomes.
    explicit TmGeEntity3d(TmGeImpEntity3d* imp);
    // Copies share their data until one of them changes: drawings copy their lines and arcs
    // many times over and change few of the copies.
    TmGeEntity3d(const TmGeEntity3d& other);
    TmGeEntity3d& operator=(const TmGeEntity3d& other);

    // The data to change, first made this entity's own while other entities share it.
    TmGeImpEntity3d* OwnImp();

    TmGeImpEntity3d* m_imp;

    friend struct TmGeImpAccess;
};

class TmGeCurve3d : public TmGeEntity3d {
public:
    void getInterval(TmGeInterval& interval) const;
    // False, and nothing changed, for a curve whose extent the interval cannot set.
    bool setInterval(const TmGeInterval& interval);
    TmGeCurve3d& reverseParam();

protected:
    using TmGeEntity3d::TmGeEntity3d;
};

class TmGeSurface : public TmGeEntity3d {
protected:
    using TmGeEntity3d::TmGeEntity3d;
};
