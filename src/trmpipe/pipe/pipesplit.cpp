// The pipe split of the insert-node command: the node chosen from the catalogue and placed at
// the insertion point (turned to the chosen port), the picked pipe cut there, the second pipe
// built from the rest of the old path, the port it starts at, and the connections of both
// pipes at the node and at the old pipe end (cone parameters or kits).
#include <cmath>
#include <vector>

#include "pipecreatefn.h"
#include "pipeinsnode.h"
#include "pipestartup.h"
#include "pipevalues.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr INT kNodeRequestMode = 1;
constexpr INT kNodeRequestCount = 400;
// Ports are numbered from 1, and a node may have fewer than this.
constexpr INT kNodePortCount = 4;
constexpr DWORD kKitPartFlags = 0x1000;
constexpr DWORD kPipeConnectedFlags = 0x2001;
constexpr DWORD kEntryKeptOnDetach = 0x400;
constexpr INT kDistanceAttempts = 5;
// Serves for lengths and coordinates alike: shorter straights are dropped and smaller radii count
// as no bend.
constexpr double kTol = 1e-4;
// How far a point may lie from the axis and still be on it: a picked point is given to a
// thousandth.
constexpr double kOnAxisTol = 1e-3;

PipePart PartById(const trmWorkID& id) {
    return PipePart(gpTmObjManager->getObject(id));
}

TrmStringW Numbered(const char16_t* format, INT number) {
    TrmStringW text;
    text.Format(format, number);
    return text;
}

void SetNumber(ITmIfaceEB98CA4F& part, LPCWSTR name, double value) {
    TmParamItem item;
    item.SetName(name);
    item.SetDouble(value);
    part.setParam(item);
}

void SetPoint(ITmIfaceEB98CA4F& part, LPCWSTR name, const TmGePoint3d& point) {
    TmParamItem item;
    item.SetName(name);
    item.SetPoint(point);
    part.setParam(item);
}

void SetVector(ITmIfaceEB98CA4F& part, LPCWSTR name, const TmGeVector3d& vector) {
    TmParamItem item;
    item.SetName(name);
    item.vector = vector;
    // The vector is put straight into the item's field, so its kind has to be set by hand as well.
    item.kind = kTmParamVector;
    part.setParam(item);
}

bool FindNumber(const TmParamList& list, LPCWSTR name, double& value) {
    TmParamItem item;
    if (!list.Find(name, item))
        return false;
    value = item.number;
    return true;
}

// A part moved to a new frame with its work points (the frame it has now maps onto the new one).
void MovePart(ITmIfaceEB98CA4F& part, const TmGePoint3d& origin, const TmGeVector3d& xAxis, const TmGeVector3d& yAxis) {
    // Both frames get their third axis from the cross product of the first two. As long as x and y
    // are perpendicular, the mapping is a pure turn and shift, without scaling or mirroring.
    const TmGeVector3d x = part.xAxis.normal(gPipeFineTol), y = part.yAxis.normal(gPipeFineTol);
    const TmGeVector3d toX = xAxis.normal(gPipeFineTol), toY = yAxis.normal(gPipeFineTol);
    part.TransformBy(TmGeMatrix3d::alignCoordSys(part.origin, x, y, x.crossProduct(y), origin, toX, toY,
                                                 toX.crossProduct(toY)));
}

// Replaces whatever tools held before. It loads the part's parameters but not its path, so callers
// that need points must call ReadPath afterwards.
HRESULT OpenTools(const trmWorkID& id, TObjPtr<CManipulationTools>& tools) {
    PipePart part = PartById(id);
    if (!part)
        return E_POINTER;
    tools.Attach(new CManipulationTools(part));
    tools->InitCoordSystem();
    return tools->LoadPipeParameters(0.0, 0.0, 0.0);
}

// Whether the node fits the pipe's cones.
bool NodeFits(const TmParamList& params, bool extCone) {
    TmParamItem type, name;
    if (!params.Find(u"strTheType", type) || !params.Find(u"strTheName", name))
        return false;
    const bool named = extCone ? IsPlainExtConeKitName(name.text) : IsPlainIntConeKitName(name.text);
    return named && IsAngleKitType(type.text);
}

// The distance of the point along the axis, found with a tolerance widened while it comes out 0.
double DistanceAlong(const trmPline3d& axis, const TmGePoint3d& point) {
    // Tries 1e-4, 1e-3, 1e-2, 0.1 and 1 in turn and stops at the first distance that is not 0. A
    // failed lookup counts as 0, so a result of 0 means either the very start of the axis or a
    // point not found on it.
    double tolerance = kTol;
    double distance = 0;
    for (INT attempt = 0; attempt < kDistanceAttempts; ++attempt, tolerance *= 10) {
        if (!axis.distAtPoint(point, distance, TmGeTol(tolerance, tolerance)))
            distance = 0;
        if (!IsEqualTol(distance, 0.0, kTol))
            break;
    }
    return distance;
}

template <typename T>
void DropFromEnd(TrmArray<T>& items, INT keep) {
    // Does nothing when the array already has keep items or fewer.
    while (items.GetSize() > keep)
        items.RemoveAt(items.GetSize() - 1);
}

