// Records of the pipeline route that the core's operations read: the tube joint, the tube's
// link key, the kind test of tube parts, the transformation of a port set, the part caches of
// the fitting code and the branches of the PDMS import. The route model adds its own records
// and fields here.
#pragma once

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "tmtyp/database.h"
#include "tmtyp/objbase.h"
#include "tmtyp/objmanager.h"
#include "trmgeometry.h"
#include "trmmap.h"
#include "win/text.h"

inline constexpr const char* kTrmRouteTypesFile = "routetypes";

// A joint of tubes at a route point. Only the kind and value0 to value2 are persisted; value4
// is the pipe wall thickness "s" of the pipeline.
struct TubeJointParams {
    INT pointId = -1;
    INT segmentId1 = -1;
    INT segmentId2 = -1;
    INT jointType = 0;  // 1 simple, 2 butt strap, 3 insert, 4 flaring forward, 5 flaring backward
    trmWorkID partId;   // the lining tube of types 2 and 3
    double liningThickness = 0.0;
    double gapLength = 0.0;
    double liningLength = 0.0;
    double tubeDiameter = 0.0;
    double tubeWallThickness = 0.0;
    double liningThicknessMax = 0.0;  // upper bounds the joint dialog holds the lining to
    double liningLengthMax = 0.0;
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
        if (const HRESULT status = stream->readInt(params.jointType); status < 0)
            return Failed(status, 1994);
        INT line = 1995;
        for (double* value : {&params.liningThickness, &params.gapLength, &params.liningLength}) {
            if (const HRESULT status = stream->readDouble(*value); status < 0)
                return Failed(status, line);
            ++line;
        }
        if (const HRESULT status = stream->readBlockEnd(); status < 0)
            return Failed(status, 1999);
        return S_OK;
    }

    // The block ReadFromStream reads: version 1.1, the kind and the three persisted values. A
    // failing step is traced with its line and returned.
    static HRESULT WriteToStream(const TubeJointParams& params, ITrmStream* stream) {
        if (!stream)
            return E_FAIL;
        if (const HRESULT status = stream->beginBlock(1, 1); status < 0)
            return Failed(status, 2010);
        if (const HRESULT status = stream->writeInt(params.jointType); status < 0)
            return Failed(status, 2012);
        INT line = 2013;
        for (const double value : {params.liningThickness, params.gapLength, params.liningLength}) {
            if (const HRESULT status = stream->writeDouble(value); status < 0)
                return Failed(status, line);
            ++line;
        }
        if (const HRESULT status = stream->endBlock(); status < 0)
            return Failed(status, 2016);
        return S_OK;
    }

    // The axial length of the flared side of a joint of kind 4 or 5: sqrt(5) times the wall.
    static double GetTransitionLength(const TubeJointParams& params) { return std::sqrt(5.0) * params.tubeWallThickness; }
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

// ---------------------------------------------------------------------------------------------
// Part caches of the fitting code: the pipeline entries and the part choices read from the
// catalogue, each keyed by the bit pattern of a catalogue element key.

// The template part an entry makes from its catalogue element, held through its object
// interface so that the cache can take it out of the document.
using TmPartHolder = TComQIPtr<ITmObject>;

// A part choice: a catalogue element turned into a template part for one fitting category.
struct PartChoice {
    PartChoice() = default;
    PartChoice(const PartChoice& source) { *this = source; }

    PartChoice& operator=(const PartChoice& source) {
        if (this == &source)
            return *this;
        stamp = source.stamp;
        key = source.key;
        elementId = source.elementId;
        element.Release();
        element = source.element.p;
        table.Release();
        table = source.table.p;
        part.Release();
        part.Assign(source.part.p);
        parameters = source.parameters;
        category = source.category;
        fits = source.fits;
        angles = source.angles;
        return *this;
    }

    ULONGLONG stamp = 0;
    double key = 0.0;
    double elementId = 0.0;
    TObjPtr<IDBElement> element;
    TObjPtr<IDBTable> table;
    TmPartHolder part;
    TmParamList parameters;
    INT category = 0;
    INT fits = 0;
    // Bend angles in degrees; the single value 360 stands for any angle.
    TrmArray<double> angles;
};

