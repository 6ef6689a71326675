// The insert-node command ("inshnode"): the user picks a point on a straight segment of an
// external- or internal-cone pipe, may type the exact distance, chooses a node in the
// catalogue and its ports; the pipe is cut into two pipes joined to the node, with cone
// connections or kits. The whole change is one undo group; on failure the user may undo it.
// The command flow and the picking live in pipeinsnode.cpp, the split of the pipe in
// pipesplit.cpp and the re-fit of the second pipe's start in pipesplitfit.cpp.
#pragma once

#include "pipetools.h"
#include "tmtyp/document.h"
#include "tmtyp/monitor.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/values.h"

// Where a point lies for a node on a pipe's axis. A node goes only inside a straight (the axis
// between the pipe's start, its bends' tangent points and its end), leaving at least the pipe's
// least straight on either side.
struct NodePlace {
    enum Kind { kInside, kNearAnEnd, kOnABend, kOffTheAxis };
    Kind kind = kOffTheAxis;
    double fromEnd = 0.0;  // kNearAnEnd: the distance to the nearer end of the straight
};

// The vertices of a pipe's axis (its points, else its M2 path) and the bend radius at each.
void ReadPipeAxis(const CManipulationTools& pipe, TrmArray<TmGePoint3d>& vertices, TrmArray<double>& radii);
NodePlace NodePlaceOnPipe(const CManipulationTools& pipe, const TmGePoint3d& point);
// Tells the person why no node goes at the place; answers E_ACCESSDENIED.
HRESULT RefuseNodePlace(const CManipulationTools& pipe, const NodePlace& place);

// Command states.
enum InsertNodeState : INT {
    kInsStarted = 1,
    kInsPickSegment = 2,
    kInsPickNodePort = 3,
    kInsPickSecondPort = 4,
};

class trmCmd_InsertNodeIntoPipe : public IUniEntMonitorSink {
public:
    trmCmd_InsertNodeIntoPipe();
    ~trmCmd_InsertNodeIntoPipe();

    HRESULT Execute();
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;
    HRESULT ClearGraphics();
    HRESULT InitPreview();
    HRESULT RefreshPreview(INT mode);

    // The pipe split (pipesplit.cpp).
    HRESULT ChooseNode();
    HRESULT TurnNodeToPort(INT port);
    HRESULT CutFirstPipe();
    // The axis of the picked pipe's path and how far along it the node goes: false when the
    // insertion point is not inside a straight of it, where no cut can be made.
    bool CutPlace(const CManipulationTools& cut, trmPline3d& line, double& at) const;
    // The pipe is cut only where CutPlace finds the point: elsewhere the person is told, before
    // anything is changed.
    HRESULT RefuseCutOutsideAStraight();
    HRESULT ConnectFirstPipe();
    HRESULT BuildSecondPipe();
    HRESULT WriteSecondPath();
    HRESULT TakeSecondPort(bool& obtained);
    HRESULT ConnectSecondPipe();
    // The nipples at the old pipe's far end, read before the cut, pass to the second pipe once it
    // holds that end.
    void KeepEndFittings();
    void HandOverEndFittings();
    HRESULT BuildSecondPipeFittings();
    // The re-fit of the second pipe's start to the chosen port (pipesplitfit.cpp).
    HRESULT RefitSecondPipe();
    // A second pipe joined at its far end that no refit takes from the node's port to that part:
    // the person is told why and the whole cut is given back (E_ACCESSDENIED); S_FALSE where the
    // far end is free, for the person to decide.
    HRESULT RefuseUnreachableRest();
    void WritePipeLengths();

    trmWorkID previewId, documentId;
    trmWorkID pipeId, secondPipeId, nodeId, endLinkId, axisPipeId, movedLinkId;
    TComPtr<ITmTempDisplay> tempDisplay;
    TComPtr<IUnknown> view;
    // The preview arrays of Inventor-type hosts: 4 lines, 5 arrows (four along the two
    // dimensions, the last at the insertion point or on the snapped port), 2 dimension texts.
    TComPtr<ITmTempDisplayItem> previewLines, previewArrows, previewTexts;
    TObjPtr<IEntityMonitor> monitor;
    TrmArray<double> bendRadii;
    trmPline3d axis;
    TObjPtr<CManipulationTools> tools;
    TObjPtr<CManipulationTools> pickTools;
    TrmArray<TmGePoint3d> savedPoints;
    TrmArray<TmPathPointM2> savedPathM2;
    TrmArray<PathSectionRow> savedRows;
    trmWorkIDArray endFittingIds;
    INT cutIndex = 0;
    INT state = kInsStarted;
    INT nodePort = 1;
    bool portSnapped = false;
    bool extCone = false, intCone = false;
    bool retryNode = false;
    trmGeomEntArray previewEntities;
    TmParamItem typeItem, nameItem;
    double pipeDn = 0.0;
    double startDistance = 0.0, endDistance = 0.0;
    TmGePoint3d segStart, segEnd, insertPoint, pipeEnd, savedEndOrigin;
    TmGeVector3d segDir, segPerp, savedEndAxis;
    INT kitEnv1 = -1, kitEnv2 = -1, kitHead1 = -1, kitHead2 = -1;

private:
    HRESULT Run();
    HRESULT Prepare();
    // S_OK with a straight picked, S_FALSE with none, E_ACCESSDENIED where a pipe was picked
    // where no node goes (the person is told why).
    HRESULT PickSegment();
    HRESULT RefusePick(const PipeGeometryItem& input);
    void AskDistance();
    HRESULT SplitPipe();
    HRESULT OpenFirstPipe();
    HRESULT PickNodePort();
    HRESULT JoinSecondPipe();
    HRESULT FinishSecondPipe();
    void RestorePipes();
    bool TrackSegment(const PipeGeometryItem& input);
    bool ReadPipeUnderCursor(const trmWorkID& id);
    void RebuildAxis();
    bool FindSegment(const PipeGeometryItem& input);
    void BuildPreview();
    void BuildDimension(trmGeomEntArray& lines, trmGeomEntArray& texts) const;
    void ShowPreviewEntities();
    HRESULT CreatePreviewArrays();
    void ShowSegmentPreview();
    void ShowPortPreview(bool snapped);
    HRESULT TrackPort(const PipeGeometryItem& input, BYTE* accept);
    INT Prompt(UINT textId, DWORD flags);

    bool m_undoDeclined = false;
    // The pick was taken to a point of the picked line (insertPoint).
    bool projected = false;
};

// E_ACCESSDENIED where the node was refused in a box, nothing changed; S_OK otherwise (the person
// gave it up or undid it when asked).
HRESULT RunInsertNodeCommand(TRMVariant argument);
