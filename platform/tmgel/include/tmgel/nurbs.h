// NURBS curve and surface. The system only constructs, copies, transforms and destroys them,
// always empty: they carry no geometry, and transforming one changes nothing.
#pragma once

#include "tmgel/entity3d.h"

class TmGeNurbCurve3d : public TmGeCurve3d {
public:
    TmGeNurbCurve3d();
    TmGeNurbCurve3d* copy() const override;
};

class TmGeNurbSurface : public TmGeSurface {
public:
    TmGeNurbSurface();
    TmGeNurbSurface* copy() const override;
};
