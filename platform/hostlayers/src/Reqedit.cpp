// The technical-requirements editor's free-space calculation. The stand-in's documents hold no
// technical requirements, so the whole column area is free: its top is the upper corner.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hostlayers/hostlayers.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

std::string PointText(const TmGePoint3d& point) {
    char text[80];
    std::snprintf(text, sizeof text, "%g,%g", point.x, point.y);
    return text;
}

}  // namespace

extern "C" TRM_EXPORT ReqeditFreeSpace CalcBottomFreeSpace(const TmGePoint3d& corner1, const TmGePoint3d& corner2,
                                                          const trmWorkID& objectId) {
    trm::LogEvent("reqedit", "CalcBottomFreeSpace " + PointText(corner1) + " " + PointText(corner2) + " " +
                                 trm::ToUtf8(trm::View(objectId.ToString())));
    const double top = std::max(corner1.y, corner2.y);
    return {top, std::fabs(corner1.y - corner2.y)};
}
