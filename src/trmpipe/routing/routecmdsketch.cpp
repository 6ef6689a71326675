// Loading a route into the piping command and mirroring it into the host 3D sketch: the five
// streams read into the route model (a stream that does not read stops the run), the pipeline
// type brought in step with the database, the edit state placed where the last run ended, and the
// difference against the records last written to the sketch, which is all a commit sends.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "fittings/fitcatalog.h"
#include "resource.h"
#include "route/routecheck.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"

namespace {

constexpr double kSketchScale = 0.1;
constexpr double kSketchTolerance = 1e-4;
constexpr INT kLineKind = 256;
constexpr INT kArcKind = 512;
constexpr UINT kTopFlag = 0x80000000u;
// The selection lists of the command are out of date.
constexpr UINT kRouteStateSelectionStale = 0x40000000u;
constexpr INT kMessageKind = 0x8040002;
constexpr INT kChosen = 1;

TmGeMatrix3d ScaleMatrix() {
    TmGeMatrix3d scale;
    for (int i = 0; i < 3; ++i)
        scale.entry[i][i] = kSketchScale;
    return scale;
}

bool SameTopFlag(INT a, INT b) {
    return (static_cast<UINT>(a) & kTopFlag) == (static_cast<UINT>(b) & kTopFlag);
}

bool SameCurve(const trmGeomEnt& a, const trmGeomEnt& b) {
    const TmGeTol tolerance(kSketchTolerance, kSketchTolerance);
    if (a.AsLineSeg() && b.AsLineSeg())
        return a.AsLineSeg()->isEqualTo(*b.AsLineSeg(), tolerance);
    if (a.AsArc() && b.AsArc())
        return a.AsArc()->isEqualTo(*b.AsArc(), tolerance);
    return false;
}

// Sorts the records by element id, as the records compare, moving each record once and bitwise
// (as the arrays move their elements), not by the copies a swap of records costs.
template <class Record>
void SortById(TrmArray<Record>& records) {
    const INT count = records.GetSize();
    // A table iterates in the order its elements went in, which is by id while ids only grow.
    if (std::is_sorted(records.GetData(), records.GetData() + count))
        return;
    std::vector<std::pair<UINT, INT>> order(static_cast<size_t>(count));
    for (INT i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = {static_cast<UINT>(records.GetData()[i].elementId), i};
    std::sort(order.begin(), order.end());
    std::vector<std::byte> sorted(sizeof(Record) * static_cast<size_t>(count));
    for (INT i = 0; i < count; ++i)
        std::memcpy(sorted.data() + sizeof(Record) * static_cast<size_t>(i),
                    static_cast<const void*>(records.GetData() + order[static_cast<size_t>(i)].second),
                    sizeof(Record));
    std::memcpy(static_cast<void*>(records.GetData()), sorted.data(), sorted.size());
}

// The index of the record of `key`'s id in `records` (sorted by id), looked for at `from` and
// after it; `from` moves past the smaller ids, so that keys asked in ascending order walk the
// records once. -1 when there is none.
template <class Record>
INT SeekRecord(const TrmArray<Record>& records, INT& from, const Record& key) {
    const Record* data = records.GetData();
    while (from < records.GetSize() && data[from] < key)
        ++from;
    return from < records.GetSize() && !(key < data[from]) ? from : -1;
}

void Trace(const TrmStringW& text) {
    TrmTraceS(text, kMessageKind, kTrmColourSelfInsert, __FILE__, __LINE__);
}

// Calls `fn(record, match)` for each record of `from`, or for those of the sorted `ids` only, in
// id order, with the record of the same id in `other` or none.
template <class Record, class Fn>
void ForEachPair(TrmArray<Record>& from, TrmArray<Record>& other, const std::vector<INT>* ids, Fn&& fn) {
    if (!ids) {
        INT cursor = 0;
        for (INT i = 0; i < from.GetSize(); ++i) {
            const INT at = SeekRecord(other, cursor, from.GetData()[i]);
            fn(from.ElementAt(i), at < 0 ? nullptr : &other.ElementAt(at));
        }
        return;
    }
    for (const INT id : *ids)
        if (Record* record = FindSketchRecord(from, id))
            fn(*record, FindSketchRecord(other, id));
}

// The record of `id` in `records` (sorted by id) becomes `record`, is put in its place, or goes
// when there is none.
template <class Record>
void PutRecord(TrmArray<Record>& records, INT id, const Record* record) {
    const INT at = static_cast<INT>(LowerBoundOfId(records.GetData(), records.GetData() + records.GetSize(), id) -
                                    records.GetData());
    const bool held = at < records.GetSize() && records.GetData()[at].elementId == id;
    if (record && held)
        records.ElementAt(at) = *record;
    else if (record)
        records.InsertAt(at, *record);
    else if (held)
        records.RemoveAt(at);
}

// A record's marks go; a record made afresh has none (only the label bit is taken over).
template <class Record>
void DropMark(Record& record) {
    record.flags = static_cast<INT>(static_cast<UINT>(record.flags) & kTopFlag);
}

template <class Record>
void DropAllMarks(TrmArray<Record>& records) {
    for (INT i = 0; i < records.GetSize(); ++i)
        DropMark(records.ElementAt(i));
}

// The marks of a diff go. When an edit marked many records, the ids are walked beside the
// records, in the records' order, rather than each looked up.
template <class Record>
void DropMarks(TrmArray<Record>& records, const std::vector<INT>& ids) {
    const auto drop = [](Record& record) { DropMark(record); };
    constexpr std::size_t kLookUpsPerWalk = 16;
    if (ids.size() * kLookUpsPerWalk < static_cast<std::size_t>(records.GetSize())) {
        for (const INT id : ids)
            if (Record* record = FindSketchRecord(records, id))
                drop(*record);
        return;
    }
    std::vector<INT> sorted(ids);
    std::sort(sorted.begin(), sorted.end(), [](INT a, INT b) { return static_cast<UINT>(a) < static_cast<UINT>(b); });
    auto next = sorted.begin();
    for (INT i = 0; i < records.GetSize() && next != sorted.end(); ++i) {
        Record& record = records.ElementAt(i);
        while (next != sorted.end() && static_cast<UINT>(*next) < static_cast<UINT>(record.elementId))
            ++next;
        if (next != sorted.end() && *next == record.elementId)
            drop(record);
    }
}

bool SameItem(const RouteSketchItem& a, const RouteSketchItem& b) {
    return a.elementId == b.elementId && a.flags == b.flags && a.sketchIdA == b.sketchIdA && a.sketchIdB == b.sketchIdB;
}

bool SameRecord(const RouteSketchPoint& a, const RouteSketchPoint& b) {
    return SameItem(a, b) && a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.startingSegments == b.startingSegments &&
           a.endingSegments == b.endingSegments && a.pointFlags == b.pointFlags;
}

bool SameRecord(const RouteSketchSegment& a, const RouteSketchSegment& b) {
    const TmGeTol exact(0.0, 0.0);
    const bool sameCurve = a.geometry.GetKind() == b.geometry.GetKind() &&
                           (a.geometry.AsLineSeg() ? a.geometry.AsLineSeg()->isEqualTo(*b.geometry.AsLineSeg(), exact)
                            : a.geometry.AsArc()   ? a.geometry.AsArc()->isEqualTo(*b.geometry.AsArc(), exact)
                                                   : true);
    return SameItem(a, b) && sameCurve && a.startPointId == b.startPointId && a.endPointId == b.endPointId;
}

template <class Record>
bool SameRecords(const TrmArray<Record>& a, const TrmArray<Record>& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    for (INT i = 0; i < a.GetSize(); ++i)
        if (!SameRecord(a.GetData()[i], b.GetData()[i]))
            return false;
    return true;
}

// Segments of one kind, a line or an arc, compare; another pair is told in the trace.
bool ComparableSegments(const RouteSketchSegment& written, const RouteSketchSegment& now) {
    const INT writtenKind = written.geometry.GetKind(), newKind = now.geometry.GetKind();
    TrmStringW text;
    if (writtenKind != newKind) {
        text.Format(u"Segment [%d] has been change geometry type from [%d] to [%d]", now.elementId, writtenKind,
                    newKind);
        Trace(text);
        return false;
    }
    if (newKind != kLineKind && newKind != kArcKind) {
        text.Format(u"Segment [%d] has unsupported geometry type [%d]", now.elementId, newKind);
        Trace(text);
        return false;
    }
    return true;
}

// The reference becomes the only chosen one of its category.
void ChooseOnly(TrmArray<FittingReference>& references, INT chosen) {
    for (INT i = 0; i < references.GetSize(); ++i) {
        FittingReference& reference = references.ElementAt(i);
        if (i == chosen)
            reference.kind = kChosen;
        else if (reference.kind == kChosen)
            reference.kind = 0;
    }
}

// A stream that does not read stops the load: a newer one is reported as the entity reports it,
// a damaged one as damaged, with the reader's status. Either way the run ends before anything
// is shown or written back over the route.
HRESULT RefusedStream(HRESULT status, INT number, ITrmStream* stream) {
    DWORD version = 0;
    if (TmRouteManager::IsNewerStream(number, stream, version))
        return ReportNewerRoute(version);
    ReportDamagedRoute();
    ERRRET(status);
}

}  // namespace

HRESULT trmCmdPiping::LoadRoute(ITrmStream* header, ITrmStream* geometry, ITrmStream* settings, ITrmStream* model,
                                ITrmStream* references) {
    WaitCursor wait;
    m_route.SetSketchGate(m_sketchGate);
    using Reader = HRESULT (TmRouteManager::*)(ITrmStream*);
    // The problem parts go before the model: an old model empties two of their lists.
    const struct {
        INT number;
        ITrmStream* stream;
        Reader read;
    } steps[] = {{1, header, &TmRouteManager::LoadHeader},
                 {2, geometry, &TmRouteManager::LoadGeometry},
                 {3, settings, &TmRouteManager::LoadSettings},
                 {5, references, &TmRouteManager::LoadReferences},
                 {4, model, &TmRouteManager::LoadModel}};
    // A stream the entity does not have leaves the route's defaults.
    for (const auto& step : steps) {
        if (!step.stream)
            continue;
        if (const HRESULT status = (m_route.*step.read)(step.stream); FAILED(status))
            return RefusedStream(status, step.number, step.stream);
    }
    // The route keeps only the occurrences of a sectioned bend: the parts they show are asked
    // of the host again.
    RegisterBendPieces();
    TakeOutBrokenBends();
    m_route.CheckConnectionLinks();
    RestoreNewRecords();
    m_route.GetSketchRecords(m_sketchDiff.writtenPoints, m_sketchDiff.writtenSegments);
    TakeRequestSettings();
    SyncPipelineType();
    SelectReferenceForDn();
    // The categories of every point are worked out once now, against the pipeline's categories
    // as they are today: a commit after an edit then works out those of the edited points alone.
    m_route.RebuildPointLinks();
    PlaceEditStateAtLoad();
    CheckSketchAtLoad();
    // Finishing compares the settings with these to see what the wizard changed.
    SaveSettingsSnapshot();
    return S_OK;
}

// A new route of a straight or parameter request takes its settings from the request.
void trmCmdPiping::TakeRequestSettings() {
    if (m_routeEntity && !m_newRoute)
        return;
    if (m_request.kind != kPipingStraightFromStream && m_request.kind != kPipingNewFromParams)
        return;
    PipelineSettings& settings = m_route.GetPipelineSettings();
    settings.kind = m_request.params.kind;
    if (settings.kind == 9)
        settings.Passage = m_request.params.mainSize;
    else
        settings.B = m_request.params.mainSize;
    settings.s = m_request.params.wallThickness;
    settings.minBendRadius = settings.GetMainSize();
    settings.minSegmentLength = settings.GetMainSize();
}

// A request that names its tube by Dn gets that tube, or the route's tube reference of the same
// pipeline entry (the request's Dn then names that reference).
bool trmCmdPiping::SelectReferenceForDn() {
    double& dn = m_request.params.nominalSize;
    if (dn == 0.0)
        return false;
    TrmArray<FittingCategory>& categories = m_route.GetPipelineSettings().categories;
    FittingCategory* tubes = nullptr;
    for (INT i = 0; i < categories.GetSize() && !tubes; ++i)
        if (categories.GetAt(i).code == kCategoryPipes)
            tubes = &categories.ElementAt(i);
    if (!tubes)
        return false;
    TrmArray<FittingReference>& references = tubes->references;
    for (INT i = 0; i < references.GetSize(); ++i) {
        if (references.GetAt(i).value == dn) {
            ChooseOnly(references, i);
            return true;
        }
    }
    PartSelection wanted;
    if (!m_pipelineEntries.GetAt(FindPipelineEntry(dn), wanted))
        return false;
    for (INT i = 0; i < references.GetSize(); ++i) {
        PartSelection entry;
        if (!m_pipelineEntries.GetAt(FindPipelineEntry(references.GetAt(i).value), entry) ||
            TrmKeyBits(entry.key) != TrmKeyBits(wanted.key))
            continue;
        ChooseOnly(references, i);
        dn = references.GetAt(i).value;
        return true;
    }
    return false;
}

// The edit state starts at the route frame, or where the last run of an existing route ended.
void trmCmdPiping::PlaceEditStateAtLoad() {
    m_route.GetCoordinateSystem(m_editState.origin, m_editState.axisX, m_editState.axisY, m_editState.axisZ);
    m_editState.direction = m_editState.axisX;
    if (m_newRoute)
        return;
    const RouteHeader& header = m_route.GetHeader();
    m_editState.currentIds[kCurrentPoint] = header.activePointId;
    m_editState.currentIds[kCurrentSegment] = header.activeSegmentId;
    TmRoutePoint point;
    if (m_route.GetPoint(header.activePointId, point)) {
        m_editState.origin = point.Position();
        m_editState.axisX = point.axisX;
        m_editState.axisY = point.axisY;
        m_editState.axisZ = point.axisZ;
        m_editState.direction = point.axisX;
    }
    TmRouteSegment segment;
    if (m_route.GetSegment(header.activeSegmentId, segment))
        m_editState.geometry0 = segment.geometry;
}

// The written records are kept in sketch units; a sketch deleted in the host is forgotten, so
// that the next commit builds a new one from the whole route.
void trmCmdPiping::CheckSketchAtLoad() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!document || !document->acceptsRoutes())
        return;
    PrepareSketchRecords(ScaleMatrix(), m_sketchDiff.writtenPoints, m_sketchDiff.writtenSegments);
    m_sketchBaseline = false;
    RouteHeader& header = m_route.GetHeader();
    if (header.objectId.IsNull() || !m_sketchGate)
        return;
    if (m_sketchGate->findSketch(header.objectId)) {
        KeepLoadedRecords();
        return;
    }
    header.objectId = trmWorkID();
    TrmStringW text;
    LoadResString(text, IDS_SKETCH_IS_LOST);
    gpTmContext->showMessage(text);
}

