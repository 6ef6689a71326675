// The stand-in of the host's 3D sketch: the sketches of routes with their points and segments,
// the constraints, trims and fixes that hold parts to them, and sub-assemblies, whose
// occurrences are objects of the document (tmtyp/occurrence.h).
//
// Sections: the host's state; sketch writing; the gate (sketches, then constraints, then
// sub-assemblies); the read-back services.
#include "tmtyp/sketchgate.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/occurrence.h"
#include "tmtyp/parametricpart.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The host's state

using IdKey = std::pair<ULONGLONG, ULONGLONG>;
using SketchKey = std::pair<std::string, INT>;

// The id's parts are read by value: an id packed inside a record may sit off their alignment.
IdKey KeyOf(const trmWorkID& id) {
    // The pair's constructor takes its arguments by reference, so the two halves are copied into
    // aligned locals first. The index of the id is no part of the key: ids that differ only in
    // their index share one entry.
    const ULONGLONG part1 = id.part1, part2 = id.part2;
    return {part1, part2};
}

// The sketch's records by element id, unordered: a large sketch takes a small difference in
// what the difference holds, and only a full read sorts them.
template <class Record>
using HeldRecords = std::unordered_map<INT, Record>;

// The live records are in the two maps. The head has record arrays of its own, filled by
// SetHostSketch and not kept up by writeDifference, so a reader has to take the records from the
// maps, as ReadHostSketch does.
struct Sketch {
    trm::HostSketchState head;
    HeldRecords<RouteSketchPoint> points;
    HeldRecords<RouteSketchSegment> segments;
};

// Registered through SetHostFace. The gate answers bounds and normals from here; for bounds it
// turns to the document only when the id has no face.
struct Face {
    _trmBoundBlock bounds;
    TmGeVector3d normal;
};

// One state serves all gates, so a sketch written through one gate is visible through another and
// outlives both, until the reset hook replaces the whole state.
struct HostState {
    // The position last applied for each pair of route id text and element id. Only applyPoints
    // writes here; writeDifference does not, so SketchPointPosition tells nothing of points that
    // came with a difference.
    std::map<SketchKey, TmGePoint3d> appliedPoints;
    // A std::map leaves its elements in place when others are added, which lets FindSketch and
    // SketchOfHeader hand out pointers and references into it. They end with a reset.
    std::map<IdKey, Sketch> sketches;
    // Constraint id -> what it holds, as logged.
    std::map<IdKey, std::string> constraints;
    // Trim id to the id of the trimmed tube.
    std::map<IdKey, trmWorkID> trims;
    std::map<IdKey, Face> faces;
};

// Built on first use, so code that runs during static initialisation, in whatever order, finds it
// ready.
HostState& Host() {
    static HostState state;
    return state;
}

// The comma expression registers the hook as a side effect of initialising the constant. The hook
// assigns a fresh state, which drops sketches, constraints, trims, faces and applied points
// together.
const bool gSketchResetHook = (trm::AddResetHook([] { Host() = HostState(); }), true);

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString()));
}

void Log(const std::string& text) {
    trm::LogEvent("sketch", text);
}

// Looks up with find, not with the index operator, so asking for an unknown sketch does not create
// an empty one. A null id finds nothing, even if something was stored under it.
Sketch* FindSketch(const trmWorkID& id) {
    if (id.IsNull())
        return nullptr;
    const auto found = Host().sketches.find(KeyOf(id));
    return found == Host().sketches.end() ? nullptr : &found->second;
}

// A host id for something the host makes.
trmWorkID NewHostId() {
    trmWorkID id;
    id.Generate();
    return id;
}

void GiveHostIds(RouteSketchItem& item) {
    // The first id alone decides. A record that has it keeps both ids, so an item applied or added
    // a second time keeps its identity in the host.
    if (!item.sketchIdA.IsNull())
        return;
    item.sketchIdA = NewHostId();
    item.sketchIdB = NewHostId();
}

// The returned id is the only handle to the entry: testConstraint, deleteConstraint and removeFix
// look it up by that id, and the text is just the value held under it.
trmWorkID AddConstraint(const std::string& holds) {
    const trmWorkID id = NewHostId();
    Host().constraints[KeyOf(id)] = holds;
    return id;
}

