#include "tmgel/nurbs.h"

#include "imp.h"

TmGeNurbCurve3d::TmGeNurbCurve3d() : TmGeCurve3d(new TmGeImpNurbCurve) {}
TmGeNurbCurve3d* TmGeNurbCurve3d::copy() const { return new TmGeNurbCurve3d(*this); }

TmGeNurbSurface::TmGeNurbSurface() : TmGeSurface(new TmGeImpNurbSurface) {}
TmGeNurbSurface* TmGeNurbSurface::copy() const { return new TmGeNurbSurface(*this); }