// The sketch holds the route as it was stored, and so do the written records: they stand for
// it, and the first commit after opening the route looks at what was edited since, not at the
// whole route.
void trmCmdPiping::KeepLoadedRecords() {
    std::vector<INT> points, segments;
    m_route.TakeSketchEdits(points, segments);
    m_newRecordsMoved = 1;
    m_markedPoints.clear();
    m_markedSegments.clear();
    m_sketchBaseline = true;
}

bool trmCmdPiping::SyncPipelineType() {
    PipelineSettings& settings = m_route.GetPipelineSettings();
    if (settings.kind == 0)
        return false;
    m_route.GetHeader().state |= kRouteStateSettingsRefreshed;
    if (const INT index = PipelineTypeIndex(settings.kind); index >= 0) {
        const PipelineSettings& type = m_pipelineTypes.GetData()[index];
        settings.allowedCategories = type.allowedCategories;
        settings.sizeRanges = type.sizeRanges;
        settings.name = type.name;
        settings.tableValue = type.tableValue;
        settings.typeFlags = type.typeFlags;
        const TrmArray<FittingCategory> old = settings.categories;
        settings.categories = type.categories;
        CarryChoices(old, settings.categories);
    }
    m_route.UpdateProblemFlags();
    if (m_route.GetHeader().state & kRouteStateSelectionStale) {
        m_selectionLists.first.RemoveAll();
        m_selectionLists.second.RemoveAll();
        m_route.GetHeader().state &= ~kRouteStateSelectionStale;
    }
    return true;
}