template <typename T>
bool DropFromStart(TrmArray<T>& items, INT drop) {
    // At least one item must remain, and on refusal nothing has been removed: of 4 items, a drop
    // of 1 leaves 3, while a drop of 4 returns false.
    if (drop >= items.GetSize())
        return false;
    for (INT i = 0; i < drop; ++i)
        items.RemoveAt(0);
    return true;
}

void PlaceM2(TmPathPointM2& entry, const TmGePoint3d& point) {
    entry.x = point.x, entry.y = point.y, entry.z = point.z;
    // Without a radius the entry begins a straight, so a bend that started here does not survive.
    // The centre fields keep their old values, which ArcPieces reads but does not use when the
    // radius is 0.
    entry.radius = 0, entry.bulge = 0, entry.attribute = 0;
}

// The fittings on the pipe's end at `point`, looking along `direction`: a straight pipe's other
// end (at `other`) lies on that axis too, and its fittings are nearer it.
std::vector<ITmIfaceEB98CA4F*> FittingsNearEnd(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point,
                                               const TmGeVector3d& direction, const TmGePoint3d& other) {
    std::vector<ITmIfaceEB98CA4F*> fittings = FittingsOnEnd(pipe, point, direction);
    // With pipe ends at 0 and 100, a fitting at 98 is kept for the end at 100, since 2 is less
    // than 98, and dropped for the end at 0. One exactly halfway is dropped for both.
    std::erase_if(fittings, [&](ITmIfaceEB98CA4F* fitting) {
        return fitting->origin.distanceTo(point) >= fitting->origin.distanceTo(other);
    });
    return fittings;
}

}  // namespace

// Appends to both arrays in step, one radius for each vertex. Pass them in empty: the test between
// the two loops looks at the vertex count, so old content would hide an M2 path.
void ReadPipeAxis(const CManipulationTools& pipe, TrmArray<TmGePoint3d>& vertices, TrmArray<double>& radii) {
    for (INT i = 0; i < pipe.m_Points.GetSize(); ++i) {
        vertices.Add(pipe.m_Points.GetData()[i]);
        // A point without a row of its own gets radius 0, that is, a sharp corner.
        radii.Add(i < pipe.m_Rows.GetSize() ? pipe.m_Rows.GetData()[i].radius : 0.0);
    }
    if (vertices.GetSize() > 0)
        return;
    // A layout-3 pipe has no points: its axis runs through every M2 entry.
    for (INT i = 0; i < pipe.m_PathM2.GetSize(); ++i) {
        const TmPathPointM2& e = pipe.m_PathM2.GetData()[i];
        vertices.Add(TmGePoint3d(e.x, e.y, e.z));
        const double radius = e.radius;  // the packed record's field is read by value
        radii.Add(radius);
    }
}

