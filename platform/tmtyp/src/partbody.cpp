// The bodies of parametric parts in a document's picture. A tube is a run at its outside
// diameter; where it is bent, it follows the path its part keeps in its path record, or else the
// route curves from the tube's origin to its end. Fittings are runs from their ports to where
// the ports' axes meet, each port marked by a collar; tubes and fittings keep colours of their
// own so that a person tells them apart.
#include "partbody.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "partsketch.h"
#include "win/gdi.h"

namespace {

using trm::detail::PartPort;
using trm::detail::SceneBody;
using trm::detail::SceneStroke;

constexpr double kTiny = 1e-9;
// How far a point may lie from a route curve and still be on it.
constexpr double kOnRoute = 0.5;
// The longest walk along a route: far more chords than any route has.
constexpr int kLongestWalk = 100000;
// Collars are a little wider than their port and short.
constexpr double kCollarWidth = 1.15;
constexpr double kCollarLength = 0.08;

const COLORREF kTubeFill = RGB(205, 210, 215), kTubeOutline = RGB(70, 80, 90);
const COLORREF kFittingFill = RGB(110, 160, 220), kFittingOutline = RGB(30, 60, 120);
const COLORREF kCollarFill = RGB(60, 100, 170);
const COLORREF kSectionFill = RGB(235, 175, 70), kSectionOutline = RGB(120, 80, 20);

double Number(const TmParamList& parameters, LPCWSTR name) {
    TmParamItem item;
    return parameters.Find(name, item) && item.kind == kTmParamNumber ? item.number : 0.0;
}

double DistanceToPiece(const TmGePoint3d& point, const TmGePoint3d& a, const TmGePoint3d& b) {
    const TmGeVector3d along = b - a;
    const double length = along.lengthSqrd();
    const double t = length > kTiny ? std::clamp((point - a).dotProduct(along) / length, 0.0, 1.0) : 0.0;
    return point.distanceTo(a + along * t);
}

struct Piece {
    TmGePoint3d a, b;
};

std::vector<Piece> PiecesOf(const std::vector<SceneStroke>& routes) {
    std::vector<Piece> pieces;
    for (const SceneStroke& stroke : routes) {
        for (std::size_t i = 0; i + 1 < stroke.points.size(); ++i)
            pieces.push_back({stroke.points[i], stroke.points[i + 1]});
    }
    return pieces;
}

// The piece that goes on from `at` in about `direction` (the straightest one), and its far end.
int NextPiece(const std::vector<Piece>& pieces, int previous, const TmGePoint3d& at, const TmGeVector3d& direction,
              TmGePoint3d& ahead) {
    int best = -1;
    double straightest = 0.3;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        const Piece& piece = pieces[i];
        if (i == previous || DistanceToPiece(at, piece.a, piece.b) > kOnRoute)
            continue;
        const TmGePoint3d far = (piece.b - at).dotProduct(direction) > (piece.a - at).dotProduct(direction) ? piece.b : piece.a;
        const TmGeVector3d step = far - at;
        if (step.length() <= kOnRoute)
            continue;
        const double straightness = step.normal().dotProduct(direction);
        if (straightness > straightest) {
            straightest = straightness;
            best = i;
            ahead = far;
        }
    }
    return best;
}

bool Reaches(const TmGePoint3d& point, const TmGePoint3d& from, const TmGePoint3d& to) {
    return DistanceToPiece(point, from, to) <= kOnRoute && point.distanceTo(from) > kOnRoute;
}

// The route's curves walked from the start to the end, or, for a tube whose end is not known,
// up to where another tube starts or the route ends; false when they do not lead to the end.
bool FollowRoute(const std::vector<Piece>& pieces, const TmGePoint3d& start, TmGeVector3d direction,
                 const TmGePoint3d* end, const std::vector<TmGePoint3d>& stops, std::vector<TmGePoint3d>& path) {
    path = {start};
    TmGePoint3d at = start, ahead;
    int previous = -1;
    for (int step = 0; step < kLongestWalk && direction.length() > kTiny; ++step) {
        previous = NextPiece(pieces, previous, at, direction.normal(), ahead);
        if (previous < 0)
            return !end && path.size() > 1;
        if (end && Reaches(*end, at, ahead)) {
            path.push_back(*end);
            return true;
        }
        for (const TmGePoint3d& stop : stops) {
            if (!end && Reaches(stop, at, ahead)) {
                path.push_back(stop);
                return true;
            }
        }
        path.push_back(ahead);
        direction = ahead - at;
        at = ahead;
    }
    return false;
}

