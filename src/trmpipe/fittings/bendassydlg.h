// AssembledBendDialog: the assembled welded bend's record with its standard-bend list, the
// default split of the overall angle, the sections' geometry, the angle solver, the checks and
// the radius search (bendassycalc.cpp).
#pragma once

#include "3droute/routetypes.h"
#include "pointfitdlg.h"

struct IRouteDrawContext;

// Bits of AssembledBendSettings::lockFlags.
inline constexpr INT kBendLockSection1 = 0x1;
inline constexpr INT kBendLockTrim1 = 0x10;
inline constexpr INT kBendLockTrim2 = 0x20;
inline constexpr INT kBendLockRadius = 0x40;

inline constexpr INT kBendStandard = 1;
inline constexpr INT kBendCustom = 2;
inline constexpr INT kBendTrimming = 3;

// Row ids of the angles the solver is told about.
inline constexpr INT kBendRowTrim1 = 8;
inline constexpr INT kBendRowTrim2 = 9;
inline constexpr INT kBendRowSection1 = 14;

struct StandardBend {
    double angle = 0.0;  // radians
    INT sections = 0;
};

// What CheckBend found; ok is the conjunction of the five.
struct BendChecks {
    BYTE anglesOk = 1;
    BYTE lengthsOk = 1;
    BYTE joinedOk = 1;
    BYTE diameterOk = 1;
    BYTE radiusOk = 1;
    BYTE ok = 1;
};

class AssembledBendDialog : public PointFitDialogFrame {
public:
    AssembledBendDialog();
    ~AssembledBendDialog() override;

    void SetParameters(const AssembledBendSettings& settings, bool recompute);
    void GetParameters(AssembledBendSettings& settings) const { settings = m_settings; }

    INT FindStandardBend(double angle, INT sections) const;
    bool GetStandardBend(INT index, double& angle, INT& sections) const;

    void DistributeAngles();
    void UpdateDesignation();
    bool ComputeSections();
    bool SolveAngles(INT rowId);
    BYTE CheckBend();
    void FitRadius();

    const BendChecks& Checks() const { return m_checks; }
    AssembledBendSettings& Settings() { return m_settings; }

    // The corner in the model with the two leg directions; false without a drawing context.
    bool SetPlacement(IRouteDrawContext* context, const TmGePoint3d& corner, const TmGeVector3d& first,
                      const TmGeVector3d& second);

protected:
    UINT CaptionId() const override;
    LPCWSTR HelpTopic() const override { return u"TRM_HELP_ROUTE_ASM_BEND_DLG"; }
    bool HasLockColumn() const override { return true; }
    double InputFloor() const override { return -1e-4; }
    void ListRows(std::vector<INT>& rowIds) const override;
    TrmStringW RowCaption(INT rowId) const override;
    TrmStringW RowValue(INT rowId) const override;
    bool RowEditable(INT rowId) const override;
    void RowMenu(INT rowId, std::vector<std::pair<INT, UINT>>& items) const override;
    void ApplyMenuChoice(INT rowId, INT item) override;
    void ApplyTypedValue(INT rowId, const TrmStringW& text) override;
    bool RowValueRed(INT rowId) const override;
    bool OkAllowed() const override { return m_checks.ok; }
    void OnLockClicked(INT rowId) override;
    INT LockIcon(INT rowId) const override;
    COLORREF CaptionFill(INT rowId) const override;
    PointFitDialogFrame*& CurrentDialog() const override;
    void MakeBodies(bool sectional, std::vector<Tm3dImages>& bodies) const override;
    void AddLabels(ITmTempDisplay& view) const override;
    TmGeMatrix3d ModelTransform() const override;
    // An angle being typed shows its element in colour 0 until the edit ends.
    void OnEditStarted(INT rowId) override;
    void AfterEditEnds(bool) override { m_editedRow = 0; }
    COLORREF ElementColour(INT rowId, COLORREF colour) const { return rowId == m_editedRow ? 0 : colour; }

    AssembledBendSettings m_settings;
    BendChecks m_checks;
    TrmArray<StandardBend> m_standardBends;

private:
    void LoadStandardBends();
    void SetCutAngles();
    bool AnglesConsistent() const;
    bool SectionLengthsOk();
    bool SectionsJoined();
    bool LengthsAndRangePass() const { return m_checks.lengthsOk && m_checks.radiusOk; }
    bool SearchRadius();
    void ApplyNumber(INT rowId, double value);
    void OnBendTypeChanged();

    TmGePoint3d m_corner;
    INT m_editedRow = 0;
    TmGeVector3d m_axes[3];
};