namespace {

// A piece of a pipe's axis: a straight from one point to another, or a bend.
struct AxisPiece {
    // When true, from and to are the ends of arc; when false, arc is not filled.
    bool bend = false;
    TmGePoint3d from, to;
    TmGeCircArc3d arc;
};

void AddStraight(std::vector<AxisPiece>& pieces, const TmGePoint3d& from, const TmGePoint3d& to) {
    // Points that coincide give no piece, as happens when a bend's tangent point falls on a
    // vertex.
    if (from.isEqualTo(to, TmGeTol(kTol, kTol)))
        return;
    // A straight kept in two entries is one straight for a node.
    if (!pieces.empty() && !pieces.back().bend) {
        AxisPiece& last = pieces.back();
        // The pieces 0 to 50 and 50 to 120 on one line become 0 to 120, so a node at 50 is
        // measured from the real ends and not refused as being at an end. A straight that turns or
        // doubles back stays a piece of its own.
        if ((last.to - last.from).isCodirectionalTo(to - from, TmGeTol(kTol, kTol))) {
            last.to = to;
            return;
        }
    }
    pieces.push_back(AxisPiece{false, from, to, {}});
}

void AddBend(std::vector<AxisPiece>& pieces, const TmGeCircArc3d& arc) {
    pieces.push_back(AxisPiece{true, arc.startPoint(), arc.endPoint(), arc});
}

// Rows of points keep a bend at its corner: the straights run to the tangent points of the bend
// of that corner's radius.
void CornerPieces(const TrmArray<TmGePoint3d>& v, const TrmArray<double>& radii, std::vector<AxisPiece>& pieces) {
    // Needs at least one vertex, which AxisPieces ensures. From here on, from is where the last
    // piece ended: a vertex, or the far tangent point of a bend.
    TmGePoint3d from = v.GetData()[0];
    for (INT i = 1; i < v.GetSize(); ++i) {
        const TmGePoint3d& before = v.GetData()[i - 1];
        TmGeCircArc3d arc;
        // The last vertex, a radius of practically 0 and a bend that cannot be fitted all end the
        // straight at the vertex itself. The test for the last vertex must come first, because the
        // others read the vertex after it.
        if (i + 1 >= v.GetSize() || radii.GetData()[i] <= kTol ||
            !FilletTangentPoints(before, v.GetData()[i], v.GetData()[i + 1], radii.GetData()[i], arc)) {
            AddStraight(pieces, from, v.GetData()[i]);
            from = v.GetData()[i];
            continue;
        }
        // The arc may run in either direction, so the tangent point on the incoming straight is
        // the one seen at the smaller angle. With vertices (0,0), (100,0), (100,100) and radius 20
        // the tangent points are (80,0) at 0 degrees and (100,20) at about 11 degrees: the
        // straight ends at (80,0) and the next one starts at (100,20).
        const TmGeVector3d along = v.GetData()[i] - before;
        const bool startFirst = along.angleTo(arc.startPoint() - before) <= along.angleTo(arc.endPoint() - before);
        AddStraight(pieces, from, startFirst ? arc.startPoint() : arc.endPoint());
        AddBend(pieces, arc);
        from = startFirst ? arc.endPoint() : arc.startPoint();
    }
}

// M2 entries keep a bend from the entry that carries its radius and centre to the next one.
void ArcPieces(const TrmArray<TmPathPointM2>& path, const TmGeVector3d& planeNormal, std::vector<AxisPiece>& pieces) {
    // Each pair of neighbours gives at most one piece, so a radius on the last entry has no
    // effect.
    for (INT i = 0; i + 1 < path.GetSize(); ++i) {
        const TmPathPointM2& e = path.GetData()[i];
        const TmPathPointM2& n = path.GetData()[i + 1];
        const TmGePoint3d p(e.x, e.y, e.z), q(n.x, n.y, n.z), c(e.cx, e.cy, e.cz);
        const double radius = e.radius;
        if (radius <= kTol) {
            AddStraight(pieces, p, q);
            continue;
        }
        TmGeVector3d normal = (p - c).crossProduct(q - c);
        // When the start, centre and end of the bend lie on one line, as in a half turn, the cross
        // product vanishes and gives no plane; the pipe's own plane normal is used then.
        normal = normal.length() > kTol ? normal.normal() : planeNormal;
        // The arc is measured from the direction of p, hence the start angle 0. With the centre at
        // (0,0), p at (20,0) and q at (0,20), it sweeps 90 degrees from p to q.
        TmGeCircArc3d arc(c, normal, p - c, radius, 0, (p - c).angleTo(q - c));
        AddBend(pieces, arc);
    }
}

std::vector<AxisPiece> AxisPieces(const CManipulationTools& pipe) {
    std::vector<AxisPiece> pieces;
    // The path must have been read before. Rows of points keep corners and M2 entries keep arcs,
    // so each needs its own conversion; an empty path gives no pieces.
    if (pipe.m_Points.GetSize() > 0) {
        TrmArray<TmGePoint3d> v;
        TrmArray<double> radii;
        ReadPipeAxis(pipe, v, radii);
        CornerPieces(v, radii, pieces);
    } else {
        ArcPieces(pipe.m_PathM2, pipe.m_PlaneNormal, pieces);
    }
    return pieces;
}

}  // namespace

// Takes the first piece, in path order, that holds the point. A point where a straight runs into a
// bend is therefore reported as near an end of that straight, not as on the bend. If no piece
// holds it, the place keeps its default kind, which RefuseNodePlace reports as off the axis.
NodePlace NodePlaceOnPipe(const CManipulationTools& pipe, const TmGePoint3d& point) {
    NodePlace place;
    const TmGeTol onAxis(kOnAxisTol, kOnAxisTol);
    for (const AxisPiece& piece : AxisPieces(pipe)) {
        if (piece.bend && piece.arc.isOn(point, onAxis)) {
            place.kind = NodePlace::kOnABend;
            return place;
        }
        // The distance is taken to the segment and not to its endless line, so a point beyond the
        // ends does not count as on the straight.
        if (piece.bend || TmGeLineSeg3d(piece.from, piece.to).closestPointTo(point).distanceTo(point) > kOnAxisTol)
            continue;
        const double fromEnd = std::min(point.distanceTo(piece.from), point.distanceTo(piece.to));
        // With m_MinStraight at 30 and a straight from 0 to 100, a point at 20 is near an end and
        // one at 30 is inside. The first condition matters when m_MinStraight is 0: a point right
        // at an end is still refused.
        const bool roomy = fromEnd > kTol && fromEnd >= pipe.m_MinStraight - kTol;
        place.fromEnd = fromEnd > kTol ? fromEnd : 0.0;
        place.kind = roomy ? NodePlace::kInside : NodePlace::kNearAnEnd;
        return place;
    }
    return place;
}

// Returns a failure code in every case, so a caller can show the message and leave with a single
// return.
HRESULT RefuseNodePlace(const CManipulationTools& pipe, const NodePlace& place) {
    const TmObjectPart* own = pipe.m_pObject->platformPart();
    const LPCWSTR name = pipe.m_pObject->name.GetString();
    // A pipe without a platform part is reported with number 0.
    const INT number = own ? own->number() : 0;
    TrmStringW message;
    switch (place.kind) {
    case NodePlace::kNearAnEnd:
        message.Format(ResString(IDS_INSNODE_NEAR_AN_END), FormatNumberInWords(place.fromEnd).GetString(), name,
                       number, FormatNumberInWords(pipe.m_MinStraight).GetString());
        break;
    case NodePlace::kOnABend:
        message.Format(ResString(IDS_INSNODE_ON_A_BEND), name, number);
        break;
    default:
        message.Format(ResString(IDS_INSNODE_OFF_THE_AXIS), name, number);
        break;
    }
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}