// A pipe part keeps its path in its path record: a header (32 bytes, or 52 with a version word)
// with the entry count at byte 8 and the record's size at byte 12, then corner entries of 36
// bytes (x, y, z, bend radius, attribute) in the part's own frame. Polyline records (68-byte
// entries) belong to drawings, which draw their pipes themselves: they give no corners here.
constexpr std::size_t kRecordCountAt = 8, kRecordSizeAt = 12;
constexpr std::size_t kShortHeader = 32, kLongHeader = 52, kCornerEntry = 36;
// Each bend is walked in this many chords.
constexpr int kBendChords = 8;

struct Corner {
    TmGePoint3d point;
    double radius = 0.0;
};

template <class T>
T RecordField(const TrmArray<unsigned char>& record, std::size_t at) {
    T value{};
    std::memcpy(&value, record.GetData() + at, sizeof value);
    return value;
}

// The corners of the part's path record in model coordinates; empty when it has none.
std::vector<Corner> RecordCorners(const ITmIfaceEB98CA4F& part) {
    const TrmArray<unsigned char>& record = part.exData;
    const std::size_t length = static_cast<std::size_t>(record.GetSize());
    if (length < kShortHeader)
        return {};
    const std::size_t count = RecordField<UINT>(record, kRecordCountAt);
    const std::size_t size = static_cast<std::size_t>(RecordField<INT>(record, kRecordSizeAt));
    std::size_t header = 0;
    if (size == length && size == kShortHeader + count * kCornerEntry)
        header = kShortHeader;
    else if (size == length && size == kLongHeader + count * kCornerEntry)
        header = kLongHeader;
    if (header == 0 || count < 2)
        return {};
    const TmGeVector3d x = part.xAxis.normal(), y = part.yAxis.normal(), z = x.crossProduct(y);
    std::vector<Corner> corners;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = header + i * kCornerEntry;
        const double local[4] = {RecordField<double>(record, at), RecordField<double>(record, at + 8),
                                 RecordField<double>(record, at + 16), RecordField<double>(record, at + 24)};
        corners.push_back({part.origin + x * local[0] + y * local[1] + z * local[2], local[3]});
    }
    return corners;
}

// The corner's bend as the chords of its arc from where it leaves the leg before to where it
// joins the leg after; the corner itself where it has no bend or the bend does not fit.
void AddBend(const TmGePoint3d& before, const Corner& corner, const TmGePoint3d& after, std::vector<TmGePoint3d>& path) {
    const TmGeVector3d in = corner.point - before, out = after - corner.point;
    const double turn = in.length() > kTiny && out.length() > kTiny ? in.angleTo(out) : 0.0;
    const double reach = corner.radius * std::tan(turn / 2);
    if (corner.radius <= 0.0 || turn < 1e-6 || reach > in.length() || reach > out.length()) {
        path.push_back(corner.point);
        return;
    }
    const TmGeVector3d u1 = in.normal(), u2 = out.normal();
    const TmGePoint3d start = corner.point - u1 * reach;
    const TmGeVector3d inward = (u2 - u1 * u2.dotProduct(u1)).normal();
    const TmGePoint3d centre = start + inward * corner.radius;
    const TmGeVector3d radial = start - centre, tangent = u1 * corner.radius;
    for (int i = 0; i <= kBendChords; ++i) {
        const double angle = turn * i / kBendChords;
        path.push_back(centre + radial * std::cos(angle) + tangent * std::sin(angle));
    }
}

// The path of the part's record: its straights and, at each corner, its bend; empty without one.
std::vector<TmGePoint3d> RecordPath(const ITmIfaceEB98CA4F& part) {
    const std::vector<Corner> corners = RecordCorners(part);
    if (corners.empty())
        return {};
    std::vector<TmGePoint3d> path{corners.front().point};
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        AddBend(corners[i - 1].point, corners[i], corners[i + 1].point, path);
    path.push_back(corners.back().point);
    return path;
}

bool Parallel(const TmGeVector3d& a, const TmGeVector3d& b) {
    return a.length() > kTiny && b.length() > kTiny && a.normal().crossProduct(b.normal()).length() <= 1e-6;
}

double TubeDiameter(const TmParamList& parameters) {
    const double diameter = trm::detail::PartDiameter(parameters);
    return diameter > 0.0 ? diameter : Number(parameters, u"D");
}

