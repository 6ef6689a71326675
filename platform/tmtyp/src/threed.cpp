// The host's 3D server and site, recorded; bodies of revolution as triangle meshes.
#include "tmtyp/threed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/module.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace {

// What the Inventor host layer's transaction reactor makes of a removal: quiet while a plug-in
// holds its byte set, else it takes the removal for a change; nothing when the layer is absent.
std::string ReactorState() {
    // GetModuleHandleW finds the layer only if it is already loaded and takes no reference on it,
    // so asking never brings it in. The export is a variable, not a function: its address is read
    // as a byte.
    const HMODULE layer = GetModuleHandleW(u"TRM4I.DLL");
    const FARPROC flag = layer ? GetProcAddress(layer, "g_fInTransactionReactor") : nullptr;
    if (!flag)
        return {};
    return *trm::ProcAs<const BYTE*>(flag) ? " (reactor quiet)" : " (reactor reacts)";
}

constexpr double kPi = 3.14159265358979323846;
constexpr INT kMinSteps = 8;
constexpr INT kMaxSteps = 96;
constexpr INT kMaxArcPieces = 32;
constexpr double kTiny = 1e-12;

void Log(const std::string& text) {
    trm::LogEvent("3d", text);
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(id.ToString().GetString());
}

// The frame of a revolution: the axis through `origin` along `axis`; radial distances are
// measured along `radial`, the turn goes towards `side`.
struct Frame {
    TmGePoint3d origin;
    TmGeVector3d axis;
    TmGeVector3d radial;
    TmGeVector3d side;

    TmGePoint3d At(double along, double radius, double angle) const {
        const TmGeVector3d out = radial * (radius * std::cos(angle)) + side * (radius * std::sin(angle));
        return origin + axis * along + out;
    }
};

// (distance along the axis, distance from it) of each profile vertex, in loop order.
using Profile = std::vector<std::pair<double, double>>;
using Rings = std::vector<std::vector<TmGePoint3d>>;

// Angle of one step so that chords stay within `tolerance` of a circle of `radius`.
double StepAngle(double radius, double tolerance) {
    // A chord over angle a leaves the circle by radius * (1 - cos(a / 2)), and this solves for a.
    // Radius 10 with tolerance 0.1 gives 2 * acos(0.99), about 0.283 rad. A tolerance that is not
    // positive or reaches the radius, or a radius near zero, falls back to an eighth of a turn,
    // which also keeps the division and acos in range.
    if (tolerance <= 0 || radius <= kTiny || tolerance >= radius)
        return 2 * kPi / kMinSteps;
    return 2 * std::acos(1 - tolerance / radius);
}

INT StepsAround(double radius, double tolerance) {
    // Rounded up so that a step is not wider than asked: radius 10 and tolerance 0.1 give 22.2,
    // hence 23 steps. With tolerance 0.001 the 223 steps needed are cut to 96, so beyond that
    // limit the chords may stray further than the tolerance.
    const INT steps = static_cast<INT>(std::ceil(2 * kPi / StepAngle(radius, tolerance)));
    return std::clamp(steps, kMinSteps, kMaxSteps);
}

// The short form of the rotation formula: it holds only for a unit normal and a vector at right
// angles to it, since the term along the normal is left out.
TmGeVector3d Rotated(const TmGeVector3d& v, const TmGeVector3d& normal, double angle) {
    return v * std::cos(angle) + normal.crossProduct(v) * std::sin(angle);
}