HRESULT trmCmd_InsertNodeIntoPipe::ChooseNode() {
    // Set again only when the chosen element does not suit the pipe's cones, which tells a wrong
    // choice from a node that could not be made.
    retryNode = false;
    TComPtr<ITmDatabase> database;
    database.p = gpTmContext->getDatabase();
    if (!database)
        ERRRET(E_POINTER);
    PipeCommandState request;
    request.base.mode = kNodeRequestMode;
    request.base.count = kNodeRequestCount;
    TComPtr<IDBElement> element;
    element.p = database->selectElement(request.base);
    if (!element)
        ERRRET(E_FAIL);
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart node(static_cast<IUnknown*>(object.Get()));
    if (!node)
        ERRRET(E_FAIL);
    node->setElementKey(element->getKey());
    HRESULT result = gpTmObjManager->appendObject(node);
    if (FAILED(result))
        ERRRET(result);
    for (INT i = 0; i < 3; ++i)
        element->getText(i, node->elementTexts[i]);
    node->fireEvent(u"OnInitialization", nullptr);
    TmParamList params;
    node->getParameters(params, 1);
    if (!NodeFits(params, extCone)) {
        TrmStringW text;
        LoadResString(text, IDS_INSNODE_NODE_REFUSED);
        gpTmContext->showMessage(text);
        retryNode = true;
        // The node is already in the object manager by now, so from here on every failing exit has
        // to take it out again.
        gpTmObjManager->removeObject(node->getWorkID());
        return E_UNEXPECTED;
    }
    for (INT port = 1; port <= kNodePortCount; ++port) {
        double ignored = 0;
        // Only ports the node already has get the pipe's diameter: a node with rDnE1 and rDnE2 is
        // not given an rDnE3.
        if (FindNumber(params, Numbered(u"rDnE%d", port), ignored))
            SetNumber(*node, Numbered(u"rDnE%d", port), pipeDn);
    }
    MovePart(*node, insertPoint, segDir, segPerp);
    node->flags |= kPartChanged;
    // The list was filled before the diameters were set, so it is read again for the event to
    // receive the new values.
    node->getParameters(params, 1);
    result = node->fireEvent(u"OnChangeParameters", &params);
    if (SUCCEEDED(result))
        result = gpTmObjManager->updateObject(node, 0);
    if (FAILED(result)) {
        gpTmObjManager->removeObject(node->getWorkID());
        ERRRET(result);
    }
    // Stored only once the node is complete, so nodeId does not come to name a node removed above.
    nodeId = node->getWorkID();
    node->RefreshGeometry();
    return S_OK;
}

// Port k takes the place of port 1: the node turns about its centre and moves along its axis.
HRESULT trmCmd_InsertNodeIntoPipe::TurnNodeToPort(INT port) {
    PipePart node = PartById(nodeId);
    if (!node)
        return S_OK;
    TmParamList params;
    node->getParameters(params, 1);
    double first = 0, chosen = 0;
    // Both lengths are needed before anything moves; if either is missing the node stays as it was
    // placed.
    if (!FindNumber(params, u"rLE1", first) || !FindNumber(params, Numbered(u"rLE%d", port), chosen))
        ERRRET(E_FAIL);
    const TmGeVector3d x = node->xAxis.normal(gPipeFineTol);
    const TmGeVector3d n = x.crossProduct(node->yAxis).normal(gPipeFineTol);
    // Port 1 sits at the node's origin, with the centre rLE1 further along x: a length of 40 puts
    // the centre 40 from the origin.
    const TmGePoint3d centre = node->origin + x * first;
    // The tools must already hold the snap direction of the chosen port. The angle runs from x to
    // the reverse of that direction about n, and turning by it about -n brings the reversed
    // direction onto x, so the port then faces where port 1 did.
    const double angle = x.angleTo(-tools->m_SnapDir, n);
    node->TransformBy(TmGeMatrix3d::rotation(angle, -n, centre));
    if (std::fabs(chosen - first) > kTol)
        node->TransformBy(TmGeMatrix3d::translation(node->xAxis.normal(gPipeFineTol) * (chosen - first)));
    node->RefreshGeometry();
    return S_OK;
}

// Expects an empty line and fills it with the straight polyline through the vertices, ignoring
// bends. The distance is measured on that same line, so it can be compared with the distances of
// its vertices in CutFirstPipe.
bool trmCmd_InsertNodeIntoPipe::CutPlace(const CManipulationTools& cut, trmPline3d& line, double& at) const {
    if (NodePlaceOnPipe(cut, insertPoint).kind != NodePlace::kInside)
        return false;
    TrmArray<TmGePoint3d> vertices;
    TrmArray<double> radii;
    ReadPipeAxis(cut, vertices, radii);
    for (INT i = 0; i < vertices.GetSize(); ++i)
        line.appendVertex(vertices.GetData()[i]);
    at = DistanceAlong(line, insertPoint);
    return true;
}

