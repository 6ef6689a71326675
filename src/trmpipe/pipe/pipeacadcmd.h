// The pipe command of DWG-type hosts: it edits one pipe in the 2D dialog, or draws it on the
// command line segment by segment (lengths, bends, a view mode, a connection to a fitting or
// another pipe) through the host's entity monitor. One static instance serves the module.
#pragma once

#include "pipetools.h"
#include "route/typedvalues.h"
#include "tmtyp/monitor.h"

class CPipe2DModifyDialog;

// States of the keyword loop.
enum AcadPipeState : INT {
    kStatePick = 1,
    kStateLength = 2,
    kStateTurn = 3,
    kStateRadius = 4,
    kStateView = 5,
    kStateFitting = 6,
    kStateConnectWay = 7,
    kStateConnect = 8,
    kStateAlignLine = 9,
    kStateAlignDistance = 10,
    kStateConnectDirection = 11,
};

// Item ids of the keyword menus.
enum AcadPipeKeyword : INT {
    kKeyConnect = 303,
    kKeyView = 304,
    kKeyRadius = 305,
    kKeyViewFront = 306,
    kKeyViewSection = 307,
    kKeyViewFill = 308,
    kKeyWay3 = 311,
    kKeyWay5 = 312,
    kKeyTyped = -1,
};

// The edit modes of a run: the dialog, the command line, the dialog's pipe extended.
inline constexpr INT kModeDialog = 0;
inline constexpr INT kModeCommandLine = 1;
inline constexpr INT kModeExtend = 2;

class trmCmd4Acad_Pipe : public IUniEntMonitorSink {
public:
    INT Run();
    INT BuildPromptTexts();
    HRESULT OnMonitorInput(PipeGeometryItem* input, BYTE* accept, void* reserved) override;
    bool onKeyword(INT itemId, LPCWSTR text) override;

    INT TrackLength(bool fromCursor, double length);
    void AcceptLength();
    INT TrackTurn(bool fromCursor, double angle);
    void AcceptTurn();
    INT ConnectKits();
    HRESULT ApplyAlignDistance(double distance, const TmGePoint3d* point);

    TObjPtr<CManipulationTools> tools;
    TComPtr<IEntityMonitor> monitor;
    INT state = kStatePick;
    INT returnState = kStatePick;
    INT segIndex = 0;
    INT connectWay = 3;
    BYTE interrupted = 0;
    BYTE finished = 0;
    BYTE fittingPicked = 0;
    TmGePoint3d P0, P1, P2, P3, P4, P5;
    TmGeVector3d V0, V1, V2, V3, V4;
    double bulge = 0.0;
    double turnSide = 0.0;
    double sweep = 0.0;
    double R = 0.0;

private:
    INT RunStep(PipeGeometryItem& input, PipeEndFlags& flags);
    INT StepLength(PipeGeometryItem& input);
    INT StepTurn(PipeGeometryItem& input);
    INT StepAlignLine(PipeGeometryItem& input);
    INT StepAlignDistance(PipeGeometryItem& input);
    INT Wait(UINT promptId, DWORD filter, PipeGeometryItem& input);
    INT WaitPrompt(const TrmStringW& prompt, DWORD filter, PipeGeometryItem& input);
    void SetMenu(INT flags, std::initializer_list<INT> items, INT prompt);
    void DropPendingBend();
    void Redraw();
    bool TypedValue(const TrmStringW& text);
    TypedLimits TypedOf(INT prompt) const;
    INT RunDialog();
    void DropDialog();
    INT StartCommandLine(INT mode);
    HRESULT FinishRun(INT loopResult);
    bool FirstSegmentIsVertical() const;
    bool IsNested() const { return m_nested > 0; }

    INT m_lastInput = 0;
    INT m_nested = 0;
    CPipe2DModifyDialog* m_dialog = nullptr;
};

// The module's DWG-type pipe command and its current 2D dialog (null when none is open).
extern trmCmd4Acad_Pipe gAcadPipeCommand;
extern CPipe2DModifyDialog* gPipe2DDialog;
