// The position leader's stream block, version 4.13, and the reading of every older version:
// 1.x (x <= 7) kept the display values in the block, 1-based; 2.7-2.11 added the owner and the
// snapshots; 3.12 the owner id; 4.13 the bound leader id. Later minors of a major are skipped
// by closing the block. A block is read whole into a staged copy before the leader takes it.
#include <limits>

#include "bomsheetmodule.h"
#include "specification/streamio.h"
#include "tmtyp/context.h"
#include "trmspcleader.h"
#include "trmtypes.h"

namespace {

constexpr WORD kMajor = 4;
constexpr WORD kMinor = 13;
constexpr UINT kLeaderName = 57778;
constexpr HRESULT kNewerVersion = static_cast<HRESULT>(0x8004BA10);
constexpr double kNoOblique = -1.7e308;
// The fewest bytes an item, a snapshot and a snapshot value take in the stream: counts that
// promise more than the stream holds are refused before anything is allocated.
constexpr ULONGLONG kItemBytes = 4 + 4 + 20 + 4 + 4 + 4 + 4;
constexpr ULONGLONG kSnapshotBytes = 4 + 4;
constexpr ULONGLONG kValueBytes = 4 + 4;

ULONGLONG Remaining(ITrmStream* stream) {
    ULONGLONG size = 0, position = 0;
    stream->getSize(size);
    stream->getPosition(position);
    return size > position ? size - position : 0;
}

// A count of elements of at least `bytes` each; negative or beyond the stream is refused.
void ReadBoundedCount(StreamReader& in, ITrmStream* stream, INT& count, ULONGLONG bytes) {
    in.Count(count);
    if (in.Ok() && static_cast<ULONGLONG>(count) * bytes > Remaining(stream))
        in.Fail(STG_E_INVALIDHEADER);
}

void ReadItem(StreamReader& in, SpcLeaderItem& item) {
    trmWorkID object;
    in.Int(item.Position);
    in.Int(item.RecordId);
    in.WorkID(object);
    in.Int(item.Pending);
    in.String(item.Label);
    in.String(item.Name);
    in.Int(item.Shown);
    item.ObjectId = object.IsNull() ? TRMVariant() : TRMVariant(object);
}

void WriteItem(StreamWriter& out, const SpcLeaderItem& item) {
    out.Int(item.Position);
    out.Int(item.RecordId);
    out.WorkID(item.ObjectId.GetType() == TRMVT_WORKID ? item.ObjectId.ToWorkID() : trmWorkID());
    out.Int(item.Pending);
    out.String(item.Label);
    out.String(item.Name);
    out.Int(item.Shown);
}

void ReadSnapshots(StreamReader& in, ITrmStream* stream, SpcRecordSnapshots& snapshots) {
    INT count = 0;
    ReadBoundedCount(in, stream, count, kSnapshotBytes);
    for (INT i = 0; in.Ok() && i < count; ++i) {
        INT recordId = 0, values = 0;
        in.Int(recordId);
        ReadBoundedCount(in, stream, values, kValueBytes);
        SpcRecordSnapshot snapshot;
        for (INT k = 0; in.Ok() && k < values; ++k) {
            INT field = 0;
            TRMVariant value;
            in.Int(field);
            in.Variant(value);
            snapshot[field] = value;
        }
        snapshots[recordId] = snapshot;
    }
}

void WriteSnapshots(StreamWriter& out, const SpcRecordSnapshots& snapshots) {
    out.Int(static_cast<INT>(snapshots.size()));
    for (const auto& [recordId, values] : snapshots) {
        out.Int(recordId);
        out.Int(static_cast<INT>(values.size()));
        for (const auto& [field, value] : values) {
            out.Int(field);
            out.Variant(value);
        }
    }
}

}  // namespace

// What one block holds, read before any of it is taken; the old display values wait in the
// temporaries until the version tells whether they still apply.
struct CTmSpcLeader::LoadedBlock {
    WORD major = 0, minor = 0;
    GUID documentGuid{};
    TmGePoint3d origin, shelf;
    double pointSize = 0, oblique = 0, textHeight = 0, marginX = 0, marginY = 0;
    INT colour = 0;
    trmWorkID attachedId;
    TrmArray<SpcLeaderItem> items;
    INT headShape = 2, originMark = 2, orientation = 2, textPosition = 2;
    double headDiameter = 0;
    double drawnHeight = 0, drawnWidth = 0;
    bool hasDrawnSize = false;
    bool takeDocumentId = false;
    bool hasOwnerGuid = false, hasSnapshots = false, hasNewLeader = false, hasAutoSort = false;
    bool hasOwnerId = false, hasBoundGuid = false;
    GUID ownerGuid{}, boundGuid{};
    SpcRecordSnapshots snapshots;
    BYTE newLeader = 0, autoSort = 1;
    trmWorkID ownerId;

