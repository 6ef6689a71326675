// The modeless universal create-pipe dialog of Inventor-type hosts: a pipe's path grows point
// by point from its start, the last point following the cursor in the construction mode (free
// in the working plane with a compass, along an axis, or two segments along two axes) until a
// pick or typed values commit it (pipecreatepoint.cpp). It deletes the last segment, keeps a
// working frame per point, and joins the end to a part or leads it onto an axis
// (pipecreatejoin.cpp). Picks are made by the Inventor-type pipe command's loop.
#pragma once

#include "pipe3dbase.h"

// The working frame stored for a committed point.
struct PointFrame {
    TmGeVector3d x, y, z;
    TmGePoint3d origin;
};

class CUniCreatePipe3DDialog : public CPipe3DDialogBase {
public:
    explicit CUniCreatePipe3DDialog(CWnd* parent);

    void SetPathData(const PipeEnds& ends);
    // Point entry.
    void OnTrack(const TmGePoint3d& point, const TmGeVector3d& view);
    void ShowFaceDistance(const TmGePlane& plane);
    bool AcceptTrackedPoint();
    bool AcceptTypedPoint();
    void OnInsertPoint();
    void RemoveLastPoint();
    void SetCurrentPoint();
    void AppendPoint();
    void EnableControls(bool pointEntry);
    void UncheckOtherTools(UINT id);
    // Joins (pipecreatejoin.cpp).
    INT SetUcs(const TmGeVector3d& x, const TmGeVector3d& n);
    INT ConnectToPart();
    INT ExtendToAxis(const TmGeVector3d& d, const TmGePoint3d& a);

    void RefreshPreview();
    void ShowWorkFrame(INT flag);
    bool Commit();

    bool EndConnected = false;
    bool ExtendLast = false;
    INT WorkPlane = 1;
    TmGeVector3d m_frameX{1, 0, 0}, m_frameY{0, 1, 0}, m_frameZ{0, 0, 1};
    TmGeVector3d LastDir{1, 0, 0};
    TmGePoint3d CurrentPoint;
    INT PointCount = 0;
    INT PointNumber = 1;
    bool Ready = false;
    TrmArray<PointFrame> PointFrames;
    INT ConstructionMode = 1;
    PathSectionRow m_keptRow;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    INT Rows() const { return Tools().m_Rows.GetSize(); }
    // The rows the pipe has: the last row (two in the two-segment modes) is the point still
    // being drawn.
    INT PlacedRows() const;
    PathSectionRow& RowAt(INT i) const { return Tools().m_Rows.ElementAt(i); }
    bool TwoSegmentMode() const { return ConstructionMode >= 4 && ConstructionMode <= 6; }
    void CreateToolbars();
    void CreateIcons();
    bool IsPressed(HWND bar, UINT id) const;
    void Press(HWND bar, UINT id, bool pressed) const;
    void Enable(HWND bar, UINT id, bool enabled) const;
    HWND BarOf(UINT id) const;
    void UpdateConstructionMode();
    void OnPlane(INT plane);
    void LockFirstSegment(bool lock);
    void ResetInputs(bool zeroRadius);
    void UpdateLimitButtons();
    void OnDeleteLastSegment();
    void OnPointNumberChanged();
    void OnPointStep(INT step);
    void ShowPointFrame(bool show, INT index);
    void OnShowUcs();
    void OnSetUcs();
    void UpdateCompass(bool toggle, bool redraw);
    void OnCompassSettings();
    void OnToolRequest(UINT id, INT state);
    void OnEscape();
    void Abandon();
    void OnTools();
    void OnScriptDialog();
    void OnDestroyWindow();
    void SetFrameFrom(const TmGeVector3d& x);
    void StoreFrame(INT index, const TmGePoint3d& origin);
    TmGePoint3d FramePoint(const TmGePoint3d& local) const;
    TmGePoint3d ToFrame(const TmGePoint3d& model) const;
    bool ReadNumber(INT id, double& value) const;
    TmGePoint3d PreviousPoint() const;
    TmGeVector3d PlaneNormal() const;
    // Point entry helpers (pipecreatepoint.cpp).
    bool SnapToCompass(TmGePoint3d& r) const;
    bool RawPoint(const TmGePoint3d& p, const TmGeVector3d& v, TmGePoint3d& r);
    TmGePoint3d CornerPoint(bool first, const TmGePoint3d& t) const;
    bool CornerChecks(const TmGePoint3d& from, const TmGePoint3d& to, double radius, bool typed);
    bool TypedTarget(TmGePoint3d& n);
    void AfterCommit(const TmGePoint3d& n, bool typed);
    void ShowMessageText(UINT id);
    void ShowMessageNumber(UINT id, double value);
    void ShowMessageInt(UINT id, INT value);
    // Joins (pipecreatejoin.cpp).
    bool StartOfJoin(PipeEndPair& pair, bool& adjustStart);
    void PutBackSecondTentative(bool taken);
    INT RefuseJoin(bool taken, UINT button, UINT message);
    INT ReadOtherPipe(bool taken, TrmArray<TmPathPointM1>& path, trmWorkID& otherStart);
    void JoinRows(const PipeEndPair& pair, bool single);
    void MergeOtherPipe(const TrmArray<TmPathPointM1>& other, const trmWorkID& otherStart, trmWorkID& merged);

    HWND m_bars[7] = {};
    HIMAGELIST m_images[9] = {};
    HICON m_icons[7] = {};
};

inline constexpr INT kCreateBarPlane = 0;
inline constexpr INT kCreateBarAxis = 1;
inline constexpr INT kCreateBarMain = 2;
inline constexpr INT kCreateBarHelp = 3;
inline constexpr INT kCreateBarUcs = 4;
inline constexpr INT kCreateBarPrev = 5;
inline constexpr INT kCreateBarNext = 6;
