#include "pipecheck.h"

#include <cmath>
#include <string>

#include "commands.h"
#include "pipedialogs.h"
#include "pipetools.h"
#include "pipevalues.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/invariants.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

// Lengths and points agree to a ten-thousandth of a millimetre, as the path record keeps them.
constexpr double kSame = 1e-4;

using trm::InvariantNumber;
using trm::InvariantPoint;

TObjPtr<CManipulationTools> ToolsOn(ITmIfaceEB98CA4F& part) {
    TObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PipePart(&part)));
    tools->InitCoordSystem();
    if (FAILED(tools->LoadPipeParameters()) || !PathSizeFault(*tools).IsEmpty() || FAILED(tools->ReadPath()))
        return {};
    return tools;
}

TmGePoint3d PathPoint(const CManipulationTools& tools, bool atEnd) {
    if (tools.m_PathM2.GetSize() > 0) {
        const TmPathPointM2& e = tools.m_PathM2.GetData()[atEnd ? tools.m_PathM2.GetSize() - 1 : 0];
        return TmGePoint3d(e.x, e.y, e.z);
    }
    const TmPathPointM1& e = tools.m_PathM1.GetData()[atEnd ? tools.m_PathM1.GetSize() - 1 : 0];
    return TmGePoint3d(e.x, e.y, e.z);
}

void CheckLength(ITmIfaceEB98CA4F& part, CManipulationTools& tools, TmInvariantReport& report) {
    TmParamItem stored;
    TmGePoint3d end;
    TmGeVector3d direction;
    double length = 0;
    if (!part.parameters.Find(u"rPipeLen", stored) || stored.kind != kTmParamNumber ||
        FAILED(tools.MakeUrpParameters(end, direction, length)))
        return;
    if (std::fabs(stored.number - length) > kSame)
        report.Broken("its rPipeLen is its path's length",
                      "rPipeLen " + InvariantNumber(stored.number) + ", its path " + InvariantNumber(length) + " long");
}

// How far the point lies off the port's axis: a pipe's end may be set into the port along it (a
// cone's inset), never beside it.
double OffAxis(const TmGePoint3d& point, const TmParamItem& port) {
    const TmGeVector3d offset = point - port.point;
    if (port.vector.isZeroLength())
        return offset.length();
    const TmGeVector3d axis = port.vector.normal();
    return (offset - axis * offset.dotProduct(axis)).length();
}

void CheckJoinedEnds(ITmIfaceEB98CA4F& part, const CManipulationTools& tools, TmInvariantReport& report) {
    if (tools.m_PathM2.GetSize() == 0 && tools.m_PathM1.GetSize() == 0)
        return;
    // A join past the two ends is one no move of its part refits the pipe to.
    if (part.links.GetSize() > 2) {
        const ITmObject* beyond = gpTmObjManager->getObject(part.links.GetData()[2]);
        const TmObjectPart* joined = beyond ? beyond->platformPart() : nullptr;
        report.Broken("a pipe is joined at its start and its end only",
                      "it holds " + std::to_string(part.links.GetSize()) + " joins, the third to object " +
                          std::to_string(joined ? joined->number() : 0));
    }
    for (const bool atEnd : {false, true}) {
        TmParamItem port;
        trmWorkID partId;
        if (!JoinedPort(part, atEnd, port, partId))
            continue;
        const TmObjectPart* joined = gpTmObjManager->getObject(partId)->platformPart();
        const std::string at = " off the axis of the port of object " + std::to_string(joined ? joined->number() : 0) +
                               " at " + InvariantPoint(port.point);
        const TmGePoint3d end = PathPoint(tools, atEnd);
        if (const double off = OffAxis(end, port); off > kSame) {
            report.Broken("a joined end lies on its part's port", std::string(atEnd ? "its end " : "its start ") +
                                                                      InvariantPoint(end) + " lies " +
                                                                      InvariantNumber(off) + at);
            continue;
        }
        // The part's next move is handed to the pipe from the place its parameters keep.
        TmParamItem kept;
        if (!part.parameters.Find(atEnd ? u"pntEnd" : u"pntStart", kept))
            continue;
        if (const double off = OffAxis(kept.point, port); off > kSame)
            report.Broken("a joined end's kept place lies on its part's port",
                          std::string(atEnd ? "pntEnd " : "pntStart ") + InvariantPoint(kept.point) + " lies " +
                              InvariantNumber(off) + at);
    }
}

// Each bend of the plan is an arc from its start to its end, judged as the drawing judges it (a
// bend an older build left broken is drawn as a line across its corner, and the drawing, made of
// the same path, still matches it).
void CheckBends(const CManipulationTools& tools, TmInvariantReport& report) {
    BrokenBend bend;
    if (!FindBrokenBend(tools, bend))
        return;
    report.Broken("a pipe's bend is an arc from its start to its end",
                  "bend " + std::to_string(bend.number) + " from " + InvariantPoint(bend.start) + " to " +
                      InvariantPoint(bend.end) + ": no arc of radius " + InvariantNumber(bend.radius) + " about " +
                      InvariantPoint(bend.centre) + " runs between them");
}

// What the geometry shows, recorded as the drawing of the document records it.
std::vector<TmDrawnItem> Recorded(const trmGeomEntArray& geometry) {
    ITmGraphics* graphics = nullptr;
    if (FAILED(trm::CreateRecordingGraphics(&graphics)))
        return {};
    trm::DrawGeometry(graphics, geometry);
    std::vector<TmDrawnItem> drawn = graphics->drawn();
    graphics->Release();
    return drawn;
}