// Applies the test CutPlace makes, but tells the user the reason for a refusal. A pipe without
// extra data passes, just as CutFirstPipe leaves such a pipe uncut.
HRESULT trmCmd_InsertNodeIntoPipe::RefuseCutOutsideAStraight() {
    TObjPtr<CManipulationTools> cut;
    HRESULT result = OpenTools(pipeId, cut);
    if (FAILED(result))
        ERRRET(result);
    if (cut->m_pObject->exData.GetSize() == 0)
        return S_OK;
    result = cut->ReadPath();
    if (FAILED(result))
        ERRRET(result);
    const NodePlace place = NodePlaceOnPipe(*cut, insertPoint);
    return place.kind == NodePlace::kInside ? S_OK : RefuseNodePlace(*cut, place);
}

HRESULT trmCmd_InsertNodeIntoPipe::CutFirstPipe() {
    TObjPtr<CManipulationTools> cut;
    HRESULT result = OpenTools(pipeId, cut);
    if (FAILED(result))
        ERRRET(result);
    if (cut->m_pObject->exData.GetSize() == 0)
        return S_OK;
    result = cut->ReadPath();
    if (FAILED(result))
        ERRRET(result);
    trmPline3d line;
    double at = 0;
    if (!CutPlace(*cut, line, at))
        ERRRET(E_FAIL);
    // The fittings are looked up at the pipe's present end, so this must come before the path is
    // shortened.
    KeepEndFittings();
    // Becomes the number of points the first pipe keeps, the last of them to be replaced by the
    // insertion point. With vertices at 0, 100, 250 and 400 and a cut at 180, the first vertex not
    // before the cut is the third, so cutIndex is 3 and the first pipe runs 0, 100, 180.
    cutIndex = line.numVerts();
    for (INT i = 0; i < line.numVerts(); ++i) {
        double d = 0;
        line.distAtPoint(line.vertexAt(i), d);
        if (d >= at) {
            cutIndex = i + 1;
            break;
        }
    }
    // WriteSecondPath builds the rest from these copies, so they have to be taken while the path
    // is still whole.
    savedPoints = cut->m_Points;
    savedPathM2 = cut->m_PathM2;
    savedRows = cut->m_Rows;
    if (cut->m_Points.GetSize() > 0) {
        DropFromEnd(cut->m_Points, cutIndex);
        DropFromEnd(cut->m_Rows, cutIndex);
        PathSectionRow& end = cut->m_Rows.ElementAt(cut->m_Rows.GetSize() - 1);
        // This row was a corner of the old path; as the new end it can carry no bend.
        end.radius = 0, end.attribute = 0, end.flags = 0;
        end.point = insertPoint;
        cut->m_Points.ElementAt(cut->m_Points.GetSize() - 1) = insertPoint;
        const INT rows = cut->m_Rows.GetSize();
        if (rows > 3)
            cut->m_Rows.ElementAt(rows - 2).attribute = rows;
        result = cut->WritePath(kWritePoints, kFormM1);
    } else {
        DropFromEnd(cut->m_PathM2, cutIndex);
        PlaceM2(cut->m_PathM2.ElementAt(cut->m_PathM2.GetSize() - 1), insertPoint);
        result = cut->WritePath(kWritePathM2, kFormM2);
    }
    if (FAILED(result))
        ERRRET(result);
    PipePart pipe = cut->m_pObject;
    pipe->RefreshGeometry();
    // The second link is the part at the pipe's end. Without exactly two links the id stays null,
    // and the later steps then treat the old end as free.
    endLinkId = pipe->links.GetSize() == 2 ? pipe->links.GetData()[1] : trmWorkID();
    if (extCone) {
        if (!IsNullObjectId(endLinkId)) {
            // The old end part has to leave the second slot before the node can take it; the link
            // at the start stays. BuildSecondPipe later ties the old part to the second pipe.
            pipe->unlink(endLinkId);
            pipe->links.SetSize(1);
        }
        result = LinkWithCone(*pipe, nodeId, 1, insertPoint);
        pipe->flags |= kPartChanged;
        // The path is read again after linking instead of reusing the earlier copy, and the plane
        // normal is worked out from it before the path is written back.
        if (SUCCEEDED(result))
            result = cut->ReadPath();
        if (SUCCEEDED(result))
            result = cut->CalcPlaneNormal();
        if (SUCCEEDED(result))
            result = cut->m_Version == 3 ? cut->WritePath(kWritePathM2, kFormM2) : cut->WritePath(kWriteRows, kFormM1);
        if (FAILED(result))
            ERRRET(result);
    }
    pipe->RefreshGeometry();
    // The host's redraw draws a pipe as its path only on a DWG-type host: the pipe cut short is
    // drawn as its new path on either host kind, as the second pipe is.
    result = cut->ReadPath();
    if (SUCCEEDED(result))
        result = cut->DrawAsItsPath();
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}

