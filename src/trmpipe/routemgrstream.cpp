// The five route streams: header 1.1, geometry 2.1, pipeline settings 2.1, model 2.3 and
// problem lists 1.3, each one version block; readers take every older version they know.
#include "routemgr.h"

#include <optional>

#include "tmtyp/objmanager.h"
#include "win/time.h"

namespace {

constexpr const char* kSource = "routemgr";

// Gives the status back unchanged so that a failing path can trace and leave in one return
// statement. The line is the caller's __LINE__, because one taken in here would name the same spot
// for each failure.
HRESULT Failed(HRESULT status, INT line) {
    TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, kSource, line);
    return status;
}

// Every stream call stops the reader or writer at its first failure, with the trace.
#define ROUTE_IO(call)                            \
    do {                                          \
        const HRESULT routeIoStatus = (call);     \
        if (routeIoStatus < 0)                    \
            return Failed(routeIoStatus, __LINE__); \
    } while (0)

// The loaders refuse a stream whose major is above the constant here, but do not compare the minor
// with its constant. A layout change that the present readers could not follow therefore needs a
// new major, while a minor step may only add fields or sections that a reader can tell by the
// minor.
constexpr WORD kHeaderMajor = 1, kHeaderMinor = 1;
constexpr WORD kGeometryMajor = 2, kGeometryMinor = 1;
constexpr WORD kSettingsMajor = 2, kSettingsMinor = 1;
constexpr WORD kModelMajor = 2, kModelMinor = 3;
constexpr WORD kProblemsMajor = 1, kProblemsMinor = 3;
// Goes into the part references that ReadPartPlacements builds. It is not stored in the stream.
constexpr INT kPartPlacementCategory = 40;

// A null id counts as missing, and so does any id while there is no object manager. The readers
// that check through here then drop or null what they have just read.
bool ObjectExists(const trmWorkID& id) {
    return !id.IsNull() && gpTmObjManager && gpTmObjManager->getObject(id);
}

void NullIfGone(trmWorkID& id) {
    if (!ObjectExists(id))
        id.setNull();
}

// ---------------------------------------------------------------------------------------------
// Value helpers

HRESULT WriteId(ITrmStream* s, const trmWorkID& id) {
    return s->writeWorkID(id, true);
}

// Counts are stored unsigned and used signed. A stored value of 0x80000000 or more turns negative,
// and a loop running while i < count then reads no records.
HRESULT ReadCount(ITrmStream* s, INT& count) {
    UINT value = 0;
    const HRESULT status = s->readInt(value);
    count = static_cast<INT>(value);
    return status;
}

HRESULT WriteTime(ITrmStream* s, const SYSTEMTIME& time) {
    // The order of these eight words is the stream layout. ReadTime puts them back by position in
    // the same order, the day of the week standing before the day.
    const WORD words[8] = {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                           time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
    BYTE bytes[16];
    // Each word goes low byte first, whatever the byte order of the machine: the year 2024 is
    // 0x07E8 and is written as E8 07.
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    return s->writeBytes(bytes, sizeof bytes);
}

HRESULT ReadTime(ITrmStream* s, SYSTEMTIME& time) {
    TrmArray<BYTE> bytes;
    const HRESULT status = s->readBytes(bytes);
    // A block of another length than 16 bytes leaves the time untouched and still returns the
    // status of the read, so loading goes on. In LoadHeader the time then stays zero, and for the
    // creation time SaveHeader takes that as not yet set.
    if (status < 0 || bytes.GetSize() != 16)
        return status;
    WORD words[8];
    // Reverses the split in WriteTime: the bytes E8 07 give 0xE8 | 0x07 << 8, which is 2024.
    for (int i = 0; i < 8; ++i)
        words[i] = static_cast<WORD>(bytes.GetAt(2 * i) | (bytes.GetAt(2 * i + 1) << 8));
    time = SYSTEMTIME{words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
    return status;
}

// The count of a table, then each of its records as `write` puts it, up to the first failure.
template <class K, class AK, class V, class AV, class Write>
HRESULT WriteTable(ITrmStream* s, const TrmMapEx<K, AK, V, AV>& table, Write&& write) {
    // The keys of the table are not written. Each reader takes the key again from a field of the
    // record, so a record has to hold its own key.
    ROUTE_IO(s->writeInt(table.GetCount()));
    HRESULT status = S_OK;
    // ForEachEntry cannot be stopped from inside, so after a failure the remaining records are
    // passed over without writing and the first failing status is the one returned.
    ForEachEntry(table, [&](const K&, const V& record) {
        if (status >= 0)
            status = write(record);
    });
    return status;
}

HRESULT WriteEntries(ITrmStream* s, const TrmArray<RouteObjectEntry>& entries) {
    ROUTE_IO(s->writeInt(entries.GetSize()));
    for (INT i = 0; i < entries.GetSize(); ++i) {
        ROUTE_IO(WriteId(s, entries.GetData()[i].objectId));
        ROUTE_IO(s->writeInt(entries.GetData()[i].code));
    }
    return S_OK;
}

// Entries whose object is gone from the document are dropped when `checked`.
HRESULT ReadEntries(ITrmStream* s, TrmArray<RouteObjectEntry>& entries, bool checked) {
    // Both fields of an entry are read before the check, because the next entry starts right
    // behind them. A dropped entry therefore costs no alignment, and the list may end up shorter
    // than the stored count.
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteObjectEntry entry;
        ROUTE_IO(s->readWorkID(entry.objectId));
        ROUTE_IO(s->readInt(entry.code));
        if (!checked || ObjectExists(entry.objectId))
            entries.Add(entry);
    }
    return S_OK;
}

// Writes the length first, then the values. The lists of longPaths are nested by calling this once
// for each path.
HRESULT WriteInts(ITrmStream* s, const TrmArray<INT>& values) {
    ROUTE_IO(s->writeInt(values.GetSize()));
    for (INT i = 0; i < values.GetSize(); ++i)
        ROUTE_IO(s->writeInt(values.GetData()[i]));
    return S_OK;
}

HRESULT ReadInts(ITrmStream* s, TrmArray<INT>& values) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        INT value = 0;
        ROUTE_IO(s->readInt(value));
        values.Add(value);
    }
    return S_OK;
}

