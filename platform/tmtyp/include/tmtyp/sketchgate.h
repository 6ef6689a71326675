// The host's 3D sketch as a route sees it: the gate (interface {F0EE0004-0005-AAAA-AAAA-
// 050B00000000}) that mirrors a route's points and segments in a host sketch, and the records
// exchanged with it. Host units are ten route units.
//
// The stand-in host holds real state that tests read back (trm::ReadHostSketch):
// - Sketches by id, each with its frame matrix, caption, the parent window of its last write,
//   its points and segments by element id, whether it is shown, and whether the fittings of its
//   route are suppressed. `writeDifference` makes a sketch when the header names none (or one
//   that is gone) and applies the removed, changed and added ids of the `SketchDiff`; added
//   elements without host ids get a fresh pair, written back into the new records.
// - Constraints (of fittings, tubes and fixes of two objects) and trims of tubes by planes, by
//   host id.
// - Sub-assemblies are holders of the document: their occurrences and those of their sections
//   are objects of the document (tmtyp/occurrence.h), made as they are first listed, and a
//   sub-assembly's name is the holder's name; all of them are saved with the document.
// - Host faces a test places (trm::SetHostFace) answer bounds and a normal; any other entity
//   answers the bounds of its grip points (a part's origin too) and no normal.
// `applyPoints` keeps the last position of every point by route object and element id; a point
// that has no sketch ids yet gets a fresh pair, marked as changed (0x8). Every call is logged
// under the source "sketch".
#pragma once

#include "tmtyp/ids.h"
#include "tmtyp/primitives.h"
#include "trmgeometry.h"
#include "trmtypes.h"
#include "win/com.h"

struct RouteSketchItem {
    INT elementId = -1;
    INT flags = 0;
    trmWorkID sketchIdA;
    trmWorkID sketchIdB;

    bool operator==(const RouteSketchItem& other) const { return elementId == other.elementId; }
    bool operator<(const RouteSketchItem& other) const { return static_cast<UINT>(elementId) < static_cast<UINT>(other.elementId); }
    bool operator>(const RouteSketchItem& other) const { return static_cast<UINT>(elementId) > static_cast<UINT>(other.elementId); }
};

// Flags word of an item: the element's bit 0x4 travels as the top bit; the host marks items
// whose sketch ids it changed with 0x8.
inline constexpr UINT kSketchItemLabelShown = 0x80000000;
inline constexpr UINT kSketchItemIdsChanged = 0x8;

struct RouteSketchPoint : RouteSketchItem {
    TRM_DECLARE_TRMMEM_OPERATORS("routetypes", __LINE__)

    TmGePoint3d position;
    TrmArray<INT> startingSegments;
    TrmArray<INT> endingSegments;
    INT pointFlags = 0;
};

struct RouteSketchSegment : RouteSketchItem {
    TRM_DECLARE_TRMMEM_OPERATORS("routetypes", __LINE__)

    trmGeomEnt geometry;
    INT startPointId = -1;
    INT endPointId = -1;
};

// What changed in a route since it was last written to its sketch: the records as written and
// as they are now (both sorted by element id), and the element ids removed, changed and added.
struct SketchDiff {
    TrmArray<RouteSketchPoint> writtenPoints;
    TrmArray<RouteSketchPoint> newPoints;
    TrmArray<RouteSketchSegment> writtenSegments;
    TrmArray<RouteSketchSegment> newSegments;
    TrmArray<INT> removedPoints;
    TrmArray<INT> changedPoints;
    TrmArray<INT> addedPoints;
    TrmArray<INT> removedSegments;
    TrmArray<INT> changedSegments;
    TrmArray<INT> addedSegments;
};

// Change bits of a record in a difference.
inline constexpr INT kSketchItemAdded = 0x1;
inline constexpr INT kSketchItemMoved = 0x2;
inline constexpr INT kSketchItemStateChanged = 0x4;

// One occurrence of a host sub-assembly: the occurrence, the part it shows, the part's origin.
struct TmOccurrence {
    trmWorkID occurrenceId;
    trmWorkID partId;
    TmGePoint3d origin;
};

class ITmDocument;