// A null id and an absent object manager both give a null pointer. As dynamic_cast passes null
// through, callers can cast first and test once.
ITmObject* DocumentObject(const trmWorkID& id) {
    return id.IsNull() || !gpTmObjManager ? nullptr : gpTmObjManager->getObject(id);
}

// The bounds of an entity that is no host face: its grip points and a part's origin.
bool EntityBounds(ITmObject* object, _trmBoundBlock& bounds) {
    // Also takes the case of no object at all, since a null pointer casts to null.
    auto* entity = dynamic_cast<ITmEntity*>(object);
    if (!entity)
        return false;
    TrmArray<TmGePoint3d> points;
    entity->GetGripPoints(points, 0);
    // With the origin added, a part that offers no grip points still gets a box, shrunk to that
    // one point.
    if (auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object))
        points.Add(part->origin);
    // Clears what the caller had in the box, which would otherwise be merged with the new points.
    bounds.reset();
    for (INT i = 0; i < points.GetSize(); ++i)
        bounds.extend(points.GetAt(i));
    // An entity that gave no points leaves the box empty, which getObjectBounds reports as E_FAIL.
    return !bounds.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Sketch writing

// A listed record: where it stands in the records, and whether it was added (an id listed as
// both added and changed is added).
struct Listing {
    INT at;
    bool added;
    // At the same position the added listing sorts first, because true is greater than false.
    // ListedRecords relies on this when it drops duplicates and keeps the first of each run.
    bool operator<(const Listing& other) const { return at != other.at ? at < other.at : added > other.added; }
};

// Where the listed ids stand among the records (sorted by element id, as the difference keeps
// them), in the records' order: the host walks them as they come.
template <class Record>
std::vector<Listing> ListedRecords(const TrmArray<Record>& now, const TrmArray<INT>& changed,
                                   const TrmArray<INT>& added) {
    // With records 2, 5 and 9, added {9} and changed {5, 9}, the loops give (2, added), (1,
    // changed), (2, changed). Sorting and dropping duplicates leaves (1, changed), (2, added): one
    // listing per record, in record order.
    std::vector<Listing> listed;
    const Record* begin = now.GetData();
    const Record* end = begin + now.GetSize();
    for (const TrmArray<INT>* ids : {&added, &changed}) {
        for (INT i = 0; i < ids->GetSize(); ++i) {
            // Only the element id of this probe is set, so the search depends on the record's own
            // ordering going by element id and on the records being sorted that way.
            Record key;
            key.elementId = ids->GetAt(i);
            const Record* found = std::lower_bound(begin, end, key);
            // lower_bound gives the first record not less than the probe, which may have another
            // id. A listed id without a record is passed over silently.
            if (found != end && found->elementId == key.elementId)
                listed.push_back({static_cast<INT>(found - begin), ids == &added});
        }
    }
    std::sort(listed.begin(), listed.end());
    const auto sameRecord = [](const Listing& a, const Listing& b) { return a.at == b.at; };
    // std::unique keeps the first of equal neighbours, so a record listed twice stays marked as
    // added.
    listed.erase(std::unique(listed.begin(), listed.end(), sameRecord), listed.end());
    return listed;
}

// Brings the sketch's records of one kind in step: removed ones go, changed ones take the new
// record, added ones come in with host ids of their own (written back into the difference).
// Only the listed records are looked at, so that a small edit of a large sketch costs little.
template <class Record>
void ApplyRecords(HeldRecords<Record>& held, TrmArray<Record>& now, const TrmArray<INT>& removed,
                  const TrmArray<INT>& changed, const TrmArray<INT>& added) {
    // Removal comes first, so an id listed both as removed and as added ends up present with its
    // new record. Erasing an id that is not held does nothing.
    for (INT i = 0; i < removed.GetSize(); ++i)
        held.erase(removed.GetAt(i));
    for (const Listing& listing : ListedRecords(now, changed, added)) {
        // A reference, not a copy: the ids given below must land in the caller's difference as
        // well as in the held record.
        Record& record = now.ElementAt(listing.at);
        if (listing.added)
            GiveHostIds(record);
        // Inserts or replaces. A changed record that the sketch did not hold yet is therefore
        // taken in, with whatever ids it brought.
        held[record.elementId] = record;
    }
}

