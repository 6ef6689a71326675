// CManipulationTools: the working model of one parametric pipe object. It binds the pipe part,
// derives its working sizes and limits from the part's parameters, keeps its placement, reads
// the path out of the part's ex-data record into working arrays in model coordinates and
// writes it back. The rebuild, drawing, editing, bend fitting and end snapping operations work
// on the same members (pipefit.cpp, piperebuild.cpp, pipedraw.cpp, pipeedit.cpp, pipesnap.cpp).
//
// Operations answer 1 when there is nothing to do, 0 on success, a negative status on failure.
#pragma once

#include <vector>

#include "pipeexdata.h"
#include "route/pipegeom.h"
#include "tmtyp/parametricpart.h"
#include "trmgeometry.h"

using PipePart = TComQIPtr<ITmIfaceEB98CA4F>;

// Start direction, end direction, start point and end point; both directions point into the pipe.
struct PipeEnds {
    TmGeVector3d startDir;
    TmGeVector3d endDir;
    TmGePoint3d startPoint;
    TmGePoint3d endPoint;
};

// Bits of a path row's flags.
inline constexpr INT kRowEndOrFree = 0x02;
inline constexpr INT kRowSharpEnd = 0x40;

// One row of the working path of a point-and-radius path.
struct PathSectionRow {
    INT number = 0;
    INT attribute = 0;
    TmGePoint3d point;
    double distance = 0.0;
    double radius = 0.0;
    INT flags = 0;
};

// Pipe kinds.
inline constexpr INT kPipeKindNone = 0;
inline constexpr INT kPipeKindExtCone = 1;
inline constexpr INT kPipeKindIntCone = 2;
inline constexpr INT kPipeKindVoss = 4;
inline constexpr INT kPipeKindReference = 5;

// End-kind codes of the record's header.
inline constexpr INT kEndPlain = 1;
inline constexpr INT kEndExtCone = 2;
inline constexpr INT kEndExtConeDownZ = 4;
inline constexpr INT kEndPlainDownZ = 5;
inline constexpr INT kEndExtConeUpZ = 6;
inline constexpr INT kEndPlainUpZ = 7;

// Bits of the part's flags and view directions the toolkit writes.
inline constexpr DWORD kPartChanged = 0x2000;
// The flags of a pipe whose drawing the pipe tools built from its path.
inline constexpr DWORD kDrawingStored = 0x2041;
inline constexpr INT kViewAlongPlusZ = 0x40000;
inline constexpr INT kViewAlongMinusZ = 0x80000;

// Sources and forms of WritePath.
inline constexpr INT kWriteRows = 0;
inline constexpr INT kWritePoints = 1;
inline constexpr INT kWritePathM1 = 2;
inline constexpr INT kWritePathM2 = 3;
inline constexpr INT kFormM1 = 0;
inline constexpr INT kFormM2 = 1;

// The radius request of MovePathPoint: a new radius for the first (1) or second (2) bend.
struct PathRadiusRequest {
    double radius = 0.0;
    INT which = 1;
};

// The texts of m_Texts in their order.
enum PipeText : INT {
    kTextFoundType,
    kTextFoundSubType,
    kTextFoundName,
    kTextName,
    kTextType,
    kTextSubType,
    kTextSeries,
    kTextFoundSeries,
    kTextCount
};

class CManipulationTools : public ITObject {
public:
    explicit CManipulationTools(PipePart object);
    ~CManipulationTools() override;

    void ClearPath();
    // Each override 0 keeps the object's value.
    HRESULT LoadPipeParameters(const double* dn, const double* coneD, const double* wall);
    HRESULT LoadPipeParameters(double dn = 0.0, double coneD = 0.0, double wall = 0.0);
    HRESULT CalcPlaneNormal();
    void InitCoordSystem();
    void TransformPoint(INT mode, TmGePoint3d* point) const;
    void TransformPathItems(INT mode, TrmArray<PathSectionRow>* rows) const;
    void TransformPoints(INT mode, TrmArray<TmGePoint3d>* points) const;
    void TransformEntriesM1(INT mode, TrmArray<TmPathPointM1>* entries) const;
    void TransformEntriesM2(INT mode, TrmArray<TmPathPointM2>* entries) const;
    HRESULT ReadPath();
    // The record is built aside and replaces the part's ex-data only when it is complete and
    // valid: a failure keeps the old record.
    HRESULT WritePath(INT source, INT form);
    HRESULT GetPathEnd(TmGePoint3d& point, TmGeVector3d& direction);
    // The end point and the direction from it back into the pipe become those of the full path.
    void TakeEndFromPath();
    HRESULT BuildPlanPath();
    bool PlanEntries(std::vector<INT>& entries) const;
    double WeightedSum() const { return 2 * m_MinStraight + 3 * m_MinBendRadius; }
    double WeightedSumPlus() const { return WeightedSum() + m_MinStraight + m_MinBendRadius; }

