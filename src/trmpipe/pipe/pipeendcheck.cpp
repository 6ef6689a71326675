// The checks before a pipe's end is joined to a part, and the end kit built after them.
#include "pipeendcheck.h"

#include "pipestartup.h"
#include "resource.h"
#include "tmtyp/objmanager.h"

namespace {

// Stores the message id and returns 1, so a check can refuse in one statement. A bare return of 1
// leaves the id at 0, which is the silent refusal.
INT Refuse(EndPartCheck& check, UINT id) {
    check.refusal = id;
    return 1;
}

}  // namespace

INT CheckEndPart(CManipulationTools& tools, EndPartCheck& check) {
    // Clears what an earlier part left behind, so an early return cannot hand back an old refusal
    // or cone flag.
    check = EndPartCheck();
    const TrmStringW& type = tools.m_Texts[kTextFoundType];
    const TrmStringW& name = tools.m_Texts[kTextFoundName];
    check.isPipe = type == u"Pipe";
    if (!IsAngleKitType(type) && !IsIntConeNipplePair(type, name) && !check.isPipe && !IsUniversalAdapterType(type))
        return 1;
    const bool extCone = tools.m_PipeKind == kPipeKindExtCone && IsExtConeKitName(name);
    check.intCone = tools.m_PipeKind == kPipeKindIntCone && IsIntConeNipplePair(type, name);
    if (tools.m_PipeKind == kPipeKindIntCone) {
        TmParamList params;
        tools.m_pObject->getParameters(params, 1);
        TmParamItem item;
        // A missing parameter becomes -1, which matches neither the chosen-kit value 1 nor the
        // actions 0 and 1 tested below.
        const double selected = params.Find(u"KitSelected", item) ? static_cast<INT>(item.number) : -1;
        const double action = params.Find(u"KitAction2", item) ? static_cast<INT>(item.number) : -1;
        check.kitSelected = selected == 1;
        if (check.kitSelected && (action == 0 || action == 1))
            check.intCone = IsIntConeKitName(name) && IsAngleKitType(type);
    }
    // An angle kit is joined only through a matching cone, external or internal. Without one the
    // refusal carries no message.
    if (IsAngleKitType(type) && !extCone && !check.intCone)
        return 1;
    if (!check.isPipe && tools.m_SnapWorkPoint == 0)
        return Refuse(check, IDS_NO_WORKING_PLANES);
    // A pipe with a free start may be joined to a port of another size.
    if (IsNullObjectId(tools.m_StartPartId))
        return 0;
    // Reached only when the pipe's start is linked to a part, because a free start has already
    // returned 0 above.
    if (!IsEqualTol(tools.m_PartDn, tools.m_Dn, 1e-4))
        return Refuse(check, IDS_DIFFERENT_DIAMETER);
    if (tools.m_PipeKind == kPipeKindVoss && !(tools.m_Texts[kTextFoundSeries] == tools.m_Texts[kTextSeries]))
        return Refuse(check, IDS_DIFFERENT_SERIES);
    return 0;
}

HRESULT BuildEndKit(CManipulationTools& tools, const EndPartCheck& check, INT options) {
    if (!check.intCone || !check.kitSelected)
        return S_OK;
    TmParamItem item;
    item.SetName(u"pntKit2");
    item.SetPoint(tools.m_SnapPoint);
    tools.m_pObject->setParam(item);
    // The same item is reused for the direction. The vector is assigned directly, so its kind is
    // set by hand.
    item.SetName(u"vecKit2");
    item.vector = tools.m_SnapDir;
    item.kind = kTmParamVector;
    tools.m_pObject->setParam(item);
    // Both parameters are on the object before this call. A success code other than S_OK is
    // flattened to S_OK.
    const HRESULT kits = tools.ConnectKits(trmWorkID(), tools.m_EndPartId, options, -1);
    return FAILED(kits) ? kits : S_OK;
}

// The link is made before the merged pipe is removed, so a failed link returns with that pipe
// still in place and the changed flag not set here.
HRESULT LinkEndToPart(CManipulationTools& tools, const trmWorkID& merged) {
    HRESULT result = LinkWithCone(*tools.m_pObject, tools.m_EndPartId, 1, tools.m_SnapPoint);
    if (FAILED(result))
        ERRRET(result);
    tools.m_pObject->flags |= kPartChanged;
    if (!IsNullObjectId(merged) && FAILED(result = gpTmObjManager->removeObject(merged)))
        ERRRET(result);
    return S_OK;
}
