// The PDMS XML import: pipelines of a plant design system, read from an untrusted XML file
// into branch records (parts of seven kinds and the nodes where their ends meet), and each
// branch's route geometry (frame, points at the nodes, straight tubes and bend arcs).
#pragma once

#include <vector>

#include "routetypes.h"

class TmGeCircArc3d;
class TmRouteManager;

// Part kinds by their "type" text (the records are the route model's Pdms* types).
enum PdmsKind : INT {
    kPdmsUnknown = 0,
    kPdmsTubi = 1,
    kPdmsBend = 2,
    kPdmsValve = 3,
    kPdmsTee = 4,
    kPdmsCap = 5,
    kPdmsOlet = 6,
    kPdmsRedu = 7,
};

// The ends of a part of the branch by reference; false for no such part.
bool PdmsPartEnds(const PdmsBranch& branch, const PdmsPartRef& ref, TmGePoint3d& start, TmGePoint3d& end);

// The files the import takes at the most.
inline constexpr long long kPdmsMaxFileBytes = 64ll << 20;

// A size or a coordinate of a pipe lies within this either way: beyond it, the path's geometry,
// which squares and sums lengths and compares them within 1e-4, has nothing left.
inline constexpr double kPdmsLargestValue = 1e9;

class CTmPDMSTool {
public:
    CTmPDMSTool();
    virtual ~CTmPDMSTool();

    // The open-file dialog for an XML file; the last choice of the process shows again.
    bool ChooseFile(HWND owner);
    // Reads `fileName` into `branches`: 1 after a complete read. A file that cannot be read, is
    // too large or is no well-formed XML gives a negative status, no branches, and `errorText`
    // naming the reason (and the line of a syntax error).
    INT Parse();
    // Turns every branch with tubes and no refusal into a saved weld-joint route with its
    // fittings and tubes, all in one undoable step: a failure takes back every route of the
    // import. The number of routes built (0 after a failure).
    INT BuildRoutes();

    TrmStringW fileName;
    TrmArray<PdmsBranch> branches;
    // By branch: why it is not built (a part's value that is no finite number, or beyond any
    // pipe's size or coordinate), empty for a branch that is.
    std::vector<TrmStringW> branchRefusals;
    TmGeTol tolerance;
    TrmStringW errorText;
};

// The branch's sizes: the first diameter and wall of its parts; `uniform` when every part has
// that one diameter and that one wall.
struct PdmsBranchSizes {
    double diameter = 0;
    double wall = 0;
    bool uniform = false;
    // A size of another part, the first that differs (its diameter and wall, each the branch's
    // own where that one is the same).
    double otherDiameter = 0;
    double otherWall = 0;
};
PdmsBranchSizes CheckTubeSizes(const PdmsBranch& branch);

// The route frame of a branch: at the free end of a tube, X along it.
struct PdmsFrame {
    TmGePoint3d origin;
    TmGeVector3d x{1, 0, 0};
    TmGeVector3d y{0, 1, 0};
    TmGeVector3d z{0, 0, 1};
};
PdmsFrame ComputeBranchFrame(const PdmsBranch& branch, const TmGeTol& tolerance);

// The arc of a bend between its ends, tangent to the lines from its corner; false when the ends
// and the corner are on one line.
bool PdmsBendArc(const PdmsBend& bend, TmGeCircArc3d& arc);
// Whether the bend's radius is one its ends can have: positive, and the distance of both ends
// from the centre where their tangents' normals meet.
bool PdmsBendFitsItsEnds(const PdmsBend& bend);

// The branch's route points (one per node, with the route's axes) and segments (straight tubes,
// bend arcs) added to the route; the nodes keep their route point ids. The number of segments.
INT BuildBranchGeometry(PdmsBranch& branch, TmRouteManager& route);
