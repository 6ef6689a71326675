// The kit connection of internal-cone pipes: at each end a nipple, a ring for a spherical head
// and a sleeve nut, taken from the standard-parts database, linked to the pipe and to the part
// at that end, and recorded on the pipe. Also the pipe's end and developed length for the
// route side.
#include <cmath>
#include <cstring>

#include "pipebending.h"
#include "pipekitdlg.h"
#include "pipestartup.h"
#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/objmanager.h"

namespace {

// The kit parts E1 to E7 by the bits of their keys: the four nipples (hemispherical not
// aggressive, hemispherical aggressive, spherical not aggressive, spherical aggressive), the
// ring, the nut of a hemispherical head and the nut of a spherical head.
constexpr ULONGLONG kKitKeyBits[] = {0x48B2D96B9840AFC7, 0x4CA4A2252B3ED749, 0x4421F95F27A1D1FA, 0x573B92FDCF07DA68,
                                     0x527497AEF5F5F134, 0x4A5C0EEE1ECF8698, 0x49870256E4C380EB};
constexpr INT kKitElementCount = 7;
constexpr INT kRing = 4;
constexpr INT kHemisphericalNut = 5;
constexpr INT kSphericalNut = 6;
constexpr DWORD kDatabaseElementFlags = 0x1000;
constexpr DWORD kPipeConnectedFlags = 0x2001;
constexpr DWORD kKitPartFlags = 0x1000;
constexpr double kReversedPartOffset = 20.0;

double KeyOf(ULONGLONG bits) {
    double key = 0;
    std::memcpy(&key, &bits, sizeof key);
    return key;
}

struct KitElements {
    TComPtr<IDBElement> parts[kKitElementCount];
};

// What the pipe's parameters say of its two kits.
struct KitPlan {
    INT environment[2] = {0, 0};
    INT head[2] = {0, 0};
    INT endAction = 0;
    TmGePoint3d point[2];
    TmGeVector3d axis[2];
};

// The parts made for one end: first (the nipple), middle (the ring, when any), last (the nut).
struct KitParts {
    PipePart first, middle, last;
};

// What the pipe was before an end was recorded on it, to go back to when the kit fails.
struct PipeSnapshot {
    trmWorkIDArray links;
    TmGePoint3d origin;
    TmGeVector3d xAxis, yAxis;
    DWORD flags = 0;
    TmParamList parameters;
};

HRESULT FetchElements(KitElements& elements) {
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext->getDatabase();
    if (!database)
        return E_UNEXPECTED;
    for (INT i = 0; i < kKitElementCount; ++i) {
        elements.parts[i].p = database->getElement(0, KeyOf(kKitKeyBits[i]), kDatabaseElementFlags);
        if (!elements.parts[i])
            return E_UNEXPECTED;
    }
    return S_OK;
}

bool ReadInt(const TmParamList& list, LPCWSTR name, INT& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = static_cast<INT>(item.number);
    return true;
}

HRESULT ReadKitPlan(const TmParamList& list, KitPlan& plan) {
    TmParamItem item;
    if (!list.Find(u"KitSelected", item) || !list.Find(u"rManualConnect", item))
        return E_UNEXPECTED;
    if (!ReadInt(list, u"KitTypeEnv1", plan.environment[0]) || !ReadInt(list, u"KitTypeHead1", plan.head[0]) ||
        !ReadInt(list, u"KitTypeEnv2", plan.environment[1]) || !ReadInt(list, u"KitTypeHead2", plan.head[1]) ||
        !ReadInt(list, u"KitAction2", plan.endAction))
        return E_UNEXPECTED;
    const LPCWSTR names[2][2] = {{u"pntKit1", u"vecKit1"}, {u"pntKit2", u"vecKit2"}};
    for (INT i = 0; i < 2; ++i) {
        if (!list.Find(names[i][0], item))
            return E_UNEXPECTED;
        plan.point[i] = item.point;
        if (!list.Find(names[i][1], item))
            return E_UNEXPECTED;
        plan.axis[i] = item.vector;
    }
    return S_OK;
}

// The kit chooser preset with one end's choice; false when the user cancels.
bool AskKit(INT options, INT preset, INT& environment, INT& head, INT* secondEnd) {
    PipeResourceScope resources;
    CChooseEquipmentIntConePipeDialog dialog(nullptr, options, preset);
    dialog.m_Aggressive = environment == 1;
    dialog.m_Spherical = head == 1;
    if (dialog.DoModal() != IDOK)
        return false;
    environment = dialog.m_Aggressive ? 1 : 0;
    head = dialog.m_Spherical ? 1 : 0;
    if (secondEnd)
        *secondEnd = dialog.m_SecondEnd;
    return true;
}

void Trace(LPCWSTR text, INT line) {
    TrmTraceW(text, kTrmKindError, kTrmColourError, __FILE__, line);
}

PipePart PartById(const trmWorkID& id) {
    return PipePart(gpTmObjManager->getObject(id));
}

HRESULT Link(PipePart& part, const trmWorkID& to) {
    trmWorkIDArray ids;
    ids.Add(to);
    return part->linkTo(ids, 0, nullptr);
}

void EraseParts(KitParts& parts) {
    for (PipePart* part : {&parts.first, &parts.middle, &parts.last}) {
        if (*part)
            gpTmObjManager->removeObject((*part)->getWorkID());
    }
}

// What the kit parts take of the pipe: its sizes. The texts that name the pipe's kind stay the
// pipe's: a nipple given them would be taken for a pipe by everything that reads its kind.
TmParamList KitSizes(const TmParamList& pipe) {
    TmParamList sizes;
    for (INT i = 0; i < pipe.items.GetSize(); ++i) {
        if (pipe.items.GetData()[i].kind != kTmParamText)
            sizes.Add(pipe.items.GetData()[i]);
    }
    return sizes;
}

PipeSnapshot TakeSnapshot(ITmIfaceEB98CA4F& pipe) {
    PipeSnapshot snapshot;
    snapshot.links = pipe.links;
    snapshot.origin = pipe.origin;
    snapshot.xAxis = pipe.xAxis;
    snapshot.yAxis = pipe.yAxis;
    snapshot.flags = pipe.flags;
    pipe.getParameters(snapshot.parameters, 1);
    return snapshot;
}

void RestoreSnapshot(ITmIfaceEB98CA4F& pipe, const PipeSnapshot& snapshot) {
    pipe.setLinkedIds(snapshot.links);
    pipe.origin = snapshot.origin;
    pipe.xAxis = snapshot.xAxis;
    pipe.yAxis = snapshot.yAxis;
    pipe.flags = snapshot.flags;
    TmParamItem item;
    if (snapshot.parameters.Find(u"rManualConnect", item))
        pipe.setParam(item);
}

// The kit connection's steps that need the toolkit's members.
class KitConnection {
public:
    KitConnection(CManipulationTools& tools, const KitElements& elements, KitPlan& plan)
        : m_tools(tools), m_elements(elements), m_plan(plan) {}