// A pipeline entry: the tube sizes of a catalogue element, row by row in its four lists.
struct PartSelection {
    PartSelection() = default;
    PartSelection(const PartSelection& source) { *this = source; }

    PartSelection& operator=(const PartSelection& source) {
        if (this == &source)
            return *this;
        stamp = source.stamp;
        key = source.key;
        elementId = source.elementId;
        passages = source.passages;
        diameters = source.diameters;
        walls = source.walls;
        lines = source.lines;
        element.Release();
        element = source.element.p;
        table.Release();
        table = source.table.p;
        part.Release();
        part.Assign(source.part.p);
        parameters = source.parameters;
        return *this;
    }

    ULONGLONG stamp = 0;
    double key = 0.0;
    double elementId = 0.0;
    TrmArray<double> passages;
    TrmArray<double> diameters;
    TrmArray<double> walls;
    TrmArray<LONG> lines;
    TObjPtr<IDBElement> element;
    TObjPtr<IDBTable> table;
    TmPartHolder part;
    TmParamList parameters;
};

// Keys are compared by their bit pattern, so 0.0 and -0.0 are two keys and a NaN finds itself.
inline LONGLONG TrmKeyBits(double key) {
    return std::bit_cast<LONGLONG>(key);
}

// The entries in the order they were added and an index from both keys of an entry (its key
// and its element id) to its position. Removing a key blanks the entry but keeps its place, so
// the positions held under the other key stay valid.
template <class ENTRY>
class TrmPartTable {
public:
    explicit TrmPartTable(ULONGLONG buckets) { m_index.InitHashTable(buckets, true); }
    TrmPartTable(const TrmPartTable&) = delete;
    TrmPartTable& operator=(const TrmPartTable&) = delete;
    ~TrmPartTable() { Clear(); }

    INT GetSize() const { return m_entries.GetSize(); }

    INT Add(const ENTRY& entry) {
        const INT position = m_entries.Add(entry);
        m_index.SetAt(TrmKeyBits(entry.key), position);
        m_index.SetAt(TrmKeyBits(entry.elementId), position);
        return position;
    }

    // -1 for a key not held or held with a position the entries no longer reach.
    INT IndexOf(double key) {
        INT position;
        if (!m_index.Lookup(TrmKeyBits(key), position))
            return -1;
        return position >= 0 && position < m_entries.GetSize() ? position : -1;
    }

    // The entry held under `key`, read in place; none for a key not held.
    const ENTRY* Find(double key) {
        const INT position = IndexOf(key);
        return position >= 0 ? &m_entries.GetData()[position] : nullptr;
    }

    bool GetAt(INT position, ENTRY& entry) const {
        if (position < 0 || position >= m_entries.GetSize())
            return false;
        entry = m_entries.GetData()[position];
        return true;
    }

    bool RemoveKey(double key) {
        const INT position = IndexOf(key);
        if (position >= 0)
            m_entries.GetData()[position] = ENTRY();
        return m_index.RemoveKey(TrmKeyBits(key));
    }

    // The template parts were made for the cache alone: they leave the document with it.
    void Clear() {
        m_index.RemoveAll();
        for (INT i = 0; i < m_entries.GetSize(); ++i) {
            ITmObject* part = m_entries.GetData()[i].part;
            if (part)
                gpTmObjManager->eraseObject(part);
        }
        m_entries.RemoveAll();
    }

    TrmArray<ENTRY> m_entries;
    TrmMapEx<LONGLONG, LONGLONG, INT, INT> m_index;
};

inline constexpr ULONGLONG kPartChoiceBuckets = 499;
inline constexpr ULONGLONG kPartSelectionBuckets = 199;

class PartChoiceTable : public TrmPartTable<PartChoice> {
public:
    explicit PartChoiceTable(ULONGLONG buckets = kPartChoiceBuckets) : TrmPartTable(buckets) {}
};

class PartSelectionTable : public TrmPartTable<PartSelection> {
public:
    explicit PartSelectionTable(ULONGLONG buckets = kPartSelectionBuckets) : TrmPartTable(buckets) {}
};

