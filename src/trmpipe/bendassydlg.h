// AssembledBendDialog: the assembled welded bend's record with its standard-bend list, the
// default split of the overall angle, the sections' geometry, the angle solver, the checks and
// the radius search (bendassycalc.cpp).
#pragma once

#include "3droute/routetypes.h"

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

class AssembledBendDialog {
public:
    AssembledBendDialog();
    virtual ~AssembledBendDialog();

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

protected:
    // The dialog's window refreshes the OK button and the preview after every recomputation;
    // without a window there is nothing to refresh.
    virtual void OnBendRecomputed() {}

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
};
