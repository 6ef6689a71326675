// The centre-distance conflict of the spur check: the distance that follows from the other
// inputs, the search of the helix angle that gives an entered distance, and the dialog that
// asks how to go on when the entered and the computed distance differ.
#pragma once

#include "trmtypes.h"
#include "win/afxcmn.h"

class CToolBar;

// The geometry a spur pair's centre distance follows from.
struct SpurPairGeometry {
    double z1 = 0, z2 = 0, module = 0, x1 = 0, x2 = 0;
};
// The centre distance of the pair at helix angle `beta` (radians), profile angle 20 degrees.
double SpurCentreDistance(const SpurPairGeometry& pair, double beta);
// Bisection on the helix angle between 8 and 40 degrees for the entered distance, from the
// entered angle (from 24 degrees when that is 8 degrees or less). False when 100000 steps do
// not bring the distance within 1e-4 mm. `steps` gets the number of steps made.
bool FindHelixAngle(const SpurPairGeometry& pair, double entered, double beta, double& found, int& steps);

// The conflict dialog's answers.
inline constexpr INT kConflictCorrectAngle = 0;
inline constexpr INT kConflictTakeDistance = 1;
inline constexpr INT kConflictKeepData = 2;

class CdlgSpurInitTest : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurtest", 1)

    CdlgSpurInitTest(double& entered, double computed, BYTE straightTeeth, CWnd* parent);
    ~CdlgSpurInitTest() override;

    INT m_nChoice = kConflictCorrectAngle;
    double m_dEnteredDistance;
    double m_dComputedDistance;
    BYTE m_bStraightTeeth;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void SaveDialogState();

    CToolBar* m_pHelpBar = nullptr;
};
