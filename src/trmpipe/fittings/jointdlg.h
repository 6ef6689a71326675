// TubeJointDialog: the record of a joint of two tubes with its defaults per joint type, the
// values the user types, the bounds a lining is held to and the ports the joint gives its tubes.
#pragma once

#include "3droute/routetypes.h"
#include "pointfitdlg.h"

struct IRouteDrawContext;

inline constexpr INT kJointSimple = 1;
inline constexpr INT kJointButtStrap = 2;
inline constexpr INT kJointInsert = 3;
inline constexpr INT kJointFlaringForward = 4;
inline constexpr INT kJointFlaringBackward = 5;

// Row ids of the joint's list.
inline constexpr INT kJointRowType = 1;
inline constexpr INT kJointRowLiningWall = 2;
inline constexpr INT kJointRowGap = 3;
inline constexpr INT kJointRowLength = 4;
inline constexpr INT kJointRowTubeWall = 5;
inline constexpr INT kJointRowTubeDiameter = 6;
inline constexpr INT kJointRowFlaring = 7;

// A joint's bounds, filled by the builder: S up to 3·s; L, and how far the gap sets a tube's end
// back from the joint point, up to the shorter leg less Lmin.
void SetJointBounds(TubeJointParams& params, double diameter, double wall, double shorterLeg, double minLength);

// Where the joint's two tubes end, along d0 (port 0) and d1 (port 1) from the joint point.
void JointPortOffsets(const TubeJointParams& params, double& offset0, double& offset1);

// Whether the values make a joint: 0 <= g <= JointGapBound, and for a butt strap or insert 0 < L <= the length bound and S <= the wall bound. A value
// that breaks its rule is shown red and refuses OK, so that no joint is built the legs cannot
// hold.
bool JointValueOk(const TubeJointParams& params, INT rowId);
// The widest gap the joint's legs (and its lining, which must reach both tubes) can take.
double JointGapBound(const TubeJointParams& params);
bool JointParametersOk(const TubeJointParams& params);

// From the joint's own frame (the tube axis along +X, the joint plane at X = 0) to the joint at
// `point` with its tubes along `direction`.
TmGeMatrix3d JointModelTransform(const TmGePoint3d& point, const TmGeVector3d& direction);

class TubeJointDialog : public PointFitDialogFrame {
public:
    TubeJointDialog();
    ~TubeJointDialog() override;

    void SetParameters(const TubeJointParams& params) { m_params = params; }
    void GetParameters(TubeJointParams& params) const { params = m_params; }

    void SetJointDefaults();
    // A typed value of row 2, 3 or 4; false (nothing changed) below the floor of -1e-5.
    bool ApplyValue(INT rowId, double value);
    bool CheckParameters() const { return JointParametersOk(m_params); }

    TubeJointParams& Params() { return m_params; }

    // Where the joint sits in the model; false, and nothing kept, without a drawing context.
    bool SetPlacement(IRouteDrawContext* context, const TmGePoint3d& point, const TmGeVector3d& direction);

protected:
    UINT CaptionId() const override;
    LPCWSTR HelpTopic() const override { return u"TRM_HELP_ROUTE_TUBE_JOINT_DLG"; }
    double InputFloor() const override { return -1e-5; }
    void ListRows(std::vector<INT>& rowIds) const override;
    TrmStringW RowCaption(INT rowId) const override;
    TrmStringW RowValue(INT rowId) const override;
    bool RowEditable(INT rowId) const override;
    void RowMenu(INT rowId, std::vector<std::pair<INT, UINT>>& items) const override;
    void ApplyMenuChoice(INT rowId, INT item) override;
    void ApplyTypedValue(INT rowId, const TrmStringW& text) override;
    bool RowValueRed(INT rowId) const override { return !JointValueOk(m_params, rowId); }
    bool OkAllowed() const override { return CheckParameters(); }
    PointFitDialogFrame*& CurrentDialog() const override;
    void MakeBodies(bool sectional, std::vector<Tm3dImages>& bodies) const override;
    void AddLabels(ITmTempDisplay& view) const override;
    TmGeMatrix3d ModelTransform() const override;

    TubeJointParams m_params;
    TmGePoint3d m_point;
    TmGeVector3d m_direction;
};
