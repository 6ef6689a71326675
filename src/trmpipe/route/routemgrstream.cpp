// The five route streams: header 1.1, geometry 2.1, pipeline settings 2.1, model 2.3 and
// problem lists 1.4, each one version block; readers take every older version they know.
#include "routemgr.h"

#include <optional>
#include <vector>

#include "routecheck.h"
#include "tmtyp/objmanager.h"
#include "win/time.h"

namespace {

// Turns the route manager's data into five separate streams and back, each stream one block whose
// fields follow one another without tags, so each writer and its reader must keep the same field
// order. A load refuses a higher major number than its constant here, while minor numbers switch
// on fields added later. Later loads lean on earlier ones: the model read changes flags of points
// from the geometry, takes joint limits from the settings, and asks m_erasedMisplaced, which the
// problem lists fill. Geometry, settings and problem lists therefore have to be loaded before the
// model.
constexpr WORD kHeaderMajor = 1, kHeaderMinor = 1;
constexpr WORD kGeometryMajor = 2, kGeometryMinor = 1;
constexpr WORD kSettingsMajor = 2, kSettingsMinor = 1;
constexpr WORD kModelMajor = 2, kModelMinor = 3;
constexpr WORD kProblemsMajor = 1, kProblemsMinor = 4;
// The category ReadPartPlacements gives to the part references it makes, since a placement record
// stores no category of its own.
constexpr INT kPartPlacementCategory = 40;

// False for a null id, and false for any id while there is no object manager. A model read without
// the manager would therefore treat its tubes, links and part records as belonging to erased
// objects.
bool ObjectExists(const trmWorkID& id) {
    return !id.IsNull() && gpTmObjManager && gpTmObjManager->getObject(id);
}

// Clears the id in place, so that the record around it survives with an empty reference instead of
// one to an erased object.
void NullIfGone(trmWorkID& id) {
    if (!ObjectExists(id))
        id.setNull();
}

// ---------------------------------------------------------------------------------------------
// Value helpers

HRESULT WriteId(ITrmStream* s, const trmWorkID& id) {
    return s->writeWorkID(id, true);
}

// Counts are read through an unsigned value and then cast. A stored 0xFFFFFFFF becomes -1, and the
// loops that run while i < count then make no pass, just as for an empty list.
HRESULT ReadCount(ITrmStream* s, INT& count) {
    UINT value = 0;
    const HRESULT status = s->readInt(value);
    count = static_cast<INT>(value);
    return status;
}

// Stores a time as sixteen bytes, low byte first, whatever the machine's own byte order. The year
// 2024 is 0x07E8 and goes out as E8 07. The words stand in SYSTEMTIME's member order, with the day
// of the week before the day, and ReadTime relies on that order.
HRESULT WriteTime(ITrmStream* s, const SYSTEMTIME& time) {
    const WORD words[8] = {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                           time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
    BYTE bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    return s->writeBytes(bytes, sizeof bytes);
}

// Puts the words together from byte pairs, so E8 07 gives 0xE8 | 0x07 << 8 = 0x07E8 = 2024. A byte
// array of another length than sixteen is no error: the successful status is returned and the time
// keeps the value it had.
HRESULT ReadTime(ITrmStream* s, SYSTEMTIME& time) {
    TrmArray<BYTE> bytes;
    const HRESULT status = s->readBytes(bytes);
    if (status < 0 || bytes.GetSize() != 16)
        return status;
    WORD words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = static_cast<WORD>(bytes.GetAt(2 * i) | (bytes.GetAt(2 * i + 1) << 8));
    time = SYSTEMTIME{words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
    return status;
}

// The count of a table, then each of its records as `write` puts it, in key order, up to the
// first failure.
template <class Table, class Write>
HRESULT WriteTable(ITrmStream* s, const Table& table, Write&& write) {
    // Only the count and the records go out, not the keys. The readers work the key out again from
    // the record, for example from its point id, so a record must carry what its key is made of.
    ROUTE_CHECK(s->writeInt(table.GetCount()));
    // Sorted entries make the order of the records depend on the keys alone, so that the same
    // table is written in the same order at each save.
    for (const auto& [key, record] : TrmSortedEntries(table)) {
        if (const HRESULT status = write(*record); status < 0)
            return status;
    }
    return S_OK;
}

// Writes the entries as they stand, without asking whether their objects still exist; that test
// belongs to the read.
HRESULT WriteEntries(ITrmStream* s, const TrmArray<RouteObjectEntry>& entries) {
    ROUTE_CHECK(s->writeInt(entries.GetSize()));
    for (INT i = 0; i < entries.GetSize(); ++i) {
        ROUTE_CHECK(WriteId(s, entries.GetData()[i].objectId));
        ROUTE_CHECK(s->writeInt(entries.GetData()[i].code));
    }
    return S_OK;
}

// Entries whose object is gone from the document are dropped when `checked`.
HRESULT ReadEntries(ITrmStream* s, TrmArray<RouteObjectEntry>& entries, bool checked) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteObjectEntry entry;
        ROUTE_CHECK(s->readWorkID(entry.objectId));
        ROUTE_CHECK(s->readInt(entry.code));
        // Both fields are read before the test, so a dropped entry still moves the stream on to
        // the next one. Kept entries are appended, and the caller has to pass a list that is
        // already empty.
        if (!checked || ObjectExists(entry.objectId))
            entries.Add(entry);
    }
    return S_OK;
}

// The count goes first because ReadInts has no other way to know where the list ends; an empty
// list is a single 0.
HRESULT WriteInts(ITrmStream* s, const TrmArray<INT>& values) {
    ROUTE_CHECK(s->writeInt(values.GetSize()));
    for (INT i = 0; i < values.GetSize(); ++i)
        ROUTE_CHECK(s->writeInt(values.GetData()[i]));
    return S_OK;
}

// Appends to what the array holds, so callers pass a fresh array or one reset beforehand.
HRESULT ReadInts(ITrmStream* s, TrmArray<INT>& values) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        INT value = 0;
        ROUTE_CHECK(s->readInt(value));
        values.Add(value);
    }
    return S_OK;
}

// The full form, with diameter and segment id, is for the ports of fittings. The port of a
// connection link is written without them, and the reader must pass the same value of full or it
// would take the entry count from the wrong place.
HRESULT WritePort(ITrmStream* s, const RoutePort& port, bool full) {
    ROUTE_CHECK(s->writePoint(port.position));
    ROUTE_CHECK(s->writeVector(port.direction));
    if (full) {
        ROUTE_CHECK(s->writeDouble(port.portDiameter));
        ROUTE_CHECK(s->writeInt(port.portSegmentId));
    }
    ROUTE_CHECK(WriteEntries(s, port.attachedObjects));
    return WriteId(s, port.tubeObjectId);
}

