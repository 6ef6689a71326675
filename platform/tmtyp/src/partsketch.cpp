// The axis sketch of a parametric part: its ports, where their axes meet, and its tube ends.
#include "partsketch.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kSingular = 1e-9;

using trm::detail::PartPort;
using Port = PartPort;

double Number(const TmParamList& parameters, const TrmStringW& name) {
    TmParamItem item;
    return parameters.Find(name.GetString(), item) && item.kind == kTmParamNumber ? item.number : 0.0;
}

// A port's own diameter ("rDnE2" for "WP2"; fittings of other connection types name it "rdE2",
// "Dtr2" or "DN2"), else the part's ("Dn", "rDn", "Dtr", or the "B" of a weld-joint part).
double PortDiameter(const TmParamList& parameters, const TrmStringW& portName) {
    double diameter = 0.0;
    if (portName.GetLength() > 2) {
        for (LPCWSTR prefix : {u"rDnE", u"rdE", u"Dtr", u"DN"}) {
            TrmStringW ownName(prefix);
            ownName += portName.GetString() + 2;
            if (diameter <= 0.0)
                diameter = Number(parameters, ownName);
        }
    }
    for (LPCWSTR name : {u"Dn", u"rDn", u"Dtr", u"B"}) {
        if (diameter <= 0.0)
            diameter = Number(parameters, name);
    }
    return diameter;
}

std::vector<Port> PortsOfList(const TmParamList& parameters) {
    std::vector<Port> ports;
    for (INT i = 0; i < parameters.items.GetSize(); ++i) {
        const TmParamItem& item = parameters.items.GetData()[i];
        if (item.kind == kTmParamPointVector)
            ports.push_back({item.point, item.vector, PortDiameter(parameters, item.name)});
    }
    return ports;
}

double Determinant(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The point nearest every port's axis (least squares); the ports' middle when the axes are all
// parallel, as a straight valve's are.
TmGePoint3d MeetingPointOf(const std::vector<Port>& ports) {
    double m[3][3] = {}, b[3] = {};
    TmGeVector3d sum(0, 0, 0);
    for (const Port& port : ports) {
        const TmGeVector3d d = port.direction.normal();
        const double p[3] = {port.point.x, port.point.y, port.point.z}, u[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const double across = (r == c ? 1.0 : 0.0) - u[r] * u[c];
                m[r][c] += across;
                b[r] += across * p[c];
            }
        }
        sum += port.point - TmGePoint3d(0, 0, 0);
    }
    const double det = Determinant(m);
    if (std::fabs(det) <= kSingular)
        return TmGePoint3d(0, 0, 0) + sum * (1.0 / static_cast<double>(ports.size()));
    double solved[3];
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                replaced[r][c] = c == k ? b[r] : m[r][c];
        }
        solved[k] = Determinant(replaced) / det;
    }
    return TmGePoint3d(solved[0], solved[1], solved[2]);
}

// A line across the axis at the point, in the plane of the top view.
HRESULT DrawAcross(ITmGraphics& graphics, const TmGePoint3d& at, const TmGeVector3d& axis, double diameter) {
    if (diameter <= 0.0)
        return S_OK;
    TmGeVector3d across = axis.crossProduct(TmGeVector3d(0, 0, 1));
    across = across.length() > kSingular ? across.normal() : TmGeVector3d(1, 0, 0);
    return graphics.drawLine(at - across * (diameter / 2), at + across * (diameter / 2), 0.0, 0);
}

HRESULT DrawPorts(ITmGraphics& graphics, const std::vector<Port>& ports) {
    const TmGePoint3d centre = MeetingPointOf(ports);
    for (const Port& port : ports) {
        HRESULT result = S_OK;
        if (!port.point.isEqualTo(centre))
            result = graphics.drawLine(port.point, centre, 0.0, 0);
        if (SUCCEEDED(result))
            result = DrawAcross(graphics, port.point, port.direction, port.diameter);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

// A bent tube's path is the plug-in's own: only its ends are marked then.
HRESULT DrawTube(ITmGraphics& graphics, const ITmIfaceEB98CA4F& part, const TmGePoint3d& end) {
    const double diameter = PortDiameter(part.parameters, TrmStringW());
    TmParamItem endDirection;
    const TmGeVector3d chord = end - part.origin;
    TmGeVector3d atEnd = part.parameters.Find(u"vecEnd", endDirection) ? endDirection.vector : chord;
    const bool straight = chord.length() > kSingular && chord.crossProduct(part.xAxis).length() <= 1e-6 * chord.length() &&
                          chord.crossProduct(atEnd).length() <= 1e-6 * chord.length() * atEnd.length();
    HRESULT result = straight ? graphics.drawLine(part.origin, end, 0.0, 0) : S_OK;
    if (SUCCEEDED(result))
        result = DrawAcross(graphics, part.origin, part.xAxis, diameter);
    return SUCCEEDED(result) ? DrawAcross(graphics, end, atEnd, diameter) : result;
}

}  // namespace

namespace trm::detail {

std::vector<PartPort> PartPorts(const TmParamList& parameters) { return PortsOfList(parameters); }

TmGePoint3d PortsMeetingPoint(const std::vector<PartPort>& ports) { return MeetingPointOf(ports); }

double PartDiameter(const TmParamList& parameters) { return PortDiameter(parameters, TrmStringW()); }

// A part with an end point is a tube, whatever work points its script declares (a route tube
// keeps its start and end work points for its change handler).
HRESULT DrawPartSketch(ITmGraphics& graphics, const ITmIfaceEB98CA4F& part) {
    TmParamItem end;
    if (part.parameters.Find(u"pntEnd", end) && end.kind == kTmParamPoint)
        return DrawTube(graphics, part, end.point);
    const std::vector<Port> ports = PortsOfList(part.parameters);
    if (!ports.empty())
        return DrawPorts(graphics, ports);
    return S_OK;
}

}  // namespace trm::detail