// ---------------------------------------------------------------------------------------------
// Pipeline settings

// A named list of values (the thread block of a threaded pipeline). The name goes first when
// the list is destroyed, then the values.
struct NamedValueList {
    TrmArray<double> values;
    TrmStringW name;
};

// ---------------------------------------------------------------------------------------------
// Branches read from a PDMS file

inline constexpr double kPdmsPointTolerance = 1e-4;

// What every part of a branch has: its kind (0 to 7) and its two ends.
struct PdmsPart {
    INT kind = 0;
    TmGePoint3d start;
    TmGePoint3d end;
};

struct PdmsTubi : PdmsPart {
    double diameter = 0.0;
    double wall = 0.0;
};

struct PdmsValve : PdmsTubi {};

struct PdmsOlet : PdmsTubi {};

struct PdmsBend : PdmsPart {
    // Where the two tangents of the bend meet.
    TmGePoint3d corner;
    double diameter = 0.0;
    double wall = 0.0;
    double radius = 0.0;
};

struct PdmsTee : PdmsPart {
    TmGePoint3d outletPosition;
    double diameter = 0.0;
    double wall = 0.0;
    double outletDiameter = 0.0;
    double outletWall = 0.0;
};

struct PdmsCap : PdmsPart {
    double diameter = 0.0;
};

struct PdmsRedu : PdmsPart {
    double inletDiameter = 0.0;
    double inletWall = 0.0;
    double outletDiameter = 0.0;
    double outletWall = 0.0;
};

// A part of a branch: its kind and its index in the branch's list of that kind.
struct PdmsPartRef {
    INT kind = 0;
    INT index = 0;
};
using PdmsRef8 = PdmsPartRef;

// The parts that meet at a node. Nearly every node joins two parts, a tee's three: those stay
// in the node itself, so that the thousands of nodes of a plant cost no allocation each; the
// parts of a crowded node beyond them go to an array.
class PdmsNodeParts {
public:
    INT GetSize() const { return m_size; }

    // An index out of range yields the bad-element address, as the arrays' accessor does.
    __attribute__((no_sanitize("alignment"))) const PdmsPartRef& ElementAt(INT index) const {
        if (index < 0 || index >= m_size)
            return *reinterpret_cast<const PdmsPartRef*>(kTrmBadElementAddress);
        return index < kInPlace ? m_inPlace[index] : m_more.ElementAt(index - kInPlace);
    }

    INT Add(const PdmsPartRef& part) {
        if (m_size < kInPlace)
            m_inPlace[m_size] = part;
        else
            m_more.Add(part);
        return m_size++;
    }

private:
    static constexpr INT kInPlace = 3;
    PdmsPartRef m_inPlace[kInPlace];
    TrmArray<PdmsPartRef> m_more;
    INT m_size = 0;
};

// A point where part ends meet.
struct PdmsNode {
    TmGePoint3d point;
    PdmsNodeParts parts;
    INT routePointId = -1;

    // Nodes are the same place when the other point lies within the tolerance of this one on
    // every axis, bounds included; the parts are not compared.
    bool operator==(const PdmsNode& other) const {
        return IsInRange(point.x, other.point.x, kPdmsPointTolerance) &&
               IsInRange(point.y, other.point.y, kPdmsPointTolerance) &&
               IsInRange(point.z, other.point.z, kPdmsPointTolerance);
    }
};

struct PdmsBranch {
    TrmStringW name;
    TrmArray<PdmsTubi> tubes;
    TrmArray<PdmsBend> bends;
    TrmArray<PdmsValve> valves;
    TrmArray<PdmsTee> tees;
    TrmArray<PdmsCap> caps;
    TrmArray<PdmsOlet> olets;
    TrmArray<PdmsRedu> reducers;
    TrmArray<PdmsNode> nodes;

    // The first node at the point; `index` is -1 when there is none.
    bool FindNode(const TmGePoint3d& point, INT& index) const {
        index = -1;
        PdmsNode probe;
        probe.point = point;
        return nodes.Find(probe, index);
    }
};