    // Bend fitting and end chains (pipefit.cpp). FitTwoBends keeps its contract: false on
    // success, true on failure.
    bool FitTwoBends(PipeEndPair& block, TrmArray<TmPathPointM2>& out) const;
    HRESULT BuildRiser(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const;
    HRESULT BuildElbow(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const;
    HRESULT BuildRaisedEndRiser(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const;
    HRESULT BuildPathFromPlan();

    // Path rebuild (piperebuild.cpp).
    HRESULT RebuildPath(INT kind, const TmGePoint3d& point, const TmGeVector3d& direction);

    // Drawing geometry (pipedraw.cpp). BuildGraphics stores the drawing of the plan path, its
    // outline and grip points on the part and tells the host the part changed; RestoreDrawing
    // stores only what the part does not save (the drawing and the outline), as a load of the
    // part wants it, which changes nothing the part saves.
    HRESULT BuildGraphics(INT mode);
    HRESULT RestoreDrawing();
    // A path just written drawn as that path wherever the pipe tools draw it: every pipe on a
    // DWG-type host, and a plan a DWG-type host stored on either host kind (an Inventor-type host
    // builds the bodies of its own pipes). S_FALSE where the host draws the pipe itself.
    HRESULT DrawAsItsPath();
    HRESULT BuildAxis(trmGeomEntArray& axis);
    HRESULT OffsetContour(const double* angle, const double* distance, const trmGeomEntArray& axis,
                          trmGeomEntArray& out);
    HRESULT BuildEndCaps(INT end, INT mode, const trmGeomEntArray& axis, trmGeomEntArray& out);
    HRESULT BuildOutline(const trmGeomEntArray& first, const trmGeomEntArray& second, trmPline3d& out);
    HRESULT BuildSectionBoundary(INT side, const trmGeomEntArray& outer, const trmGeomEntArray& inner,
                                 trmPline3d& out);
    HRESULT BuildGripPoints(TrmArray<TmGePoint3d>& points);

    // Path editing (pipeedit.cpp).
    HRESULT FindPathPoint(INT grip, INT& segment, INT& kind);
    HRESULT MovePathPoint(INT grip, const TmGeVector3d& drag, const PathRadiusRequest* request);

    // End snapping (pipesnap.cpp).
    HRESULT SnapToPart(const PipeGeometryItem& input, bool& snapped);
    bool IsReversedTwoConePart(ITmIfaceEB98CA4F* part) const;

    // Kits of an internal-cone pipe at the parts of its ends (pipekits.cpp): 0 built, 1 nothing
    // to do, E_UNEXPECTED when the database, an element or a kit parameter is missing, E_FAIL when
    // a kit could not be made (its parts are erased and the pipe is as it was).
    HRESULT ConnectKits(const trmWorkID& startId, const trmWorkID& endId, INT options, INT preset);
    // The pipe's end point, the direction from it back into the pipe and the developed length
    // of its axis (pipekits.cpp).
    HRESULT MakeUrpParameters(TmGePoint3d& endPoint, TmGeVector3d& endDir, double& length);
    // The part's start and end parameters and its read-only axis length rPipeLen follow the stored path:
    // called after each change of the path that no dialog of the pipe finishes.
    HRESULT StoreEndAndLength();

    // Bending-machine data of the point path, written where the user chooses (pipebendexport.cpp):
    // 1 when the dialog is cancelled (or the workbook has no driver, which the user is told),
    // 0 after an export, a negative status when it failed.
    HRESULT ExportBendingData(HWND parent, INT source);
    // The export with its failure said in a box: E_ACCESSDENIED after any box of a refusal or a
    // failure, S_FALSE where the person cancelled it.
    HRESULT ExportBendingDataSaid(HWND parent);

    // The route side's entry points.
    HRESULT MovePathEnds(bool startMoved, const TmGePoint3d& start, const TmGeVector3d& startDir, bool endMoved,
                         const TmGePoint3d& end);
    HRESULT SetPathEnds(bool startMoved, const TmGePoint3d& start, const TmGeVector3d& startDir, bool endMoved,
                        const TmGePoint3d& end) {
        return MovePathEnds(startMoved, start, startDir, endMoved, end);
    }

    TObjPtr<ITRMPipeExDataManager> m_pExDataMgr;
    PipePart m_pObject;
    TmParamList m_Params;
    TrmArray<PathSectionRow> m_Rows;
    TrmArray<TmGePoint3d> m_Points;
    TrmArray<TmPathPointM2> m_PathM2;
    TrmArray<TmPathPointM2> m_PlanPathM2;
    TrmArray<TmPathPointM1> m_PathM1;
    PipeEnds m_Ends;
    INT m_ViewMode = 0;
    INT m_DialogExit = 0;
    TmGeMatrix3d m_ToModel;
    TmGeMatrix3d m_ToLocal;
    TmGePoint3d m_SnapPoint;
    TmGeVector3d m_SnapDir;
    TmGeVector3d m_PlaneNormal;
    INT m_EditAction = 0;
    INT m_SnapWorkPoint = 0;
    INT m_SelIndex = -1;
    INT m_SelCount = 0;
    double m_TotalLength = 0.0;
    double m_Dn = 0.0;
    double m_Wall = 0.0;
    double m_ConeD = 0.0;
    double m_ConeInset = 0.0;
    double m_ConeLength = 0.0;
    double m_ConeShoulder = 0.0;
    double m_ConeSlant = 0.0;
    double m_PartDn = 0.0;
    double m_MinStraight = 0.0;
    double m_MinBendExcess = 0.0;
    double m_MinBendRadius = 0.0;
    INT m_StartKind = kEndPlain;
    INT m_EndKind = kEndPlain;
    INT m_PipeKind = kPipeKindNone;
    INT m_PipelineType = 0;
    trmWorkID m_StartPartId;
    trmWorkID m_EndPartId;
    TrmStringW m_Texts[kTextCount];
    bool m_DnOverridden = false;
    double m_ObjectDn = 0.0;
    INT m_Version = -1;

private:
    HRESULT MakeDrawing(trmGeomEntArray& drawing, trmPline3d& outline, TrmArray<TmGePoint3d>& grips);
    void StoreDrawing(trmGeomEntArray& drawing, const trmPline3d& outline);
    HRESULT ReadSizes();
    void ReadViewMode();
    void CalcExtConeSizes();
    bool IsConePipe() const;
    INT EndKindFor(const TmGeVector3d& direction, bool cone) const;
    HRESULT ReadEntriesM1(UINT count);
    HRESULT ReadEntriesM2(UINT count);
    bool ReadPathEnd(TmGePoint3d& last, TmGePoint3d& before) const;
    void TurnEndDirInward();
    HRESULT FillRecord(TrmArray<unsigned char>& bytes, INT count, INT form);
    void PrepareEntriesForWrite(INT source, INT form, INT& count);
};

// Host kinds read once by the start-up.
extern LONG gHostKind;
extern LONG gHostFlavour;
bool IsDwgHost();
bool IsInventorHost();
// Whether a path record of that version was stored by the other kind of host (pipecreatefn.cpp),
// whose form of the path this host neither draws nor edits.
bool StoredByOtherHostKind(INT version);
// A path of that version is a plan polyline a DWG-type host stored: it lies in the drawing's
// plane (z = 0) but for its end risers, on whichever host the pipe is opened.
bool KeptInDrawingPlane(INT version);
// How far the read path's plan entries lie off the drawing's plane (0 where they lie in it),
// as they stand or once moved by the matrix.
double HeightOffDrawingPlane(const CManipulationTools& tools, const TmGeMatrix3d& move = TmGeMatrix3d());

// A bend is whole when an arc about its centre c, of its radius, turning as its bulge says, runs
// from its start p to its end q: the arc the pipe is drawn with (pipedraw.cpp); false when none
// does, and the drawing puts a line in the bend's place.
bool WholeBendArc(const TmGePoint3d& p, const TmGePoint3d& q, const TmGePoint3d& c, double radius, double bulge,
                  const TmGeVector3d& normal, TmGeCircArc3d& arc);
// A bend of the read plan that no arc runs through (WholeBendArc): its number (from 1), its
// start, its end, its centre and its radius, in the drawing's plane.
struct BrokenBend {
    INT number = 0;
    TmGePoint3d start, end, centre;
    double radius = 0;
};
// The first broken bend of the read plan path; false when every bend is whole. The document's
// check and a copy of the pipe judge the bends through it.
bool FindBrokenBend(const CManipulationTools& tools, BrokenBend& bend);

// No pipe of these joints is wider, or has a thicker wall, than 10 m.
constexpr double kLargestPipeSize = 10000.0;
// A size a pipe can have: a finite number above 0 and at most kLargestPipeSize.
bool IsPipeSize(double value);
// A wall the pipe's path record can keep: a finite number not below 0.
bool IsStoredWall(double value);

// Gives every arc entry of a version-3 path the sign of its turning sense about `normal`: the
// M1 -> M2 conversion stores unsigned bulges, while the bend fits read the sense from the sign.
void SignBulgesByTurn(TrmArray<TmPathPointM2>& path, const TmGeVector3d& normal);

// The pipe command's join of a straight to a port with one bend (the way "line-arc-line"): the
// straight's line (from ends.startPoint along ends.startDir) and the port's axis (from
// ends.endPoint along ends.endDir, into the pipe) meet ahead of both, where a bend of
// ends.startRadius fits; parallel, the straight turns back onto the axis a least straight off the
// port. Both straights, the one into the bend and the one on to the port, are at least
// `minStraight` long. The refit of a joined end plans its bend with it too, so that a moved part
// leaves the pipe the command would draw to the port's new place, or is refused where the
// command refuses.
enum class JoinFault {
    kNone,
    kImpossible,    // the lines meet behind either end, or run against each other
    kBendTooTight,  // parallel, nearer than a bend's diameter
    kUnbuilt,       // parallel, the port behind the straight's start; or no arc through the points
    kTooShort,      // a straight before or after the bend shorter than the least straight
};
struct LineArcLine {
    TmGeCircArc3d arc;
    TmGePoint3d bendStart, bendEnd;  // where the bend leaves the straight and meets the port's axis
};
JoinFault PlanLineArcLine(const PipeEndPair& ends, double minStraight, LineArcLine& join);

// A path entry where an arc from `start` to `end` begins: the arc's centre, radius and bulge
// (tan of a quarter of its sweep, negative when it turns clockwise about `normal`).
TmPathPointM2 FilletArcEntry(const TmGeCircArc3d& arc, const TmGePoint3d& start, const TmGePoint3d& end,
                             const TmGeVector3d& normal);

// The number a part's parameter list holds under the name; false when it holds none.
bool FindParamNumber(const TmParamList& list, LPCWSTR name, double& value);

// The cone connection of a pipe to a part: which end ("rPart": 0 the start, 1 the end),
// connected, at the point; the platform keeps the part's port there.
HRESULT LinkWithCone(ITmIfaceEB98CA4F& pipe, const trmWorkID& to, double end, const TmGePoint3d& point);

// The pipe's end as its parameters "pntEnd" and "vecEnd" hold it: the end point and the unit
// direction pointing back into the pipe. The plan path splits the end chain off by them.
void SetPipeEndParams(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point, const TmGeVector3d& direction);
// The start the part's script hands a part joined there (pntStart, vecStart): the part's origin and axis.
void SetPipeStartParams(ITmIfaceEB98CA4F& pipe, const TmGePoint3d& point, const TmGeVector3d& direction);

// Reads another pipe's path by its id: both entry forms and the part at its start.
HRESULT ReadPipePathById(const trmWorkID& id, TrmArray<TmPathPointM1>& pathM1, TrmArray<TmPathPointM2>& pathM2,
                         trmWorkID& startPart);

// Parametric parts: a new part of a database element, placed and scripted once; an exact copy
// of a part moved to a new frame. A failed call leaves no object behind.
HRESULT CreateParametricPart(IDBElement* element, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                             const TmGeVector3d& yAxis, TmParamList* params, PipePart& part, INT options);
HRESULT CreateParametricPart(double elementKey, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                             const TmGeVector3d& yAxis, TmParamList* params, PipePart& part, INT options);
HRESULT CopyParametricPart(PipePart source, const TmGePoint3d& origin, const TmGeVector3d& xAxis,
                           const TmGeVector3d& yAxis, PipePart& copy);
