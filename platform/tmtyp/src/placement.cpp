// The placement service: one version block 1.1 holding the count and each placement field by
// field (the tube's diameter and wall since 1.1); and the flange editor.
#include "tmtyp/placement.h"

#include <string>
#include <utility>

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "trmgeometry.h"
#include "win/eventlog.h"

namespace {

// Returns from the enclosing function at the first negative HRESULT, so that function must itself
// return HRESULT. S_FALSE passes as success. The do/while (0) makes the macro one statement, which
// the unbraced for loops below depend on.
#define TRM_PLACEMENT_IO(call)                 \
    do {                                       \
        const HRESULT placementStatus = (call); \
        if (placementStatus < 0)               \
            return placementStatus;            \
    } while (0)

// The fields go out untagged, so this order is the format itself: ReadPlacement must make the
// matching calls in the same sequence.
HRESULT WritePlacement(ITrmStream* s, const PartPlacement& p) {
    // The stream call takes a signed 64-bit value. The cast keeps the bits and ReadWord casts them
    // back, so a word with all bits set travels as -1.
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.head0)));
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.head1)));
    TRM_PLACEMENT_IO(trmgeomio::WriteMatrix(s, p.matrix));
    TRM_PLACEMENT_IO(s->writeString(p.text0));
    TRM_PLACEMENT_IO(s->writeString(p.text1));
    // No count is written for this array, so its length is part of the format. The two id lists
    // below go through the stream's array call instead.
    for (const trmWorkID& id : p.objectIds)
        TRM_PLACEMENT_IO(s->writeWorkID(id));
    TRM_PLACEMENT_IO(s->writeWorkIDArray(p.idList0));
    TRM_PLACEMENT_IO(s->writeWorkIDArray(p.idList1));
    TRM_PLACEMENT_IO(s->writeWorkID(p.baseObjectId));
    TRM_PLACEMENT_IO(s->writePoint(p.origin));
    TRM_PLACEMENT_IO(s->writeVector(p.direction));
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.tail0)));
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.tail1)));
    TRM_PLACEMENT_IO(s->writeByte(p.flag0));
    TRM_PLACEMENT_IO(s->writeByte(p.flag1));
    // The 1.1 fields stay last, so a 1.0 record is exactly the beginning of a 1.1 record.
    TRM_PLACEMENT_IO(s->writeDouble(p.diameter));
    return s->writeDouble(p.wall);
}

// Leaves `word` as it was when the read fails.
HRESULT ReadWord(ITrmStream* s, ULONGLONG& word) {
    LONGLONG value = 0;
    TRM_PLACEMENT_IO(s->readInt64(value));
    word = static_cast<ULONGLONG>(value);
    return S_OK;
}

// `minor` comes from the block's version and decides where a record ends.
HRESULT ReadPlacement(ITrmStream* s, WORD minor, PartPlacement& p) {
    TRM_PLACEMENT_IO(ReadWord(s, p.head0));
    TRM_PLACEMENT_IO(ReadWord(s, p.head1));
    TRM_PLACEMENT_IO(trmgeomio::ReadMatrix(s, p.matrix));
    TRM_PLACEMENT_IO(s->readString(p.text0));
    TRM_PLACEMENT_IO(s->readString(p.text1));
    for (trmWorkID& id : p.objectIds)
        TRM_PLACEMENT_IO(s->readWorkID(id));
    TRM_PLACEMENT_IO(s->readWorkIDArray(p.idList0));
    TRM_PLACEMENT_IO(s->readWorkIDArray(p.idList1));
    TRM_PLACEMENT_IO(s->readWorkID(p.baseObjectId));
    TRM_PLACEMENT_IO(s->readPoint(p.origin));
    TRM_PLACEMENT_IO(s->readVector(p.direction));
    TRM_PLACEMENT_IO(ReadWord(s, p.tail0));
    TRM_PLACEMENT_IO(ReadWord(s, p.tail1));
    TRM_PLACEMENT_IO(s->readByte(p.flag0));
    TRM_PLACEMENT_IO(s->readByte(p.flag1));
    // A 1.0 record ends here. Reading on would consume the start of the next record, so diameter
    // and wall keep the values `p` came with.
    if (minor < 1)
        return S_OK;
    TRM_PLACEMENT_IO(s->readDouble(p.diameter));
    return s->readDouble(p.wall);
}

// Half the gasket between the two flanges.
constexpr double kGasketHalf = 1.0;

