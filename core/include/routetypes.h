// Records of the pipeline route that the core's operations read: the tube joint, the tube's
// link key, the kind test of tube parts and the transformation of a port set. The route model
// adds its own records and fields here.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "trmgeometry.h"
#include "win/text.h"

inline constexpr const char* kTrmRouteTypesFile = "routetypes";

// A joint of tubes at a route point. Only the kind and value0 to value2 are persisted; value4
// is the pipe wall thickness "s" of the pipeline.
struct TubeJointParams {
    INT pointId = -1;
    INT idB = -1;
    INT idC = -1;
    INT jointKind = 0;
    trmWorkID partId;
    double value0 = 0.0;
    double value1 = 0.0;
    double value2 = 0.0;
    double value3 = 0.0;
    double value4 = 0.0;
    double value5 = 0.0;
    double value6 = 0.0;
    trmWorkIDArray partIds;
    trmWorkIDArray extraIds;
    INT tail0 = 0;
    INT tail1 = 0;
    ULONGLONG tail2 = 0;

    // One block of version 1 at most: the kind and the three persisted values. A failing read
    // is traced with the step's line and returned.
    static HRESULT ReadFromStream(TubeJointParams& params, ITrmStream* stream) {
        if (!stream)
            return E_FAIL;
        WORD major, minor;
        if (const HRESULT status = stream->readVersion(major, minor); status < 0)
            return Failed(status, 1987);
        if (major > 1)
            return E_UNEXPECTED;
        if (const HRESULT status = stream->readInt(params.jointKind); status < 0)
            return Failed(status, 1994);
        INT line = 1995;
        for (double* value : {&params.value0, &params.value1, &params.value2}) {
            if (const HRESULT status = stream->readDouble(*value); status < 0)
                return Failed(status, line);
            ++line;
        }
        if (const HRESULT status = stream->readBlockEnd(); status < 0)
            return Failed(status, 1999);
        return S_OK;
    }

    // The axial length of the flared side of a joint of kind 4 or 5: sqrt(5) times the wall.
    static double GetTransitionLength(const TubeJointParams& params) { return std::sqrt(5.0) * params.value4; }
    static double GetFlareLength(const TubeJointParams& params) { return GetTransitionLength(params); }

private:
    static HRESULT Failed(HRESULT status, INT line) {
        TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, kTrmRouteTypesFile, line);
        return status;
    }
};

// The six numbers that name a tube: its end point ids, end segment ids and end port indices.
struct RouteTubeKey {
    INT values[6] = {-1, -1, -1, -1, -1, -1};
};

inline TrmStringW FormatLinkKey(const RouteTubeKey& key) {
    TrmStringW text;
    const INT* v = key.values;
    text.Format(u"%d %d %d %d %d %d", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

// True only when all six numbers were read.
inline bool ParseLinkKey(LPCWSTR text, RouteTubeKey& key) {
    if (!text)
        return false;
    const std::string narrow = trm::ToUtf8(text);
    INT* v = key.values;
    return std::sscanf(narrow.c_str(), "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6;
}

// The parts built as tubes along a route, by their "strTheName", "strTheType" and
// "strTheSubType" parameters; exact comparisons.
inline bool IsTubeKind(const TrmStringW& name, const TrmStringW& type, const TrmStringW& subType) {
    if (type == u"Tube" && subType == u"Round")
        return true;
    if (type == u"stNipple" && subType == u"Tube")
        return true;
    return type == u"Pipe" && (name == u"PipeWithExternalCone" || name == u"PipeWithInternalCone");
}

// Moves a part's base point, its two axes and its ports (points with the direction of the same
// index); returns the number of ports.
inline INT TransformPortSet(const TmGeMatrix3d& matrix, TmGePoint3d& point, TmGeVector3d& first,
                            TmGeVector3d& second, TrmArray<TmGePoint3d>& points,
                            TrmArray<TmGeVector3d>& directions) {
    point.transformBy(matrix);
    first.transformBy(matrix);
    second.transformBy(matrix);
    for (INT i = 0; i < points.GetSize(); ++i) {
        points.GetData()[i].transformBy(matrix);
        if (i < directions.GetSize())
            directions.GetData()[i].transformBy(matrix);
    }
    return points.GetSize();
}