    bool Old() const { return !(major >= 2 || minor > 5); }
    // A version x.4 ends after one dropped number per item.
    bool EndsAfterItemCounts() const { return major >= 1 && minor == 4; }
    bool Registers() const { return major >= 2 && minor >= 7 && minor <= 11; }
};

// The size it is drawn with now, not that of its last drawing: one whose items changed since it
// was drawn would otherwise be written again by a session that only draws it.
void CTmSpcLeader::StoredSize(double& width, double& height) {
    width = m_drawnWidth;
    height = m_drawnHeight;
    LaidOutSize(width, height);
}

HRESULT CTmSpcLeader::Save(ITrmStream* stream) {
    if (!stream)
        return E_POINTER;
    StreamWriter out(stream);
    out.Begin(kMajor, kMinor);
    out.Guid(m_savedDocumentId.Guid());
    out.Point(m_origin);
    out.Point(m_shelf);
    out.Double(GetOriginPointSize());
    out.String(TrmStringW());
    out.Double(GetTextOblique());
    out.Double(GetTextHeight());
    out.Double(m_marginX);
    out.Double(m_marginY);
    out.Int(GetTextColor());
    out.WorkID(m_attachedId);
    out.Int(m_items.GetSize());
    for (INT i = 0; i < m_items.GetSize(); ++i)
        WriteItem(out, m_items.ElementAt(i));
    out.Int(GetHeadShape());
    out.Int(GetOriginMark());
    out.Int(GetBalloonOrientation());
    out.Int(GetTextPosition());
    out.Double(ParamDouble(kLeaderHeadDiameter));
    double drawnWidth = 0, drawnHeight = 0;
    StoredSize(drawnWidth, drawnHeight);
    out.Double(drawnHeight);
    out.Double(drawnWidth);
    out.Guid(m_ownerId.Guid());
    WriteSnapshots(out, m_snapshots);
    out.Byte(m_newLeader);
    out.Byte(m_autoSort);
    for (INT i = 0; i < m_items.GetSize(); ++i)
        out.Int(m_items.ElementAt(i).Count);
    out.WorkID(m_ownerId);
    out.Guid(m_boundLeaderId.Guid());
    out.End();
    if (!out.Ok())
        ERRRET(out.Status());
    return S_OK;
}

// Fields 2 to 14, which every version has; the items are sized by a checked count.
static void ReadCommonFields(StreamReader& in, ITrmStream* stream, CTmSpcLeader::LoadedBlock& block) {
    in.Guid(block.documentGuid);
    in.Point(block.origin);
    in.Point(block.shelf);
    TrmStringW dropped;
    in.Double(block.pointSize);
    in.String(dropped);
    in.Double(block.oblique);
    in.Double(block.textHeight);
    in.Double(block.marginX);
    in.Double(block.marginY);
    in.Int(block.colour);
    in.WorkID(block.attachedId);
    INT count = 0;
    ReadBoundedCount(in, stream, count, kItemBytes);
    if (in.Ok())
        block.items.SetSize(count);
    for (INT i = 0; in.Ok() && i < count; ++i)
        ReadItem(in, block.items.ElementAt(i));
}

// Fields 15 to 21: the display values of versions 1.1 and 1.2 on, and the drawn size.
static void ReadDisplayFields(StreamReader& in, CTmSpcLeader::LoadedBlock& block) {
    const WORD major = block.major, minor = block.minor;
    if (major >= 1 && minor >= 1) {
        in.Int(block.headShape);
        in.Int(block.originMark);
    }
    block.takeDocumentId = major >= 1 && minor <= 2;
    if (major >= 1 && minor >= 2) {
        in.Int(block.orientation);
        in.Int(block.textPosition);
        in.Double(block.headDiameter);
        in.Double(block.drawnHeight);
        in.Double(block.drawnWidth);
        block.hasDrawnSize = true;
    }
    if (block.EndsAfterItemCounts()) {
        for (INT i = 0; in.Ok() && i < block.items.GetSize(); ++i) {
            INT dropped = 0;
            in.Int(dropped);
        }
    }
}