Sketch& SketchOfHeader(trmWorkID& header) {
    if (Sketch* sketch = FindSketch(header))
        return *sketch;
    // A null or unknown header is replaced in the caller's variable. The caller has to keep the
    // new id, or its next write makes another sketch.
    header = NewHostId();
    Log("sketch made " + IdText(header));
    return Host().sketches[KeyOf(header)];
}

template <class Record>
void CopyOut(const HeldRecords<Record>& held, TrmArray<Record>& records) {
    // Pointers are sorted instead of records, so each record is copied just once. Element ids are
    // the map's keys and hence unique, which makes the resulting order the same on each read,
    // whatever order the hash map walks in.
    std::vector<const Record*> sorted;
    sorted.reserve(held.size());
    for (const auto& entry : held)
        sorted.push_back(&entry.second);
    std::sort(sorted.begin(), sorted.end(), [](const Record* a, const Record* b) { return a->elementId < b->elementId; });
    records.RemoveAll();
    for (const Record* record : sorted)
        records.Add(*record);
}

// ---------------------------------------------------------------------------------------------
// The gate

class RecordingSketchGate final : public IRouteSketchGate {
public:
    // The result is cleared before the interface is checked, so a refused caller holds null. On
    // success the caller owns one more reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!GuidEquals(iid, IID_IRouteSketchGate) && !GuidEquals(iid, IID_IUnknown))
            return E_NOINTERFACE;
        *object = static_cast<IRouteSketchGate*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member no longer exists after the delete.
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    // Records the position of each point, and gives host ids to those that lack them. Points that
    // already have ids are left as they are, so applying the same array twice changes no id.
    HRESULT applyPoints(const trmWorkID& routeObject, TrmArray<RouteSketchPoint>& points, INT& count) override {
        Log("applyPoints " + IdText(routeObject) + " " + std::to_string(points.GetSize()));
        for (INT i = 0; i < points.GetSize(); ++i) {
            RouteSketchPoint& point = points.ElementAt(i);
            Host().appliedPoints[{IdText(routeObject), point.elementId}] = point.position;
            if (!point.sketchIdA.IsNull())
                continue;
            GiveHostIds(point);
            // Tells the caller which points received new ids in its array.
            point.flags |= kSketchItemIdsChanged;
        }
        // Counts all points given, not just those that received ids.
        count = points.GetSize();
        return S_OK;
    }

    HRESULT notifyRouteChanged(const trmWorkID& header, INT kind) override {
        Log("notifyRouteChanged " + IdText(header) + " " + std::to_string(kind));
        return S_OK;
    }

    bool acceptsDocument(ITmDocument* document) override {
        const bool accepts = document && document->isModelDocument();
        Log(std::string("acceptsDocument -> ") + (accepts ? "true" : "false"));
        return accepts;
    }

    HRESULT getObjectBounds(const trmWorkID& objectId, _trmBoundBlock& bounds) override {
        Log("getObjectBounds " + IdText(objectId));
        // A registered face takes precedence over a document object with the same id.
        if (const auto face = Host().faces.find(KeyOf(objectId)); face != Host().faces.end()) {
            bounds = face->second.bounds;
            return S_OK;
        }
        return EntityBounds(DocumentObject(objectId), bounds) ? S_OK : E_FAIL;
    }

    HRESULT getObjectNormal(const trmWorkID& objectId, const TmGePoint3d&, TmGeVector3d& normal) override {
        Log("getObjectNormal " + IdText(objectId));
        const auto face = Host().faces.find(KeyOf(objectId));
        // S_FALSE passes a SUCCEEDED test although the normal has not been written, so callers
        // need to compare with S_OK.
        if (face == Host().faces.end())
            return S_FALSE;
        normal = face->second.normal;
        return S_OK;
    }

    HRESULT writeDifference(HWND parent, const TmGeMatrix3d& matrix, SketchDiff& diff, trmWorkID& header,
                            LPCWSTR caption) override {
        // May write a new id into the header, so the log line below, placed after it, names the
        // sketch that was really written.
        Sketch& sketch = SketchOfHeader(header);
        sketch.head.matrix = matrix;
        sketch.head.parent = parent;
        // A null caption keeps the earlier one; an empty caption replaces it.
        if (caption)
            sketch.head.caption = caption;
        ApplyRecords(sketch.segments, diff.newSegments, diff.removedSegments, diff.changedSegments, diff.addedSegments);
        ApplyRecords(sketch.points, diff.newPoints, diff.removedPoints, diff.changedPoints, diff.addedPoints);
        // The counts are those of the listed ids, including ids for which no record was found. Two
        // points changed and one added read as "points -0 ~2 +1".
        Log("writeDifference " + IdText(header) + " points -" + std::to_string(diff.removedPoints.GetSize()) + " ~" +
            std::to_string(diff.changedPoints.GetSize()) + " +" + std::to_string(diff.addedPoints.GetSize()) +
            " segments -" + std::to_string(diff.removedSegments.GetSize()) + " ~" +
            std::to_string(diff.changedSegments.GetSize()) + " +" + std::to_string(diff.addedSegments.GetSize()));
        return S_OK;
    }

