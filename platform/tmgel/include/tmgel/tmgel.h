// The whole geometry library.
#pragma once

#include "tmgel/circarc3d.h"
#include "tmgel/elements.h"
#include "tmgel/elliparc3d.h"
#include "tmgel/entity3d.h"
#include "tmgel/interval.h"
#include "tmgel/linearent3d.h"
#include "tmgel/matrix3d.h"
#include "tmgel/nurbs.h"
#include "tmgel/offsetcurve3d.h"
#include "tmgel/plane.h"
#include "tmgel/point3d.h"
#include "tmgel/tol.h"
#include "tmgel/vector3d.h"
