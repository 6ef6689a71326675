// The create-pipe parser function: a pipe's script opens the pipe in the host's pipe command
// (dialogs on Inventor-type hosts, the command line on DWG-type hosts), after checking the
// parts its ends are linked to, and reads back the ends, the outcome and the axis length; an
// accepted external-cone pipe is offered a nipple and a nut at its newly linked ends.
#include "pipecreatefn.h"

#include "commands.h"
#include "pipeacadcmd.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr INT kItemCount = 6;
constexpr INT kItemOutcome = 4;
constexpr double kOutcomeRefused = 2.0;
constexpr double kOutcomeOldRecord = 1.0;
constexpr double kNippleKey = 19074439986691.0;
constexpr double kNutKey = 19073422918121.0;
constexpr DWORD kElementFlags = 0x1000;
constexpr DWORD kKitPartFlags = 0x1000;
constexpr DWORD kPipeConnectedFlags = 0x2001;
constexpr DWORD kEntryKeptOnDetach = 0x400;
constexpr INT kAskYesNo = 36;
constexpr INT kAnswerNo = 7;
constexpr INT kStartOnlyKits = 2;
constexpr INT kEndOnlyKits = 4;
constexpr double kTol = 1e-4;

// Outcome of the checks of the linked parts: go on, refused with a message, or failed.
enum class LinkCheck { kPass, kRefused, kFailed };

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

trmWorkID LinkAt(const ITmIfaceEB98CA4F& part, INT index) {
    return index < part.links.GetSize() ? part.links.GetData()[index] : trmWorkID();
}

void SetItemKinds(TmParamItem* item) {
    const INT kinds[kItemCount] = {kTmParamPoint, kTmParamVector, kTmParamPoint,
                                   kTmParamVector, kTmParamNumber, kTmParamNumber};
    for (INT i = 0; i < kItemCount; ++i)
        item[i].kind = kinds[i];
}

// The record's version through the toolkit's manager; false (traced) when it cannot be read.
bool ReadVersion(CManipulationTools& tools, INT& version) {
    if (tools.m_pExDataMgr->SetExDataPtr(tools.m_pObject->exData, kExDataDetectLayout) != S_OK) {
        Trace(u"pExDataMgr->SetExDataPtr failed!", __LINE__);
        return false;
    }
    if (tools.m_pExDataMgr->GetVersion(version) != S_OK) {
        Trace(u"pExDataMgr->GetVersion failed!", __LINE__);
        return false;
    }
    return true;
}

bool FindIndexed(const TmParamList& list, LPCWSTR pattern, INT index, double& value) {
    TrmStringW name;
    name.Format(pattern, index);
    return FindParamNumber(list, name, value);
}

TmParamList ParamsOf(ITmIfaceEB98CA4F& part) {
    TmParamList list;
    part.getParameters(list, 1);
    return list;
}

bool ReadPorts(const TmParamList& pipe, INT& p1, INT& p2) {
    double first = 0, second = 0;
    if (!FindParamNumber(pipe, u"rIOitem1", first) || !FindParamNumber(pipe, u"rIOitem2", second))
        return false;
    p1 = static_cast<INT>(first);
    p2 = static_cast<INT>(second);
    return true;
}

// The person is told why the pipe is not edited, and the edit reports itself refused.
void RefuseEdit(TmParamItem* item, UINT textId) {
    TrmStringW text;
    LoadResString(text, textId);
    gpTmContext->showMessage(text);
    item[kItemOutcome].kind = kTmParamNumber;
    item[kItemOutcome].number = kOutcomeRefused;
}

LinkCheck Refuse(TmParamItem* item, UINT textId) {
    RefuseEdit(item, textId);
    return LinkCheck::kRefused;
}

}  // namespace

// A path stored by the other kind of host: a DWG-type host keeps the pipe's plan polyline
// (version 3), an Inventor-type host its corners (2, 4). Neither host's dialogs draw the other
// form: opened there, the pipe would be edited on an empty path and written back so.
bool StoredByOtherHostKind(INT version) {
    return version > 1 && ((version == 3 && IsInventorHost()) || (version != 3 && IsDwgHost()));
}

