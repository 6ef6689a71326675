/*
 * Default NURBS curves and surfaces start from the data SharedDefault supplies; copy() returns a
 * new object built by the copy constructor.
 */
#include "tmgel/nurbs.h"

#include "imp.h"

TmGeNurbCurve3d::TmGeNurbCurve3d() : TmGeCurve3d(tmge::SharedDefault<TmGeNurbCurve3d, TmGeImpNurbCurve>()) {}
TmGeNurbCurve3d* TmGeNurbCurve3d::copy() const { return new TmGeNurbCurve3d(*this); }

TmGeNurbSurface::TmGeNurbSurface() : TmGeSurface(tmge::SharedDefault<TmGeNurbSurface, TmGeImpNurbSurface>()) {}
TmGeNurbSurface* TmGeNurbSurface::copy() const { return new TmGeNurbSurface(*this); }