// Attached objects are read unchecked, so entries of erased objects stay in the list here.
// CleanPort then clears their ids, which keeps the number of entries and their codes as stored.
HRESULT ReadPort(ITrmStream* s, RoutePort& port, bool full) {
    ROUTE_CHECK(s->readPoint(port.position));
    ROUTE_CHECK(s->readVector(port.direction));
    if (full) {
        ROUTE_CHECK(s->readDouble(port.portDiameter));
        ROUTE_CHECK(s->readInt(port.portSegmentId));
    }
    ROUTE_CHECK(ReadEntries(s, port.attachedObjects, false));
    return s->readWorkID(port.tubeObjectId);
}

// Clears references to erased objects but removes no entry. It is called after the port has been
// read, and for fittings only on the ports that were really stored in the placement.
void CleanPort(RoutePort& port) {
    NullIfGone(port.tubeObjectId);
    for (INT i = 0; i < port.attachedObjects.GetSize(); ++i)
        NullIfGone(port.attachedObjects.GetData()[i].objectId);
}

// A plane is kept as one point and its normal. Directions inside the plane are not stored, so
// nothing may count on getting the same ones back after a load.
HRESULT WritePlane(ITrmStream* s, const TmGePlane& plane) {
    ROUTE_CHECK(s->writePoint(plane.pointOnPlane()));
    return s->writeVector(plane.normal());
}

// Reads into locals first, so the caller's plane changes only once both the point and the normal
// have been read.
HRESULT ReadPlane(ITrmStream* s, TmGePlane& plane) {
    TmGePoint3d point;
    TmGeVector3d normal;
    ROUTE_CHECK(s->readPoint(point));
    ROUTE_CHECK(s->readVector(normal));
    plane = TmGePlane(point, normal);
    return S_OK;
}

// The placement service and a memory stream, made once per reader or writer.
struct PlacementTools {
    // Either member may stay empty: the service when there is no object manager, when the object
    // can't be made or when it lacks the interface, the stream when its creation fails. Users test
    // both members before use.
    PlacementTools() {
        if (gpTmObjManager) {
            TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
            if (object.p)
                service = static_cast<IUnknown*>(object.p);
        }
        // The stream arrives with a reference owned by this function. The holder is given the
        // pointer first and that reference is released afterwards; in the other order the stream
        // could be destroyed before the holder had it.
        ITrmStream* created = nullptr;
        if (trmCreateStream(&created, 0) >= 0 && created) {
            memory = created;
            created->Release();
        }
    }

    TComQIPtr<ITmPlacementService> service;
    TmStreamHolder memory;
};

}  // namespace

// Tells whether a stream, numbered from 1 to 5, comes from a newer major version than this code
// reads. The version is packed with the major number in the high word, so 2.3 gives 0x00020003. It
// is set for older streams too, but left untouched when the number, the stream or the read fails,
// and the answer is then false.
bool TmRouteManager::IsNewerStream(INT number, ITrmStream* stream, DWORD& version) {
    static constexpr WORD kNewestMajor[] = {kHeaderMajor, kGeometryMajor, kSettingsMajor, kModelMajor, kProblemsMajor};
    WORD major = 0, minor = 0;
    if (number < 1 || number > 5 || !stream || FAILED(stream->seek(0, kTrmSeekStart)) ||
        FAILED(stream->readVersion(major, minor)))
        return false;
    // Puts the position back to the start, so that asking for the version leaves the stream ready
    // to be read from its beginning.
    stream->seek(0, kTrmSeekStart);
    version = (static_cast<DWORD>(major) << 16) | minor;
    // Only the major number counts. A header of version 1.9 is not newer in this sense, while one
    // of 2.0 is. The array starts at 0 and the stream numbers at 1, hence the subtraction.
    return major > kNewestMajor[number - 1];
}

// ---------------------------------------------------------------------------------------------
// Stream 1: header

