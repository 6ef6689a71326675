// The modeless 3D pipe modify dialog of Inventor-type hosts: the path of a pipe linked at both
// ends as a list of points measured in the dialog's own coordinate system (UCS), its preview,
// the choice of a segment and its alignment to a picked face or edge (pipe3dalign.cpp), the
// checks on OK and the store of the path. Picks are made by the Inventor-type pipe command's
// loop, which calls the dialog back.
#pragma once

#include "pipe3dbase.h"
#include "pipepathlist.h"

class CToolTipCtrl;

// Alignment modes of the mode bar.
enum Pipe3DAlignMode : INT {
    kAlign3DPerpendicular = 0,
    kAlign3DParallel = 1,
    kAlign3DDistance = 2,
    kAlign3DEdge = 3,
};

class CPipe3DModifyDialog : public CPipe3DDialogBase {
public:
    CPipe3DModifyDialog(CWnd* parent, bool keepFrame);

    bool Init(const PipeEnds& ends);
    INT RefreshPreview();
    INT SetUcs(const TmGeVector3d& x, const TmGeVector3d& n);
    void AlignToPick(const TmGePlane& plane, const TmGeVector3d& vector);
    void OnTrack(const TmGePoint3d& point, const TmGeVector3d& view);
    INT ApplyDistance(double x);
    void UncheckAlignMode();
    INT StorePath();
    // Whether the alignment tools can work: they need a segment with a neighbour on each side.
    bool CanAlign() const { return VertexCount >= 4; }

    // The window of the length and offset tips (null before the dialog opens).
    HWND TipWindow() const;

    TmGePoint3d ToUcs(const TmGePoint3d& p) const;
    TmGePoint3d FromUcs(const TmGePoint3d& p) const;

    INT VertexCount = 0;
    INT AlignMode = kAlign3DPerpendicular;
    TmGePlane AlignPlane;
    CPathListCtrl* m_pathList = nullptr;
    INT CurrentSegment = -1;
    INT ShortSegmentNumber = -1;
    bool Ready = false;
    bool MoveEnd = true;
    bool KeepFrame = false;
    bool ShortSegment = false;
    TmGeVector3d m_ucsX{1, 0, 0}, m_ucsY{0, 1, 0}, m_ucsZ{0, 0, 1};
    TmGePoint3d m_ucsOrigin;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void CreateToolbars();
    void CreateTips();
    void RelayToTips(const MSG& msg);
    void PlaceToolbars();
    bool BuildJoiningPath(const PipeEnds& ends);
    void InitUcs();
    void UpdateRows();
    void UpdatePoints();
    void FillList();
    void ShowUcsGlyph();
    void EnableSegmentChoice();
    bool OkChecks();
    bool Warn(UINT textId, INT number);
    bool Commit();
    void Abandon();
    void OnTools();
    void OnScriptDialog();
    void OnHelp();
    void OnDestroyWindow();
    void ShowNodes();

    // Alignment tools (pipe3dalign.cpp).
    void OnSegmentStep(INT step);
    void OnSegmentNumberChanged();
    void OnAlignMode(INT mode, UINT command);
    void OnChangeUcs();
    void ToggleMovedEnd();
    void EndListEdit();
    bool IsPressed(HWND bar, UINT command) const;
    void Press(HWND bar, UINT command, bool pressed) const;
    bool SegmentPoints(TmGePoint3d* abcd, double* radii) const;
    void AdjustNeighbours(TmGePoint3d* abcd, const double* radii) const;
    bool MovedPoint(const TmGePoint3d* abcd, const TmGeVector3d& n, const TmGeVector3d& vector, TmGePoint3d& p);
    bool BendsFit(const TmGePoint3d* abcd, const double* radii, const TmGePoint3d& p) const;
    bool EndDirectionsKept(const TmGePoint3d& p) const;
    void SetRowPoint(INT row, const TmGePoint3d& p);
    bool MoveSegmentToPlane(const TmGePlane& target, bool adjustFirst, TmGePoint3d& bOut);

    HWND m_bars[6] = {};
    HWND m_placeholders[6] = {};
    HIMAGELIST m_images[7] = {};
    HICON m_lengthIcon = nullptr;
    // The tips of the length and offset controls (rectangles of the dialog itself).
    CToolTipCtrl* m_tips = nullptr;
    INT m_minWidth = 0;
    INT m_minHeight = 0;
};

inline constexpr INT kBarMode = 0;
inline constexpr INT kBarPrev = 1;
inline constexpr INT kBarNext = 2;
inline constexpr INT kBarHelp = 3;
inline constexpr INT kBarEnd = 4;
inline constexpr INT kBarTools = 5;

// The Windows message box of the 3D dialogs: the host window is disabled while it shows.
INT TrmMessageBox(HWND owner, LPCWSTR text, UINT style);
// The foot of `point` on the plane a x + b y + c z + d = 0.
TmGePoint3d ProjectPointOnPlane(const TmGePlane& plane, const TmGePoint3d& point);
// The child's window rectangle in the parent's client coordinates.
void MapWindowRectToClient(HWND parent, HWND child, RECT* rect);