inline constexpr IID IID_IRouteSketchGate = {0xF0EE0004, 0x0005, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// The host's 3D sketch that mirrors the points of a route (host units are ten route units).
struct IRouteSketchGate : IUnknown {
    static constexpr IID kIid = IID_IRouteSketchGate;

    // Applies the points to the sketch of the route object; `count` is the number of records
    // handed back in `points`, whose flags carry 0x8 where the host changed their ids.
    virtual HRESULT applyPoints(const trmWorkID& routeObject, TrmArray<RouteSketchPoint>& points, INT& count) = 0;
    // The route changed as a whole (`header` is the route object).
    virtual HRESULT notifyRouteChanged(const trmWorkID& header, INT kind) = 0;

    // Sketches. The header a route hands over is its sketch id (null: none yet).
    // False for a document routes cannot be sketched in (one that is no model).
    virtual bool acceptsDocument(ITmDocument* document) = 0;
    // The bounds of a host object; E_FAIL for an object the host does not know.
    virtual HRESULT getObjectBounds(const trmWorkID& objectId, _trmBoundBlock& bounds) = 0;
    // The normal of a host face at the point; S_FALSE when the object gives none.
    virtual HRESULT getObjectNormal(const trmWorkID& objectId, const TmGePoint3d& point, TmGeVector3d& normal) = 0;
    // Writes the difference into the header's sketch, making one when there is none; the
    // owner window of the host's dialog is `parent`, a null caption keeps the sketch's name.
    virtual HRESULT writeDifference(HWND parent, const TmGeMatrix3d& matrix, SketchDiff& diff, trmWorkID& header,
                                    LPCWSTR caption) = 0;
    virtual bool findSketch(const trmWorkID& sketchId) = 0;
    // 1 shows, 0 hides; E_FAIL for an unknown sketch.
    virtual HRESULT showSketch(const trmWorkID& sketchId, INT show) = 0;
    virtual bool isSketchShown(const trmWorkID& sketchId) = 0;
    virtual bool getFittingsSuppressed(const trmWorkID& sketchId) = 0;
    // Suppresses (or brings back) the parts of the route: its connection links and tubes.
    virtual HRESULT applyFittingsSuppression(const trmWorkID& sketchId, const trmWorkIDArray& linkIds,
                                             const trmWorkIDArray& tubeIds, bool suppress) = 0;
    // Reads a picked host sketch: its frame, points, segments and name; E_FAIL when the object
    // is no sketch.
    virtual HRESULT readSketch(const trmWorkID& sketchObject, TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                               TrmArray<RouteSketchSegment>& segments, TrmStringW& text) = 0;

    // Constraints. The new ids are appended to `constraintIds`; E_INVALIDARG for a null part.
    // A fitting is held by one constraint per segment at its point, a tube by one per segment
    // and one per end point.
    virtual HRESULT buildFittingConstraints(const trmWorkID& partId, INT pointId, const trmWorkID& header,
                                            const TrmArray<RouteSketchSegment>& segments,
                                            trmWorkIDArray& constraintIds) = 0;
    virtual HRESULT buildTubeConstraints(const trmWorkID& tubeId, const trmWorkID& header,
                                         const TrmArray<RouteSketchSegment>& segments,
                                         const TrmArray<RouteSketchPoint>& points, trmWorkIDArray& constraintIds) = 0;
    // S_FALSE for an id the host does not hold.
    virtual HRESULT deleteConstraint(const trmWorkID& constraintId) = 0;
    virtual HRESULT deleteConstraints(const trmWorkIDArray& constraintIds) = 0;
    // True while the host holds the constraint.
    virtual bool testConstraint(const trmWorkID& constraintId) = 0;
    // Trims a tube part by a plane (the trim's id out); E_FAIL for a part not in the document.
    virtual HRESULT trimByPlane(const trmWorkID& tubeId, trmWorkID& trimId, const TmGePlane& plane) = 0;
    virtual HRESULT removeTrim(const trmWorkID& trimId) = 0;
    // Fixes two objects with three constraints (the list is replaced by their ids).
    virtual HRESULT fixObjects(const trmWorkID& first, const trmWorkID& second, trmWorkIDArray& constraintIds) = 0;
    virtual HRESULT removeFix(const trmWorkIDArray& constraintIds) = 0;
    // The host object of a tube part at a point of the line between its far ends (the part
    // itself in the stand-in); E_FAIL when the part is unknown or the point is off the line.
    virtual HRESULT findTubeObject(const trmWorkID& tubeId, const TmGePoint3d& point, const TmGeLineSeg3d& line,
                                   trmWorkID& hostObject) = 0;

    // Sub-assemblies: the occurrences of a holder's sections, then the holder's own occurrence.
    virtual HRESULT listOccurrences(const trmWorkID& subAssemblyId, TrmArray<TmOccurrence>& occurrences) = 0;
    // The part an occurrence shows; E_FAIL for an unknown occurrence.
    virtual HRESULT resolveOccurrence(const trmWorkID& occurrenceId, trmWorkID& partId) = 0;
    virtual HRESULT setSubAssemblyName(const trmWorkID& subAssemblyId, LPCWSTR name) = 0;
    // Ties the sub-assembly's first occurrence to the assembly so that it stays in place.
    virtual HRESULT tieFirstOccurrence(const trmWorkID& subAssemblyId) = 0;

protected:
    ~IRouteSketchGate() = default;
};

namespace trm {

// A new stand-in gate with one reference in `*gate`.
HRESULT CreateRecordingSketchGate(IRouteSketchGate** gate);
// The position the stand-in last applied for an element of a route object; false when none.
bool SketchPointPosition(const trmWorkID& routeObject, INT elementId, TmGePoint3d& position);

// A host sketch as the stand-in holds it.
struct HostSketchState {
    TmGeMatrix3d matrix;
    TrmStringW caption;
    HWND parent = nullptr;
    bool shown = true;
    bool fittingsSuppressed = false;
    trmWorkIDArray suppressedParts;
    // Sorted by element id.
    TrmArray<RouteSketchPoint> points;
    TrmArray<RouteSketchSegment> segments;
};
// False for an unknown sketch.
bool ReadHostSketch(const trmWorkID& sketchId, HostSketchState& state);
// A host sketch a test places under an object's id (a 3D sketch of the host document that the
// user picks); its records keyed by their element ids.
void SetHostSketch(const trmWorkID& objectId, const HostSketchState& state);
// A host face: bounds and the normal the gate answers for it.
void SetHostFace(const trmWorkID& objectId, const _trmBoundBlock& bounds, const TmGeVector3d& normal);
// The name a sub-assembly was given; empty when none.
TrmStringW SubAssemblyName(const trmWorkID& subAssemblyId);

}  // namespace trm
