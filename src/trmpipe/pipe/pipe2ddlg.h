// The 2D pipe dialog of DWG-type hosts: steps through the segments of a pipe's path, takes a
// new length or bend radius, aligns a straight vertically, horizontally or to a picked line,
// undoes the last alignment, and leaves to extend the pipe on the command line. It works on
// the toolkit of the DWG-type pipe command.
#pragma once

#include "pipedialogs.h"
#include "pipetools.h"

// Alignment modes.
enum PipeAlignMode : INT {
    kAlignVertical = 0,
    kAlignHorizontal = 1,
    kAlignPerpendicular = 2,
    kAlignParallel = 3,
    kAlignParallelAtDistance = 4,
};

class CPipe2DModifyDialog : public CDialog {
public:
    explicit CPipe2DModifyDialog(CWnd* parent);
    ~CPipe2DModifyDialog() override;

    // Builds the automatic path of a new pipe linked at both ends, or reads the pipe's path;
    // false when no automatic path can be made.
    bool Init(const PipeEnds& ends, bool startLinked, bool endLinked);
    INT RecomputePath();
    void SavePath(TrmArray<TmPathPointM2>& path) const;
    void RestorePath(const TrmArray<TmPathPointM2>& path);
    void EnableUndo(bool enable);
    void UpdateControls(bool applyHighlight);
    // Closed by neither of its buttons nor to extend the pipe (the host ended it): its steps are
    // given up as its Cancel gives them up, and the pipe is drawn as it was.
    void GiveUpUnanswered();

    INT alignMode = kAlignVertical;
    double alignDistance = 0.0;
    TmGePoint3d lineStart, lineEnd, alignPoint;
    BYTE alignPointGiven = 0;
    TrmArray<TmPathPointM2> undoPath;
    INT segment = 0;
    TrmArray<TmPathPointM2> cancelPath;
    BYTE firstLinked = 0;
    BYTE secondLinked = 0;
    BYTE extendAllowed = 1;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool BuildAutomaticPath(const PipeEnds& ends);
    void CreateToolbars();
    void OnSegmentStep(INT step);
    void OnSegmentEdited();
    bool OnEnter(HWND focus);
    INT ApplyLength(double length);
    // A typed length: the straight takes it, or the path stays as it was and the person is told.
    void ApplyTypedLength(double length);
    INT ApplyRadius(double radius);
    // A typed radius: the bend takes it, or the path stays as it was and the person is told.
    void ApplyTypedRadius(double radius);
    void OnAlign(INT mode);
    void OnUndo();
    void OnExtend();
    void OnScriptDialog();
    void OnCopyToFile();
    void OnHelp();
    bool AcceptSteps();
    void DiscardSteps();
    INT RecomputeAtDistance(INT k);
    void Rebuild(bool highlight);
    INT CornerIndex(const TmGePoint3d& point, INT& index);
    bool ReadEdit(INT id, double& value) const;
    // The length of the current segment's straight.
    double SegmentLength() const;
    CManipulationTools& Tools() const;
    INT PathSize() const;

    HWND m_toolbars[4] = {};
    HIMAGELIST m_images[4] = {};
};