    // 0 built, 1 skipped (traced, or told to the user), E_FAIL when the kit could not be made.
    HRESULT BuildEnd(INT end, const trmWorkID& partId);

private:
    bool ChooseElements(INT end, IDBElement*& first, IDBElement*& middle, IDBElement*& last) const;
    HRESULT SnapToEndPart(const trmWorkID& partId, TmGePoint3d& point, TmGeVector3d& axis);
    HRESULT MakeParts(const TmGePoint3d& point, const TmGeVector3d& axis, const trmWorkID& partId, IDBElement* first,
                      IDBElement* middle, IDBElement* last, KitParts& parts);
    HRESULT RecordOnPipe(INT end, const KitParts& parts, const TmGeVector3d& axis);
    HRESULT UpdateParts(KitParts& parts);

    CManipulationTools& m_tools;
    const KitElements& m_elements;
    KitPlan& m_plan;
};

}  // namespace

bool KitConnection::ChooseElements(INT end, IDBElement*& first, IDBElement*& middle, IDBElement*& last) const {
    const INT environment = m_plan.environment[end];
    const INT head = m_plan.head[end];
    if ((environment != 0 && environment != 1) || (head != 0 && head != 1))
        return false;
    first = m_elements.parts[head * 2 + environment].Get();
    middle = head == 1 ? m_elements.parts[kRing].Get() : nullptr;
    last = m_elements.parts[head == 1 ? kSphericalNut : kHemisphericalNut].Get();
    return true;
}

// The work point of the end part the kit sits on: the nearest one, or for a reversed two-cone
// part the farthest from the point moved along the axis, with the axis turned round. 1 when the
// end is to be skipped.
HRESULT KitConnection::SnapToEndPart(const trmWorkID& partId, TmGePoint3d& point, TmGeVector3d& axis) {
    PipePart part = PartById(partId);
    if (!part) {
        Trace(u"ERRBREAK : ", __LINE__);
        return S_FALSE;
    }
    TmParamList list;
    part->getParameters(list, 1);
    m_tools.m_SnapWorkPoint = 0;
    const bool reversed = m_tools.IsReversedTwoConePart(part);
    if (reversed) {
        TmParamItem item;
        const double d = list.Find(u"rDnE1", item) && item.number > 1.0 ? item.number : kReversedPartOffset;
        point = point + axis * d;
        axis = -axis;
    }
    double best = 0;
    for (INT k = 1; k <= 4; ++k) {
        TmParamItem item;
        TrmStringW name;
        name.Format(u"WP%d", k);
        if (!list.Find(name, item) || item.kind != kTmParamPointVector)
            continue;
        const double distance = point.distanceTo(item.point);
        if (m_tools.m_SnapWorkPoint == 0 || (reversed ? distance > best : distance < best)) {
            best = distance;
            m_tools.m_SnapWorkPoint = k;
        }
    }
    TmParamItem diameter;
    TrmStringW name;
    name.Format(u"rDnE%d", m_tools.m_SnapWorkPoint);
    if (!list.Find(name, diameter)) {
        Trace(u"ERRBREAK : ", __LINE__);
        return S_FALSE;
    }
    if (!IsEqualTol(diameter.number, m_tools.m_Dn, 1e-4)) {
        TrmStringW text;
        LoadResString(text, IDS_DIFFERENT_DIAMETER);
        gpTmContext->showMessage(text);
        return S_FALSE;
    }
    return S_OK;
}