// The user's choices survive a refresh of the categories: a new reference of the same nominal
// diameter takes the old chosen flag (only the first chosen keeps it) and the old parameters.
void trmCmdPiping::CarryChoices(const TrmArray<FittingCategory>& old, TrmArray<FittingCategory>& fresh) {
    for (INT c = 0; c < fresh.GetSize(); ++c) {
        FittingCategory& category = fresh.ElementAt(c);
        const FittingCategory* previous = nullptr;
        for (INT k = 0; k < old.GetSize() && !previous; ++k)
            if (old.GetData()[k].code == category.code)
                previous = &old.GetData()[k];
        if (!previous)
            continue;
        bool carried = false;
        for (INT r = 0; r < category.references.GetSize(); ++r)
            category.references.ElementAt(r).kind = 0;
        for (INT o = 0; o < previous->references.GetSize(); ++o) {
            const FittingReference& was = previous->references.GetData()[o];
            for (INT r = 0; r < category.references.GetSize(); ++r) {
                FittingReference& now = category.references.ElementAt(r);
                if (now.value != was.value)
                    continue;
                if (was.kind && !carried) {
                    now.kind = was.kind;
                    carried = true;
                }
                ULONGLONG size = 0;
                if (was.data && SUCCEEDED(was.data->getSize(size)) && size > 0) {
                    now.data->setSize(0);
                    was.data->seek(0, kTrmSeekStart);
                    was.data->copyTo(now.data);
                }
            }
        }
        if (!carried && category.references.GetSize() > 0)
            category.references.ElementAt(0).kind = kChosen;
    }
}