namespace {

// A stored path that cannot be read: the record is damaged. Read once here, so that no host
// command opens the pipe on a path it does not have and writes back an empty one.
bool StoredPathReads(CManipulationTools& tools) {
    const bool reads = SUCCEEDED(tools.ReadPath());
    tools.ClearPath();
    return reads;
}

// The two values that must agree for the pipe's kind; kFailed when one is missing.
LinkCheck CompareDiameters(const CManipulationTools& tools, ITmIfaceEB98CA4F& a, ITmIfaceEB98CA4F& b,
                           TmParamItem* item) {
    const TmParamList first = ParamsOf(a), second = ParamsOf(b);
    double x = 0, y = 0;
    INT p1 = 0, p2 = 0;
    switch (tools.m_PipeKind) {
    case kPipeKindIntCone:
        if (!FindParamNumber(first, u"rDn", x) || !FindParamNumber(second, u"rDn", y))
            return LinkCheck::kFailed;
        break;
    case kPipeKindExtCone:
        if (!ReadPorts(tools.m_Params, p1, p2) || !FindIndexed(first, u"rDnE%d", p1, x) ||
            !FindIndexed(second, u"rDnE%d", p2, y))
            return LinkCheck::kFailed;
        break;
    case kPipeKindVoss: {
        TmParamItem s1, s2;
        if (!ReadPorts(tools.m_Params, p1, p2) || !FindIndexed(first, u"rDtr%d", p1, x) ||
            !first.Find(u"Series", s1) || !FindIndexed(second, u"rDtr%d", p2, y) || !second.Find(u"Series", s2))
            return LinkCheck::kFailed;
        if (!(s1.text == s2.text))
            return Refuse(item, IDS_NODES_DIFFERENT_SERIES);
        break;
    }
    default:
        Trace(u"Unknown Pipe Type!", __LINE__);
        return LinkCheck::kFailed;
    }
    return IsEqualTol(x, y, kTol) ? LinkCheck::kPass : Refuse(item, IDS_NODES_DIFFERENT_DIAMETERS);
}

// Both ends on one part: they must sit on different ports of it.
LinkCheck CheckSamePart(const CManipulationTools& tools, ITmIfaceEB98CA4F& pipe, TmParamItem* item) {
    if (tools.m_PipeKind != kPipeKindExtCone || !(LinkAt(pipe, 0) == LinkAt(pipe, 1)))
        return LinkCheck::kPass;
    INT p1 = 0, p2 = 0;
    if (!ReadPorts(ParamsOf(pipe), p1, p2))
        return LinkCheck::kFailed;
    return p1 == p2 ? Refuse(item, IDS_SAME_PORT_OF_NODE) : LinkCheck::kPass;
}

LinkCheck CheckLinkedParts(const CManipulationTools& tools, ITmIfaceEB98CA4F& pipe, TmParamItem* item) {
    if (pipe.links.GetSize() < 2 || IsNullObjectId(LinkAt(pipe, 0)) || IsNullObjectId(LinkAt(pipe, 1)))
        return LinkCheck::kPass;
    LinkCheck check = CheckSamePart(tools, pipe, item);
    if (check != LinkCheck::kPass)
        return check;
    PipePart a(gpTmObjManager->getObject(LinkAt(pipe, 0)));
    PipePart b(gpTmObjManager->getObject(LinkAt(pipe, 1)));
    if (!a || !b)
        return LinkCheck::kFailed;
    check = CompareDiameters(tools, *a, *b, item);
    if (check != LinkCheck::kPass)
        return check;
    return IsEqualTol(a->scaleFactor, b->scaleFactor, kTol) ? LinkCheck::kPass : Refuse(item, IDS_DIFFERENT_SCALE);
}

// The host's pipe command runs on the toolkit lent to it for the call.
void RunHostCommand(const TObjPtr<CManipulationTools>& tools) {
    if (IsInventorHost()) {
        gInvPipeCommand.tools = tools;
        tools->m_pObject->setDisplayFactor(0.0);
        const HRESULT result = gInvPipeCommand.Execute();
        tools->m_pObject->setDisplayFactor(1.0);
        if (result != S_OK)
            tools->m_EditAction = 2;
        gInvPipeCommand.tools = TObjPtr<CManipulationTools>();
    } else if (IsDwgHost()) {
        gAcadPipeCommand.tools = tools;
        gAcadPipeCommand.Run();
        gAcadPipeCommand.tools = TObjPtr<CManipulationTools>();
    }
}

// rPipeLen is the length of the path the pipe keeps, as each later change of the path stores it:
// the length the command tracked is that of the path in the drawing's plane, which leaves out an
// end chain that climbs out of it to a raised or upright port. Only a pipe with no path yet keeps
// the tracked one.
double StoredPathLength(CManipulationTools& tools) {
    TmGePoint3d end;
    TmGeVector3d direction;
    double length = 0.0;
    if (tools.m_pObject->exData.GetSize() == 0 || FAILED(tools.MakeUrpParameters(end, direction, length)))
        return tools.m_TotalLength;
    return length;
}

void WriteResults(TmParamItem* item, CManipulationTools& tools) {
    item[0].point = tools.m_Ends.startPoint;
    item[1].vector = tools.m_Ends.startDir.normal(TmGeContext::gTol);
    item[2].point = tools.m_Ends.endPoint;
    item[3].vector = tools.m_Ends.endDir.normal(TmGeContext::gTol);
    if (tools.m_EditAction == 2)
        item[kItemOutcome].number = kOutcomeRefused;
    item[5].number = StoredPathLength(tools);
}

INT CountKeptEntries(const ITmIfaceEB98CA4F& pipe) {
    INT count = 0;
    for (INT i = 0; i < pipe.entries.GetSize(); ++i) {
        if (pipe.entries.GetData()[i].flags & kEntryKeptOnDetach)
            ++count;
    }
    return count;
}

// Nipples and nuts at the ends that got a part: 1 on the way through, a failed update's status.
int BuildEndFittings(PipePart& pipe, bool atStart, bool atEnd) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(pipe));
    if (tools->m_pExDataMgr->SetExDataPtr(pipe->exData, kExDataDetectLayout) != S_OK ||
        FAILED(tools->LoadPipeParameters(0.0, 0.0, 0.0))) {
        Trace(u"ERRBREAK : ", __LINE__);
        return 1;
    }
    const PipeEnds& ends = tools->m_Ends;
    const struct {
        bool wanted;
        TmGePoint3d point;
        TmGeVector3d direction;
    } sides[] = {{atStart, ends.startPoint, ends.startDir}, {atEnd, ends.endPoint, ends.endDir}};
    for (const auto& side : sides) {
        if (!side.wanted)
            continue;
        HRESULT status = S_OK;
        const NippleOutcome outcome = BuildNippleAndNut(pipe->getWorkID(), side.point, side.direction, status);
        if (outcome == NippleOutcome::kUpdateFailed)
            ERRRET(status);
        if (outcome == NippleOutcome::kNotMade)
            ERRBREAK;
    }
    if (SUCCEEDED(gpTmObjManager->regenAll()))
        pipe->flags |= kPipeConnectedFlags;
    else
        Trace(u"ERRBREAK : ", __LINE__);
    return 1;
}