// A tube with a path record follows it, straights and bends. Else it runs straight to its end,
// or along the route curves that lead there; where they do not (its end was never set) it runs
// along its route up to where the next tube starts or the route ends. A bent tube off every
// route without a record draws no body.
bool AddTube(const ITmIfaceEB98CA4F& part, const TmGePoint3d& end, const trm::detail::PartContext& context,
             trm::detail::DocumentScene& scene) {
    const double diameter = TubeDiameter(part.parameters);
    if (diameter <= 0.0)
        return false;
    if (std::vector<TmGePoint3d> path = RecordPath(part); !path.empty()) {
        scene.bodies.push_back({std::move(path), diameter, kTubeFill, kTubeOutline});
        return true;
    }
    SceneBody body{{part.origin, end}, diameter, kTubeFill, kTubeOutline};
    const bool ends = !end.isEqualTo(part.origin);
    if (!ends || !Parallel(end - part.origin, part.xAxis)) {
        const std::vector<Piece> pieces = PiecesOf(context.routes);
        std::vector<TmGePoint3d> path;
        // A bent tube off any route keeps its path to itself: its sketch shows it instead.
        if (!(ends && FollowRoute(pieces, part.origin, part.xAxis, &end, context.tubeStarts, path)) &&
            !FollowRoute(pieces, part.origin, part.xAxis, nullptr, context.tubeStarts, path))
            return false;
        body.path = path;
    }
    scene.bodies.push_back(std::move(body));
    return true;
}

// A section of an assembled bend: a tube cut at both ends ("ang1", "ang2", in degrees), its
// origin on its axis at the far side of its first cut (the first cut's lead before the point
// where the axis meets it), its shorter side "H" long: drawn as the run of its axis from cut to cut
// (the first cut's lead, the side and the second cut's tail), each end mitred as cut, so that it
// meets the tube or the section beside it without a gap. Its Y axis points away from the bend's
// centre, to its longer side.
bool AddSection(const ITmIfaceEB98CA4F& part, trm::detail::DocumentScene& scene) {
    const double diameter = trm::detail::PartDiameter(part.parameters);
    const double side = Number(part.parameters, u"H");
    if (diameter <= 0.0 || side <= 0.0)
        return false;
    const double degree = 3.14159265358979323846 / 180.0;
    const double half = diameter / 2;
    const double lead = half * std::tan(Number(part.parameters, u"ang1") * degree);
    const double tail = half * std::tan(Number(part.parameters, u"ang2") * degree);
    const TmGeVector3d axis = part.xAxis.normal();
    const TmGeVector3d outward = (part.yAxis - axis * part.yAxis.dotProduct(axis)).normal();
    const TmGePoint3d start = part.origin + axis * lead;
    trm::detail::SceneBody body{{start, start + axis * (lead + side + tail)}, diameter, kSectionFill,
                                kSectionOutline};
    // The longer, outer side reaches past the axis at either cut.
    body.startCut = outward * half - axis * lead;
    body.endCut = outward * half + axis * tail;
    scene.bodies.push_back(std::move(body));
    return true;
}

bool AddFitting(const std::vector<PartPort>& ports, trm::detail::DocumentScene& scene) {
    const TmGePoint3d centre = trm::detail::PortsMeetingPoint(ports);
    bool any = false;
    for (const PartPort& port : ports) {
        if (port.diameter <= 0.0)
            continue;
        TmGeVector3d inward = centre - port.point;
        const double reach = inward.length();
        inward = reach > kTiny ? inward.normal() : -port.direction.normal();
        const TmGePoint3d inner = reach > kTiny ? centre : port.point + inward * port.diameter;
        scene.bodies.push_back({{port.point, inner}, port.diameter, kFittingFill, kFittingOutline});
        scene.bodies.push_back({{port.point, port.point + inward * (kCollarLength * port.diameter)},
                                kCollarWidth * port.diameter, kCollarFill, kFittingOutline});
        any = true;
    }
    return any;
}

}  // namespace

namespace trm::detail {

// A part with an end point is a tube, whatever work points its script declares.
bool AddPartBody(const ITmIfaceEB98CA4F& part, const PartContext& context, DocumentScene& scene) {
    TmParamItem end;
    if (part.parameters.Find(u"pntEnd", end) && end.kind == kTmParamPoint)
        return AddTube(part, end.point, context, scene);
    const std::vector<PartPort> ports = PartPorts(part.parameters);
    if (!ports.empty())
        return AddFitting(ports, scene);
    return AddSection(part, scene);
}

bool IsTube(const ITmIfaceEB98CA4F& part) {
    TmParamItem end;
    return part.parameters.Find(u"pntEnd", end) && end.kind == kTmParamPoint;
}

}  // namespace trm::detail