HRESULT KitConnection::MakeParts(const TmGePoint3d& point, const TmGeVector3d& axis, const trmWorkID& partId,
                                 IDBElement* first, IDBElement* middle, IDBElement* last, KitParts& parts) {
    const TmGeVector3d y = axis.perpVector();
    TmParamList sizes = KitSizes(m_tools.m_Params);
    HRESULT result = CreateParametricPart(first, point, axis, y, &sizes, parts.first, 0);
    if (SUCCEEDED(result))
        result = Link(parts.first, partId);
    if (SUCCEEDED(result))
        result = CreateParametricPart(last, parts.first->origin, axis, y, &sizes, parts.last, 0);
    if (SUCCEEDED(result) && middle) {
        result = CreateParametricPart(middle, parts.first->origin, axis, y, &sizes, parts.middle, 0);
        if (SUCCEEDED(result))
            result = Link(parts.middle, parts.first->getWorkID());
        if (SUCCEEDED(result))
            result = Link(parts.last, parts.middle->getWorkID());
    } else if (SUCCEEDED(result)) {
        result = Link(parts.last, parts.first->getWorkID());
    }
    return result;
}

// A start connection keeps an end link already there.
HRESULT KitConnection::RecordOnPipe(INT end, const KitParts& parts, const TmGeVector3d& axis) {
    ITmIfaceEB98CA4F& pipe = *m_tools.m_pObject;
    trmWorkIDArray links = pipe.links;
    const INT wanted = end == 0 ? 1 : 2;
    if (links.GetSize() < wanted)
        links.SetSize(wanted);
    links.GetData()[end] = parts.first->getWorkID();
    HRESULT result = pipe.setLinkedIds(links);
    if (FAILED(result))
        return result;
    if (end == 0) {
        pipe.origin = parts.first->origin;
        pipe.xAxis = axis;
        pipe.yAxis = axis.perpVector().normal();
    }
    pipe.flags |= kPipeConnectedFlags;
    TmParamItem item;
    item.SetName(u"rManualConnect");
    item.SetDouble(end + 1);
    result = pipe.setParam(item);
    if (SUCCEEDED(result))
        result = pipe.fireEvent(u"OnManualConnect", nullptr);
    if (FAILED(result))
        return result;
    TmParamList firstParams;
    parts.first->getParameters(firstParams, 1);
    if (firstParams.Find(u"rDn", item))
        m_tools.m_PartDn = item.number;
    return m_tools.LoadPipeParameters();
}

HRESULT KitConnection::UpdateParts(KitParts& parts) {
    for (PipePart* part : {&parts.first, &parts.middle, &parts.last}) {
        if (!*part)
            continue;
        const HRESULT updated = gpTmObjManager->updateObject(*part, 0);
        if (FAILED(updated))
            ERRRET(updated);
        (*part)->flags |= kKitPartFlags;
    }
    return S_OK;
}

HRESULT KitConnection::BuildEnd(INT end, const trmWorkID& partId) {
    TmGePoint3d point = m_plan.point[end];
    TmGeVector3d axis = m_plan.axis[end];
    IDBElement *first = nullptr, *middle = nullptr, *last = nullptr;
    if (!ChooseElements(end, first, middle, last)) {
        Trace(u"ERRCONTINUE : ", __LINE__);
        return S_FALSE;
    }
    if (end == 1) {
        const HRESULT snapped = SnapToEndPart(partId, point, axis);
        if (snapped != S_OK)
            return snapped;
    }
    const PipeSnapshot snapshot = TakeSnapshot(*m_tools.m_pObject);
    KitParts parts;
    HRESULT result = MakeParts(point, axis, partId, first, middle, last, parts);
    if (SUCCEEDED(result))
        result = RecordOnPipe(end, parts, axis);
    if (FAILED(result)) {
        // The pipe must not keep a link to a part that is erased again.
        Trace(u"ERRBREAK : ", __LINE__);
        EraseParts(parts);
        RestoreSnapshot(*m_tools.m_pObject, snapshot);
        m_tools.LoadPipeParameters();
        return E_FAIL;
    }
    return UpdateParts(parts);
}