// Fittings write their ports with `full` set, connection links without it. ReadPort has to be
// given the same flag for the same kind of record, or all fields behind the port are read from the
// wrong place.
HRESULT WritePort(ITrmStream* s, const RoutePort& port, bool full) {
    ROUTE_IO(s->writePoint(port.position));
    ROUTE_IO(s->writeVector(port.direction));
    if (full) {
        ROUTE_IO(s->writeDouble(port.portDiameter));
        ROUTE_IO(s->writeInt(port.portSegmentId));
    }
    ROUTE_IO(WriteEntries(s, port.attachedObjects));
    return WriteId(s, port.tubeObjectId);
}

HRESULT ReadPort(ITrmStream* s, RoutePort& port, bool full) {
    ROUTE_IO(s->readPoint(port.position));
    ROUTE_IO(s->readVector(port.direction));
    // Without `full` the diameter and the segment id are not in the stream, and the port keeps the
    // values it was constructed with.
    if (full) {
        ROUTE_IO(s->readDouble(port.portDiameter));
        ROUTE_IO(s->readInt(port.portSegmentId));
    }
    // Entries are taken unchecked here, so the attached objects keep their number and order.
    // CleanPort later nulls the ids that are gone instead of removing their entries.
    ROUTE_IO(ReadEntries(s, port.attachedObjects, false));
    return s->readWorkID(port.tubeObjectId);
}

// Runs after the whole record has been read and its owner found worth keeping. An attached entry
// whose object is gone stays in the list with its code and a null id.
void CleanPort(RoutePort& port) {
    NullIfGone(port.tubeObjectId);
    for (INT i = 0; i < port.attachedObjects.GetSize(); ++i)
        NullIfGone(port.attachedObjects.GetData()[i].objectId);
}

HRESULT WritePlane(ITrmStream* s, const TmGePlane& plane) {
    ROUTE_IO(s->writePoint(plane.pointOnPlane()));
    return s->writeVector(plane.normal());
}

HRESULT ReadPlane(ITrmStream* s, TmGePlane& plane) {
    TmGePoint3d point;
    TmGeVector3d normal;
    // The plane is assigned after both reads have succeeded, so a failure leaves the caller's
    // plane as it was.
    ROUTE_IO(s->readPoint(point));
    ROUTE_IO(s->readVector(normal));
    plane = TmGePlane(point, normal);
    return S_OK;
}

// The placement service and a memory stream, made once per reader or writer.
struct PlacementTools {
    // Neither part is guaranteed after construction: the service stays empty without an object
    // manager or when the object cannot be made, the memory stream when its creation fails. Users
    // have to test both members.
    PlacementTools() {
        if (gpTmObjManager) {
            TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
            if (object.p)
                service = static_cast<IUnknown*>(object.p);
        }
        ITrmStream* created = nullptr;
        if (trmCreateStream(&created, 0) >= 0 && created) {
            // The reference received from trmCreateStream is released after the holder has been
            // assigned. In the other order the stream could be gone before the holder takes it.
            memory = created;
            created->Release();
        }
    }