// The vertices of the polyline with its bulged segments cut into chords within `tolerance`.
std::vector<TmGePoint3d> Tessellate(const trmPline3d& pline, double tolerance) {
    std::vector<TmGePoint3d> points;
    const int count = pline.numVerts();
    const TmGeVector3d normal = pline.normal().normal();
    for (int i = 0; i < count; ++i) {
        const TmGePoint3d from = pline.vertexAt(i);
        points.push_back(from);
        const bool last = i + 1 == count;
        const double bulge = pline.bulgeAt(i);
        // An open polyline has no segment after its last vertex, while a closed one runs back to
        // vertex 0. Nearly zero bulges count as straight, which also keeps the sine and tangent
        // below away from zero.
        if ((last && !pline.isClosed()) || std::fabs(bulge) < 1e-9)
            continue;
        const TmGePoint3d to = pline.vertexAt(last ? 0 : i + 1);
        const TmGeVector3d chord = to - from;
        const double length = chord.length();
        if (length <= kTiny)
            continue;
        // The bulge is the tangent of a quarter of the swept angle, its sign giving the direction
        // of turn about the normal. Bulge 1 sweeps a half circle; bulge 0.4142 sweeps 90 degrees,
        // so a chord of 2 gives radius 1.414.
        const double sweep = 4 * std::atan(bulge);
        const double radius = length / (2 * std::fabs(std::sin(sweep / 2)));
        const TmGeVector3d left = normal.crossProduct(chord) * (1.0 / length);
        // The centre lies on the chord's perpendicular bisector. For a 90 degree sweep over a
        // chord of 2 it is 1 to the left; a negative bulge, or a sweep beyond 180 degrees, changes
        // the tangent's sign and so moves it to the other side.
        const TmGePoint3d centre = from + chord * 0.5 + left * (length / 2 / std::tan(sweep / 2));
        const INT pieces = std::clamp(static_cast<INT>(std::ceil(std::fabs(sweep) / StepAngle(radius, tolerance))), 1,
                                      kMaxArcPieces);
        // Only inner points are added: the segment's start is already in, and its end is added as
        // the next vertex, or is vertex 0 of a closed polyline.
        for (INT k = 1; k < pieces; ++k)
            points.push_back(centre + Rotated(from - centre, normal, sweep * k / pieces));
    }
    return points;
}

// The distance from the axis is signed: a point opposite to `radial` gets a negative one. Any
// offset along `side` is dropped, so the points should lie in the plane of `axis` and `radial`.
Profile ToProfile(const std::vector<TmGePoint3d>& points, const Frame& frame) {
    Profile profile;
    for (const TmGePoint3d& point : points) {
        const TmGeVector3d offset = point - frame.origin;
        profile.emplace_back(offset.dotProduct(frame.axis), offset.dotProduct(frame.radial));
    }
    return profile;
}

Rings MakeRings(const Frame& frame, const Profile& profile, INT steps, double sweep) {
    Rings rings;
    for (const auto& [along, radius] : profile) {
        std::vector<TmGePoint3d> ring;
        // A ring has steps + 1 points. On a full turn the last falls on the first, so Triangulate
        // needs no wrap around the ring; on a half turn it lies opposite.
        for (INT j = 0; j <= steps; ++j)
            ring.push_back(frame.At(along, radius, sweep * j / steps));
        rings.push_back(ring);
    }
    return rings;
}

void Triangulate(const Rings& rings, Tm3dImages& image) {
    const size_t count = rings.size();
    for (size_t i = 0; i < count; ++i) {
        const auto& a = rings[i];
        // The last ring joins the first, so the profile is treated as a closed loop even when its
        // polyline is open. The rings must have equally many points, since `b` is indexed by the
        // size of `a`.
        const auto& b = rings[(i + 1) % count];
        for (size_t j = 0; j + 1 < a.size(); ++j) {
            // Each cell between two rings is split along the diagonal from a[j] to b[j + 1], both
            // halves keeping the same winding. Four rings of 23 steps give 4 * 23 * 2 = 184
            // triangles.
            image.addTriangle(a[j], b[j], b[j + 1]);
            image.addTriangle(a[j], b[j + 1], a[j + 1]);
        }
    }
}

double MaxRadius(const Profile& profile) {
    double largest = 0;
    for (const auto& vertex : profile)
        largest = std::max(largest, std::fabs(vertex.second));
    return largest;
}

void Revolve(const Frame& frame, const Profile& profile, bool sectional, double tolerance, Tm3dImages& image) {
    // The widest vertex sets the step count for the whole profile, so all rings match and the
    // narrower ones come out finer than needed.
    const INT steps = StepsAround(MaxRadius(profile), tolerance);
    // A section turns through half a circle with half the steps, rounded down, so its facets stay
    // about as wide: 23 steps become 11.
    Triangulate(sectional ? MakeRings(frame, profile, std::max(steps / 2, kMinSteps / 2), kPi)
                          : MakeRings(frame, profile, steps, 2 * kPi),
                image);
}