// An internal-cone pipe: the kit at the old end moves to the node, or a new kit is made there.
HRESULT trmCmd_InsertNodeIntoPipe::ConnectFirstPipe() {
    // External-cone pipes were already linked to the node in CutFirstPipe.
    if (!intCone)
        return S_OK;
    // Nothing was connected at the old end, so there is no kit to move: the kit's place is written
    // as parameters at the insertion point. The tools are opened only afterwards so that they load
    // these values.
    if (IsNullObjectId(endLinkId)) {
        PipePart pipe = PartById(pipeId);
        SetNumber(*pipe, u"KitSelected", 1);
        SetNumber(*pipe, u"KitAction2", 0);
        SetPoint(*pipe, u"pntKit2", insertPoint);
        SetVector(*pipe, u"vecKit2", segDir);
        TObjPtr<CManipulationTools> kit;
        HRESULT result = OpenTools(pipeId, kit);
        if (SUCCEEDED(result))
            result = kit->ConnectKits(trmWorkID(), nodeId, 0, -1);
        if (FAILED(result))
            ERRRET(result);
        return S_OK;
    }
    PipePart end = PartById(endLinkId);
    if (!end)
        ERRRET(E_POINTER);
    end->writeEnabled();
    // Works on a copy, because unlinking may change the part's own list during the loop.
    const TrmArray<TmPartEntry> entries = end->entries;
    for (INT i = 0; i < entries.GetSize(); ++i) {
        const TmPartEntry& entry = entries.GetData()[i];
        if (entry.flags & kEntryKeptOnDetach)
            continue;
        // An entry can name this part on either side, so the id that is not its own is the
        // neighbour.
        const trmWorkID other = entry.first == endLinkId ? entry.second : entry.first;
        // If several neighbours are released, the last one is remembered for the second pipe.
        if (end->unlink(other) == S_OK)
            movedLinkId = other;
    }
    // Taken before the move: ConnectSecondPipe uses this place for the kit at the second pipe's
    // far end.
    savedEndOrigin = end->origin;
    savedEndAxis = end->xAxis;
    // The part looks back along the segment, against the pipe. Reversing both axes leaves their
    // cross product, and so the third axis, unchanged.
    MovePart(*end, insertPoint, -segDir, -segPerp);
    end->RefreshGeometry();
    end->flags |= kKitPartFlags;
    trmWorkIDArray ids;
    ids.Add(nodeId);
    const HRESULT result = end->linkTo(ids, 0, nullptr);
    end->RefreshGeometry();
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}

HRESULT trmCmd_InsertNodeIntoPipe::BuildSecondPipe() {
    PipePart old = PartById(pipeId);
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    PipePart pipe(static_cast<IUnknown*>(object.Get()));
    if (!old || !pipe)
        ERRRET(E_FAIL);
    HRESULT result = pipe->setElementKey(old->elementKey);
    if (SUCCEEDED(result))
        result = gpTmObjManager->appendObject(pipe);
    if (FAILED(result))
        ERRRET(result);
    // From here on the new part is in the object manager, and a failure below removes it by this
    // id.
    const trmWorkID id = pipe->getWorkID();
    for (INT i = 0; i < 3; ++i)
        pipe->elementTexts[i] = old->elementTexts[i];
    pipe->viewName = old->viewName;
    pipe->fireEvent(u"OnInitialization", nullptr);
    // The placement and diameter are set before OnChangeParameters fires, so the event works with
    // the final values.
    SetNumber(*pipe, u"rDn", pipeDn);
    pipe->origin = insertPoint;
    pipe->xAxis = segDir;
    pipe->yAxis = segPerp;
    pipe->flags |= kPartChanged;
    TmParamList params;
    pipe->getParameters(params, 1);
    result = pipe->fireEvent(u"OnChangeParameters", &params);
    if (SUCCEEDED(result))
        result = gpTmObjManager->updateObject(pipe, 0);
    // Fills the command's own tools, which WriteSecondPath writes through, so the two calls cannot
    // change places.
    if (SUCCEEDED(result))
        result = OpenTools(id, tools);
    if (SUCCEEDED(result))
        result = WriteSecondPath();
    // The part released from the first pipe's end is linked to the end of the new one. An
    // internal-cone pipe gets its far connection in ConnectSecondPipe instead.
    if (SUCCEEDED(result) && extCone && !IsNullObjectId(endLinkId))
        result = LinkWithCone(*pipe, endLinkId, 1, pipeEnd);
    if (FAILED(result)) {
        gpTmObjManager->removeObject(id);
        ERRRET(result);
    }
    pipe->flags |= kPartChanged;
    pipe->RefreshGeometry();
    // Set only on success, so a second pipe that was removed again leaves no id behind.
    secondPipeId = id;
    return S_OK;
}