// Fields 22 to 28 as the minor version added them; a version 1.7 has only 23 and 24. The
// minor number is read on its own, as the minors rose across the majors.
static void ReadLaterFields(StreamReader& in, ITrmStream* stream, CTmSpcLeader::LoadedBlock& block) {
    const WORD major = block.major, minor = block.minor;
    if (block.EndsAfterItemCounts() || (major == 1 && minor != 7))
        return;
    if (major == 1) {
        ReadSnapshots(in, stream, block.snapshots);
        in.Byte(block.newLeader);
        block.hasSnapshots = block.hasNewLeader = true;
        return;
    }
    if (major < 2)
        return;
    if ((block.hasOwnerGuid = minor >= 7))
        in.Guid(block.ownerGuid);
    if ((block.hasSnapshots = minor >= 8))
        ReadSnapshots(in, stream, block.snapshots);
    if ((block.hasNewLeader = minor >= 9))
        in.Byte(block.newLeader);
    if ((block.hasAutoSort = minor >= 10))
        in.Byte(block.autoSort);
    for (INT i = 0; minor >= 11 && in.Ok() && i < block.items.GetSize(); ++i)
        in.Int(block.items.ElementAt(i).Count);
    if ((block.hasOwnerId = major >= 3 && minor >= 12))
        in.WorkID(block.ownerId);
    if ((block.hasBoundGuid = major >= 3 && minor >= 13))
        in.Guid(block.boundGuid);
}

HRESULT CTmSpcLeader::Load(ITrmStream* stream) {
    if (!stream)
        return E_POINTER;
    writeEnabled();
    StreamReader in(stream);
    LoadedBlock block;
    in.Begin(block.major, block.minor);
    if (!in.Ok())
        ERRRET(in.Status());
    if (block.major > kMajor) {
        if (gpTmContext)
            gpTmContext->reportNewerVersion(LoadModuleString(kLeaderName), (static_cast<DWORD>(block.major) << 16) | block.minor);
        return kNewerVersion;
    }
    ReadCommonFields(in, stream, block);
    ReadDisplayFields(in, block);
    ReadLaterFields(in, stream, block);
    // Closing the block skips what later minor versions added.
    if (in.Ok())
        in.Fail(stream->seek(0, kTrmSeekBlockEnd));
    if (!in.Ok())
        ERRRET(in.Status());
    ApplyLoaded(block);
    return S_OK;
}

// Versions up to x.5 kept the display values in the block, their enumerations 1-based.
void CTmSpcLeader::ApplyOldParameters(const LoadedBlock& block) {
    ITmEntityParams* params = Params();
    if (!params || !block.Old() || block.EndsAfterItemCounts())
        return;
    if (block.pointSize != 0)
        params->setDouble(kLeaderOriginPointSize, block.pointSize);
    if (block.headDiameter != 0)
        params->setDouble(kLeaderHeadDiameter, block.headDiameter);
    if (block.oblique != kNoOblique)
        params->setDouble(kLeaderTextOblique, block.oblique);
    if (block.textHeight != 0)
        params->setDouble(kLeaderTextHeight, block.textHeight);
    if (block.colour != -1)
        params->setInt(kLeaderTextColor, block.colour);
    const std::pair<INT, INT> enumerations[] = {{kLeaderHeadShape, block.headShape},
                                                {kLeaderOriginMark, block.originMark},
                                                {kLeaderBalloonOrientation, block.orientation},
                                                {kLeaderTextPosition, block.textPosition}};
    // A choice the leader does not offer is kept as read: the leader draws the default and says so.
    for (const auto& [id, stored] : enumerations) {
        if (stored != 0)
            params->setInt(id, stored == std::numeric_limits<INT>::min() ? stored : stored - 1);
    }
}

void CTmSpcLeader::ApplyLoaded(const LoadedBlock& block) {
    m_savedDocumentId = block.takeDocumentId ? GetLeaderDocumentId() : trmWorkID(block.documentGuid);
    // One stored off the plane (by an older version) is laid onto it.
    m_origin = OnDrawingPlane(block.origin);
    m_shelf = OnDrawingPlane(block.shelf);
    m_marginX = block.marginX;
    m_marginY = block.marginY;
    m_attachedId = block.attachedId;
    m_items = block.items;
    if (block.hasDrawnSize) {
        m_drawnHeight = block.drawnHeight;
        m_drawnWidth = block.drawnWidth;
    }
    ApplyOldParameters(block);
    if (block.hasOwnerGuid)
        m_savedOwnerId = trmWorkID(block.ownerGuid);
    // What is read replaces what the leader held: an undo reads back, into the leader itself, a
    // block without the records its command added.
    m_snapshots.clear();
    if (block.hasSnapshots) {
        for (const auto& [recordId, values] : block.snapshots)
            m_snapshots[recordId] = values;
    }
    if (block.hasNewLeader)
        m_newLeader = block.newLeader;
    if (block.hasAutoSort)
        m_autoSort = block.autoSort;
    if (block.hasOwnerId)
        m_ownerId = block.ownerId;
    if (block.hasBoundGuid)
        m_boundLeaderId = trmWorkID(block.boundGuid);
    const trmWorkID document = GetLeaderDocumentId();
    if (block.Registers() && !document.IsNull()) {
        // The owner of such a leader is found again once its document is read.
        DocumentsWithLoadedLeaders().AddUnique(document);
        if (!getWorkID().IsNull())
            AddLoadedLeader(document, getWorkID());
    }
}