// The direction from the axis to the first profile point off it; false when all lie on it.
bool RadialOf(const std::vector<TmGePoint3d>& points, const TmGePoint3d& origin, const TmGeVector3d& axis,
              TmGeVector3d& radial) {
    for (const TmGePoint3d& point : points) {
        const TmGeVector3d offset = point - origin;
        // Taking away the part along the axis leaves the perpendicular from the axis to the point;
        // this needs `axis` to be a unit vector. `radial` is written only on success.
        const TmGeVector3d out = offset - axis * offset.dotProduct(axis);
        if (out.length() > 1e-9) {
            radial = out * (1.0 / out.length());
            return true;
        }
    }
    return false;
}

// A point of the ring moved along the axis onto the plane (kept when the axis runs along it).
TmGePoint3d OntoPlane(const TmGePoint3d& point, const TmGeVector3d& axis, const TmGePlane& plane) {
    const double across = axis.dotProduct(plane.normal());
    if (std::fabs(across) < 1e-9)
        return point;
    // The signed distance to the plane, divided by how fast the axis approaches it. For an x axis,
    // a plane through (5, 0, 0) with normal (0.707, 0.707, 0) moves (5, 1, 0) by -1 to (4, 1, 0),
    // which gives a slanted cut.
    const double move = (plane.pointOnPlane() - point).dotProduct(plane.normal()) / across;
    return point + axis * move;
}

class Tm3dServer final : public I3dServer {
public:
    void Reset() { m_displays.RemoveAll(); }

    HRESULT addTempGraphics(const trmWorkID& displayId) override {
        Log("addTempGraphics " + IdText(displayId));
        if (displayId.IsNull())
            return E_INVALIDARG;
        // Keeping the list free of duplicates lets a removal stop after one entry.
        if (Find(displayId) >= 0)
            return S_FALSE;
        m_displays.Add(displayId);
        return S_OK;
    }

    HRESULT removeTempGraphics(const trmWorkID& displayId) override {
        Log("removeTempGraphics " + IdText(displayId) + ReactorState());
        const INT index = Find(displayId);
        if (index < 0)
            return S_FALSE;
        m_displays.RemoveAt(index);
        return S_OK;
    }

    HRESULT removeTempGraphics(const trmWorkIDArray& displays) override {
        Log("removeTempGraphics set " + std::to_string(displays.GetSize()) + ReactorState());
        for (INT i = 0; i < displays.GetSize(); ++i) {
            // Ids that are not shown are passed over, and the call still succeeds.
            if (const INT index = Find(displays.ElementAt(i)); index >= 0)
                m_displays.RemoveAt(index);
        }
        return S_OK;
    }

    ITmObject* getObject(const trmWorkID& id) override {
        Log("getObject " + IdText(id));
        return id.IsNull() ? nullptr : gpTmObjManager->getObject(id);
    }

    // This is the live list, not a copy: later additions and removals show through the reference.
    const trmWorkIDArray& tempGraphics() override { return m_displays; }

private:
    INT Find(const trmWorkID& id) const {
        for (INT i = 0; i < m_displays.GetSize(); ++i) {
            if (m_displays.ElementAt(i) == id)
                return i;
        }
        return -1;
    }

    trmWorkIDArray m_displays;
};

// The route bodies of the host: what tests or the host program gave for each route object.
class TmGeneratedBodies final : public ITmGeneratedBody {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The pointer goes out without an AddRef, because the counts below are constants and
        // nothing is ever deleted through Release.
        if (iid != IID_IUnknown && iid != IID_ITmGeneratedBody)
            return E_NOINTERFACE;
        *out = static_cast<ITmGeneratedBody*>(this);
        return S_OK;
    }
    // Lives as long as the site.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT getObjectInterface(const trmWorkID& objectId, REFIID iid, void** out) override {
        Log("getObjectInterface " + IdText(objectId));
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const auto found = m_bodies.find(objectId);
        if (found == m_bodies.end())
            return E_NOINTERFACE;
        // The caller's reference comes from the body's own QueryInterface. A success that leaves a
        // null pointer is reported as E_NOINTERFACE too, so S_OK means a usable pointer.
        return SUCCEEDED(found->second->QueryInterface(iid, out)) && *out ? S_OK : E_NOINTERFACE;
    }

    // The new body is referenced before the old one is dropped, because they may be the same
    // object and Drop could release its last reference. A null body just removes the entry.
    void Set(const trmWorkID& objectId, IUnknown* body) {
        if (body)
            body->AddRef();
        Drop(objectId);
        if (body)
            m_bodies[objectId] = body;
    }

    void Reset() {
        for (auto& [id, body] : m_bodies)
            body->Release();
        m_bodies.clear();
    }

