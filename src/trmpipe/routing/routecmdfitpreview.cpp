// The preview of a work-plane fitting while its placement dialog is open: the fitting's profile
// (a flange ring, or the flipped collar) turned about the route's axis into a body by the 3D
// site, placed at the route point and along the route's direction.
#include "routecmd.h"
#include "tmtyp/threed.h"

namespace {

constexpr UINT kPreviewBlue = 0xFF0000;
constexpr double kImageTolerance = 0.2;

// The profile in the fitting's own frame (X along the route, Y across it).
trmPline3d FittingProfile(const PlaneFittingPreview& fitting) {
    const double c = fitting.size, s = fitting.wall;
    const TmGeVector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const TmGePoint3d origin;
    const bool sideways = fitting.planes == 1 && !fitting.flipped;
    const TmGePoint3d start = sideways ? origin - x * (1.5 * c) : origin;
    TmGePoint3d corners[6];
    INT count = 0;
    if (fitting.flipped) {
        corners[count++] = start + y * (1.5 * c);
        corners[count++] = start + y * (1.5 * c) + x * (0.5 * c);
        corners[count++] = start + y * (0.5 * c) + x * (0.5 * c);
        corners[count++] = start + y * (0.5 * c);
    } else {
        corners[count++] = start + y * (1.5 * c);
        corners[count] = corners[count - 1] + x * (2 * s), ++count;
        corners[count] = corners[count - 1] - y * (0.5 * c), ++count;
        corners[count++] = start + x * (1.5 * c) + y * (0.5 * c);
        corners[count] = corners[count - 1] - y * s, ++count;
        corners[count] = corners[count - 1] - x * (1.5 * c), ++count;
    }
    trmPline3d profile;
    for (INT i = 0; i < count; ++i)
        profile.appendVertex(corners[i], z, gDefPolTol);
    profile.setClosed(true);
    return profile;
}

// From the fitting's frame to the route: moved to the point, X turned onto the direction.
TmGeMatrix3d FittingPlacementMatrix(const PlaneFittingPreview& fitting) {
    const TmGeVector3d x(1, 0, 0);
    const TmGeVector3d direction = fitting.direction.normal();
    TmGeVector3d axis = x.crossProduct(direction);
    if (axis.isZeroLength())
        axis = TmGeVector3d(0, 0, 1);
    const TmGeMatrix3d move = TmGeMatrix3d::translation(fitting.point - TmGePoint3d());
    const TmGeMatrix3d turn = TmGeMatrix3d::rotation(x.angleTo(direction), axis, fitting.point);
    return turn * move;
}

}  // namespace

HRESULT trmCmdPiping::ShowPlaneFittingPreview(bool show, bool update) {
    ITmTempDisplayItem* item = m_items[kItemPlaneFitting];
    if (!item && m_display) {
        m_items[kItemPlaneFitting] = m_display->createItem(kTrmGeomThreePoints);
        item = m_items[kItemPlaneFitting];
    }
    if (!item)
        ERRRET(E_FAIL);
    if (!show) {
        item->show(false);
        return Redraw(update);
    }
    if (!gp3dSite)
        ERRRET(E_FAIL);
    trmGeomEntArray profile;
    trmGeomEnt& outline = profile.ElementAt(profile.Add(trmGeomEnt()));
    outline.SetPline(FittingProfile(m_planeFitting));
    outline.color = kPreviewBlue;
    Tm3dImages image(profile);
    trmGeomEntArray triangles;
    if (FAILED(gp3dSite->makeImage(TmGeLine3d(TmGePoint3d(), TmGeVector3d(1, 0, 0)), 0, image, kImageTolerance)) ||
        FAILED(image.getAsGeomEntArray(triangles)))
        ERRRET(E_FAIL);
    triangles.transformBy(FittingPlacementMatrix(m_planeFitting));
    trmGeomEntArray* shown = item->getGeometry(true);
    shown->init(0, kTrmGeomThreePoints);
    shown->Append(triangles);
    item->setColor(kPreviewBlue);
    item->show(true);
    return Redraw(update);
}
