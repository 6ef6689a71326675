// What lies around the fittings of a route: the links of the route's ends to fittings already
// standing in the drawing, and the small parts (nipples, nuts, rings) that a connection type puts
// between a fitting port or a tube end and the next part, following its category succession.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "fitcatalog.h"
#include "pipe/pipetools.h"
#include "pipestartup.h"
#include "routing/routecmd.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"

namespace {

using FitPart = trmCmdPiping::FitPart;

constexpr UINT kRouteStatePartsChanged = 0x200;
constexpr INT kConicNipple = 8;
constexpr INT kNippleCategory = 35;
constexpr INT kRingCategory = 33;
constexpr INT kSleeveNutCategory = 8;
// A succession never holds more categories than there are; a longer walk would be a loop.
constexpr INT kLongestChain = kLastFittingCategory;
const TmGeTol kModuleTol(1e-4, 1e-4);

void Trace(INT line) {
    TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, line);
}

FitPart PartOf(const trmWorkID& id) {
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

// Whether the table made the part as the template of one of its entries.
template <class TABLE>
bool HoldsTemplate(const TABLE* table, const trmWorkID& id) {
    if (!table)
        return false;
    for (INT i = 0; i < table->m_entries.GetSize(); ++i) {
        ITmObject* part = table->m_entries.GetData()[i].part;
        if (part && part->getWorkID() == id)
            return true;
    }
    return false;
}

bool Exists(const trmWorkID& id) {
    return !id.IsNull() && gpTmObjManager->getObject(id) != nullptr;
}

// The parametric parts of the active document in `box`, as the document's box query finds them.
void QueryPartsInBox(const _trmBoundBlock& box, trmWorkIDArray& found) {
    DocViewRequest request(kDocViewActiveInBox, CLSID_TmParametricPart);
    request.bounds = box;
    gpTmObjManager->getObjectsByClass(request, found);
}

// A route with no more ends than this asks the document once per end: indexing the parts costs
// about as much as that many box queries.
constexpr INT kEndsQueriedOneByOne = 8;

// The parametric parts of the active document by where a box query of the document looks at
// them (a part's origin and its grip points), in cubic cells at least as wide as the search
// reach: a route end looks at the parts of the few cells around it, not at every part of the
// plant, so that linking all the ends of a route costs about as much as one pass over the parts.
class PartsByPosition {
public:
    explicit PartsByPosition(double reach) : m_cell(CellFor(reach)) { TakeInNewParts(); }

    // Whether a box of `reach` around an end spans only the few cells around it.
    bool Reaches(double reach) const { return CellFor(reach) <= m_cell; }

    // The parts appended to the active document since the last call join the index; a part
    // dropped since is let go when found. Another active document starts the index afresh.
    void TakeInNewParts() {
        ITmDocument* document = gpTmDocManager->getActiveDocument();
        if (document != m_document)
            *this = PartsByPosition(m_cell, document);
        if (!document)
            return;
        INT first = document->objectCount();
        while (first > 0 && document->objectAt(first - 1)->platformPart()->number() > m_lastNumber)
            --first;
        for (INT i = first; i < document->objectCount(); ++i) {
            ITmObject* object = document->objectAt(i);
            m_lastNumber = object->platformPart()->number();
            if (*object->getClassID() == CLSID_TmParametricPart)
                Place(object);
        }
    }

    // The parts with their origin or a grip point in `box`, in document order: what the box
    // query of the document finds.
    void FindInBox(const _trmBoundBlock& box, trmWorkIDArray& found) {
        found.RemoveAll();
        const double e = TmGeTol().equalPoint();
        const TmGeVector3d margin(e, e, e);
        const Cell low = CellOf(box.minPoint() - margin), high = CellOf(box.maxPoint() + margin);
        std::vector<INT> candidates;
        if (Span(low, high) > kMostCellsLookedAt)
            candidates = AllParts();
        else
            GatherCells(low, high, candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const INT part : candidates) {
            if (!LiesIn(part, box))
                continue;
            if (StillHeld(part))
                found.Add(m_parts[static_cast<size_t>(part)].id);
            else
                LetGo(part);
        }
    }

private:
    struct Cell {
        std::int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        // Unsigned products wrap where signed ones would overflow: the outermost cells of a
        // plant's far-off coordinates hash as well as the nearby ones.
        size_t operator()(const Cell& c) const {
            const auto mix = [](std::int64_t index, std::uint64_t prime) {
                return static_cast<std::uint64_t>(index) * prime;
            };
            return static_cast<size_t>(mix(c.x, 73856093u) ^ mix(c.y, 19349663u) ^ mix(c.z, 83492791u));
        }
    };
    // A part as it was when it joined: its number in the document tells it from a later object
    // given the same id.
    struct Part {
        trmWorkID id;
        INT number = 0;
        std::vector<TmGePoint3d> points;
    };
    // A box wider than this many cells (a reach beyond the plant) is answered by every part.
    static constexpr double kMostCellsLookedAt = 64;

    PartsByPosition(double cell, ITmDocument* document) : m_cell(cell), m_document(document) {}

    static double CellFor(double reach) { return std::max(std::fabs(reach), 1.0); }

    std::int64_t Index(double coordinate) const {
        // Far-off or undefined coordinates share the outermost cells; the box test decides.
        constexpr double kFarthest = 1e15;
        const double cell = std::floor(coordinate / m_cell);
        return static_cast<std::int64_t>(std::isnan(cell) ? 0.0 : std::clamp(cell, -kFarthest, kFarthest));
    }
    Cell CellOf(const TmGePoint3d& p) const { return {Index(p.x), Index(p.y), Index(p.z)}; }

    static double Span(const Cell& low, const Cell& high) {
        return static_cast<double>(high.x - low.x + 1) * static_cast<double>(high.y - low.y + 1) *
               static_cast<double>(high.z - low.z + 1);
    }

    void Place(ITmObject* object) {
        const INT index = static_cast<INT>(m_parts.size());
        Part& part = m_parts.emplace_back();
        part.id = object->getWorkID();
        part.number = object->platformPart()->number();
        auto* parametric = dynamic_cast<ITmIfaceEB98CA4F*>(object);
        ITmEntity* entity = parametric ? parametric : dynamic_cast<ITmEntity*>(object);
        if (!entity)
            return;
        if (parametric)
            part.points.push_back(parametric->origin);
        TrmArray<TmGePoint3d> grips;
        entity->GetGripPoints(grips, 0);
        part.points.insert(part.points.end(), grips.GetData(), grips.GetData() + grips.GetSize());
        for (const TmGePoint3d& point : part.points) {
            std::vector<INT>& cell = m_cells[CellOf(point)];
            if (cell.empty() || cell.back() != index)
                cell.push_back(index);
        }
    }

    // Found in the document itself: the object manager's look-up writes an event each time.
    bool StillHeld(INT index) const {
        const Part& part = m_parts[static_cast<size_t>(index)];
        const ITmObject* object = m_document->findObject(part.id);
        return object && object->platformPart()->number() == part.number;
    }

    // A dropped part leaves its cells when they are next looked at: the template parts that each
    // route makes at the origin and drops again would otherwise pile up in the origin's cell.
    void LetGo(INT index) {
        Part& part = m_parts[static_cast<size_t>(index)];
        part.points.clear();
        part.points.shrink_to_fit();
    }

    bool LetGone(INT index) const { return m_parts[static_cast<size_t>(index)].points.empty(); }

    void GatherCells(const Cell& low, const Cell& high, std::vector<INT>& candidates) {
        for (std::int64_t x = low.x; x <= high.x; ++x)
            for (std::int64_t y = low.y; y <= high.y; ++y)
                for (std::int64_t z = low.z; z <= high.z; ++z) {
                    const auto cell = m_cells.find({x, y, z});
                    if (cell == m_cells.end())
                        continue;
                    std::erase_if(cell->second, [this](INT index) { return LetGone(index); });
                    candidates.insert(candidates.end(), cell->second.begin(), cell->second.end());
                }
    }

    std::vector<INT> AllParts() const {
        std::vector<INT> all(m_parts.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<INT>(i);
        return all;
    }

    bool LiesIn(INT part, const _trmBoundBlock& box) const {
        const std::vector<TmGePoint3d>& points = m_parts[static_cast<size_t>(part)].points;
        return std::any_of(points.begin(), points.end(), [&](const TmGePoint3d& p) { return box.contains(p); });
    }

    double m_cell;
    ITmDocument* m_document = nullptr;
    INT m_lastNumber = 0;
    std::vector<Part> m_parts;
    std::unordered_map<Cell, std::vector<INT>, CellHash> m_cells;
};

// The index the end searches share while a SharedEndSearch lives; made at the first search.
bool gSharing = false;
std::optional<PartsByPosition> gSharedParts;

// The index an end search looks through: the shared one brought up to date, a fresh one for a
// route of many ends, none (the document asked end by end) for a route of a few.
PartsByPosition* PartsIndexFor(INT ends, double reach, std::optional<PartsByPosition>& own) {
    if (gSharing) {
        // A wider reach than the cells' would look at many cells: the index is made again with
        // wider ones, which happens only as often as the widest reach so far grows.
        if (gSharedParts && gSharedParts->Reaches(reach))
            gSharedParts->TakeInNewParts();
        else
            gSharedParts.emplace(reach);
        return &*gSharedParts;
    }
    if (ends > kEndsQueriedOneByOne)
        own.emplace(reach);
    return own ? &*own : nullptr;
}

// A port faces the route end when it lies on the end line and leaves the fitting along it.
bool PortFacesEnd(const TmGePoint3d& at, const TmGeVector3d& direction, const TmGeLineSeg3d& end) {
    const TmGePoint3d start = end.startPoint(), far = end.endPoint();
    const bool onLine = at.isEqualTo(start, kModuleTol) || at.isEqualTo(far, kModuleTol) ||
                        (at - start).isParallelTo(at - far, kModuleTol);
    return onLine && direction.isCodirectionalTo(far - start, kModuleTol);
}

void CarryOverLink(const TrmArray<RouteConnectionLink>& kept, RouteConnectionLink& link) {
    for (INT i = 0; i < kept.GetSize(); ++i) {
        const RouteConnectionLink& old = kept.GetAt(i);
        if (old.pointId != link.pointId || (old.connectionIndex != link.connectionIndex && old.connectionIndex != -1))
            continue;
        for (INT a = 0; a < old.port.attachedObjects.GetSize(); ++a)
            if (Exists(old.port.attachedObjects.GetAt(a).objectId))
                link.port.attachedObjects.Add(old.port.attachedObjects.GetAt(a));
        if (Exists(old.port.tubeObjectId))
            link.port.tubeObjectId = old.port.tubeObjectId;
        return;
    }
}

bool HeldByLink(const TrmArray<RouteConnectionLink>& links, const trmWorkID& id) {
    for (INT i = 0; i < links.GetSize(); ++i) {
        const TrmArray<RouteObjectEntry>& parts = links.GetData()[i].port.attachedObjects;
        for (INT a = 0; a < parts.GetSize(); ++a)
            if (parts.GetData()[a].objectId == id)
                return true;
    }
    return false;
}

// The parts placed at an end whose link was not found again joined the route to a part that was
// erased or moved away: they go with the link.
void RemoveLostAccessories(TrmArray<RouteConnectionLink> lost, const TrmArray<RouteConnectionLink>& links) {
    for (INT i = 0; i < lost.GetSize(); ++i) {
        TrmArray<RouteObjectEntry>& parts = lost.ElementAt(i).port.attachedObjects;
        for (INT a = parts.GetSize() - 1; a >= 0; --a)
            if (HeldByLink(links, parts.GetAt(a).objectId))
                parts.RemoveAt(a);
        TmRouteManager::RemoveLinkAccessories(lost.ElementAt(i));
    }
}

}  // namespace

SharedEndSearch::SharedEndSearch() {
    gSharing = true;
}

SharedEndSearch::~SharedEndSearch() {
    gSharing = false;
    gSharedParts.reset();
}

bool trmCmdPiping::FindEndConnections() {
    TrmArray<RouteConnectionLink>& links = m_route.GetReferences().links;
    const TrmArray<RouteConnectionLink> kept = links;
    links.RemoveAll();
    TrmArray<TmRoutePoint> ends;
    TrmArray<TmGeLineSeg3d> lines;
    if (!m_route.CollectRouteEnds(ends, lines)) {
        RemoveLostAccessories(kept, links);
        return true;
    }
    if (m_wizard)
        UpdateFittingParameters();
    const double reach = m_route.GetEndSearchSize();
    std::optional<PartsByPosition> own;
    PartsByPosition* parts = PartsIndexFor(ends.GetSize(), reach, own);
    const TmGeVector3d box(reach, reach, reach);
    trmWorkIDArray nearby;
    for (INT i = 0; i < ends.GetSize(); ++i) {
        const TmGePoint3d at = ends.GetAt(i).Position();
        _trmBoundBlock bounds;
        bounds.set(at - box, at + box);
        if (parts)
            parts->FindInBox(bounds, nearby);
        else
            QueryPartsInBox(bounds, nearby);
        RouteConnectionLink link;
        if (LinkEndToFitting(ends.GetAt(i), lines.GetAt(i), nearby, link)) {
            CarryOverLink(kept, link);
            links.Add(link);
        } else if (const RouteConnectionLink* touched = TouchedLinkAt(kept, ends.GetAt(i).id)) {
            // The route was started or ended at this part's port: the link stays while it holds,
            // whether or not the part is a fitting of the route's pipeline.
            links.Add(*touched);
        }
    }
    RemoveLostAccessories(kept, links);
    return true;
}

const RouteConnectionLink* trmCmdPiping::TouchedLinkAt(const TrmArray<RouteConnectionLink>& kept, INT pointId) const {
    for (INT i = 0; i < kept.GetSize(); ++i) {
        const RouteConnectionLink& link = kept.GetData()[i];  // in place: GetAt hands out a copy
        if (link.pointId == pointId && m_route.TouchedLinkHolds(link))
            return &link;
    }
    return nullptr;
}

bool trmCmdPiping::LinkEndToFitting(const TmRoutePoint& end, const TmGeLineSeg3d& line, const trmWorkIDArray& nearby,
                                    RouteConnectionLink& link) {
    auto& own = m_route.GetReferences().parts;
    for (INT i = 0; i < nearby.GetSize(); ++i) {
        const trmWorkID& id = nearby.GetAt(i);
        if (own.Contains(id) || IsTemplatePart(id))
            continue;
        FitPart part = PartOf(id);
        if (!part)
            continue;
        link.objectId = id;
        link.pointId = end.id;
        if (FindFacingPort(part, line, link))
            return true;
    }
    return false;
}

// The template parts of the part choices and pipeline entries lie in the document at the origin
// only to be copied: a route end that starts there is not linked to one of them.
bool trmCmdPiping::IsTemplatePart(const trmWorkID& id) {
    return HoldsTemplate(&m_partChoices, id) || HoldsTemplate(&m_pipelineEntries, id) ||
           HoldsTemplate(gPartChoices, id) || HoldsTemplate(gPartSelections, id);
}

// The category of an outside part: its part choice's, or 40 for a flange without one.
INT trmCmdPiping::OutsidePartCategory(FitPart part, const TmParamList& params) {
    PartChoice choice;
    if (m_partChoices.GetAt(m_partChoices.IndexOf(part->elementKey), choice))
        return choice.fits ? choice.category : 0;
    return IsFlangeFitting(m_catalogue, params) ? kCategoryFlangeJoint : 0;
}

bool trmCmdPiping::FindFacingPort(FitPart part, const TmGeLineSeg3d& line, RouteConnectionLink& link) {
    TmParamList params;
    part->getParameters(params, 1);
    const INT category = OutsidePartCategory(part, params);
    if (category == 0 || !IsPassThroughCategory(m_catalogue, category))
        return false;
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    TrmArray<double> diameters, walls;
    const INT count = FittingPortCount(m_catalogue, category);
    if (!GetFittingPorts(params, category, points, directions) || !GetPortSizes(params, category, diameters, walls) ||
        points.GetSize() != count || diameters.GetSize() != count)
        return false;
    for (INT i = 0; i < count && i < kFittingPortSlots; ++i) {
        if (!SizeMatches(diameters.GetAt(i), walls.GetSize() > i ? walls.GetAt(i) : 0.0) ||
            !PortFacesEnd(points.GetAt(i), directions.GetAt(i), line))
            continue;
        link.kind = category;
        link.connectionIndex = i;
        link.port.position = points.GetAt(i);
        link.port.direction = directions.GetAt(i);
        return true;
    }
    return false;
}

bool trmCmdPiping::BuildPortAccessories() {
    const PipelineSettings& settings = m_route.GetPipelineSettings();
    INT before = 0, after = 0;
    if (!GetNeighbourCategories(m_catalogue, settings, kCategoryPipes, &before, &after))
        return false;
    if (IsPassThroughCategory(m_catalogue, before)) {
        INT ahead = 0, behind = 0;
        if (!GetNeighbourCategories(m_catalogue, settings, before, &ahead, &behind))
            return false;
        // The pipe follows the fitting directly: nothing goes between them.
        if (behind == kCategoryPipes)
            return true;
    }
    WalkAllAccessoryChains(false, 0);
    return true;
}

bool trmCmdPiping::BuildTubeEndAccessories() {
    INT before = 0, after = 0;
    if (!GetNeighbourCategories(m_catalogue, m_route.GetPipelineSettings(), kCategoryPipes, &before, &after))
        return false;
    if (after != 0)
        WalkAllAccessoryChains(true, after);
    return true;
}

// The chains of every bound fitting port and every linked route end; at tube ends the chain
// starts at `first` and the first part is bound to the tube.
void trmCmdPiping::WalkAllAccessoryChains(bool atTubes, INT first) {
    TrmArray<RoutePartRef> parts;
    m_route.ListParts(parts);
    for (INT p = 0; p < parts.GetSize(); ++p) {
        const RoutePartRef& ref = parts.GetAt(p);
        FittingPlacement placement;
        if ((ref.category >= kCategoryAssembledBend && ref.category <= kCategoryCuttingIn) ||
            !m_route.GetFittingPlacement(ref.pointId, placement) || placement.category == kCategoryVirtual)
            continue;
        const INT ports = FittingPortCount(m_catalogue, placement.category);
        bool placed = false;
        for (INT i = 0; i < ports && i < kFittingPortSlots; ++i) {
            RoutePort& port = placement.ports[i];
            if (port.portSegmentId != -1)
                placed |= WalkPortChain(atTubes, first, placement.category, placement.objectId, port);
        }
        if (placed)
            m_route.SetFittingPlacement(ref.pointId, placement);
    }
    TrmArray<RouteConnectionLink>& links = m_route.GetReferences().links;
    for (INT i = 0; i < links.GetSize(); ++i) {
        RouteConnectionLink& link = links.ElementAt(i);
        if (link.connectionIndex != -1)
            WalkPortChain(atTubes, first, link.kind, link.objectId, link.port);
    }
}

bool trmCmdPiping::WalkPortChain(bool atTubes, INT first, INT fittingCategory, const trmWorkID& fittingId,
                                 RoutePort& port) {
    INT next = first, unused = 0;
    trmWorkID current = atTubes ? port.tubeObjectId : fittingId;
    if (atTubes && current.IsNull())
        return false;
    if (!atTubes)
        GetNeighbourCategories(m_catalogue, m_route.GetPipelineSettings(), fittingCategory, &unused, &next);
    bool placed = false;
    trmWorkID nipple;
    for (INT step = 0; next != 0 && step < kLongestChain; ++step) {
        const INT category = next;
        GetNeighbourCategories(m_catalogue, m_route.GetPipelineSettings(), category, &unused, &next);
        INT held = -1;
        RouteObjectEntry probe;
        probe.code = category;
        if (port.attachedObjects.Find(probe, held)) {
            current = port.attachedObjects.GetAt(held).objectId;
            continue;
        }
        trmWorkID made;
        const INT outcome = PlaceAccessory(category, current, port, made);
        placed |= outcome != kAccessoryNotMade;
        if (outcome != kAccessoryBound)
            break;
        current = made;
        if (m_route.GetPipelineSettings().kind != kConicNipple)
            continue;
        // The sleeve nut holds the conic nipple, not the ring placed between them.
        if (category == kNippleCategory && next == kRingCategory) {
            nipple = made;
        } else if (category == kRingCategory && next == kSleeveNutCategory && !nipple.IsNull()) {
            current = nipple;
            nipple = trmWorkID();
        }
    }
    return placed;
}

INT trmCmdPiping::PlaceAccessory(INT category, const trmWorkID& boundTo, RoutePort& port, trmWorkID& made) {
    TrmArray<double> elements;
    m_catalogue.CollectValues(m_route.GetPipelineSettings(), category, 1, &elements);
    const double element = elements.GetSize() > 0 ? elements.GetAt(0) : 0.0;
    PartChoice choice;
    if (!m_partChoices.GetAt(m_partChoices.IndexOf(element), choice) || !choice.part.p || !choice.element.p) {
        Trace(__LINE__);
        return kAccessoryNotMade;
    }
    FitPart part;
    TmParamList params;
    const TmGeVector3d x = port.direction;
    if (FAILED(CopyParametricPart(FitPart(static_cast<IUnknown*>(choice.part.p)), port.position, x, x.perpVector(),
                                  part)) ||
        !ApplyPipelineParameters(part, params, category, 1) || FAILED(gpTmObjManager->updateObject(part))) {
        Trace(__LINE__);
        if (part)
            gpTmObjManager->removeObject(part->getWorkID());
        return kAccessoryNotMade;
    }
    m_route.GetHeader().state |= kRouteStatePartsChanged;
    made = part->getWorkID();
    RouteObjectEntry entry;
    entry.objectId = made;
    entry.code = category;
    port.attachedObjects.Add(entry);
    trmWorkIDArray ids;
    ids.Add(boundTo);
    if (FAILED(part->connectTo(ids, 0, nullptr))) {
        Trace(__LINE__);
        return kAccessoryUnbound;
    }
    return kAccessoryBound;
}