void trmCmdPiping::ScaleSketchRecords(const TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                                      TrmArray<RouteSketchSegment>& segments) {
    for (INT i = 0; i < points.GetSize(); ++i)
        points.ElementAt(i).position.transformBy(matrix);
    for (INT i = 0; i < segments.GetSize(); ++i)
        segments.ElementAt(i).geometry.TransformBy(matrix);
}

void trmCmdPiping::PrepareSketchRecords(const TmGeMatrix3d& matrix, TrmArray<RouteSketchPoint>& points,
                                        TrmArray<RouteSketchSegment>& segments) {
    ScaleSketchRecords(matrix, points, segments);
    SortById(points);
    SortById(segments);
}

// A commit sends the sketch what changed since the last one. After a small edit of a route
// written before, only the records of the elements the route noted as written are made again:
// the new records are kept equal to the written ones between commits (without the marks a diff
// puts on them), so that neither making the records nor the diff reads the whole route.
HRESULT trmCmdPiping::CommitToSketch() {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    if (!m_sketchGate || !document)
        ERRRET(E_FAIL);
    SketchEdits edits;
    const bool quick = m_route.TakeSketchEdits(edits.points, edits.segments) && CanCommitEdits();
    m_editsAloneCommitted = quick;
    // A commit that ends leaves the records standing for the route, unless they are taken to be
    // changed meanwhile.
    m_sketchBaseline = true;
    if (quick) {
        RefreshEditedRecords(edits);
        DiffSketchRecords(m_sketchDiff, &edits);
        if (kCheckRouteUpdates)
            CheckEditedRecords();
    } else {
        // The new records are made afresh: what the last commit moved away need not come back.
        m_newRecordsMoved = 0;
        m_route.GetSketchRecords(m_sketchDiff.newPoints, m_sketchDiff.newSegments);
        PrepareSketchRecords(ScaleMatrix(), m_sketchDiff.newPoints, m_sketchDiff.newSegments);
        DiffSketchRecords(m_sketchDiff, nullptr);
    }
    const bool newSketch = m_route.GetHeader().objectId.IsNull();
    TmGePoint3d origin;
    TmGeVector3d x, y, z;
    m_route.GetCoordinateSystem(origin, x, y, z);
    origin.transformBy(ScaleMatrix());
    const TmGeMatrix3d frame = TmGeMatrix3d::alignCoordSys(TmGePoint3d::kOrigin, TmGeVector3d::kXAxis, TmGeVector3d::kYAxis,
                                                           TmGeVector3d::kZAxis, origin, x, y, x.crossProduct(y));
    const HWND parent = m_request.kind == kPipingStraightFromStream || !m_wizard ? gpTmContext->getMainWindow()
                                                                                 : m_wizard->Window();
    TrmStringW routeName;
    LoadResString(routeName, IDS_ROUTE_CLASS_NAME);
    const LPCWSTR caption = m_caption == routeName ? nullptr : m_caption.GetString();
    const HRESULT status =
        m_sketchGate->writeDifference(parent, frame, m_sketchDiff, m_route.GetHeader().objectId, caption);
    if (FAILED(status)) {
        m_sketchBaseline = false;
        return status;
    }
    StoreAddedSketchIds();
    if (newSketch)
        DiffAgainstWrittenRecords();
    // Built fittings and tubes follow the changed points and segments; a route may have tubes alone.
    const SketchDiff& diff = m_sketchDiff;
    const bool changed = diff.removedPoints.GetSize() || diff.changedPoints.GetSize() || diff.addedPoints.GetSize() ||
                         diff.removedSegments.GetSize() || diff.changedSegments.GetSize() ||
                         diff.addedSegments.GetSize();
    if (changed && (m_route.HasReferences() || m_route.HasLinks()) && PipingFittings())
        PipingFittings()->UpdateAfterChange(*this);
    m_sketchGate->showSketch(m_route.GetHeader().objectId, 0);
    ClearEditHistory();
    if (quick) {
        WriteEditedRecords(edits);
        KeepMarkedIds();
    } else {
        WriteAllRecords();
    }
    return status;
}