    bool findSketch(const trmWorkID& sketchId) override {
        Log("findSketch " + IdText(sketchId));
        return FindSketch(sketchId) != nullptr;
    }

    HRESULT showSketch(const trmWorkID& sketchId, INT show) override {
        Log("showSketch " + IdText(sketchId) + " " + std::to_string(show));
        Sketch* sketch = FindSketch(sketchId);
        if (!sketch)
            return E_FAIL;
        sketch->head.shown = show != 0;
        return S_OK;
    }

    // An unknown sketch reads as not shown, so false does not tell a hidden sketch from a missing
    // one.
    bool isSketchShown(const trmWorkID& sketchId) override {
        const Sketch* sketch = FindSketch(sketchId);
        return sketch && sketch->head.shown;
    }

    bool getFittingsSuppressed(const trmWorkID& sketchId) override {
        const Sketch* sketch = FindSketch(sketchId);
        return sketch && sketch->head.fittingsSuppressed;
    }

    HRESULT applyFittingsSuppression(const trmWorkID& sketchId, const trmWorkIDArray& linkIds,
                                     const trmWorkIDArray& tubeIds, bool suppress) override {
        Log("applyFittingsSuppression " + IdText(sketchId) + " " + std::to_string(linkIds.GetSize()) + " " +
            std::to_string(tubeIds.GetSize()) + " " + (suppress ? "1" : "0"));
        Sketch* sketch = FindSketch(sketchId);
        if (!sketch)
            return E_FAIL;
        sketch->head.fittingsSuppressed = suppress;
        // The list describes the latest call only. Suppressing 2 links and 3 tubes leaves 5 ids,
        // links first; a call with suppress false leaves it empty, because the loop condition then
        // fails at once.
        sketch->head.suppressedParts.RemoveAll();
        for (const trmWorkIDArray* list : {&linkIds, &tubeIds}) {
            for (INT i = 0; suppress && i < list->GetSize(); ++i)
                sketch->head.suppressedParts.Add(list->GetAt(i));
        }
        return S_OK;
    }

    // For an unknown sketch all outputs stay as the caller had them.
    HRESULT readSketch(const trmWorkID& sketchObject, TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                       TrmArray<RouteSketchSegment>& segments, TrmStringW& text) override {
        Log("readSketch " + IdText(sketchObject));
        const Sketch* sketch = FindSketch(sketchObject);
        if (!sketch)
            return E_FAIL;
        matrix = sketch->head.matrix;
        CopyOut(sketch->points, points);
        CopyOut(sketch->segments, segments);
        text = sketch->head.caption;
        return S_OK;
    }

    HRESULT buildFittingConstraints(const trmWorkID& partId, INT pointId, const trmWorkID& header,
                                    const TrmArray<RouteSketchSegment>& segments,
                                    trmWorkIDArray& constraintIds) override {
        Log("buildFittingConstraints " + IdText(partId) + " " + std::to_string(pointId) + " " + IdText(header) + " " +
            std::to_string(segments.GetSize()));
        if (partId.IsNull())
            return E_INVALIDARG;
        // Ids are appended, one per segment, and those already in the array stay, unlike in
        // fixObjects. The point id and the header go only into the log.
        for (INT i = 0; i < segments.GetSize(); ++i)
            constraintIds.Add(AddConstraint("fitting " + IdText(partId) + " segment " +
                                            std::to_string(segments.GetAt(i).elementId)));
        return S_OK;
    }