private:
    void Drop(const trmWorkID& objectId) {
        const auto found = m_bodies.find(objectId);
        if (found == m_bodies.end())
            return;
        found->second->Release();
        m_bodies.erase(found);
    }

    // Each entry owns one reference, taken in Set and given back in Drop or Reset.
    std::unordered_map<trmWorkID, IUnknown*> m_bodies;
};

class Tm3dSite final : public I3dSite {
public:
    void Reset() {
        m_bodies.Reset();
        if (m_gate)
            m_gate->Release();
        m_gate = nullptr;
    }

    HRESULT getGeneratedBody(ITmGeneratedBody** body) override {
        Log("getGeneratedBody body");
        if (!body)
            return E_POINTER;
        *body = nullptr;
        // The out pointer is already null here, so on other hosts the caller gets a clear refusal.
        if (!OnInventorHost())
            return E_NOINTERFACE;
        *body = &m_bodies;
        return S_OK;
    }

    HRESULT getGeneratedBody(IRouteSketchGate** gate) override {
        Log("getGeneratedBody sketch");
        if (!gate)
            return E_POINTER;
        *gate = nullptr;
        if (!OnInventorHost())
            return E_NOINTERFACE;
        // The gate is made on first request and then shared. The site keeps its own reference
        // until Reset, and each caller gets another to release.
        if (!m_gate && FAILED(trm::CreateRecordingSketchGate(&m_gate)))
            return E_OUTOFMEMORY;
        m_gate->AddRef();
        *gate = m_gate;
        return S_OK;
    }

    HRESULT makeImage(const TmGeLine3d& axis, INT flags, Tm3dImages& image, double tolerance) override {
        Log("makeImage " + std::to_string(flags) + " " + Number(tolerance));
        // The loop below reads the profile from this same image, so it relies on clear leaving the
        // profile in place.
        image.clear();
        Frame frame{axis.pointOnLine(), axis.direction().normal(), {}, {}};
        bool made = false;
        for (INT i = 0; i < image.profile().GetSize(); ++i) {
            const trmGeomEnt& each = image.profile().ElementAt(i);
            if (each.kind != kTrmGeomPline)
                continue;
            const std::vector<TmGePoint3d> points = Tessellate(*each.AsPline(), tolerance);
            // Each polyline gets its own radial direction, so its rings start in the plane it was
            // drawn in. One lying wholly on the axis has no such direction and makes no body; if
            // none makes one, the call fails.
            if (!RadialOf(points, frame.origin, frame.axis, frame.radial))
                continue;
            frame.side = frame.axis.crossProduct(frame.radial);
            image.setColour(each.color);
            Revolve(frame, ToProfile(points, frame), false, tolerance, image);
            made = true;
        }
        return made ? S_OK : E_INVALIDARG;
    }

