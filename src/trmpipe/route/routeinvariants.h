// What a route whose tubes are built must be after every command: every segment lies in exactly
// one tube (or under the legs of the fittings at its ends, or is named in the notification
// list, as the route keeps what its build named), every tube end at a fitting meets that
// fitting's port, no two fittings' legs overlap on a segment, no tube is shorter than the least
// straight unless it is named, and every part that names the route is one it lays.
#pragma once

#include <string>
#include <vector>

class TmRouteManager;

// One rule of the route broken: the rule's words and the values found.
struct RouteRuleBreak {
    const char* rule;
    std::string values;
};

// The rules the route breaks; none for a route without tubes, whose pipeline is not built.
std::vector<RouteRuleBreak> JudgeRouteRules(TmRouteManager& route);
// Registers the check of the route entities, or takes it back.
void RegisterRouteCheck(bool on);