// The rest of the old path from the insertion point on, in the second pipe's record.
HRESULT trmCmd_InsertNodeIntoPipe::WriteSecondPath() {
    PipePart old = PartById(pipeId);
    TObjPtr<CManipulationTools> first;
    HRESULT result = OpenTools(pipeId, first);
    if (SUCCEEDED(result))
        result = first->ReadPath();
    if (FAILED(result))
        ERRRET(result);
    // The new part was opened with the layout this host writes; it takes the old pipe's, and
    // with it the frame that layout keeps its points in (a plan path lies in the placement).
    tools->m_Version = first->m_Version;
    tools->InitCoordSystem();
    // The last dropped point but one is not needed either way: the vertex just before the cut
    // stays as a slot for the insertion point. In the example with vertices 0, 100, 250 and 400
    // and a cut at 180, cutIndex 3 gives a drop of 1, and 100, 250, 400 becomes 180, 250, 400.
    const INT drop = cutIndex - 2;
    if (savedPoints.GetSize() > 0) {
        tools->m_Points = savedPoints;
        tools->m_Rows = savedRows;
        if (!DropFromStart(tools->m_Points, drop) || !DropFromStart(tools->m_Rows, drop))
            ERRRET(E_FAIL);
        PathSectionRow& start = tools->m_Rows.ElementAt(0);
        // The bend of the corner before the cut stays with the first pipe, so the slot that is
        // reused here must lose its radius.
        start.radius = 0, start.flags = 0;
        for (INT i = 0; i < tools->m_Rows.GetSize(); ++i)
            tools->m_Rows.ElementAt(i).attribute = 1;
        start.point = insertPoint;
        tools->m_Points.ElementAt(0) = insertPoint;
        return tools->WritePath(kWritePoints, kFormM1);
    }
    tools->m_PathM2 = savedPathM2;
    if (!DropFromStart(tools->m_PathM2, drop))
        ERRRET(E_FAIL);
    // Also clears the radius, because in this layout it would start a bend at the insertion point.
    PlaceM2(tools->m_PathM2.ElementAt(0), insertPoint);
    for (INT i = 0; i < tools->m_PathM2.GetSize(); ++i)
        tools->m_PathM2.ElementAt(i).attribute = i + 1 == tools->m_PathM2.GetSize() ? 1 : 0;
    return tools->WritePath(kWritePathM2, kFormM2);
}

// The port the second pipe starts at: fixed by the node for plain two-cone angles, else picked.
HRESULT trmCmd_InsertNodeIntoPipe::TakeSecondPort(bool& obtained) {
    // S_OK with obtained still false means that no port was found or picked, as distinct from a
    // failure.
    obtained = false;
    HRESULT result = OpenTools(secondPipeId, tools);
    if (FAILED(result))
        ERRRET(result);
    PipePart node = PartById(nodeId);
    TmParamList params;
    node->getParameters(params, 1);
    TmParamItem name;
    params.Find(u"strTheName", name);
    if (name.text == u"1ExtCone" || name.text == u"2ExtCone" || name.text == u"2ExtCone45") {
        double io = 0;
        FindNumber(params, u"rIOitem2", io);
        // The port is the one that rIOitem2 does not name: 1 gives port 2 and 2 gives port 1. With
        // any other value no port is obtained.
        const INT port = io == 1 ? 2 : io == 2 ? 1 : 0;
        TmParamItem wp;
        if (port == 0 || !params.Find(Numbered(u"WP%d", port), wp))
            return S_OK;
        tools->m_SnapPoint = wp.point;
        tools->m_SnapDir = wp.vector;
        tools->m_SnapWorkPoint = port;
        portSnapped = true;
        obtained = true;
        return S_OK;
    }
    // SnapToPart accepts an angle kit for an internal-cone pipe only with KitSelected at 1 and
    // KitAction2 at 0 or 1, so the parameters are written and loaded again before the user picks.
    if (intCone) {
        SetNumber(*tools->m_pObject, u"KitSelected", 1);
        SetNumber(*tools->m_pObject, u"KitAction2", 0);
        tools->LoadPipeParameters(0.0, 0.0, 0.0);
    }
    state = kInsPickSecondPort;
    // Cleared before the input starts, so that an earlier snap cannot pass for this one; a pick
    // counts only if a port was snapped during it.
    portSnapped = false;
    PipeGeometryItem input;
    TrmStringW prompt;
    LoadResString(prompt, IDS_INSNODE_PORT_SECOND_PIPE);
    obtained = monitor->getInput(prompt, 1, &input, 0, nullptr) == kTmInputPicked && portSnapped;
    return S_OK;
}

