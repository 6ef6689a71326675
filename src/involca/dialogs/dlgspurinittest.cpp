// The centre-distance conflict: the distance of a spur pair, the helix angle search and the
// dialog that asks how to go on.
#include "dlgspurinittest.h"

#include <cmath>
#include <iterator>

#include "dlgservices.h"
#include "engine/gearformulas.h"
#include "engine/gearservices.h"
#include "resource.h"

namespace {

// Works out the centre distance that follows from the tooth numbers, module, shifts and helix
// angle, searches for the angle that gives an entered distance, and asks the user what to do when
// the two distances disagree. The search calls the distance function again for each trial angle.
// The dialog computes nothing: it shows the two distances it was given and leaves the answer in
// m_nChoice, which means something only after DoModal has returned IDOK.
constexpr double kProfileAngle = 0.3490658503988659;  // 20 degrees
constexpr double kLowestAngle = 0.13962634015954636;  // 8 degrees
constexpr double kHighestAngle = 0.6981317007977318;  // 40 degrees
constexpr double kRestartAngle = 0.41887902047863906;  // 24 degrees
constexpr double kDistanceTolerance = 1e-4;
constexpr int kMaxSteps = 100000;

constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}};

}  // namespace

double SpurCentreDistance(const SpurPairGeometry& pair, double beta) {
    const double sum = pair.z1 + pair.z2;
    const double alphaT = std::atan(std::tan(kProfileAngle) / std::cos(beta));
    const double k = 2 * (pair.x1 + pair.x2) * std::tan(kProfileAngle) / sum;
    // The shift term is added to the involute of the transverse angle to get the working angle.
    // With x1 + x2 = 0 both angles are equal and the result shrinks to sum * module / (2 *
    // cos(beta)): 20 and 40 teeth of module 2 give 60 at 0 degrees and about 62.42 at 16.
    const double alphaTw = InverseInvolute(InvoluteFunction(alphaT) + k);
    return sum * pair.module * std::cos(alphaT) / (2 * std::cos(beta) * std::cos(alphaTw));
}

// The deviation is taken at the angle the search starts from: starting at 24 degrees with the
// deviation of a smaller entered angle could bracket away from the root.
bool FindHelixAngle(const SpurPairGeometry& pair, double entered, double beta, double& found, int& steps) {
    double lower = kLowestAngle;
    double upper = kHighestAngle;
    double current = beta <= kLowestAngle ? kRestartAngle : beta;
    double deviation = entered - SpurCentreDistance(pair, current);
    steps = 0;
    // The negated comparison keeps looping on NaN too, so such input ends at the step limit with
    // false and `found` untouched.
    while (!(std::fabs(deviation) <= kDistanceTolerance)) {
        if (steps == kMaxSteps)
            return false;
        (deviation < 0 ? upper : lower) = current;
        // A computed distance that is too large pulls the upper bound down. For 20 and 40
        // unshifted teeth of module 2 and an entered 62, 24 degrees gives 65.68, 16 gives 62.42
        // and 12 gives 61.34, so 14 is tried next.
        current = (lower + upper) / 2;
        deviation = entered - SpurCentreDistance(pair, current);
        ++steps;
    }
    found = current;
    return true;
}

BEGIN_MESSAGE_MAP(CdlgSpurInitTest, CDialog)
    ON_COMMAND(ID_GEAR_HELP, OnHelp)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CdlgSpurInitTest::CdlgSpurInitTest(double& entered, double computed, BYTE straightTeeth, CWnd* parent)
    : CDialog(IDD_SPUR_INIT_TEST, parent),
      m_dEnteredDistance(entered),
      m_dComputedDistance(computed),
      m_bStraightTeeth(straightTeeth) {}

CdlgSpurInitTest::~CdlgSpurInitTest() = default;

BOOL CdlgSpurInitTest::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LoadResourceText(IDS_INIT_TEST_TITLE));
    EnableToolTips(TRUE);
    m_pHelpBar = NewDialogToolBar(*this, IDC_IT_HELPBAR, 0, ID_GEAR_HELP, "dlgspurinittest", __LINE__);
    ActivateGearDialog(*this, IDD_SPUR_INIT_TEST);
    TrmStringW message;
    message.Format(LoadResourceText(IDS_DISTANCE_CONFLICT), FormatNumberInWords(m_dEnteredDistance).GetString(),
                   FormatNumberInWords(m_dComputedDistance).GetString());
    SetDlgItemText(IDC_IT_MESSAGE, message);
    // Straight teeth have no helix angle to correct, so that answer is blocked and another one is
    // preselected.
    if (m_bStraightTeeth) {
        EnableDialogItem(*this, IDC_IT_CORRECT_ANGLE, false);
        CheckDialogItem(*this, IDC_IT_TAKE_DISTANCE, true);
    } else {
        CheckDialogItem(*this, IDC_IT_CORRECT_ANGLE, true);
    }
    OpenGearDialog(*this, u"InitTest", 0);
    return TRUE;
}

void CdlgSpurInitTest::OnOK() {
    if (IsDialogItemChecked(*this, IDC_IT_CORRECT_ANGLE))
        m_nChoice = kConflictCorrectAngle;
    else if (IsDialogItemChecked(*this, IDC_IT_TAKE_DISTANCE))
        m_nChoice = kConflictTakeDistance;
    else
        m_nChoice = kConflictKeepData;
    SaveDialogState();
    CDialog::OnOK();
}

void CdlgSpurInitTest::OnCancel() {
    SaveDialogState();
    CDialog::OnCancel();
}

void CdlgSpurInitTest::SaveDialogState() {
    CloseGearDialog(*this, u"InitTest");
}

void CdlgSpurInitTest::OnHelp() {
    ShowGearHelp(u"TRM_HELP_GEARS_SPUR_INITTEST", this);
}

BOOL CdlgSpurInitTest::OnHelpInfo(HELPINFO*) {
    OnHelp();
    return TRUE;
}

BOOL CdlgSpurInitTest::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return GearToolTipText(header, kTips, static_cast<int>(std::size(kTips)));
}

void CdlgSpurInitTest::OnDestroy() {
    FreeDialogToolBar(m_pHelpBar);
    CDialog::OnDestroy();
}