    TComQIPtr<ITmPlacementService> service;
    TmStreamHolder memory;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stream 1: header

HRESULT TmRouteManager::SaveHeader(ITrmStream* stream) {
    if (!stream)
        return Failed(E_FAIL, __LINE__);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The creation time is set by the first save and kept by later ones, a year and month of zero
    // marking it as unset. Both times are UTC, as GetSystemTime delivers them, and they change in
    // the header even if a write below fails.
    if (header.created.wYear == 0 && header.created.wMonth == 0)
        header.created = now;
    header.modified = now;
    ROUTE_IO(stream->beginBlock(kHeaderMajor, kHeaderMinor));
    ROUTE_IO(WriteId(stream, header.objectId));
    ROUTE_IO(stream->writeInt(static_cast<INT>(header.state)));
    ROUTE_IO(stream->writeInt(header.activePointId));
    ROUTE_IO(stream->writeInt(header.activeSegmentId));
    ROUTE_IO(stream->writeInt(header.wizardPage));
    ROUTE_IO(WriteTime(stream, header.created));
    ROUTE_IO(WriteTime(stream, header.modified));
    ROUTE_IO(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadHeader(ITrmStream* stream) {
    // The header is reset before any check, so a null stream, a newer major or a version of 0
    // leaves default values and not those of the route loaded before. A read that fails halfway
    // leaves the fields read so far.
    header = RouteHeader();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_IO(stream->seek(0, kTrmSeekStart));
    ROUTE_IO(stream->readVersion(major, minor));
    if (major > kHeaderMajor)
        return Failed(E_FAIL, __LINE__);
    // A major of 0 is accepted as a stream with nothing stored, and the defaults set above stand.
    if (major == 0)
        return S_OK;
    ROUTE_IO(stream->readWorkID(header.objectId));
    ROUTE_IO(stream->readInt(header.state));
    ROUTE_IO(stream->readInt(header.activePointId));
    ROUTE_IO(stream->readInt(header.activeSegmentId));
    ROUTE_IO(stream->readInt(header.wizardPage));
    ROUTE_IO(ReadTime(stream, header.created));
    ROUTE_IO(ReadTime(stream, header.modified));
    ROUTE_IO(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 2: geometry

HRESULT TmRouteManager::SaveGeometry(ITrmStream* stream, trmGeomEntArray& drawables) {
    // Emptied before the stream is checked, so the caller does not keep old drawables after a
    // failure. When a segment fails to write, the list holds the segments before it, and the
    // colour is not yet set.
    drawables.RemoveAll();
    if (!stream)
        return Failed(E_FAIL, __LINE__);
    ROUTE_IO(stream->beginBlock(kGeometryMajor, kGeometryMinor));
    ROUTE_IO(stream->writePoint(geometry.origin));
    ROUTE_IO(stream->writeVector(geometry.axisX));
    ROUTE_IO(stream->writeVector(geometry.axisY));
    ROUTE_IO(stream->writeVector(geometry.axisZ));
    ROUTE_IO(stream->writeInt(geometry.nextId));
    // ROUTE_IO inside this lambda leaves the lambda, not SaveGeometry. WriteTable hands the
    // failing status on, and the outer ROUTE_IO then ends the save.
    ROUTE_IO(WriteTable(stream, geometry.points, [&](const TmRoutePoint& point) -> HRESULT {
        ROUTE_IO(stream->writeInt(point.id));
        ROUTE_IO(trmWriteGeomEnt(stream, point.geometry));
        ROUTE_IO(stream->writeInt(static_cast<INT>(point.flags)));
        ROUTE_IO(stream->writeVector(point.axisX));
        ROUTE_IO(stream->writeVector(point.axisY));
        ROUTE_IO(stream->writeVector(point.axisZ));
        // sketchIdB stands before sketchIdA because streams of major 1 hold sketchIdB alone.
        // ReadGeometryBlock reads the second id from major 2 on.
        ROUTE_IO(WriteId(stream, point.sketchIdB));
        return WriteId(stream, point.sketchIdA);
    }));
    ROUTE_IO(WriteTable(stream, geometry.segments, [&](const TmRouteSegment& segment) -> HRESULT {
        ROUTE_IO(stream->writeInt(segment.id));
        ROUTE_IO(trmWriteGeomEnt(stream, segment.geometry));
        ROUTE_IO(stream->writeInt(static_cast<INT>(segment.flags)));
        ROUTE_IO(stream->writeInt(segment.startPointId));
        ROUTE_IO(stream->writeInt(segment.endPointId));
        ROUTE_IO(WriteId(stream, segment.sketchIdB));
        const HRESULT written = WriteId(stream, segment.sketchIdA);
        if (written >= 0) {
            // The stream keeps the curve route-local while the drawables need world coordinates,
            // so the conversion runs on a second object and leaves the stored segment alone.
            trmGeomEnt world(segment.geometry);
            TransformPoint(world, kRouteToWorld);
            drawables.Add(world);
        }
        return written;
    }));
    drawables.setColor(gRouteColour);
    ROUTE_IO(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadGeometry(ITrmStream* stream) {
    // Only the two tables are emptied here. The origin, the axes and nextId change when a block is
    // read, so with a version of 0 they keep their present values.
    geometry.points.RemoveAll();
    geometry.segments.RemoveAll();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_IO(stream->seek(0, kTrmSeekStart));
    ROUTE_IO(stream->readVersion(major, minor));
    if (major > kGeometryMajor)
        return Failed(E_FAIL, __LINE__);
    if (major != 0)
        ROUTE_IO(ReadGeometryBlock(stream, major));
    // The frame may just have been replaced, and the conversions between route and world have to
    // follow it. A failed read returns before this line.
    RebuildFrameMatrices();
    return S_OK;
}

HRESULT TmRouteManager::ReadGeometryBlock(ITrmStream* stream, WORD major) {
    // Major 2 differs from major 1 in the point and segment records: it adds sketchIdA to both and
    // drops an integer and a double from the point.
    const bool current = major >= 2;
    ROUTE_IO(stream->readPoint(geometry.origin));
    ROUTE_IO(stream->readVector(geometry.axisX));
    ROUTE_IO(stream->readVector(geometry.axisY));
    ROUTE_IO(stream->readVector(geometry.axisZ));
    ROUTE_IO(stream->readInt(geometry.nextId));
    INT count = 0;
    ROUTE_IO(ReadCount(stream, count));
    for (INT i = 0; i < count; ++i) {
        TmRoutePoint point;
        ROUTE_IO(stream->readInt(point.id));
        ROUTE_IO(trmReadGeomEnt(stream, point.geometry));
        ROUTE_IO(stream->readInt(point.flags));
        // These two values have no field any more, but they stand between the flags and the axes.
        // They must be consumed, or the axes would be read from the wrong bytes.
        if (!current) {
            INT dropped = 0;
            double droppedValue = 0.0;
            ROUTE_IO(stream->readInt(dropped));
            ROUTE_IO(stream->readDouble(droppedValue));
        }
        ROUTE_IO(stream->readVector(point.axisX));
        ROUTE_IO(stream->readVector(point.axisY));
        ROUTE_IO(stream->readVector(point.axisZ));
        ROUTE_IO(stream->readWorkID(point.sketchIdB));
        if (current)
            ROUTE_IO(stream->readWorkID(point.sketchIdA));
        // SaveGeometry writes the flags as they are, edit marks included. Clearing both marks here
        // means that no loaded point carries them; segments are treated the same way below.
        point.flags &= ~(kRouteElementEditMark1 | kRouteElementEditMark2);
        geometry.points.SetAt(point.id, point);
    }
    // Segments have to come after the points, because each one enters itself below in the points
    // it joins.
    ROUTE_IO(ReadCount(stream, count));
    for (INT i = 0; i < count; ++i) {
        TmRouteSegment segment;
        ROUTE_IO(stream->readInt(segment.id));
        ROUTE_IO(trmReadGeomEnt(stream, segment.geometry));
        ROUTE_IO(stream->readInt(segment.flags));
        ROUTE_IO(stream->readInt(segment.startPointId));
        ROUTE_IO(stream->readInt(segment.endPointId));
        ROUTE_IO(stream->readWorkID(segment.sketchIdB));
        if (current)
            ROUTE_IO(stream->readWorkID(segment.sketchIdA));
        segment.flags &= ~(kRouteElementEditMark1 | kRouteElementEditMark2);
        geometry.segments.SetAt(segment.id, segment);
        // The segment lists of a point are not stored but rebuilt from the end ids. Segment 7 from
        // point 3 to point 4 is added to startingSegments of point 3 and to endingSegments of
        // point 4. If an id is not in the table, the segment is kept without that link.
        if (TmRoutePoint* start = geometry.points.PLookup(segment.startPointId))
            start->startingSegments.Add(segment.id);
        if (TmRoutePoint* end = geometry.points.PLookup(segment.endPointId))
            end->endingSegments.Add(segment.id);
    }
    ROUTE_IO(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 3: pipeline settings

HRESULT TmRouteManager::SaveSettings(ITrmStream* stream) {
    if (!stream)
        return Failed(E_FAIL, __LINE__);
    const PipelineSettings& p = settings;
    ROUTE_IO(stream->beginBlock(kSettingsMajor, kSettingsMinor));
    ROUTE_IO(stream->writeInt(p.kind));
    // The order in this list and in the integer list below is the stream layout. ReadSettingsBlock
    // repeats both lists, so a member may be added or moved only in both places together, with a
    // version step.
    for (const double value : {p.B, p.s, p.minBendRadius, p.minSegmentLength, p.l_min, p.Lmax})
        ROUTE_IO(stream->writeDouble(value));
    for (const INT value : {p.Tube_Type, p.Tube_Series, p.tubeInt2, p.tubeInt3, p.tubeInt4, p.tubeInt5, p.tubeInt6})
        ROUTE_IO(stream->writeInt(value));
    ROUTE_IO(stream->writeInt(p.categories.GetSize()));
    for (INT c = 0; c < p.categories.GetSize(); ++c) {
        const FittingCategory& category = p.categories.GetData()[c];
        ROUTE_IO(stream->writeInt(category.code));
        // The count stands before the rows, so the rows to be written are counted first. This test
        // and the one in the writing loop must accept the same kinds: of rows with kinds 1, 3 and
        // 2 the count is 2, and the row of kind 3 is skipped.
        INT persisted = 0;
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            const INT kind = category.references.GetData()[r].kind;
            persisted += kind == 1 || kind == 2;
        }
        ROUTE_IO(stream->writeInt(persisted));
        for (INT r = 0; r < category.references.GetSize(); ++r) {
            const FittingReference& row = category.references.GetData()[r];
            if (row.kind != 1 && row.kind != 2)
                continue;
            ROUTE_IO(stream->writeInt(row.kind));
            ROUTE_IO(stream->writeDouble(row.value));
            ROUTE_IO(stream->writeStream(row.data));
        }
    }
    ROUTE_IO(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadSettings(ITrmStream* stream) {
    // Starts from default settings, which stay in force for a null stream, a refused major or a
    // version of 0. ReadJoints copies values out of these settings, so they have to be loaded
    // before the model.
    settings = PipelineSettings();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_IO(stream->seek(0, kTrmSeekStart));
    ROUTE_IO(stream->readVersion(major, minor));
    if (major > kSettingsMajor)
        return Failed(E_FAIL, __LINE__);
    if (major == 0)
        return S_OK;
    return ReadSettingsBlock(stream, major);
}

HRESULT TmRouteManager::ReadSettingsBlock(ITrmStream* stream, WORD major) {
    PipelineSettings& p = settings;
    ROUTE_IO(stream->readInt(p.kind));
    // The lists hold addresses so that the loop fills the members in place, in the order in which
    // SaveSettings wrote them.
    for (double* value : {&p.B, &p.s, &p.minBendRadius, &p.minSegmentLength, &p.l_min, &p.Lmax})
        ROUTE_IO(stream->readDouble(*value));
    for (INT* value : {&p.Tube_Type, &p.Tube_Series, &p.tubeInt2, &p.tubeInt3, &p.tubeInt4, &p.tubeInt5, &p.tubeInt6})
        ROUTE_IO(stream->readInt(*value));
    INT categories = 0;
    ROUTE_IO(ReadCount(stream, categories));
    for (INT c = 0; c < categories; ++c) {
        FittingCategory category;
        ROUTE_IO(stream->readInt(category.code));
        INT rows = 0;
        ROUTE_IO(ReadCount(stream, rows));
        for (INT r = 0; r < rows; ++r) {
            FittingReference row;
            // The code is stored once for the category and not with each row, so it is copied into
            // every row here.
            row.categoryCode = category.code;
            ROUTE_IO(stream->readInt(row.kind));
            ROUTE_IO(stream->readDouble(row.value));
            // Rows of major 1 end after the value and leave the row without stored data.
            if (major >= 2)
                ROUTE_IO(stream->readStream(row.data));
            category.references.Add(row);
        }
        // Added once all its rows are in. A failure within the rows returns earlier, leaving the
        // categories completed before it in the settings.
        p.categories.Add(category);
    }
    ROUTE_IO(stream->readBlockEnd());
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Stream 4: model

HRESULT TmRouteManager::SaveModel(ITrmStream* stream) {
    if (!stream)
        return Failed(E_FAIL, __LINE__);
    // The sections have no tags, so their order is the only thing that tells them apart. It has to
    // match the branch for major 2 in ReadModelBlock.
    ROUTE_IO(stream->beginBlock(kModelMajor, kModelMinor));
    ROUTE_IO(WriteFittings(stream));
    ROUTE_IO(WriteTubes(stream));
    ROUTE_IO(WriteLinks(stream));
    ROUTE_IO(stream->writeByte(references.fittingsSuppressed ? 1 : 0));
    ROUTE_IO(WriteBends(stream));
    ROUTE_IO(WriteJoints(stream));
    ROUTE_IO(WritePartPlacements(stream));
    ROUTE_IO(WritePartData(stream));
    ROUTE_IO(WritePartLinks(stream));
    ROUTE_IO(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::WriteFittings(ITrmStream* s) {
    return WriteTable(s, references.fittings, [&](const FittingPlacement& fitting) -> HRESULT {
        ROUTE_IO(WriteId(s, fitting.objectId));
        ROUTE_IO(s->writeInt(fitting.pointId));
        ROUTE_IO(s->writeInt(fitting.category));
        // By default all slots are written. A pass-through category writes as many ports as the
        // catalogue gives it, capped at the slots of the array: 2 ports give 2, while 6 would give
        // 4. The number is stored, so the reader does not depend on the catalogue.
        INT ports = kFittingPortSlots;
        if (IsPassThroughCategory(catalogue, fitting.category))
            ports = std::min(FittingPortCount(catalogue, fitting.category), kFittingPortSlots);
        ROUTE_IO(s->writeInt(ports));
        for (INT i = 0; i < ports; ++i)
            ROUTE_IO(WritePort(s, fitting.ports[i], true));
        return s->writeWorkIDArray(fitting.objectIds);
    });
}

HRESULT TmRouteManager::WriteTubes(ITrmStream* s) {
    return WriteTable(s, references.tubes, [&](const RouteTube& tube) -> HRESULT {
        // The path of the tube is left out, since ReadTubes rebuilds it from the route. The key
        // values are stored as numbers and the key text is formed again on loading.
        ROUTE_IO(WriteId(s, tube.objectId));
        for (const INT value : tube.key.values)
            ROUTE_IO(s->writeInt(value));
        return s->writeWorkIDArray(tube.partIds);
    });
}

HRESULT TmRouteManager::WriteLinks(ITrmStream* s) {
    // Links are an array and not a keyed table, so the count and the loop are written out here.
    ROUTE_IO(s->writeInt(references.links.GetSize()));
    for (INT i = 0; i < references.links.GetSize(); ++i) {
        const RouteConnectionLink& link = references.links.GetData()[i];
        ROUTE_IO(WriteId(s, link.objectId));
        ROUTE_IO(s->writeInt(link.kind));
        ROUTE_IO(s->writeInt(link.pointId));
        ROUTE_IO(s->writeInt(link.connectionIndex));
        ROUTE_IO(WritePort(s, link.port, false));
    }
    return S_OK;
}

HRESULT TmRouteManager::WriteBends(ITrmStream* s) {
    return WriteTable(s, references.bends, [&](const AssembledBendSettings& bend) -> HRESULT {
        for (const INT value : {bend.pointId, bend.idB, bend.idC, bend.bendKind})
            ROUTE_IO(s->writeInt(value));
        ROUTE_IO(WriteId(s, bend.partId));
        ROUTE_IO(s->writeString(bend.name));
        for (const double value : {bend.value0, bend.value1, bend.value2, bend.value3, bend.value4, bend.value5})
            ROUTE_IO(s->writeDouble(value));
        ROUTE_IO(s->writeInt(bend.pieceCount));
        ROUTE_IO(WriteId(s, bend.firstObjectId));
        ROUTE_IO(WriteId(s, bend.secondObjectId));
        ROUTE_IO(WritePlane(s, bend.plane0));
        ROUTE_IO(WritePlane(s, bend.plane1));
        ROUTE_IO(s->writeWorkIDArray(bend.idList0));
        ROUTE_IO(s->writeWorkIDArray(bend.idList1));
        // The number of pieces was written further up, ahead of the ids and planes. It is
        // pieceCount and not the size of the array that rules this loop, so `pieces` has to hold
        // at least that many.
        for (INT i = 0; i < bend.pieceCount; ++i) {
            const BendPiece piece = bend.pieces.GetAt(i);
            ROUTE_IO(WriteId(s, piece.partId));
            ROUTE_IO(s->writeDouble(piece.value0));
            ROUTE_IO(s->writeDouble(piece.value1));
        }
        return S_OK;
    });
}

HRESULT TmRouteManager::WriteJoints(ITrmStream* s) {
    // value3 to value6 are not written, because ReadJoints derives them again from the pipeline
    // settings.
    return WriteTable(s, references.joints, [&](const TubeJointParams& joint) -> HRESULT {
        for (const INT value : {joint.pointId, joint.idB, joint.idC, joint.jointKind})
            ROUTE_IO(s->writeInt(value));
        ROUTE_IO(WriteId(s, joint.partId));
        for (const double value : {joint.value0, joint.value1, joint.value2})
            ROUTE_IO(s->writeDouble(value));
        ROUTE_IO(s->writeWorkIDArray(joint.partIds));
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
            // The service works on arrays, so the placement is wrapped in an array of one.
            // ReadPartPlacements takes element 0 back out.
            TrmArray<PartPlacement> one;
            one.Add(record.placement);
            ROUTE_IO(tools->memory->setSize(0));
            ROUTE_IO(tools->service->writePlacements(one, tools->memory));
            ROUTE_IO(tools->memory->seek(0, kTrmSeekStart));
            ROUTE_IO(s->writeStream(tools->memory));
        } else {
            // A null stream is written so that the record keeps its layout: the reader expects a
            // stream field ahead of the three location numbers.
            ROUTE_IO(s->writeStream(nullptr));
        }
        for (const INT value : {record.locationA, record.locationB, record.locationC})
            ROUTE_IO(s->writeInt(value));
        return S_OK;
    });
}

HRESULT TmRouteManager::WritePartData(ITrmStream* s) {
    return WriteTable(s, references.partData, [&](const RoutePartData& data) -> HRESULT {
        ROUTE_IO(s->writeInt(data.pointId));
        ROUTE_IO(s->writeInt(data.segmentId));
        ROUTE_IO(WriteId(s, data.partId));
        ROUTE_IO(WriteId(s, data.extraId));
        ROUTE_IO(s->writeStream(data.data));
        // The last two fields came with version 2.3 and stand at the end, so that a reader can
        // stop before them in a 2.2 record.
        ROUTE_IO(s->writeInt(data.dataValue));
        return WriteId(s, data.linkedId);
    });
}

HRESULT TmRouteManager::WritePartLinks(ITrmStream* s) {
    return WriteTable(s, references.partLinks, [&](const RoutePartLink& link) -> HRESULT {
        ROUTE_IO(s->writeInt(link.pointId));
        ROUTE_IO(WriteId(s, link.partId));
        ROUTE_IO(WriteId(s, link.linkedId));
        ROUTE_IO(s->writeStream(link.data));
        // As in WritePartData, these last two fields belong to 2.3. Here the id at the end is
        // extraId, whereas linkedId stands among the older fields.
        ROUTE_IO(s->writeInt(link.linkValue));
        return WriteId(s, link.extraId);
    });
}

HRESULT TmRouteManager::LoadModel(ITrmStream* stream) {
    // Geometry and settings have to be loaded before this. The readers below clear flags on route
    // points, rebuild tube paths and take joint values from the settings.
    RouteReferences& r = references;
    r.parts.RemoveAll();
    r.fittings.RemoveAll();
    r.tubes.RemoveAll();
    r.tubeKeys.RemoveAll();
    r.links.RemoveAll();
    r.bends.RemoveAll();
    r.joints.RemoveAll();
    r.partPlacements.RemoveAll();
    r.partData.RemoveAll();
    r.partLinks.RemoveAll();
    if (!stream)
        return E_INVALIDARG;
    WORD major = 0, minor = 0;
    ROUTE_IO(stream->seek(0, kTrmSeekStart));
    ROUTE_IO(stream->readVersion(major, minor));
    if (major > kModelMajor)
        return Failed(E_FAIL, __LINE__);
    // Major 1 keeps the two diameter lists inside the model stream, so they are replaced here. For
    // major 2 they belong to the problem list stream and are left alone. LoadReferences resets all
    // problem lists, so lists taken from a model of major 1 last only if it does not run
    // afterwards.
    if (major == 1) {
        problems.diameterFittings.RemoveAll();
        problems.diameterPortParts.RemoveAll();
    }
    if (major == 0)
        return S_OK;
    return ReadModelBlock(stream, major, minor);
}

HRESULT TmRouteManager::ReadModelBlock(ITrmStream* stream, WORD major, WORD minor) {
    ROUTE_IO(ReadFittings(stream));
    ROUTE_IO(ReadTubes(stream));
    ROUTE_IO(ReadLinks(stream));
    BYTE suppressed = 0;
    ROUTE_IO(stream->readByte(suppressed));
    references.fittingsSuppressed = suppressed != 0;
    // In major 1 the two problem lists stand where major 2 has bends, joints and part placements,
    // so exactly one of the branches fits the bytes that follow.
    if (major == 1) {
        ROUTE_IO(ReadEntries(stream, problems.diameterFittings, true));
        ROUTE_IO(ReadEntries(stream, problems.diameterPortParts, true));
    } else {
        ROUTE_IO(ReadBends(stream));
        ROUTE_IO(ReadJoints(stream));
        ROUTE_IO(ReadPartPlacements(stream));
        // Part data and part links exist from 2.2 on, and their records gained two fields each in
        // 2.3. A 2.1 stream ends after the part placements.
        if (minor >= 2) {
            ROUTE_IO(ReadPartData(stream, minor >= 3));
            ROUTE_IO(ReadPartLinks(stream, minor >= 3));
        }
    }
    ROUTE_IO(stream->readBlockEnd());
    return S_OK;
}

void TmRouteManager::DropFittingBits(INT pointId) {
    // Works on a copy through GetPoint and UpdatePoint, where ClearPointBit changes the stored
    // flags in place. An id that names no point is ignored.
    TmRoutePoint point;
    if (!GetPoint(pointId, point))
        return;
    point.flags &= ~kRoutePointFittingBits;
    UpdatePoint(pointId, point);
}

void TmRouteManager::ClearPointBit(INT pointId, UINT bit) {
    if (TmRoutePoint* point = geometry.points.PLookup(pointId))
        point->flags &= ~bit;
}

HRESULT TmRouteManager::ReadFittings(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        FittingPlacement fitting;
        ROUTE_IO(s->readWorkID(fitting.objectId));
        ROUTE_IO(s->readInt(fitting.pointId));
        ROUTE_IO(s->readInt(fitting.category));
        // The number of ports comes from the stream and is trusted over the catalogue, as the
        // ports are there whether or not the category is still known.
        INT ports = 0;
        ROUTE_IO(ReadCount(s, ports));
        // A placement has room for four ports: any further ones are read and left out.
        for (INT p = 0; p < ports; ++p) {
            RoutePort spare;
            ROUTE_IO(ReadPort(s, p < kFittingPortSlots ? fitting.ports[p] : spare, true));
        }
        ROUTE_IO(s->readWorkIDArray(fitting.objectIds));
        // The check waits until the record is consumed, so that skipping it leaves the stream at
        // the next one. A null id is no reason to drop the fitting; only an id whose object is
        // gone is, and its point then loses the fitting bits as well.
        if (!fitting.objectId.IsNull() && !ObjectExists(fitting.objectId)) {
            DropFittingBits(fitting.pointId);
            continue;
        }
        for (INT p = 0; p < std::min(ports, kFittingPortSlots); ++p)
            CleanPort(fitting.ports[p]);
        // The table of parts is not stored. It is rebuilt from the fittings here and from the part
        // placements further down, and leads from an object to its category and point.
        RoutePartRef part;
        part.objectId = fitting.objectId;
        part.category = fitting.category;
        part.pointId = fitting.pointId;
        references.parts.SetAt(fitting.objectId, part);
        references.fittings.SetAt(fitting.pointId, fitting);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadTubes(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteTube tube;
        ROUTE_IO(s->readWorkID(tube.objectId));
        for (INT& value : tube.key.values)
            ROUTE_IO(s->readInt(value));
        ROUTE_IO(s->readWorkIDArray(tube.partIds));
        // Unlike a fitting, a tube with a null id is dropped too. The first two key values are the
        // point ids at its ends, and those points are passed on for syncing because the tube
        // between them no longer exists.
        if (!ObjectExists(tube.objectId)) {
            TrmArray<INT> ends;
            ends.Add(tube.key.values[0]);
            ends.Add(tube.key.values[1]);
            SyncSketchPoints(ends);
            continue;
        }
        // Needs the geometry to be loaded already, since the path is worked out from the route and
        // not read.
        RebuildTubePath(tube);
        const TrmStringW key = tube.KeyText();
        // The two tables are filled together: one finds the tube by its key text, the other finds
        // the key text by the tube's object. Code that removes or renames a tube has to keep them
        // in step.
        references.tubes.SetAt(key, tube);
        references.tubeKeys.SetAt(tube.objectId, key);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadLinks(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RouteConnectionLink link;
        ROUTE_IO(s->readWorkID(link.objectId));
        ROUTE_IO(s->readInt(link.kind));
        ROUTE_IO(s->readInt(link.pointId));
        ROUTE_IO(s->readInt(link.connectionIndex));
        ROUTE_IO(ReadPort(s, link.port, false));
        // The link is dropped after its port has been read, which keeps the stream aligned. A null
        // id counts as gone here as well.
        if (!ObjectExists(link.objectId))
            continue;
        CleanPort(link.port);
        references.links.Add(link);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadBends(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        AssembledBendSettings bend;
        for (INT* value : {&bend.pointId, &bend.idB, &bend.idC, &bend.bendKind})
            ROUTE_IO(s->readInt(*value));
        ROUTE_IO(s->readWorkID(bend.partId));
        ROUTE_IO(s->readString(bend.name));
        for (double* value : {&bend.value0, &bend.value1, &bend.value2, &bend.value3, &bend.value4, &bend.value5})
            ROUTE_IO(s->readDouble(*value));
        // Has to be read before the loop below, which uses it as its limit. The fields between the
        // two are of other kinds and must be consumed in this order.
        ROUTE_IO(s->readInt(bend.pieceCount));
        ROUTE_IO(s->readWorkID(bend.firstObjectId));
        ROUTE_IO(s->readWorkID(bend.secondObjectId));
        ROUTE_IO(ReadPlane(s, bend.plane0));
        ROUTE_IO(ReadPlane(s, bend.plane1));
        ROUTE_IO(s->readWorkIDArray(bend.idList0));
        ROUTE_IO(s->readWorkIDArray(bend.idList1));
        for (INT p = 0; p < bend.pieceCount; ++p) {
            BendPiece piece;
            ROUTE_IO(s->readWorkID(piece.partId));
            ROUTE_IO(s->readDouble(piece.value0));
            ROUTE_IO(s->readDouble(piece.value1));
            bend.pieces.Add(piece);
        }
        // Bends are kept without looking for their objects in the document, unlike fittings, tubes
        // and links.
        references.bends.SetAt(bend.pointId, bend);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadJoints(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        TubeJointParams joint;
        for (INT* value : {&joint.pointId, &joint.idB, &joint.idC, &joint.jointKind})
            ROUTE_IO(s->readInt(*value));
        ROUTE_IO(s->readWorkID(joint.partId));
        for (double* value : {&joint.value0, &joint.value1, &joint.value2})
            ROUTE_IO(s->readDouble(*value));
        ROUTE_IO(s->readWorkIDArray(joint.partIds));
        ROUTE_IO(s->readWorkIDArray(joint.extraIds));
        // These four follow the pipeline settings and not the stream, so a joint takes the
        // settings in force at loading. With s at 2.5, value4 becomes 2.5 and value5 becomes 7.5.
        joint.value3 = settings.GetMainSize();
        joint.value4 = settings.s;
        joint.value5 = 3.0 * settings.s;
        joint.value6 = settings.minSegmentLength;
        references.joints.SetAt(joint.pointId, joint);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadPartPlacements(ITrmStream* s) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    // Leaves before the tools are made, so a route without part placements loads even where no
    // memory stream can be created.
    if (count == 0)
        return S_OK;
    PlacementTools tools;
    // The memory stream is needed even without the service, because the stored placement has to be
    // read into something before the three numbers behind it can be reached.
    if (!tools.memory)
        return Failed(E_OUTOFMEMORY, __LINE__);
    for (INT i = 0; i < count; ++i) {
        RoutePartPlacement record;
        ROUTE_IO(s->readStream(tools.memory));
        for (INT* value : {&record.locationA, &record.locationB, &record.locationC})
            ROUTE_IO(s->readInt(*value));
        // Without the service, or when it returns no placement, the record is still stored with
        // its location numbers and a default placement.
        if (tools.service) {
            TrmArray<PartPlacement> placements;
            tools.memory->seek(0, kTrmSeekStart);
            tools.service->readPlacements(tools.memory, placements);
            if (placements.GetSize() > 0)
                record.placement = placements.GetAt(0);
        }
        references.partPlacements.SetAt(record.locationA, record);
        // Two of the placement's objects, those at indices 3 and 4, are entered as parts of the
        // point in locationA, which is also the key of the record.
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

HRESULT TmRouteManager::ReadPartData(ITrmStream* s, bool full) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RoutePartData data;
        ROUTE_IO(s->readInt(data.pointId));
        ROUTE_IO(s->readInt(data.segmentId));
        ROUTE_IO(s->readWorkID(data.partId));
        ROUTE_IO(s->readWorkID(data.extraId));
        ROUTE_IO(s->readStream(data.data));
        // In a 2.2 stream the record ends before these fields, and they keep their constructed
        // values.
        if (full) {
            ROUTE_IO(s->readInt(data.dataValue));
            ROUTE_IO(s->readWorkID(data.linkedId));
        }
        // It is linkedId, not partId, that decides whether the record is kept. When it is dropped,
        // the flag on the point goes with it, so that the point does not announce data that the
        // table lacks.
        if (ObjectExists(data.linkedId))
            references.partData.SetAt(data.pointId, data);
        else
            ClearPointBit(data.pointId, kRoutePointPartData);
    }
    return S_OK;
}

HRESULT TmRouteManager::ReadPartLinks(ITrmStream* s, bool full) {
    INT count = 0;
    ROUTE_IO(ReadCount(s, count));
    for (INT i = 0; i < count; ++i) {
        RoutePartLink link;
        ROUTE_IO(s->readInt(link.pointId));
        ROUTE_IO(s->readWorkID(link.partId));
        ROUTE_IO(s->readWorkID(link.linkedId));
        ROUTE_IO(s->readStream(link.data));
        if (full) {
            ROUTE_IO(s->readInt(link.linkValue));
            ROUTE_IO(s->readWorkID(link.extraId));
        }
        // The deciding id here is extraId, while ReadPartData tests linkedId. As there, a dropped
        // record also clears its flag on the point.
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
        return Failed(E_FAIL, __LINE__);
    // Despite the method's name this stream holds the problem lists; the `references` member is
    // written by SaveModel.
    ROUTE_IO(stream->beginBlock(kProblemsMajor, kProblemsMinor));
    ROUTE_IO(WriteEntries(stream, problems.diameterFittings));
    ROUTE_IO(WriteEntries(stream, problems.diameterPortParts));
    ROUTE_IO(WriteEntries(stream, problems.misplacedParts));
    ROUTE_IO(WriteInts(stream, problems.blockedPoints));
    // Nested lists are stored as an outer count, then each path with its own count. The paths 1 2
    // 3 and 7 8 become 2, 3, 1, 2, 3, 2, 7, 8.
    ROUTE_IO(stream->writeInt(problems.longPaths.GetSize()));
    for (INT i = 0; i < problems.longPaths.GetSize(); ++i)
        ROUTE_IO(WriteInts(stream, problems.longPaths.GetData()[i]));
    ROUTE_IO(stream->endBlock());
    return S_OK;
}

HRESULT TmRouteManager::LoadReferences(ITrmStream* stream) {
    problems = RouteProblemLists();
    if (!stream)
        return E_INVALIDARG;
    ROUTE_IO(stream->seek(0, kTrmSeekStart));
    // An empty stream means that no problems are stored and is not an error. The test has to come
    // before readVersion, which would have nothing to read.
    if (stream->isEnd())
        return S_OK;
    WORD major = 0, minor = 0;
    ROUTE_IO(stream->readVersion(major, minor));
    if (major > kProblemsMajor)
        return Failed(E_FAIL, __LINE__);
    if (major == 0)
        return S_OK;
    ROUTE_IO(ReadEntries(stream, problems.diameterFittings, true));
    ROUTE_IO(ReadEntries(stream, problems.diameterPortParts, true));
    ROUTE_IO(ReadEntries(stream, problems.misplacedParts, true));
    // The blocked points came with 1.2 and the long paths with 1.3. Older streams end earlier, and
    // these lists then stay empty from the reset above. Their ids are point numbers and are not
    // checked against the geometry here.
    if (minor >= 2)
        ROUTE_IO(ReadInts(stream, problems.blockedPoints));
    if (minor >= 3) {
        INT count = 0;
        ROUTE_IO(ReadCount(stream, count));
        for (INT i = 0; i < count; ++i) {
            TrmArray<INT> path;
            ROUTE_IO(ReadInts(stream, path));
            problems.longPaths.Add(path);
        }
    }
    ROUTE_IO(stream->readBlockEnd());
    return S_OK;
}