HRESULT trmCmd_InsertNodeIntoPipe::ConnectSecondPipe() {
    PipePart pipe = PartById(secondPipeId);
    if (!pipe)
        ERRRET(E_POINTER);
    // The start is tied to the node here, while the far end was already linked in BuildSecondPipe.
    // The fittings change over only after the link has succeeded, so a failure leaves them with
    // the first pipe.
    if (extCone) {
        const HRESULT result = LinkWithCone(*pipe, nodeId, 0, tools->m_SnapPoint);
        if (FAILED(result))
            ERRRET(result);
        HandOverEndFittings();
        return S_OK;
    }
    SetPoint(*pipe, u"pntKit1", tools->m_SnapPoint);
    SetVector(*pipe, u"vecKit1", tools->m_SnapDir);
    // A kit that moved to the node left a neighbour behind at the old end; the second pipe gets
    // its far kit at the place that kit had.
    if (!IsNullObjectId(movedLinkId)) {
        SetPoint(*pipe, u"pntKit2", savedEndOrigin);
        SetVector(*pipe, u"vecKit2", savedEndAxis);
    }
    // A value of -1 means not given, and the first pipe's choice is used instead: kitEnv2 at -1
    // and kitEnv1 at 3 give 3. The head type follows the same rule.
    const INT environment = kitEnv2 != -1 ? kitEnv2 : kitEnv1;
    const INT head = kitHead2 != -1 ? kitHead2 : kitHead1;
    for (LPCWSTR name : {u"KitTypeEnv1", u"KitTypeEnv2"})
        SetNumber(*pipe, name, environment);
    for (LPCWSTR name : {u"KitTypeHead1", u"KitTypeHead2"})
        SetNumber(*pipe, name, head);
    TObjPtr<CManipulationTools> kit;
    // Opened only after the parameters above are written, so that the tools load them.
    HRESULT result = OpenTools(secondPipeId, kit);
    if (SUCCEEDED(result))
        result = kit->ConnectKits(nodeId, movedLinkId, 15, environment);
    if (FAILED(result))
        ERRRET(result);
    return S_OK;
}

void trmCmd_InsertNodeIntoPipe::KeepEndFittings() {
    // Empties the list first, so that a repeated run does not add to the fittings of an earlier
    // one.
    endFittingIds.RemoveAll();
    PipePart pipe = PartById(pipeId);
    if (!pipe)
        return;
    TmGePoint3d start, end;
    TmGeVector3d startDirection, direction;
    // The start is fetched only for comparison: FittingsNearEnd needs the other end to leave out
    // fittings that belong there.
    PipeEndPlace(*pipe, false, start, startDirection);
    PipeEndPlace(*pipe, true, end, direction);
    for (ITmIfaceEB98CA4F* fitting : FittingsNearEnd(*pipe, end, direction, start))
        endFittingIds.Add(fitting->getWorkID());
}

void trmCmd_InsertNodeIntoPipe::HandOverEndFittings() {
    for (INT i = 0; i < endFittingIds.GetSize(); ++i) {
        // A fitting that no longer exists is passed over, and the rest are still refitted from the
        // first pipe to the second.
        if (PipePart fitting = PartById(endFittingIds.GetData()[i]))
            RefitFitting(*fitting, pipeId, secondPipeId);
    }
    // Emptied after use, so a second call has nothing to hand over.
    endFittingIds.RemoveAll();
}

HRESULT trmCmd_InsertNodeIntoPipe::BuildSecondPipeFittings() {
    PipePart pipe = PartById(secondPipeId);
    if (!pipe)
        return S_OK;
    const trmWorkID start = pipe->links.GetSize() > 0 ? pipe->links.GetData()[0] : trmWorkID();
    const trmWorkID end = pipe->links.GetSize() > 1 ? pipe->links.GetData()[1] : trmWorkID();
    // The order of the tests keeps the user from being asked when neither end is connected or no
    // nipple and nut can be had.
    if ((IsNullObjectId(start) && IsNullObjectId(end)) || !NippleAndNutAvailable() || !AskNippleAndNut())
        return S_OK;
    // The tools must still be those of the second pipe, with their ends up to date, because the
    // positions are taken from them and not from the part.
    const PipeEnds& ends = tools->m_Ends;
    const struct {
        bool linked;
        TmGePoint3d point;
        TmGeVector3d direction;
    } sides[] = {{!IsNullObjectId(start), ends.startPoint, ends.startDir}, {!IsNullObjectId(end), ends.endPoint, ends.endDir}};
    for (const auto& side : sides) {
        // The far end keeps the nipple the old pipe had there.
        const TmGePoint3d& other = &side == sides ? ends.endPoint : ends.startPoint;
        if (!side.linked || !FittingsNearEnd(*pipe, side.point, side.direction, other).empty())
            continue;
        HRESULT status = S_OK;
        const NippleOutcome outcome = BuildNippleAndNut(secondPipeId, side.point, side.direction, status);
        // A failed update leaves at once, before the pipe is flagged as connected and the drawing
        // is regenerated.
        if (outcome == NippleOutcome::kUpdateFailed)
            ERRRET(status);
        if (outcome == NippleOutcome::kNotMade)
            ERRBREAK;
    }
    pipe->flags |= kPipeConnectedFlags;
    gpTmObjManager->regenAll();
    return S_OK;
}

// The end and the axis length each pipe shows follow the path it was cut to.
void trmCmd_InsertNodeIntoPipe::WritePipeLengths() {
    for (const trmWorkID& id : {pipeId, secondPipeId}) {
        TObjPtr<CManipulationTools> pipeTools;
        // A pipe that cannot be opened is skipped, so the other one still gets its values.
        if (SUCCEEDED(OpenTools(id, pipeTools)))
            pipeTools->StoreEndAndLength();
    }
}
