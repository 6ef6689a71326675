// The comb the route benchmarks build: a main line of points 400 apart, a branch of 300 up from
// each point.
#pragma once

#include "route/routemgr.h"

// Builds a comb of `mainPoints` main points; returns the id of the branch's line at main point
// `marked` (-1 when none is marked).
inline INT BuildComb(TmRouteManager& route, int mainPoints, int marked = -1) {
    INT previous = -1, markedLine = -1;
    for (int i = 0; i < mainPoints; ++i) {
        TmRoutePoint main, branch;
        main.SetPosition(TmGePoint3d(400.0 * i, 0.0, 0.0));
        branch.SetPosition(TmGePoint3d(400.0 * i, 300.0, 0.0));
        route.AddPoint(main);
        route.AddPoint(branch);
        TmRouteSegment up;
        up.geometry.SetLineSeg(TmGeLineSeg3d(main.Position(), branch.Position()));
        up.startPointId = main.id;
        up.endPointId = branch.id;
        route.AddSegment(up);
        if (i == marked)
            markedLine = up.id;
        if (previous != -1) {
            TmRoutePoint from;
            route.GetPoint(previous, from);
            TmRouteSegment line;
            line.geometry.SetLineSeg(TmGeLineSeg3d(from.Position(), main.Position()));
            line.startPointId = previous;
            line.endPointId = main.id;
            route.AddSegment(line);
        }
        previous = main.id;
    }
    return markedLine;
}
