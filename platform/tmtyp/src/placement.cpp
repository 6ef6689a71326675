// The placement service: one version block 1.0 holding the count and each placement field by
// field.
#include "tmtyp/placement.h"

#include "tmtyp/objmanager.h"
#include "trmgeometry.h"

namespace {

#define TRM_PLACEMENT_IO(call)                 \
    do {                                       \
        const HRESULT placementStatus = (call); \
        if (placementStatus < 0)               \
            return placementStatus;            \
    } while (0)

HRESULT WritePlacement(ITrmStream* s, const PartPlacement& p) {
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.head0)));
    TRM_PLACEMENT_IO(s->writeInt64(static_cast<LONGLONG>(p.head1)));
    TRM_PLACEMENT_IO(trmgeomio::WriteMatrix(s, p.matrix));
    TRM_PLACEMENT_IO(s->writeString(p.text0));
    TRM_PLACEMENT_IO(s->writeString(p.text1));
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
    return s->writeByte(p.flag1);
}

HRESULT ReadWord(ITrmStream* s, ULONGLONG& word) {
    LONGLONG value = 0;
    TRM_PLACEMENT_IO(s->readInt64(value));
    word = static_cast<ULONGLONG>(value);
    return S_OK;
}

HRESULT ReadPlacement(ITrmStream* s, PartPlacement& p) {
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
    return s->readByte(p.flag1);
}

class TmPlacementService final : public ITmPlacementService {
public:
    TmPlacementService() { addInterface(IID_ITmPlacementService, static_cast<ITmPlacementService*>(this)); }

    const CLSID* getClassID() override { return &CLSID_TmPlacementService; }

    HRESULT writePlacements(const TrmArray<PartPlacement>& placements, ITrmStream* stream) override {
        if (!stream)
            return E_INVALIDARG;
        TRM_PLACEMENT_IO(stream->beginBlock(1, 0));
        TRM_PLACEMENT_IO(stream->writeInt(placements.GetSize()));
        for (INT i = 0; i < placements.GetSize(); ++i)
            TRM_PLACEMENT_IO(WritePlacement(stream, placements.GetData()[i]));
        return stream->endBlock();
    }

    HRESULT readPlacements(ITrmStream* stream, TrmArray<PartPlacement>& placements) override {
        placements.RemoveAll();
        if (!stream)
            return E_INVALIDARG;
        WORD major = 0, minor = 0;
        TRM_PLACEMENT_IO(stream->readVersion(major, minor));
        INT count = 0;
        TRM_PLACEMENT_IO(stream->readInt(count));
        for (INT i = 0; i < count; ++i) {
            PartPlacement placement;
            TRM_PLACEMENT_IO(ReadPlacement(stream, placement));
            placements.Add(placement);
        }
        return stream->readBlockEnd();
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

const bool gPlacementRegistered =
    (trm::RegisterPlatformClass(CLSID_TmPlacementService, trmCreatePlacementService, nullptr), true);

}  // namespace