int OfferNippleAndNut(const trmWorkID& id, bool isNew, const trmWorkID& old0, const trmWorkID& old1) {
    PipePart pipe(gpTmObjManager->getObject(id));
    if (!pipe) {
        TrmReportHResult(static_cast<DWORD>(E_FAIL), u"ERRBREAK vodor", __FILE__, __LINE__);
        return 1;
    }
    const trmWorkID new0 = LinkAt(*pipe, 0), new1 = LinkAt(*pipe, 1);
    const bool changed = isNew || !(new0 == old0) || !(new1 == old1);
    if (!changed || (IsNullObjectId(new0) && IsNullObjectId(new1)))
        return 1;
    if (!NippleAndNutAvailable() || !AskNippleAndNut())
        return 1;
    // Kits already recorded at one end leave that end alone.
    const INT kept = CountKeptEntries(*pipe);
    return BuildEndFittings(pipe, !IsNullObjectId(new0) && kept != kStartOnlyKits,
                            !IsNullObjectId(new1) && kept != kEndOnlyKits);
}

// Kits first for a new internal-cone pipe placed between two parts without ends linked.
bool ConnectNewKits(CManipulationTools& tools, const ITmIfaceEB98CA4F& pipe) {
    if (tools.m_PipeKind != kPipeKindIntCone || !IsNullObjectId(LinkAt(pipe, 0)) || !IsNullObjectId(LinkAt(pipe, 1)))
        return true;
    const trmWorkID start = LinkAt(pipe, 2), end = LinkAt(pipe, 3);
    if (IsNullObjectId(start) && IsNullObjectId(end))
        return true;
    if (SUCCEEDED(tools.ConnectKits(start, end, 10, -1)))
        return true;
    Trace(u"InernalCone Pipe : connection to Armature FAILED!", __LINE__);
    return false;
}

}  // namespace