HRESULT TmRouteManager::SaveHeader(ITrmStream* stream) {
    // Saving also changes the header in memory: the modified time is renewed at each save, and the
    // creation time is set once.
    if (!stream)
        ERRRET(E_FAIL);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // A zero year and month mean that the route has no creation time yet. Once stamped, the time
    // is carried from load to save and no longer replaced. GetSystemTime gives UTC, so both times
    // are free of the local time zone.
    if (header.created.wYear == 0 && header.created.wMonth == 0)
        header.created = now;
    header.modified = now;
    ROUTE_CHECK(stream->beginBlock(kHeaderMajor, kHeaderMinor));
    ROUTE_CHECK(WriteId(stream, header.objectId));
    ROUTE_CHECK(stream->writeInt(static_cast<INT>(header.state)));
    ROUTE_CHECK(stream->writeInt(header.activePointId));
    ROUTE_CHECK(stream->writeInt(header.activeSegmentId));
    ROUTE_CHECK(stream->writeInt(header.wizardPage));
    ROUTE_CHECK(WriteTime(stream, header.created));
    ROUTE_CHECK(WriteTime(stream, header.modified));
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadHeader(ITrmStream* stream) {
    // The reset comes before any test, so a missing or refused stream leaves a default header and
    // not the one of a route loaded earlier.
    header = RouteHeader();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->seek(0, kTrmSeekStart));
    ROUTE_CHECK(stream->readVersion(major, minor));
    if (major > kHeaderMajor)
        ERRRET(E_FAIL);
    // Major 0 is taken as a stream without content: the load succeeds and the defaults stand. The
    // geometry, settings, model and problem list loads treat it the same way.
    if (major == 0)
        return S_OK;
    ROUTE_CHECK(stream->readWorkID(header.objectId));
    ROUTE_CHECK(stream->readInt(header.state));
    ROUTE_CHECK(stream->readInt(header.activePointId));
    ROUTE_CHECK(stream->readInt(header.activeSegmentId));
    ROUTE_CHECK(stream->readInt(header.wizardPage));
    ROUTE_CHECK(ReadTime(stream, header.created));
    ROUTE_CHECK(ReadTime(stream, header.modified));
    ROUTE_CHECK(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 2: geometry

HRESULT TmRouteManager::SaveGeometry(ITrmStream* stream, trmGeomEntArray& drawables) {
    // Besides writing the stream, the save fills this array with the segment curves in world
    // coordinates. It is emptied first, so that even a failed save doesn't hand back curves from
    // an earlier call.
    drawables.RemoveAll();
    if (!stream)
        ERRRET(E_FAIL);
    ROUTE_CHECK(stream->beginBlock(kGeometryMajor, kGeometryMinor));
    ROUTE_CHECK(stream->writePoint(geometry.origin));
    ROUTE_CHECK(stream->writeVector(geometry.axisX));
    ROUTE_CHECK(stream->writeVector(geometry.axisY));
    ROUTE_CHECK(stream->writeVector(geometry.axisZ));
    ROUTE_CHECK(stream->writeInt(geometry.nextId));
    // A point's lists of starting and ending segments are not written. They follow from the point
    // ids in the segments, and the read builds them again.
    ROUTE_CHECK(WriteTable(stream, geometry.points, [&](const TmRoutePoint& point) -> HRESULT {
        ROUTE_CHECK(stream->writeInt(point.id));
        ROUTE_CHECK(trmWriteGeomEnt(stream, point.geometry));
        ROUTE_CHECK(stream->writeInt(static_cast<INT>(point.flags)));
        ROUTE_CHECK(stream->writeVector(point.axisX));
        ROUTE_CHECK(stream->writeVector(point.axisY));
        ROUTE_CHECK(stream->writeVector(point.axisZ));
        ROUTE_CHECK(WriteId(stream, point.sketchIdB));
        return WriteId(stream, point.sketchIdA);
    }));
    ROUTE_CHECK(WriteTable(stream, geometry.segments, [&](const TmRouteSegment& segment) -> HRESULT {
        ROUTE_CHECK(stream->writeInt(segment.id));
        ROUTE_CHECK(trmWriteGeomEnt(stream, segment.geometry));
        ROUTE_CHECK(stream->writeInt(static_cast<INT>(segment.flags)));
        ROUTE_CHECK(stream->writeInt(segment.startPointId));
        ROUTE_CHECK(stream->writeInt(segment.endPointId));
        ROUTE_CHECK(WriteId(stream, segment.sketchIdB));
        const HRESULT written = WriteId(stream, segment.sketchIdA);
        // The curve is moved to world coordinates in a copy, because the stored segment must stay
        // in the route's own frame. Points put nothing into the array, and a segment whose last id
        // failed to write is left out.
        if (written >= 0) {
            trmGeomEnt world(segment.geometry);
            TransformPoint(world, kRouteToWorld);
            drawables.Add(world);
        }
        return written;
    }));
    // One colour is set for the whole array, after the last curve has been added. Highlighted or
    // locked segments thus get the plain route colour here, whatever their flags say.
    drawables.setColor(RouteDisplayColour(kRouteColourPlain));
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadGeometry(ITrmStream* stream) {
    // Only points and segments are emptied. The origin, the axes and the next id keep their
    // earlier values until the block overwrites them, so a stream of major 0 leaves the frame as
    // it was.
    geometry.points.RemoveAll();
    geometry.segments.RemoveAll();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->seek(0, kTrmSeekStart));
    ROUTE_CHECK(stream->readVersion(major, minor));
    if (major > kGeometryMajor)
        ERRRET(E_FAIL);
    if (major != 0)
        ROUTE_CHECK(ReadGeometryBlock(stream, major));
    // Runs after the block because the origin and axes have only then been read, and it runs for a
    // stream of major 0 as well. Work that transforms points between route and world has to wait
    // for it.
    RebuildFrameMatrices();
    return S_OK;
}

HRESULT TmRouteManager::ReadGeometryBlock(ITrmStream* stream, WORD major) {
    // Major 2 added the second sketch id to points and segments and dropped two values from
    // points. This one flag covers both differences.
    const bool current = major >= 2;
    ROUTE_CHECK(stream->readPoint(geometry.origin));
    ROUTE_CHECK(stream->readVector(geometry.axisX));
    ROUTE_CHECK(stream->readVector(geometry.axisY));
    ROUTE_CHECK(stream->readVector(geometry.axisZ));
    ROUTE_CHECK(stream->readInt(geometry.nextId));
    INT count = 0;
    ROUTE_CHECK(ReadCount(stream, count));
    for (INT i = 0; i < count; ++i) {
        TmRoutePoint point;
        ROUTE_CHECK(stream->readInt(point.id));
        ROUTE_CHECK(trmReadGeomEnt(stream, point.geometry));
        ROUTE_CHECK(stream->readInt(point.flags));
        // A point of major 1 holds an integer and a double between its flags and its axes that are
        // no longer used. They still have to be read, or the axes would be taken from the wrong
        // bytes.
        if (!current) {
            INT dropped = 0;
            double droppedValue = 0.0;
            ROUTE_CHECK(stream->readInt(dropped));
            ROUTE_CHECK(stream->readDouble(droppedValue));
        }
        ROUTE_CHECK(stream->readVector(point.axisX));
        ROUTE_CHECK(stream->readVector(point.axisY));
        ROUTE_CHECK(stream->readVector(point.axisZ));
        ROUTE_CHECK(stream->readWorkID(point.sketchIdB));
        if (current)
            ROUTE_CHECK(stream->readWorkID(point.sketchIdA));
        // The edit marks belong to an edit in progress. The save writes the flags unmasked, so
        // they are taken off here, and a loaded route starts without elements marked as being
        // edited.
        point.flags &= ~(kRouteElementEditMark1 | kRouteElementEditMark2);
        // Points are stored by their own id, and have to be complete in the table before the
        // segments are read, which look up their ends in it.
        geometry.points.SetAt(point.id, point);
    }
    ROUTE_CHECK(ReadCount(stream, count));
    for (INT i = 0; i < count; ++i) {
        TmRouteSegment segment;
        ROUTE_CHECK(stream->readInt(segment.id));
        ROUTE_CHECK(trmReadGeomEnt(stream, segment.geometry));
        ROUTE_CHECK(stream->readInt(segment.flags));
        ROUTE_CHECK(stream->readInt(segment.startPointId));
        ROUTE_CHECK(stream->readInt(segment.endPointId));
        ROUTE_CHECK(stream->readWorkID(segment.sketchIdB));
        if (current)
            ROUTE_CHECK(stream->readWorkID(segment.sketchIdA));
        segment.flags &= ~(kRouteElementEditMark1 | kRouteElementEditMark2);
        geometry.segments.SetAt(segment.id, segment);
        // Restores the links from points to segments that the stream leaves out. A segment from
        // point 3 to point 5 is added to the starting list of 3 and the ending list of 5. If an
        // end id is unknown, that link is skipped and the segment itself stays.
        if (TmRoutePoint* start = geometry.points.PLookup(segment.startPointId))
            start->startingSegments.Add(segment.id);
        if (TmRoutePoint* end = geometry.points.PLookup(segment.endPointId))
            end->endingSegments.Add(segment.id);
    }
    ROUTE_CHECK(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 3: pipeline settings

HRESULT TmRouteManager::SaveSettings(ITrmStream* stream) {
    if (!stream)
        ERRRET(E_FAIL);
    const PipelineSettings& p = settings;
    ROUTE_CHECK(stream->beginBlock(kSettingsMajor, kSettingsMinor));
    ROUTE_CHECK(stream->writeInt(p.kind));
    // The order inside these braces is the stream's layout. ReadSettingsBlock lists the same
    // members in the same order, so a change to one list needs the same change in the other, and a
    // new version number.
    for (const double value : {p.B, p.s, p.minBendRadius, p.minSegmentLength, p.l_min, p.Lmax})
        ROUTE_CHECK(stream->writeDouble(value));
    for (const INT value : {p.Tube_Type, p.Tube_Series, p.tubeInt2, p.tubeInt3, p.tubeInt4, p.tubeInt5, p.tubeInt6})
        ROUTE_CHECK(stream->writeInt(value));
    ROUTE_CHECK(stream->writeInt(p.categories.GetSize()));
    for (INT c = 0; c < p.categories.GetSize(); ++c) {
        const FittingCategory& category = p.categories.GetData()[c];
        ROUTE_CHECK(stream->writeInt(category.code));
        // The count stands before the rows in the stream, so the rows that will be written are
        // counted in a first pass. Each comparison adds 0 or 1: rows of kinds 1, 3 and 2 give 2.
        INT persisted = 0;
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            const INT kind = category.references.GetData()[r].kind;
            persisted += kind == 1 || kind == 2;
        }
        ROUTE_CHECK(stream->writeInt(persisted));
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            const FittingReference& row = category.references.GetData()[r];
            // This must be the same test as in the count above. If the two differed, the reader
            // would take a row for the next category or the other way round.
            if (row.kind != 1 && row.kind != 2)
                continue;
            ROUTE_CHECK(stream->writeInt(row.kind));
            ROUTE_CHECK(stream->writeDouble(row.value));
            ROUTE_CHECK(stream->writeStream(row.data));
        }
    }
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadSettings(ITrmStream* stream) {
    // Starts from default settings, so that categories of an earlier route can't mix with those
    // appended by the read.
    settings = PipelineSettings();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->seek(0, kTrmSeekStart));
    ROUTE_CHECK(stream->readVersion(major, minor));
    if (major > kSettingsMajor)
        ERRRET(E_FAIL);
    if (major == 0)
        return S_OK;
    return ReadSettingsBlock(stream, major);
}

HRESULT TmRouteManager::ReadSettingsBlock(ITrmStream* stream, WORD major) {
    PipelineSettings& p = settings;
    ROUTE_CHECK(stream->readInt(p.kind));
    for (double* value : {&p.B, &p.s, &p.minBendRadius, &p.minSegmentLength, &p.l_min, &p.Lmax})
        ROUTE_CHECK(stream->readDouble(*value));
    for (INT* value : {&p.Tube_Type, &p.Tube_Series, &p.tubeInt2, &p.tubeInt3, &p.tubeInt4, &p.tubeInt5, &p.tubeInt6})
        ROUTE_CHECK(stream->readInt(*value));
    INT categories = 0;
    ROUTE_CHECK(ReadCount(stream, categories));
    for (INT c = 0; c < categories; ++c) {
        FittingCategory category;
        ROUTE_CHECK(stream->readInt(category.code));
        INT rows = 0;
        ROUTE_CHECK(ReadCount(stream, rows));
        for (INT r = 0; r < rows; ++r) {
            FittingReference row;
            // The category code is stored once, with the category, and not in its rows. Each row
            // gets it back here.
            row.categoryCode = category.code;
            ROUTE_CHECK(stream->readInt(row.kind));
            ROUTE_CHECK(stream->readDouble(row.value));
            // Rows of major 1 end after the value; the data stream came with major 2, and an older
            // row keeps its data member as constructed.
            if (major >= 2)
                ROUTE_CHECK(stream->readStream(row.data));
            category.references.Add(row);
        }
        p.categories.Add(category);
    }
    ROUTE_CHECK(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 4: model

HRESULT TmRouteManager::SaveModel(ITrmStream* stream) {
    if (!stream)
        ERRRET(E_FAIL);
    // The sections carry no marks of their own, so their order here is the format. ReadModelBlock
    // reads them in the same order, and a new section can only go behind the last one, under a
    // higher minor number.
    ROUTE_CHECK(stream->beginBlock(kModelMajor, kModelMinor));
    ROUTE_CHECK(WriteFittings(stream));
    ROUTE_CHECK(WriteTubes(stream));
    ROUTE_CHECK(WriteLinks(stream));
    ROUTE_CHECK(stream->writeByte(references.fittingsSuppressed ? 1 : 0));
    ROUTE_CHECK(WriteBends(stream));
    ROUTE_CHECK(WriteJoints(stream));
    ROUTE_CHECK(WritePartPlacements(stream));
    ROUTE_CHECK(WritePartData(stream));
    ROUTE_CHECK(WritePartLinks(stream));
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

// The route's fittings in point order, then the placements of those the host erased at points
// that still stand without a fitting.
HRESULT TmRouteManager::WriteFittings(ITrmStream* s) {
    const auto write = [&](const FittingPlacement& fitting) -> HRESULT {
        ROUTE_CHECK(WriteId(s, fitting.objectId));
        ROUTE_CHECK(s->writeInt(fitting.pointId));
        ROUTE_CHECK(s->writeInt(fitting.category));
        // By default a fitting writes its full set of port slots. A pass-through category writes
        // only as many as the catalogue gives it, at most the number of slots, so a count of 2
        // writes two ports. The number goes out first and the reader follows it, not the
        // catalogue.
        INT ports = kFittingPortSlots;
        if (IsPassThroughCategory(catalogue, fitting.category))
            ports = std::min(FittingPortCount(catalogue, fitting.category), kFittingPortSlots);
        ROUTE_CHECK(s->writeInt(ports));
        for (INT i = 0; i < ports; ++i)
            ROUTE_CHECK(WritePort(s, fitting.ports[i], true));
        return s->writeWorkIDArray(fitting.objectIds);
    };
    // The erased placements are chosen before anything is written, because the count in front must
    // cover both groups. One is kept only if its point still exists and has no new fitting, which
    // also keeps two records from being written for the same point.
    std::vector<const FittingPlacement*> erased;
    for (const auto& [pointId, fitting] : TrmSortedEntries(references.erasedFittings)) {
        if (FindPoint(*pointId) && !references.fittings.Contains(*pointId))
            erased.push_back(fitting);
    }
    // The reader gets one list without a division between the groups. It finds the erased ones
    // again by testing whether their objects exist.
    ROUTE_CHECK(s->writeInt(references.fittings.GetCount() + static_cast<INT>(erased.size())));
    for (const auto& [pointId, fitting] : TrmSortedEntries(references.fittings))
        ROUTE_CHECK(write(*fitting));
    for (const FittingPlacement* fitting : erased)
        ROUTE_CHECK(write(*fitting));
    return S_OK;
}

// The route's tubes in key order, then the records of those the host erased whose runs still
// stand.
HRESULT TmRouteManager::WriteTubes(ITrmStream* s) {
    const auto write = [&](const RouteTube& tube) -> HRESULT {
        ROUTE_CHECK(WriteId(s, tube.objectId));
        for (const INT value : tube.key.values)
            ROUTE_CHECK(s->writeInt(value));
        return s->writeWorkIDArray(tube.partIds);
    };
    // Holds pointers into the erased tubes' array, so that array must not change until the last
    // record is written.
    std::vector<const RouteTube*> erased;
    for (INT i = 0; i < references.erasedTubes.GetSize(); ++i) {
        const RouteTube& record = references.erasedTubes.ElementAt(i);
        // RebuildTubePath works on a tube it may change, so it gets a copy, and the record goes
        // out as it was stored. Here only its result matters: a tube whose path can't be rebuilt
        // is left out.
        RouteTube run = record;
        if (RebuildTubePath(run))
            erased.push_back(&record);
    }
    ROUTE_CHECK(s->writeInt(references.tubes.GetCount() + static_cast<INT>(erased.size())));
    for (const auto& [key, tube] : TrmSortedEntries(references.tubes))
        ROUTE_CHECK(write(*tube));
    for (const RouteTube* tube : erased)
        ROUTE_CHECK(write(*tube));
    return S_OK;
}

// Writes the links whose equipment was found at load or that were added since. Those that
// ReadLinks put aside in m_linksToGoneEquipment are not part of this list.
HRESULT TmRouteManager::WriteLinks(ITrmStream* s) {
    ROUTE_CHECK(s->writeInt(references.links.GetSize()));
    for (INT i = 0; i < references.links.GetSize(); ++i) {
        const RouteConnectionLink& link = references.links.GetData()[i];
        ROUTE_CHECK(WriteId(s, link.objectId));
        ROUTE_CHECK(s->writeInt(link.kind));
        ROUTE_CHECK(s->writeInt(link.pointId));
        ROUTE_CHECK(s->writeInt(link.connectionIndex));
        ROUTE_CHECK(WritePort(s, link.port, false));
    }
    return S_OK;
}

// The section count is written ahead of the pieces and drives both loops, so bend.sections must
// hold at least that many pieces. It has to be kept in step by whoever adds or removes one.
HRESULT TmRouteManager::WriteBends(ITrmStream* s) {
    return WriteTable(s, references.bends, [&](const AssembledBendSettings& bend) -> HRESULT {
        for (const INT value : {bend.pointId, bend.segmentId1, bend.segmentId2, bend.bendType})
            ROUTE_CHECK(s->writeInt(value));
        ROUTE_CHECK(WriteId(s, bend.partId));
        ROUTE_CHECK(s->writeString(bend.subAssemblyName));
        for (const double value : {bend.outerDiameter, bend.wallThickness, bend.bendRadius, bend.overallAngle, bend.trimAngle1, bend.trimAngle2})
            ROUTE_CHECK(s->writeDouble(value));
        ROUTE_CHECK(s->writeInt(bend.sectionCount));
        ROUTE_CHECK(WriteId(s, bend.firstObjectId));
        ROUTE_CHECK(WriteId(s, bend.secondObjectId));
        ROUTE_CHECK(WritePlane(s, bend.plane0));
        ROUTE_CHECK(WritePlane(s, bend.plane1));
        ROUTE_CHECK(s->writeWorkIDArray(bend.idList0));
        ROUTE_CHECK(s->writeWorkIDArray(bend.idList1));
        for (INT i = 0; i < bend.sectionCount; ++i) {
            const BendPiece piece = bend.sections.GetAt(i);
            ROUTE_CHECK(WriteId(s, piece.partId));
            ROUTE_CHECK(s->writeDouble(piece.angle));
            ROUTE_CHECK(s->writeDouble(piece.length));
        }
        return S_OK;
    });
}

// The tube's diameter and wall thickness and the two upper limits for the lining are not written,
// because ReadJoints works them out from the pipeline settings.
HRESULT TmRouteManager::WriteJoints(ITrmStream* s) {
    return WriteTable(s, references.joints, [&](const TubeJointParams& joint) -> HRESULT {
        for (const INT value : {joint.pointId, joint.segmentId1, joint.segmentId2, joint.jointType})
            ROUTE_CHECK(s->writeInt(value));
        ROUTE_CHECK(WriteId(s, joint.partId));
        for (const double value : {joint.liningThickness, joint.gapLength, joint.liningLength})
            ROUTE_CHECK(s->writeDouble(value));
        ROUTE_CHECK(s->writeWorkIDArray(joint.partIds));
        return s->writeWorkIDArray(joint.extraIds);
    });
}

// The placement service is made only for a table that has records to write.
HRESULT TmRouteManager::WritePartPlacements(ITrmStream* s) {
    std::optional<PlacementTools> tools;
    return WriteTable(s, references.partPlacements, [&](const RoutePartPlacement& record) -> HRESULT {
        if (!tools)
            tools.emplace();
        if (tools->service && tools->memory) {
            TrmArray<PartPlacement> one;
            one.Add(record.placement);
            // One memory stream serves all records in turn. Emptying it first keeps the tail of a
            // longer previous record out, and going back to the start afterwards lets the copy
            // begin at the first byte instead of behind the last.
            ROUTE_CHECK(tools->memory->setSize(0));
            ROUTE_CHECK(tools->service->writePlacements(one, tools->memory));
            ROUTE_CHECK(tools->memory->seek(0, kTrmSeekStart));
            ROUTE_CHECK(s->writeStream(tools->memory));
        } else {
            // Without the service or the stream, the record still makes its stream entry. The
            // reader expects one in front of the three locations, so leaving it out would shift
            // the rest of the block.
            ROUTE_CHECK(s->writeStream(nullptr));
        }
        for (const INT value : {record.locationA, record.locationB, record.locationC})
            ROUTE_CHECK(s->writeInt(value));
        return S_OK;
    });
}

// The data value and the linked id stand last because they came with minor version 3; ReadPartData
// leaves them out for older blocks.
HRESULT TmRouteManager::WritePartData(ITrmStream* s) {
    return WriteTable(s, references.partData, [&](const RoutePartData& data) -> HRESULT {
        ROUTE_CHECK(s->writeInt(data.pointId));
        ROUTE_CHECK(s->writeInt(data.segmentId));
        ROUTE_CHECK(WriteId(s, data.partId));
        ROUTE_CHECK(WriteId(s, data.extraId));
        ROUTE_CHECK(s->writeStream(data.data));
        ROUTE_CHECK(s->writeInt(data.dataValue));
        return WriteId(s, data.linkedId);
    });
}

// Laid out like the part data, with the link value and the extra id as the fields added by minor
// version 3. Here the extra id is the one whose object decides at load whether the record is kept.
HRESULT TmRouteManager::WritePartLinks(ITrmStream* s) {
    return WriteTable(s, references.partLinks, [&](const RoutePartLink& link) -> HRESULT {
        ROUTE_CHECK(s->writeInt(link.pointId));
        ROUTE_CHECK(WriteId(s, link.partId));
        ROUTE_CHECK(WriteId(s, link.linkedId));
        ROUTE_CHECK(s->writeStream(link.data));
        ROUTE_CHECK(s->writeInt(link.linkValue));
        return WriteId(s, link.extraId);
    });
}

HRESULT TmRouteManager::LoadModel(ITrmStream* stream) {
    // The tables are emptied before the stream is looked at, so a failed load can't leave parts of
    // an earlier route. m_erasedMisplaced is not touched here, since ReadFittings still needs what
    // the problem list load put into it.
    RouteReferences& r = references;
    r.parts.RemoveAll();
    r.fittings.RemoveAll();
    r.erasedFittings.RemoveAll();
    r.tubes.RemoveAll();
    r.erasedTubes.RemoveAll();
    r.tubeKeys.RemoveAll();
    r.links.RemoveAll();
    m_linksToGoneEquipment.RemoveAll();
    r.bends.RemoveAll();
    r.joints.RemoveAll();
    r.partPlacements.RemoveAll();
    r.partData.RemoveAll();
    r.partLinks.RemoveAll();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->seek(0, kTrmSeekStart));
    ROUTE_CHECK(stream->readVersion(major, minor));
    if (major > kModelMajor)
        ERRRET(E_FAIL);
    // A model of major 1 carries these two lists itself. What LoadReferences found is removed
    // first, so that the entries don't appear twice. Loading the problem lists after such a model
    // would wipe them again.
    if (major == 1) {
        problems.diameterFittings.RemoveAll();
        problems.diameterPortParts.RemoveAll();
    }
    if (major == 0)
        return S_OK;
    return ReadModelBlock(stream, major, minor);
}

HRESULT TmRouteManager::ReadModelBlock(ITrmStream* stream, WORD major, WORD minor) {
    ROUTE_CHECK(ReadFittings(stream));
    ROUTE_CHECK(ReadTubes(stream));
    ROUTE_CHECK(ReadLinks(stream));
    BYTE suppressed = 0;
    ROUTE_CHECK(stream->readByte(suppressed));
    references.fittingsSuppressed = suppressed != 0;
    // Major 1 ends with two entry lists where major 2 has bends, joints and part placements. Part
    // data and part links follow from 2.2 on, and from 2.3 on their records have two more fields:
    // a 2.2 block passes false and a 2.3 block true.
    if (major == 1) {
        ROUTE_CHECK(ReadEntries(stream, problems.diameterFittings, true));
        ROUTE_CHECK(ReadEntries(stream, problems.diameterPortParts, true));
    } else {
        ROUTE_CHECK(ReadBends(stream));
        ROUTE_CHECK(ReadJoints(stream));
        ROUTE_CHECK(ReadPartPlacements(stream));
        if (minor >= 2) {
            ROUTE_CHECK(ReadPartData(stream, minor >= 3));
            ROUTE_CHECK(ReadPartLinks(stream, minor >= 3));
        }
    }
    ROUTE_CHECK(stream->readBlockEnd());
    return S_OK;
}

// Works on a copy of the point and hands it back through UpdatePoint, while ClearPointBit changes
// the stored point directly. A point that is no longer there is passed over.
void TmRouteManager::DropFittingBits(INT pointId) {
    TmRoutePoint point;
    if (!GetPoint(pointId, point))
        return;
    point.flags &= ~kRoutePointFittingBits;
    UpdatePoint(pointId, point);
}

// Used when a part record is dropped at load, so that the point's flags don't announce a record
// its table doesn't have. An unknown point id does nothing.
void TmRouteManager::ClearPointBit(INT pointId, UINT bit) {
    if (TmRoutePoint* point = geometry.points.PLookup(pointId))
        point->flags &= ~bit;
}

// Sorts the stored placements into standing and erased ones by asking for their objects. A
// standing one is entered twice, by object id among the parts and by point id among the fittings.
HRESULT TmRouteManager::ReadFittings(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        FittingPlacement fitting;
        ROUTE_CHECK(s->readWorkID(fitting.objectId));
        ROUTE_CHECK(s->readInt(fitting.pointId));
        ROUTE_CHECK(s->readInt(fitting.category));
        INT ports = 0;
        ROUTE_CHECK(ReadCount(s, ports));
        // A placement has room for four ports: any further ones are read and left out.
        for (INT p = 0; p < ports; ++p) {
            // With six ports stored, ports 0 to 3 go into the placement and 4 and 5 into this
            // spare one. They must be read in full, because the object ids behind them start only
            // where the last port ends.
            RoutePort spare;
            ROUTE_CHECK(ReadPort(s, p < kFittingPortSlots ? fitting.ports[p] : spare, true));
        }
        ROUTE_CHECK(s->readWorkIDArray(fitting.objectIds));
        for (INT p = 0; p < std::min(ports, kFittingPortSlots); ++p)
            CleanPort(fitting.ports[p]);
        // A null id doesn't count as an erased object: such a placement stays among the fittings.
        // Only an id that once named an object and now finds none takes the fitting bits off its
        // point.
        if (!fitting.objectId.IsNull() && !ObjectExists(fitting.objectId)) {
            DropFittingBits(fitting.pointId);
            // A fitting an edit left misplaced took no tube, which ends on its point: erased, it
            // leaves no ports behind to hold the tubes there.
            if (!m_erasedMisplaced.Contains(fitting.objectId))
                references.erasedFittings.SetAt(fitting.pointId, fitting);
            // An erased fitting must not reach the tables below, which hold standing fittings. If
            // kept in erasedFittings, it is written again by WriteFittings while its point has no
            // other fitting.
            continue;
        }
        RoutePartRef part;
        part.objectId = fitting.objectId;
        part.category = fitting.category;
        part.pointId = fitting.pointId;
        references.parts.SetAt(fitting.objectId, part);
        references.fittings.SetAt(fitting.pointId, fitting);
    }
    return S_OK;
}

// Reads tubes into two tables that belong together: tubes by key text, and tubeKeys from the
// object id back to that text. Whoever removes a tube has to take it out of both.
HRESULT TmRouteManager::ReadTubes(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteTube tube;
        ROUTE_CHECK(s->readWorkID(tube.objectId));
        for (INT& value : tube.key.values)
            ROUTE_CHECK(s->readInt(value));
        ROUTE_CHECK(s->readWorkIDArray(tube.partIds));
        // Unlike a fitting, a tube with a null id counts as gone too. The first two key values are
        // the points at its ends, and these are synchronised before the path is rebuilt. The
        // record then waits in erasedTubes, outside both tables.
        if (!ObjectExists(tube.objectId)) {
            TrmArray<INT> ends;
            ends.Add(tube.key.values[0]);
            ends.Add(tube.key.values[1]);
            SyncSketchPoints(ends);
            RebuildTubePath(tube);
            references.erasedTubes.Add(tube);
            continue;
        }
        // The path isn't in the stream, which holds only the key and the ids. It is rebuilt from
        // the route's geometry, and so the geometry has to be loaded by now.
        RebuildTubePath(tube);
        const TrmStringW key = tube.KeyText();
        references.tubes.SetAt(key, tube);
        references.tubeKeys.SetAt(tube.objectId, key);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadLinks(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteConnectionLink link;
        ROUTE_CHECK(s->readWorkID(link.objectId));
        ROUTE_CHECK(s->readInt(link.kind));
        ROUTE_CHECK(s->readInt(link.pointId));
        ROUTE_CHECK(s->readInt(link.connectionIndex));
        ROUTE_CHECK(ReadPort(s, link.port, false));
        CleanPort(link.port);
        // A link whose equipment is gone is put aside instead of dropped, with its port already
        // cleaned, so that its point and connection index can still be looked up after the load.
        if (!ObjectExists(link.objectId)) {
            m_linksToGoneEquipment.Add(link);
            continue;
        }
        references.links.Add(link);
    }
    return S_OK;
}

// Bends are entered by point id, which leaves room for one bend at a point. The pieces are read
// last, as many as the section count read earlier says.
HRESULT TmRouteManager::ReadBends(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        AssembledBendSettings bend;
        for (INT* value : {&bend.pointId, &bend.segmentId1, &bend.segmentId2, &bend.bendType})
            ROUTE_CHECK(s->readInt(*value));
        ROUTE_CHECK(s->readWorkID(bend.partId));
        ROUTE_CHECK(s->readString(bend.subAssemblyName));
        for (double* value : {&bend.outerDiameter, &bend.wallThickness, &bend.bendRadius, &bend.overallAngle, &bend.trimAngle1, &bend.trimAngle2})
            ROUTE_CHECK(s->readDouble(*value));
        ROUTE_CHECK(s->readInt(bend.sectionCount));
        ROUTE_CHECK(s->readWorkID(bend.firstObjectId));
        ROUTE_CHECK(s->readWorkID(bend.secondObjectId));
        ROUTE_CHECK(ReadPlane(s, bend.plane0));
        ROUTE_CHECK(ReadPlane(s, bend.plane1));
        ROUTE_CHECK(s->readWorkIDArray(bend.idList0));
        ROUTE_CHECK(s->readWorkIDArray(bend.idList1));
        for (INT p = 0; p < bend.sectionCount; ++p) {
            BendPiece piece;
            ROUTE_CHECK(s->readWorkID(piece.partId));
            ROUTE_CHECK(s->readDouble(piece.angle));
            ROUTE_CHECK(s->readDouble(piece.length));
            bend.sections.Add(piece);
        }
        references.bends.SetAt(bend.pointId, bend);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadJoints(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        TubeJointParams joint;
        for (INT* value : {&joint.pointId, &joint.segmentId1, &joint.segmentId2, &joint.jointType})
            ROUTE_CHECK(s->readInt(*value));
        ROUTE_CHECK(s->readWorkID(joint.partId));
        for (double* value : {&joint.liningThickness, &joint.gapLength, &joint.liningLength})
            ROUTE_CHECK(s->readDouble(*value));
        ROUTE_CHECK(s->readWorkIDArray(joint.partIds));
        ROUTE_CHECK(s->readWorkIDArray(joint.extraIds));
        // These four values are derived at each load and not stored, so they follow the current
        // settings. A wall thickness of 2.5 gives an upper limit of 7.5 for the lining's
        // thickness, and its length is limited by the shortest segment allowed. With the settings
        // not yet loaded, they would come from the defaults.
        joint.tubeDiameter = settings.GetMainSize();
        joint.tubeWallThickness = settings.s;
        joint.liningThicknessMax = 3.0 * settings.s;
        joint.liningLengthMax = settings.minSegmentLength;
        references.joints.SetAt(joint.pointId, joint);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadPartPlacements(ITrmStream* s) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    // Returns before the tools are made, so a route without part placements doesn't need the
    // placement service.
    if (count == 0)
        return S_OK;
    PlacementTools tools;
    // The stream is indispensable, because each record's placement is read into it before the
    // locations can be reached. The service is not: without it the locations are still read and
    // the placement stays as constructed.
    if (!tools.memory)
        ERRRET(E_OUTOFMEMORY);
    for (INT i = 0; i < count; ++i) {
        RoutePartPlacement record;
        ROUTE_CHECK(s->readStream(tools.memory));
        for (INT* value : {&record.locationA, &record.locationB, &record.locationC})
            ROUTE_CHECK(s->readInt(*value));
        if (tools.service) {
            TrmArray<PartPlacement> placements;
            // The position has to go back to the start, or the service would begin reading behind
            // the bytes just filled in. The writer puts one placement into each stream, so only
            // the first is taken, and an empty result leaves the default.
            tools.memory->seek(0, kTrmSeekStart);
            tools.service->readPlacements(tools.memory, placements);
            if (placements.GetSize() > 0)
                record.placement = placements.GetAt(0);
        }
        references.partPlacements.SetAt(record.locationA, record);
        // The objects in slots 3 and 4 of the placement are entered as parts of the point, so that
        // they can be found by object id as fittings are.
        for (const INT index : {3, 4}) {
            RoutePartRef part;
            part.objectId = record.placement.objectIds[index];
            part.category = kPartPlacementCategory;
            part.pointId = record.locationA;
            references.parts.SetAt(part.objectId, part);
        }
    }
    return S_OK;
}

// A record is kept only while its linked object exists. Otherwise the point loses the matching
// bit, so that flag and table go on saying the same.
HRESULT TmRouteManager::ReadPartData(ITrmStream* s, bool full) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RoutePartData data;
        ROUTE_CHECK(s->readInt(data.pointId));
        ROUTE_CHECK(s->readInt(data.segmentId));
        ROUTE_CHECK(s->readWorkID(data.partId));
        ROUTE_CHECK(s->readWorkID(data.extraId));
        ROUTE_CHECK(s->readStream(data.data));
        if (full) {
            ROUTE_CHECK(s->readInt(data.dataValue));
            ROUTE_CHECK(s->readWorkID(data.linkedId));
        }
        if (ObjectExists(data.linkedId))
            references.partData.SetAt(data.pointId, data);
        else
            ClearPointBit(data.pointId, kRoutePointPartData);
    }
    return S_OK;
}

// The same rule as for part data, but judged by the extra id. The part id and the linked id are
// taken over without asking for their objects.
HRESULT TmRouteManager::ReadPartLinks(ITrmStream* s, bool full) {
    INT count = 0;
    ROUTE_CHECK(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RoutePartLink link;
        ROUTE_CHECK(s->readInt(link.pointId));
        ROUTE_CHECK(s->readWorkID(link.partId));
        ROUTE_CHECK(s->readWorkID(link.linkedId));
        ROUTE_CHECK(s->readStream(link.data));
        if (full) {
            ROUTE_CHECK(s->readInt(link.linkValue));
            ROUTE_CHECK(s->readWorkID(link.extraId));
        }
        if (ObjectExists(link.extraId))
            references.partLinks.SetAt(link.pointId, link);
        else
            ClearPointBit(link.pointId, kRoutePointPartLink);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 5: problem lists

HRESULT TmRouteManager::SaveReferences(ITrmStream* stream) {
    if (!stream)
        ERRRET(E_FAIL);
    // The lists stand in the order in which the minor versions added them, so an older block is
    // simply a shorter one. A further list belongs behind the named points.
    ROUTE_CHECK(stream->beginBlock(kProblemsMajor, kProblemsMinor));
    ROUTE_CHECK(WriteEntries(stream, problems.diameterFittings));
    ROUTE_CHECK(WriteEntries(stream, problems.diameterPortParts));
    ROUTE_CHECK(WriteEntries(stream, problems.misplacedParts));
    ROUTE_CHECK(WriteInts(stream, problems.blockedPoints));
    ROUTE_CHECK(stream->writeInt(problems.longPaths.GetSize()));
    for (INT i = 0; i < problems.longPaths.GetSize(); ++i)
        ROUTE_CHECK(WriteInts(stream, problems.longPaths.GetData()[i]));
    ROUTE_CHECK(WriteInts(stream, problems.namedPoints));
    ROUTE_CHECK(stream->endBlock());
    return S_OK;
}

// A misplaced fitting the host erased leaves the list, and is remembered for the model's read.
void TmRouteManager::TakeOutErasedMisplaced() {
    TrmArray<RouteObjectEntry>& misplaced = problems.misplacedParts;
    // Runs backwards because RemoveAt moves the later entries down by one; going forwards, the
    // entry behind a removed one would be skipped. The id is copied out before its entry goes.
    for (INT i = misplaced.GetSize() - 1; i >= 0; --i) {
        if (ObjectExists(misplaced.GetData()[i].objectId))
            continue;
        m_erasedMisplaced.Add(misplaced.GetData()[i].objectId);
        misplaced.RemoveAt(i);
    }
}

HRESULT TmRouteManager::LoadReferences(ITrmStream* stream) {
    problems = RouteProblemLists();
    m_erasedMisplaced.RemoveAll();
    if (!stream)
        return E_INVALIDARG;
    ROUTE_CHECK(stream->seek(0, kTrmSeekStart));
    // An empty stream is a route without problem lists and loads successfully. The test has to
    // come before the version is read, since there is no version to read in it.
    if (stream->isEnd())
        return S_OK;
    WORD major = 0, minor = 0;
    ROUTE_CHECK(stream->readVersion(major, minor));
    if (major > kProblemsMajor)
        ERRRET(E_FAIL);
    if (major == 0)
        return S_OK;
    ROUTE_CHECK(ReadEntries(stream, problems.diameterFittings, true));
    ROUTE_CHECK(ReadEntries(stream, problems.diameterPortParts, true));
    // Read unchecked, unlike the two lists above. ReadEntries would silently drop the erased
    // fittings, and their ids are just what TakeOutErasedMisplaced has to collect for
    // ReadFittings.
    ROUTE_CHECK(ReadEntries(stream, problems.misplacedParts, false));
    TakeOutErasedMisplaced();
    // Each later list is read only if the block's minor version has it. A 1.2 block ends after the
    // blocked points, a 1.3 block adds the long paths and a 1.4 block the named points; lists not
    // present stay empty from the reset.
    if (minor >= 2)
        ROUTE_CHECK(ReadInts(stream, problems.blockedPoints));
    if (minor >= 3) {
        INT count = 0;
        ROUTE_CHECK(ReadCount(stream, count));
        for (INT i = 0; i < count; ++i) {
            // A fresh array for each path, because ReadInts appends. One array shared by the loop
            // would carry the points of the first path into the second.
            TrmArray<INT> path;
            ROUTE_CHECK(ReadInts(stream, path));
            problems.longPaths.Add(path);
        }
    }
    if (minor >= 4)
        ROUTE_CHECK(ReadInts(stream, problems.namedPoints));
    ROUTE_CHECK(stream->readBlockEnd());
    return S_OK;
}