HRESULT CManipulationTools::ConnectKits(const trmWorkID& startId, const trmWorkID& endId, INT options, INT preset) {
    if (m_PipeKind != kPipeKindIntCone || !m_pObject)
        return S_FALSE;
    bool hasStart = !IsNullObjectId(startId);
    bool hasEnd = !IsNullObjectId(endId);
    if (!hasStart && !hasEnd)
        return S_FALSE;
    KitElements elements;
    if (FAILED(FetchElements(elements)))
        return E_UNEXPECTED;
    m_pObject->getParameters(m_Params, 1);
    KitPlan plan;
    if (FAILED(ReadKitPlan(m_Params, plan)))
        return E_UNEXPECTED;
    if (hasStart && (options & kKitAskStart)) {
        INT secondEnd = 0;
        if (!AskKit(options & ~kKitLockSecondEnd, preset, plan.environment[0], plan.head[0], &secondEnd)) {
            Trace(u"Cancel of Choose Armature Kit for start !", __LINE__);
            hasStart = false;
        } else if (secondEnd == 1) {
            plan.endAction = 1;
        }
    }
    if (hasEnd && plan.endAction == 1) {
        plan.environment[1] = plan.environment[0];
        plan.head[1] = plan.head[0];
    } else if (hasEnd && plan.endAction == 0) {
        plan.environment[1] = plan.environment[0];
        plan.head[1] = plan.head[0];
        if (!AskKit(options, preset, plan.environment[1], plan.head[1], nullptr)) {
            Trace(u"Cancel of Choose Armature Kit !", __LINE__);
            hasEnd = false;
        }
    } else {
        hasEnd = false;
    }
    if (!hasStart && !hasEnd)
        return S_FALSE;
    KitConnection connection(*this, elements, plan);
    const bool wanted[2] = {hasStart, hasEnd};
    const trmWorkID ids[2] = {startId, endId};
    for (INT end = 0; end < 2; ++end) {
        if (!wanted[end])
            continue;
        const HRESULT built = connection.BuildEnd(end, ids[end]);
        if (FAILED(built))
            return built;
    }
    const HRESULT regen = gpTmObjManager->regenAll();
    if (FAILED(regen))
        ERRRET(regen);
    return S_OK;
}

// The end of the pipe, the direction back into it and the developed length of its axis: the
// straights between the tangent points of the bends and the arcs of the bends.
HRESULT CManipulationTools::MakeUrpParameters(TmGePoint3d& endPoint, TmGeVector3d& endDir, double& length) {
    const HRESULT read = ReadPath();
    if (FAILED(read))
        ERRRET(read);
    length = 0.0;
    endPoint = m_pObject->origin;
    endDir = -m_pObject->xAxis;
    const INT m1 = m_PathM1.GetSize();
    const INT m2 = m_PathM2.GetSize();
    if (m1 > 1) {
        const TmPathPointM1* p = m_PathM1.GetData();
        endPoint = TmGePoint3d(p[m1 - 1].x, p[m1 - 1].y, p[m1 - 1].z);
        endDir = (TmGePoint3d(p[m1 - 2].x, p[m1 - 2].y, p[m1 - 2].z) - endPoint).normal();
        TrmArray<BendStraight> straights;
        BuildBendStraights(m_PathM1, straights, length);
    } else if (m2 > 1) {
        const TmPathPointM2* e = m_PathM2.GetData();
        endPoint = TmGePoint3d(e[m2 - 1].x, e[m2 - 1].y, e[m2 - 1].z);
        endDir = (TmGePoint3d(e[m2 - 2].x, e[m2 - 2].y, e[m2 - 2].z) - endPoint).normal();
        for (INT i = 0; i + 1 < m2; ++i) {
            const TmGePoint3d a(e[i].x, e[i].y, e[i].z), b(e[i + 1].x, e[i + 1].y, e[i + 1].z);
            length += IsEqualTol(e[i].bulge, 0.0, 1e-4) ? a.distanceTo(b) : std::fabs(4 * std::atan(e[i].bulge)) * e[i].radius;
        }
    }
    return S_OK;
}

HRESULT CManipulationTools::StoreEndAndLength() {
    TmGePoint3d end;
    TmGeVector3d direction;
    double length = 0.0;
    const HRESULT made = MakeUrpParameters(end, direction, length);
    if (FAILED(made))
        return made;
    SetPipeStartParams(*m_pObject);
    SetPipeEndParams(*m_pObject, end, direction);
    TmParamItem item;
    item.SetName(u"rPipeLen");
    item.SetDouble(length);
    m_pObject->setParam(item);
    return S_OK;
}