bool NippleAndNutAvailable() {
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext->getDatabase();
    if (!database)
        return false;
    TComPtr<IDBElement> nipple, nut;
    nipple.p = database->getElement(0, kNippleKey, kElementFlags);
    nut.p = database->getElement(0, kNutKey, kElementFlags);
    return nipple && nut;
}

bool AskNippleAndNut() {
    TrmStringW text;
    LoadResString(text, IDS_ASK_NIPPLE_AND_NUT);
    return gpTmContext->askUser(text, kAskYesNo) != kAnswerNo;
}

NippleOutcome BuildNippleAndNut(const trmWorkID& pipeId, const TmGePoint3d& point, const TmGeVector3d& direction,
                                HRESULT& status) {
    TmParamList none;
    PipePart nipple, nut;
    trmWorkIDArray to;
    to.Add(pipeId);
    status = CreateParametricPart(kNippleKey, point, direction, direction.perpVector(), &none, nipple, 0);
    if (SUCCEEDED(status))
        status = nipple->linkTo(to, 0, nullptr);
    if (FAILED(status))
        return NippleOutcome::kNotMade;
    to.RemoveAll();
    to.Add(nipple->getWorkID());
    status = CreateParametricPart(kNutKey, point, direction, direction.perpVector(), &none, nut, 0);
    if (SUCCEEDED(status))
        status = nut->linkTo(to, 0, nullptr);
    if (FAILED(status))
        return NippleOutcome::kNotMade;
    for (PipePart* part : {&nipple, &nut}) {
        status = gpTmObjManager->updateObject(*part, 0);
        if (FAILED(status))
            return NippleOutcome::kUpdateFailed;
        (*part)->flags |= kKitPartFlags;
    }
    return NippleOutcome::kBuilt;
}

int PipeExecuteCreateDialog(int* count, TmParamItem** items, const trmWorkID* objectId, void*) {
    if (!objectId || IsNullObjectId(*objectId) || !count || *count != kItemCount)
        return 0;
    TmParamItem* item = *items;
    SetItemKinds(item);
    PipePart part(gpTmObjManager->getObject(*objectId));
    if (!part)
        return E_POINTER;
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    // A record that cannot be read is named and the pipe keeps its stored values: only the
    // outcome is written back.
    INT version = -1;
    if (part->exData.GetSize() > 0 && !ReadVersion(*tools, version)) {
        RefuseEdit(item, IDS_PIPE_RECORD_DAMAGED);
        return 0;
    }
    if (version == 1) {
        item[kItemOutcome].number = kOutcomeOldRecord;
        return 0;
    }
    if (StoredByOtherHostKind(version)) {
        RefuseEdit(item, IDS_PIPE_RECORD_OTHER_HOST);
        return 0;
    }
    const bool isNew = version == -1;
    const trmWorkID old0 = LinkAt(*part, 0), old1 = LinkAt(*part, 1);
    HRESULT result = tools->LoadPipeParameters(0.0, 0.0, 0.0);
    if (FAILED(result))
        ERRRET(result);
    if (isNew && !ConnectNewKits(*tools, *part))
        return 0;
    const LinkCheck check = CheckLinkedParts(*tools, *part, item);
    if (check != LinkCheck::kPass)
        return check == LinkCheck::kRefused ? 0 : E_FAIL;
    item[kItemOutcome].number = 0.0;
    tools->ClearPath();
    tools->InitCoordSystem();
    result = tools->LoadPipeParameters(0.0, 0.0, 0.0);
    if (FAILED(result))
        ERRRET(result);
    if (!isNew && !StoredPathReads(*tools)) {
        RefuseEdit(item, IDS_PIPE_RECORD_DAMAGED);
        return 0;
    }
    RunHostCommand(tools);
    WriteResults(item, *tools);
    const bool accepted = tools->m_EditAction == 1;
    const bool extCone = tools->m_PipeKind == kPipeKindExtCone;
    tools.Release();
    part.Release();
    if (accepted && extCone)
        return OfferNippleAndNut(*objectId, isNew, old0, old1);
    return 1;
}