    HRESULT buildTubeConstraints(const trmWorkID& tubeId, const trmWorkID& header,
                                 const TrmArray<RouteSketchSegment>& segments, const TrmArray<RouteSketchPoint>& points,
                                 trmWorkIDArray& constraintIds) override {
        Log("buildTubeConstraints " + IdText(tubeId) + " " + IdText(header) + " " +
            std::to_string(segments.GetSize()) + " " + std::to_string(points.GetSize()));
        // Refused before the first constraint is added, so a failure leaves neither entries in the
        // host nor ids in the array.
        if (tubeId.IsNull())
            return E_INVALIDARG;
        // Segments come first, then points: 3 segments and 4 points append 7 ids in that order.
        for (INT i = 0; i < segments.GetSize(); ++i)
            constraintIds.Add(AddConstraint("tube segment " + std::to_string(segments.GetAt(i).elementId)));
        for (INT i = 0; i < points.GetSize(); ++i)
            constraintIds.Add(AddConstraint("tube point " + std::to_string(points.GetAt(i).elementId)));
        return S_OK;
    }

    HRESULT deleteConstraint(const trmWorkID& constraintId) override {
        Log("deleteConstraint " + IdText(constraintId));
        return Host().constraints.erase(KeyOf(constraintId)) ? S_OK : S_FALSE;
    }

    // The result of each deletion is dropped, so ids that are already gone do not turn the call
    // into a failure. Each one gets its own log line.
    HRESULT deleteConstraints(const trmWorkIDArray& constraintIds) override {
        for (INT i = 0; i < constraintIds.GetSize(); ++i)
            deleteConstraint(constraintIds.GetAt(i));
        return S_OK;
    }

    bool testConstraint(const trmWorkID& constraintId) override {
        return Host().constraints.count(KeyOf(constraintId)) != 0;
    }

    HRESULT trimByPlane(const trmWorkID& tubeId, trmWorkID& trimId, const TmGePlane&) override {
        Log("trimByPlane " + IdText(tubeId));
        // The tube has to be an object of the document. The trim id is written only on success,
        // and the plane is not recorded.
        if (!DocumentObject(tubeId))
            return E_FAIL;
        trimId = NewHostId();
        Host().trims[KeyOf(trimId)] = tubeId;
        return S_OK;
    }

    HRESULT removeTrim(const trmWorkID& trimId) override {
        Log("removeTrim " + IdText(trimId));
        return Host().trims.erase(KeyOf(trimId)) ? S_OK : E_FAIL;
    }

    HRESULT fixObjects(const trmWorkID& first, const trmWorkID& second, trmWorkIDArray& constraintIds) override {
        Log("fixObjects " + IdText(first) + " " + IdText(second));
        // Checked before the array is cleared, so a refused fix leaves the caller's ids alone.
        if (!DocumentObject(first) || !DocumentObject(second))
            return E_FAIL;
        constraintIds.RemoveAll();
        for (const char* axis : {"mate", "flush", "angle"})
            constraintIds.Add(AddConstraint(std::string("fix ") + axis));
        return S_OK;
    }

    HRESULT removeFix(const trmWorkIDArray& constraintIds) override {
        Log("removeFix " + std::to_string(constraintIds.GetSize()));
        HRESULT result = S_OK;
        for (INT i = 0; i < constraintIds.GetSize(); ++i) {
            // A miss does not stop the loop: the remaining constraints are still removed and the
            // failure is reported at the end. An id listed twice counts as a miss the second time.
            if (!Host().constraints.erase(KeyOf(constraintIds.GetAt(i))))
                result = E_FAIL;
        }
        return result;
    }

    HRESULT findTubeObject(const trmWorkID& tubeId, const TmGePoint3d& point, const TmGeLineSeg3d& line,
                           trmWorkID& hostObject) override {
        Log("findTubeObject " + IdText(tubeId));
        // Cleared first, so a failed search cannot leave an earlier result in the caller's
        // variable.
        hostObject = trmWorkID();
        if (!DocumentObject(tubeId) || !line.isOn(point))
            return E_FAIL;
        hostObject = tubeId;
        return S_OK;
    }

    HRESULT listOccurrences(const trmWorkID& subAssemblyId, TrmArray<TmOccurrence>& occurrences) override;
    HRESULT resolveOccurrence(const trmWorkID& occurrenceId, trmWorkID& partId) override {
        Log("resolveOccurrence " + IdText(occurrenceId));
        const trmWorkID shown = trm::PartOfOccurrence(occurrenceId);
        if (shown.IsNull())
            return E_FAIL;
        partId = shown;
        return S_OK;
    }