// One flange of the pair: a part whose "WP2" lies on its face at `face`, facing `toward` (into
// its tube), and whose "WP1" lies on the joint plane, facing the other flange.
trmWorkID PlaceFlange(const PartPlacement& record, const TmGePoint3d& face, const TmGeVector3d& toward) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    // The cast also gives null for a null object, so the one test below covers a failed creation
    // and an object of another class.
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    if (!part)
        return trmWorkID();
    part->origin = face;
    part->xAxis = toward;
    part->yAxis = toward.perpVector();
    // For a joint at x = 0 and `toward` = +X, WP1 lies at x = 0 facing -X and WP2 at x = 1 facing
    // +X.
    const std::pair<TmGePoint3d, TmGeVector3d> planes[] = {{record.origin, -toward}, {face, toward}};
    for (INT i = 0; i < 2; ++i) {
        TmParamItem item;
        item.SetName(i == 0 ? u"WP1" : u"WP2");
        item.point = planes[i].first;
        item.vector = planes[i].second;
        item.kind = kTmParamPointVector;
        part->setParam(item);
    }
    for (const auto& [name, value] : {std::pair{u"B", record.diameter}, std::pair{u"s", record.wall}}) {
        TmParamItem item;
        item.SetName(name);
        item.SetDouble(value);
        part->setParam(item);
    }
    // The part gets its parameters before it is appended, and its ID is handed out only if
    // appending succeeds. A null ID is how PlaceFlangePair learns of a failure.
    return SUCCEEDED(gpTmObjManager->appendObject(object.Get())) ? object->getWorkID() : trmWorkID();
}

HRESULT PlaceFlangePair(PartPlacement& record) {
    // A zero vector has no normal, and the flanges would have no side to face.
    if (record.direction.isZeroLength())
        return E_INVALIDARG;
    if (!gpTmDocManager || !gpTmDocManager->getActiveDocument())
        return E_FAIL;
    // The unit length makes kGasketHalf a true distance: direction (0,0,5) becomes (0,0,1), so the
    // faces lie at z = +1 and z = -1 from the origin, 2 apart.
    const TmGeVector3d d0 = record.direction.normal();
    // Slot 0 is the flange on the side `direction` points to, slot 1 the opposite one. editCopy
    // finds the pair again through these two slots.
    record.objectIds[0] = PlaceFlange(record, record.origin + d0 * kGasketHalf, d0);
    record.objectIds[1] = PlaceFlange(record, record.origin - d0 * kGasketHalf, -d0);
    return record.objectIds[0].IsNull() || record.objectIds[1].IsNull() ? E_FAIL : S_OK;
}

class TmPlacementService final : public ITmPlacementService {
public:
    TmPlacementService() { addInterface(IID_ITmPlacementService, static_cast<ITmPlacementService*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmPlacementService; }

    HRESULT writePlacements(const TrmArray<PartPlacement>& placements, ITrmStream* stream) override {
        if (!stream)
            return E_INVALIDARG;
        // Version 1.1 tells readPlacements that each record ends with diameter and wall. Adding a
        // field needs a higher minor here and a matching test in ReadPlacement.
        TRM_PLACEMENT_IO(stream->beginBlock(1, 1));
        TRM_PLACEMENT_IO(stream->writeInt(placements.GetSize()));
        for (INT i = 0; i < placements.GetSize(); ++i)
            TRM_PLACEMENT_IO(WritePlacement(stream, placements.GetData()[i]));
        return stream->endBlock();
    }

    HRESULT readPlacements(ITrmStream* stream, TrmArray<PartPlacement>& placements) override {
        // Cleared before the stream is checked, so old entries never survive a failed call.
        // Records read before a later error remain in the array.
        placements.RemoveAll();
        if (!stream)
            return E_INVALIDARG;
        WORD major = 0, minor = 0;
        TRM_PLACEMENT_IO(stream->readVersion(major, minor));
        INT count = 0;
        TRM_PLACEMENT_IO(stream->readInt(count));
        for (INT i = 0; i < count; ++i) {
            // A fresh record on each pass keeps fields missing from a 1.0 block at their initial
            // values instead of those of the record before.
            PartPlacement placement;
            TRM_PLACEMENT_IO(ReadPlacement(stream, minor, placement));
            placements.Add(placement);
        }
        return stream->readBlockEnd();
    }

    HRESULT doPlacement(PartPlacement& record, bool oneSided, HWND) override {
        trm::LogEvent("placement", std::string("doPlacement ") + (oneSided ? "one-sided" : "two-sided"));
        return PlaceFlangePair(record);
    }

    HRESULT editCopy(PartPlacement& copy, bool oneSegment, INT) override {
        trm::LogEvent("placement", std::string("editCopy ") + (oneSegment ? "one segment" : "two segments"));
        // The old pair is removed before the new one is placed. An ID that is null or no longer
        // names an object is skipped, so a flange already deleted does not stop the edit.
        for (const trmWorkID& flange : {copy.objectIds[0], copy.objectIds[1]}) {
            if (!flange.IsNull() && gpTmObjManager->getObject(flange))
                gpTmObjManager->removeObject(flange);
        }
        return PlaceFlangePair(copy);
    }
};

}  // namespace

HRESULT trmCreatePlacementService(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = new TmPlacementService();
    return S_OK;
}

namespace {

// The comma expression turns the registration call into a bool initializer, so it runs during
// static initialization without an explicit call.
const bool gPlacementRegistered =
    (trm::RegisterPlatformClass(CLSID_TmPlacementService, trmCreatePlacementService, nullptr), true);

}  // namespace