bool SameItem(const TmDrawnItem& a, const TmDrawnItem& b) {
    return a.kind == b.kind && a.points[0].distanceTo(b.points[0]) <= kSame &&
           a.points[1].distanceTo(b.points[1]) <= kSame;
}

// Only a pipe the tools drew from its plan carries a drawing to judge (a tube a route import
// placed has none), on either host kind; the flags say so after a reopen too, while the drawing
// itself is not kept in the file. What the part shows (as the picture and a pick take it) is
// compared with its path's drawing made anew and placed where the path lies: a drawing left
// behind by a move, or shown elsewhere than the path is read, is named.
void CheckDrawing(ITmIfaceEB98CA4F& part, ITmIfaceEB98CA4F& copy, CManipulationTools& tools, TmInvariantReport& report) {
    if (!KeptInDrawingPlane(tools.m_Version) || (part.flags & kDrawingStored) != kDrawingStored ||
        FAILED(tools.BuildGraphics(0)))
        return;
    trmGeomEntArray placed = copy.ownGeometry;
    for (INT i = 0; i < placed.GetSize(); ++i)
        placed.ElementAt(i).TransformBy(tools.m_ToModel);
    const std::vector<TmDrawnItem> drawn = trm::DrawingOf(part), path = Recorded(placed);
    if (drawn.size() != path.size()) {
        report.Broken("its drawing is its path", "drawn in " + std::to_string(drawn.size()) + " strokes, its path in " +
                                                     std::to_string(path.size()));
        return;
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (SameItem(drawn[i], path[i]))
            continue;
        report.Broken("its drawing is its path", "stroke " + std::to_string(i + 1) + " drawn at " +
                                                     InvariantPoint(drawn[i].points[0]) + ", " +
                                                     InvariantPoint(drawn[i].points[1]) + ", its path draws it at " +
                                                     InvariantPoint(path[i].points[0]) + ", " +
                                                     InvariantPoint(path[i].points[1]));
        return;
    }
}

void CheckPipe(ITmObject& object, TmInvariantReport& report) {
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    if (!part || part->exData.GetSize() == 0)
        return;
    const TComPtr<ITmObject> made = PipeCopyOutside(*part);
    auto* copy = dynamic_cast<ITmIfaceEB98CA4F*>(made.Get());
    TObjPtr<CManipulationTools> tools = copy ? ToolsOn(*copy) : TObjPtr<CManipulationTools>();
    if (!tools)
        return;
    // Whichever host opened it, a pipe drawn as a plan polyline stays in the drawing's plane (a
    // route's tube follows its route's lines, in space).
    if (IsSinglePipe(*part) && KeptInDrawingPlane(tools->m_Version)) {
        const double off = HeightOffDrawingPlane(*tools);
        if (off > kSame)
            report.Broken("a pipe of the DWG kind lies in the drawing's plane",
                          "its path's plan lies up to " + InvariantNumber(off) + " off the plane z = 0");
        CheckBends(*tools, report);
    }
    // A path the other kind of host stored is not this host's to refit: only its drawing to judge.
    if (StoredByOtherHostKind(tools->m_Version)) {
        CheckDrawing(*part, *copy, *tools, report);
        return;
    }
    CheckLength(*copy, *tools, report);
    CheckJoinedEnds(*copy, *tools, report);
    CheckDrawing(*part, *copy, *tools, report);
}

// A nipple, or a nut on a nipple, sits on the end of the pipe it is fitted to.
void CheckFitting(ITmObject& object, TmInvariantReport& report) {
    auto* fitting = dynamic_cast<ITmIfaceEB98CA4F*>(&object);
    ITmIfaceEB98CA4F* pipe = fitting ? PipeFittedWith(*fitting) : nullptr;
    if (!pipe)
        return;
    TmGePoint3d start, end;
    TmGeVector3d startDirection, endDirection;
    PipeEndPlace(*pipe, false, start, startDirection);
    PipeEndPlace(*pipe, true, end, endDirection);
    if (SitsOnEnd(*fitting, start, startDirection) || SitsOnEnd(*fitting, end, endDirection))
        return;
    const TmObjectPart* own = pipe->platformPart();
    report.Broken("a fitting sits on its pipe's end",
                  "it lies off the axes of the ends, at " + InvariantPoint(fitting->origin) + ", the ends of pipe " +
                      std::to_string(own ? own->number() : 0) + " at " + InvariantPoint(start) + " and " +
                      InvariantPoint(end));
}

}  // namespace

// The work point ("WP<n>") of the part the pipe's end was joined at: its point and its axis.
bool JoinedPort(const ITmIfaceEB98CA4F& pipe, bool atEnd, TmParamItem& work, trmWorkID& partId) {
    TmParamItem port;
    const INT link = atEnd ? 1 : 0;
    if (!pipe.parameters.Find(atEnd ? u"rIOitem2" : u"rIOitem1", port) || pipe.links.GetSize() <= link)
        return false;
    partId = pipe.links.GetData()[link];
    auto* part = partId.IsNull() ? nullptr : dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(partId));
    TrmStringW name;
    name.Format(u"WP%d", static_cast<INT>(port.number));
    return part && part->parameters.Find(name, work) && work.kind == kTmParamPointVector;
}

void RegisterPipeCheck(bool on) {
    trm::RegisterPartCheck(u"pipe", on ? TmObjectCheck(CheckPipe) : TmObjectCheck());
    trm::RegisterPartCheck(u"kit", on ? TmObjectCheck(CheckFitting) : TmObjectCheck());
}