    HRESULT makeRevolution(const trmPline3d& profile, bool sectional, double tolerance, Tm3dImages& image) override {
        Log("makeRevolution " + std::to_string(profile.numVerts()) + (sectional ? " sectional " : " ") + Number(tolerance));
        image.clear();
        if (profile.numVerts() < 2)
            return E_INVALIDARG;
        // The frame is fixed: profile x runs along the axis, y is the radius, and z is ignored.
        const Frame frame{TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), TmGeVector3d(0, 0, 1)};
        Revolve(frame, ToProfile(Tessellate(profile, tolerance), frame), sectional, tolerance, image);
        return S_OK;
    }

    HRESULT makeTubePiece(const TmGeLineSeg3d& axis, double outerRadius, double wall, const TmGePlane& startCut,
                          const TmGePlane& endCut, UINT colour, bool sectional, Tm3dImages& image) override {
        Log("makeTubePiece " + Number(outerRadius) + " " + Number(wall) + (sectional ? " sectional" : ""));
        image.clear();
        const double length = axis.length();
        // A wall equal to the outer radius is allowed: the inner radius is then 0 and the piece is
        // a solid rod.
        if (length <= kTiny || outerRadius <= 0 || wall <= 0 || wall > outerRadius)
            return E_INVALIDARG;
        Frame frame{axis.startPoint(), (axis.endPoint() - axis.startPoint()).normal(), {}, {}};
        // Any perpendicular serves for a full tube; for a section it decides which half is made.
        frame.radial = frame.axis.perpVector().normal();
        frame.side = frame.axis.crossProduct(frame.radial);
        const double inner = outerRadius - wall;
        // The corners go round the wall in loop order, so joining neighbours gives the bore, the
        // end face, the outer surface and the start face.
        const Profile ring{{0, inner}, {length, inner}, {length, outerRadius}, {0, outerRadius}};
        // With the tolerance tied to the radius, every size gets 23 steps, or 11 for a section.
        const INT steps = StepsAround(outerRadius, 0.01 * outerRadius);
        Rings rings = sectional ? MakeRings(frame, ring, steps / 2, kPi) : MakeRings(frame, ring, steps, 2 * kPi);
        for (size_t i = 0; i < rings.size(); ++i) {
            // Comparing with exactly 0 works because the start corners are given that literal and
            // `length` is above kTiny.
            const TmGePlane& cut = ring[i].first == 0 ? startCut : endCut;
            for (TmGePoint3d& point : rings[i])
                point = OntoPlane(point, frame.axis, cut);
        }
        image.setColour(colour);
        Triangulate(rings, image);
        return S_OK;
    }

    bool isReadOnly(const trmWorkID& partId) override {
        Log("isReadOnly " + IdText(partId));
        return (gpTmObjManager->getObjectFlags(partId, 0, 0) & kTmObjectReadOnly) != 0;
    }

    void setGeneratedBody(const trmWorkID& objectId, IUnknown* body) override { m_bodies.Set(objectId, body); }

private:
    static bool OnInventorHost() { return trm::CurrentHost() == trm::kInventorHost; }

    static std::string Number(double value) {
        // %g with its six digits stays well within 32 characters, exponent included.
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    TmGeneratedBodies m_bodies;
    IRouteSketchGate* m_gate = nullptr;
};

// It carries nothing but its class id, enough for the object manager to create it by that id.
class TmCuttingIn final : public ITmObject {
public:
    const CLSID* getClassID() override { return &CLSID_TmCuttingIn; }

    static HRESULT Create(ITmObject** out) {
        *out = new TmCuttingIn;
        return S_OK;
    }
};

// Both stand before gRegistered, so they are constructed before the reset hook that uses them is
// added.
Tm3dServer g3dServer;
Tm3dSite g3dSite;

const bool gRegistered = [] {
    trm::AddResetHook([] {
        g3dServer.Reset();
        g3dSite.Reset();
        // A reset also points the globals back at these two objects, undoing any replacement.
        gp3dServer = &g3dServer;
        gp3dSite = &g3dSite;
    });
    trm::RegisterPlatformClass(CLSID_TmCuttingIn, &TmCuttingIn::Create, u"Cutting-in object");
    return true;
}();

}  // namespace

I3dServer* gp3dServer = &g3dServer;
I3dSite* gp3dSite = &g3dSite;

void Tm3dImages::addTriangle(const TmGePoint3d& a, const TmGePoint3d& b, const TmGePoint3d& c) {
    m_triangles.push_back(ThreePointBlock{{a, b, c}});
}

// Triangles are appended to what `geometry` already holds, and those added before a failure stay
// there. All take the image's current colour.
HRESULT Tm3dImages::getAsGeomEntArray(trmGeomEntArray& geometry) const {
    for (const ThreePointBlock& triangle : m_triangles) {
        trmGeomEnt entity;
        entity.Create(kTrmGeomThreePoints);
        ThreePointBlock* points = entity.AsThreePoints();
        if (!points)
            return E_OUTOFMEMORY;
        *points = triangle;
        entity.color = m_colour;
        geometry.Add(entity);
    }
    return S_OK;
}