    // The name is the sub-assembly's own, kept with it in the document.
    HRESULT setSubAssemblyName(const trmWorkID& subAssemblyId, LPCWSTR name) override {
        Log("setSubAssemblyName " + IdText(subAssemblyId) + " " + trm::ToUtf8(trm::View(name)));
        auto* holder = dynamic_cast<ITmIface00000012*>(DocumentObject(subAssemblyId));
        if (!holder || !name)
            return E_FAIL;
        holder->name = name;
        return S_OK;
    }

    HRESULT tieFirstOccurrence(const trmWorkID& subAssemblyId) override {
        Log("tieFirstOccurrence " + IdText(subAssemblyId));
        // Nothing is stored for the tie; the result tells only whether the sub-assembly is in the
        // document.
        return DocumentObject(subAssemblyId) ? S_OK : E_FAIL;
    }

private:
    ULONG m_refs = 1;
};

HRESULT RecordingSketchGate::listOccurrences(const trmWorkID& subAssemblyId, TrmArray<TmOccurrence>& occurrences) {
    Log("listOccurrences " + IdText(subAssemblyId));
    // Cleared before the lookup, so the list is empty on failure.
    occurrences.RemoveAll();
    auto* holder = dynamic_cast<ITmIfaceEB98CA4F*>(DocumentObject(subAssemblyId));
    if (!holder)
        return E_FAIL;
    for (INT i = 0; i < holder->components.GetSize(); ++i) {
        const trmWorkID partId = holder->components.GetAt(i);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(DocumentObject(partId));
        // A component that is missing from the document, or is of another kind, is left out, so
        // the list can be shorter than the components.
        if (part)
            occurrences.Add({trm::OccurrenceOf(partId), partId, part->origin});
    }
    // The sub-assembly itself is the last entry. With 3 components of which one is missing, the
    // list has 2 parts and then the sub-assembly.
    occurrences.Add({trm::OccurrenceOf(subAssemblyId), subAssemblyId, holder->origin});
    return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Read-back services

namespace trm {

// The new gate starts with one reference, which passes to the caller.
HRESULT CreateRecordingSketchGate(IRouteSketchGate** gate) {
    if (!gate)
        return E_POINTER;
    *gate = new RecordingSketchGate();
    return S_OK;
}

bool SketchPointPosition(const trmWorkID& routeObject, INT elementId, TmGePoint3d& position) {
    const auto found = Host().appliedPoints.find({IdText(routeObject), elementId});
    if (found == Host().appliedPoints.end())
        return false;
    position = found->second;
    return true;
}

bool ReadHostSketch(const trmWorkID& sketchId, HostSketchState& state) {
    const Sketch* sketch = FindSketch(sketchId);
    if (!sketch)
        return false;
    // The head is copied first because it brings its own record arrays along; the two calls below
    // then replace them with the live records.
    state = sketch->head;
    CopyOut(sketch->points, state.points);
    CopyOut(sketch->segments, state.segments);
    return true;
}

void SetHostSketch(const trmWorkID& objectId, const HostSketchState& state) {
    // Makes the sketch or replaces it under the given id, so a later writeDifference with that id
    // as header continues from this state.
    Sketch& sketch = Host().sketches[KeyOf(objectId)];
    sketch.head = state;
    // Without clearing, records of the earlier sketch that are not in the new state would survive.
    // Where the state has one element id twice, the later record wins.
    sketch.points.clear();
    sketch.segments.clear();
    for (INT i = 0; i < state.points.GetSize(); ++i)
        sketch.points[state.points.GetAt(i).elementId] = state.points.GetAt(i);
    for (INT i = 0; i < state.segments.GetSize(); ++i)
        sketch.segments[state.segments.GetAt(i).elementId] = state.segments.GetAt(i);
}

void SetHostFace(const trmWorkID& objectId, const _trmBoundBlock& bounds, const TmGeVector3d& normal) {
    Host().faces[KeyOf(objectId)] = {bounds, normal};
}

TrmStringW SubAssemblyName(const trmWorkID& subAssemblyId) {
    auto* holder = dynamic_cast<ITmIface00000012*>(DocumentObject(subAssemblyId));
    return holder ? holder->name : TrmStringW();
}

}  // namespace trm
