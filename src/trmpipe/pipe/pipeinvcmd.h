// The pipe command of Inventor-type hosts: it opens the modeless 3D modify dialog (both ends
// linked) or the create dialog, and runs the pick loop the dialogs steer through its state
// fields while they are open. It owns the preview: a temporary display of fourteen entity
// arrays in the host's 3D server, which the dialogs fill, and a compass ring. One static
// instance serves the module.
#pragma once

#include "pipetools.h"
#include "tmtyp/command.h"
#include "tmtyp/monitor.h"
#include "tmtyp/tempdisplay.h"
#include "utb/trmstring.h"

class CPipe3DModifyDialog;
class CUniCreatePipe3DDialog;

// States of the pick loop.
enum InvPipeState : INT {
    kInvFree = 1,
    kInvPickPlane = 2,
    kInvPickAxis = 3,
    kInvPickFitting = 4,
    kInvPickDistanceFace = 5,
    kInvPickAlignFace = 6,
    kInvPickCylinder = 7,
    kInvPickDirection = 8,
    kInvPickAlignEdge = 9,
};

// The preview arrays, in the order of their ids.
enum InvPreviewArray : INT {
    kArrLines,
    kArrAxisArrowsA,
    kArrAxisArrowsB,
    kArrMarkerArrow,
    kArrArcs,
    kArrAxisLabels,
    kArrNodeLabels,
    kArrMarkerPoint,
    kArrNodePoints,
    kArrTori,
    kArrCylinders,
    kArrCompassRing,
    kArrCompassTicks,
    kArrCompassLabels,
    kPreviewArrayCount
};

inline constexpr INT kPreviewSegments = 22;

// While the 3D server drops a preview, the Inventor host layer's transaction reactor must not
// take the removal for a change of the document: its byte is set for the scope (nothing when
// the layer is not loaded).
class QuietHostReactor {
public:
    QuietHostReactor();
    ~QuietHostReactor();
    QuietHostReactor(const QuietHostReactor&) = delete;
    QuietHostReactor& operator=(const QuietHostReactor&) = delete;

private:
    BYTE* m_flag = nullptr;
};
inline constexpr COLORREF kNodeColor = 0xFFFF;
inline constexpr COLORREF kNodeHighlightColor = 0;

class trmCmd4Inv_Pipe : public _trmCmd4Inv, public IUniEntMonitorSink, public ITmEventsSink {
public:
    HRESULT Execute() override;
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;
    // The document object changed: its preview goes.
    HRESULT onObjectErased(ITmObject* object, INT_PTR a, INT_PTR b) override;

    HRESULT PrepareGraphics();
    HRESULT ClearGraphics();
    HRESULT ShowGraphics(bool visible);
    HRESULT GrowGraphics();
    HRESULT ReattachGraphics();
    HRESULT BuildCompass(bool update);
    // Draws the path into the per-segment arrays: the straights between the bends as lines and
    // tubes, the bends as arcs and tori, segment `current` (from 1; -1 none) highlighted. The
    // path's length; `shortSegment` is the first straight shorter than `minStraight` (-1 none).
    double DrawPath(const TrmArray<TmGePoint3d>& points, const TrmArray<PathSectionRow>& rows, INT current, double dn,
                    double minStraight, INT& shortSegment);
    void HighlightNode(INT index);
    // Redraws the preview; E_POINTER without a display.
    HRESULT UpdateDisplay();
    // Asks the loop to prompt again in `newState` (toolActive for a pick) and wakes it.
    void Request(INT newState, bool tool);
    void Wake();

    trmGeomEntArray* Array(INT which) const;
    ITmTempDisplayItem* Item(INT which) const { return items[which].Get(); }

    TObjPtr<CManipulationTools> tools;
    TComPtr<ITmGraphicsContainer> container;
    TComPtr<ITmTempDisplay> display;
    TComPtr<ITmTempDisplayItem> items[kPreviewArrayCount];
    trmWorkID displayId;
    trmWorkID documentId;
    trmWorkID arrayIds[kPreviewArrayCount];
    trmWorkID planeObjectId;
    trmWorkID lineObjectId;
    TComPtr<IEntityMonitor> monitor;
    INT state = kInvFree;
    BYTE toolActive = 0;
    BYTE interrupted = 0;
    BYTE distanceFacePicked = 0;
    BYTE finished = 0;
    BYTE fittingPicked = 0;
    TmGePoint3d fittingPoint;
    TmGePoint3d axisPoint;
    TmGeVector3d planeNormal;
    TmGeVector3d axisVector;
    TmGePlane facePlane;
    INT selectedNode = -1;
    FrameDisplaySettings compass;

private:
    struct PathDrawing {
        const TmGePoint3d* points = nullptr;
        const PathSectionRow* rows = nullptr;
        INT count = 0;
        INT current = -1;
        double dn = 0.0;
        INT arcs = 0;
        TmGePoint3d arcEnd;
        double length = 0.0;
    };
    double DrawSegment(PathDrawing& drawing, INT j);
    HRESULT CreateArrays();
    void SizeArrays();
    INT RunLoop();
    INT Step(PipeGeometryItem& input, PipeEndFlags& flags);
    INT Wait(PipeGeometryItem& input, PipeEndFlags& flags, UINT promptId, DWORD filter);
    void OnPick(PipeGeometryItem& input);
    void ShowMarker(bool shown);
    HRESULT TrackFitting(PipeGeometryItem& input);
    HRESULT TrackDirection(const PipeGeometryItem& input);
    void OnAxisPicked(const PipeGeometryItem& input);
    void OnAlignPicked(const PipeGeometryItem& input);
    void EndDistanceTracking();
    void OnFreeEnd(INT result);
    HRESULT OpenDialog();
    // Ends a run whose dialog could not be opened: the dialogs and the monitor go, the message
    // is shown and `result` answered.
    HRESULT EndWithoutDialog(const TrmStringW& message, HRESULT result);
    void DropDialogs();

    // The create dialog's side of the loop (pipeinvcreate.cpp).
    HRESULT OpenCreateDialog(HWND main);
    void DropCreateDialog();
    bool CreateDialogExtends() const;
    void SendCreateDialogOk();
    INT CreateDialogSetUcs(const TmGeVector3d& x);
    void CreateDialogTrack(const TmGePoint3d& point, const TmGeVector3d& view);
    void OnCreateDialogPoint();
    void OnCreateDialogPick(const PipeGeometryItem& input);

    INT m_lastResult = 0;
    INT m_stepResult = 0;
};

// The module's Inventor-type pipe command and its current 3D dialogs (null when none is open).
extern trmCmd4Inv_Pipe gInvPipeCommand;
extern CPipe3DModifyDialog* gPipe3DModifyDialog;
extern CUniCreatePipe3DDialog* gPipeCreateDialog;