// A new sketch is sent the whole route, every element as added. The parts were built along the
// route as the written records hold it (as it was stored, when its sketch was lost), so they
// follow what changed since then, not the whole route as new: an element added is one the parts
// never saw and is left to the next build.
void trmCmdPiping::DiffAgainstWrittenRecords() {
    DropAllMarks(m_sketchDiff.newPoints);
    DropAllMarks(m_sketchDiff.newSegments);
    DiffSketchRecords(m_sketchDiff, nullptr);
}

// The last commit left the written records standing for the route as it was when the route's
// notes were last taken; a route not yet in a sketch, or written nothing, is written whole.
bool trmCmdPiping::CanCommitEdits() const {
    const SketchDiff& diff = m_sketchDiff;
    return m_sketchBaseline && !m_route.GetHeader().objectId.IsNull() &&
           (diff.writtenPoints.GetSize() > 0 || diff.writtenSegments.GetSize() > 0);
}

void trmCmdPiping::RefreshEditedRecords(SketchEdits& edits) {
    for (std::vector<INT>* ids : {&edits.points, &edits.segments}) {
        // In the records' order, which takes ids as unsigned.
        std::sort(ids->begin(), ids->end(), [](INT a, INT b) { return static_cast<UINT>(a) < static_cast<UINT>(b); });
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    RestoreNewRecords();
    SketchDiff& diff = m_sketchDiff;
    DropMarks(diff.newPoints, m_markedPoints);
    DropMarks(diff.newSegments, m_markedSegments);
    const TmGeMatrix3d scale = ScaleMatrix();
    RefreshRecords(diff.newPoints, edits.points, [&](RouteSketchPoint& p) { p.position.transformBy(scale); });
    RefreshRecords(diff.newSegments, edits.segments, [&](RouteSketchSegment& s) { s.geometry.TransformBy(scale); });
}

// The records of the ids are made again from the route, scaled by `scale`; those of elements
// gone are dropped.
template <class Record, class Scale>
void trmCmdPiping::RefreshRecords(TrmArray<Record>& records, const std::vector<INT>& ids, Scale&& scale) const {
    for (const INT id : ids) {
        Record record;
        const bool held = m_route.GetSketchRecord(id, record);
        if (held)
            scale(record);
        PutRecord(records, id, held ? &record : nullptr);
    }
}

// The written records of the edited elements become the new ones, marks and all (as a whole
// commit leaves them); the new records drop the marks again.
void trmCmdPiping::WriteEditedRecords(const SketchEdits& edits) {
    SketchDiff& diff = m_sketchDiff;
    DropMarks(diff.writtenPoints, m_markedPoints);
    DropMarks(diff.writtenSegments, m_markedSegments);
    for (const INT id : edits.points)
        PutRecord(diff.writtenPoints, id, FindSketchRecord(diff.newPoints, id));
    for (const INT id : edits.segments)
        PutRecord(diff.writtenSegments, id, FindSketchRecord(diff.newSegments, id));
    DropMarks(diff.newPoints, edits.points);
    DropMarks(diff.newSegments, edits.segments);
}

// A whole commit walked every record already: its marks go now, so that the first edit after
// it costs what it changes and not a walk of the route.
void trmCmdPiping::WriteAllRecords() {
    SketchDiff& diff = m_sketchDiff;
    DropAllMarks(diff.newPoints);
    DropAllMarks(diff.newSegments);
    diff.writtenPoints = diff.newPoints;
    diff.writtenSegments = diff.newSegments;
    m_markedPoints.clear();
    m_markedSegments.clear();
}

// The records a diff marked are those it listed as changed or added.
void trmCmdPiping::KeepMarkedIds() {
    const SketchDiff& diff = m_sketchDiff;
    const auto keep = [](std::vector<INT>& ids, const TrmArray<INT>& changed, const TrmArray<INT>& added) {
        ids.assign(changed.GetData(), changed.GetData() + changed.GetSize());
        ids.insert(ids.end(), added.GetData(), added.GetData() + added.GetSize());
    };
    keep(m_markedPoints, diff.changedPoints, diff.addedPoints);
    keep(m_markedSegments, diff.changedSegments, diff.addedSegments);
}

// Debug builds: the quick diff is what the whole one makes of the same written records.
void trmCmdPiping::CheckEditedRecords() {
    SketchDiff whole;
    whole.writtenPoints = m_sketchDiff.writtenPoints;
    whole.writtenSegments = m_sketchDiff.writtenSegments;
    m_route.GetSketchRecords(whole.newPoints, whole.newSegments);
    PrepareSketchRecords(ScaleMatrix(), whole.newPoints, whole.newSegments);
    DiffSketchRecords(whole, nullptr);
    const SketchDiff& quick = m_sketchDiff;
    if (!SameRecords(whole.newPoints, quick.newPoints) || !SameRecords(whole.newSegments, quick.newSegments))
        RouteUpdateMismatch("the sketch records");
    const std::pair<const TrmArray<INT>*, const TrmArray<INT>*> lists[] = {
        {&whole.removedPoints, &quick.removedPoints},     {&whole.changedPoints, &quick.changedPoints},
        {&whole.addedPoints, &quick.addedPoints},         {&whole.removedSegments, &quick.removedSegments},
        {&whole.changedSegments, &quick.changedSegments}, {&whole.addedSegments, &quick.addedSegments}};
    for (const auto& [a, b] : lists)
        if (*a != *b)
            RouteUpdateMismatch("the sketch difference");
}

void trmCmdPiping::RestoreNewRecords() {
    if (!m_newRecordsMoved)
        return;
    m_newRecordsMoved = 0;
    m_sketchDiff.newPoints = m_sketchDiff.writtenPoints;
    m_sketchDiff.newSegments = m_sketchDiff.writtenSegments;
}

SketchDiff& trmCmdPiping::Sketch() {
    RestoreNewRecords();
    // Whoever takes the records may change them: the next commit diffs the whole route.
    m_sketchBaseline = false;
    return m_sketchDiff;
}

// Every added element keeps the host ids the gate gave it, not only the trailing run of points
// (which is all new points while ids only grow, but need not stay so). The new records hold
// these ids already: storing them in the route is no edit for the next commit to look at.
void trmCmdPiping::StoreAddedSketchIds() {
    const SketchDiff& diff = m_sketchDiff;
    const UnnotedRouteWrites recordsHoldThem(m_route.GetGeometry());
    for (INT i = 0; i < diff.addedPoints.GetSize(); ++i) {
        const RouteSketchPoint* point = FindSketchRecord(diff.newPoints, diff.addedPoints.GetData()[i]);
        if (point && (point->flags & kSketchItemAdded))
            m_route.SetPointSketchIds(point->elementId, point->sketchIdA, point->sketchIdB);
    }
    for (INT i = 0; i < diff.addedSegments.GetSize(); ++i) {
        const RouteSketchSegment* segment = FindSketchRecord(diff.newSegments, diff.addedSegments.GetData()[i]);
        if (segment && (segment->flags & kSketchItemAdded))
            m_route.SetSegmentSketchIds(segment->elementId, segment->sketchIdA, segment->sketchIdB);
    }
}

bool trmCmdPiping::DiffSketchRecords() {
    return DiffSketchRecords(m_sketchDiff, nullptr);
}

// The whole diff walks both record lists; one of edited elements looks only at their records.
bool trmCmdPiping::DiffSketchRecords(SketchDiff& diff, const SketchEdits* edits) {
    for (TrmArray<INT>* list : {&diff.removedPoints, &diff.changedPoints, &diff.addedPoints, &diff.removedSegments,
                                &diff.changedSegments, &diff.addedSegments})
        list->RemoveAll();
    const bool nothingWritten = diff.writtenPoints.GetSize() == 0 && diff.writtenSegments.GetSize() == 0;
    if (nothingWritten || m_route.GetHeader().objectId.IsNull()) {
        for (INT i = 0; i < diff.newPoints.GetSize(); ++i) {
            diff.newPoints.ElementAt(i).flags |= kSketchItemAdded;
            diff.addedPoints.Add(diff.newPoints.GetData()[i].elementId);
        }
        for (INT i = 0; i < diff.newSegments.GetSize(); ++i) {
            diff.newSegments.ElementAt(i).flags |= kSketchItemAdded;
            diff.addedSegments.Add(diff.newSegments.GetData()[i].elementId);
        }
        return true;
    }
    DiffPoints(diff, edits ? &edits->points : nullptr);
    DiffSegments(diff, edits ? &edits->segments : nullptr);
    return true;
}

void trmCmdPiping::DiffPoints(SketchDiff& diff, const std::vector<INT>* ids) {
    const TmGeTol tolerance(kSketchTolerance, kSketchTolerance);
    ForEachPair(diff.writtenPoints, diff.newPoints, ids, [&](const RouteSketchPoint& written, RouteSketchPoint* now) {
        if (!now) {
            diff.removedPoints.Add(written.elementId);
        } else if (!now->position.isEqualTo(written.position, tolerance)) {
            now->flags |= kSketchItemMoved;
            diff.changedPoints.Add(now->elementId);
        } else if (!SameTopFlag(now->flags, written.flags)) {
            now->flags |= kSketchItemStateChanged;
            diff.changedPoints.Add(now->elementId);
        }
    });
    ForEachPair(diff.newPoints, diff.writtenPoints, ids, [&](RouteSketchPoint& now, const RouteSketchPoint* written) {
        if (written)
            return;
        now.flags |= kSketchItemAdded;
        diff.addedPoints.Add(now.elementId);
    });
}

void trmCmdPiping::DiffSegments(SketchDiff& diff, const std::vector<INT>* ids) {
    ForEachPair(diff.writtenSegments, diff.newSegments, ids,
                [&](const RouteSketchSegment& written, RouteSketchSegment* now) {
                    if (!now) {
                        diff.removedSegments.Add(written.elementId);
                    } else if (!ComparableSegments(written, *now)) {
                        return;
                    } else if (!SameCurve(now->geometry, written.geometry)) {
                        now->flags |= kSketchItemMoved;
                        diff.changedSegments.Add(now->elementId);
                    } else if (!SameTopFlag(now->flags, written.flags)) {
                        now->flags |= kSketchItemStateChanged;
                        diff.changedSegments.Add(now->elementId);
                    }
                });
    ForEachPair(diff.newSegments, diff.writtenSegments, ids,
                [&](RouteSketchSegment& now, const RouteSketchSegment* written) {
                    if (!written) {
                        now.flags |= kSketchItemAdded;
                        diff.addedSegments.Add(now.elementId);
                        return;
                    }
                    if (written->startPointId == now.startPointId && written->endPointId == now.endPointId)
                        return;
                    // Other end points: the host sketch gets the segment anew.
                    INT changed = -1;
                    if (diff.changedSegments.Find(now.elementId, changed))
                        diff.changedSegments.RemoveAt(changed);
                    now.flags = (now.flags & ~kSketchItemMoved) | kSketchItemAdded;
                    diff.removedSegments.Add(now.elementId);
                    diff.addedSegments.Add(now.elementId);
                });
}
