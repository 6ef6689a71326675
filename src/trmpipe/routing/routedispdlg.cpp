// The route display settings page: what the store holds goes into the controls when it opens,
// and back into the store when the person confirms it.
#include "routedispdlg.h"

#include "pipe/pipedialogs.h"
#include "resource.h"
#include "trmgeometry.h"

namespace {

constexpr INT kMaxColour = 0xFFFFFF;
constexpr INT kMinTextHeight = 1;
constexpr INT kMaxTextHeight = 255;
constexpr double kMaxLengthStep = 1e6;

TRMVariant StoredOr(INT id, const TRMVariant& fallback) {
    TRMVariant value;
    return DefParamGetValue(id, value) == 0 ? value : fallback;
}

}  // namespace

CRouteDisplayDlg::CRouteDisplayDlg(CWnd* parent) : CDialog(IDD_ROUTE_DISPLAY, parent) {}

void CRouteDisplayDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (INT i = 0; i < kColourCount; ++i) {
        DDX_Text(dx, IDC_RD_COLOUR1 + i, m_colours[i]);
        DDV_MinMaxInt(dx, m_colours[i], 0, kMaxColour);
    }
    DDX_Text(dx, IDC_RD_TEXT_HEIGHT, m_textHeight);
    DDV_MinMaxInt(dx, m_textHeight, kMinTextHeight, kMaxTextHeight);
    DDX_Text(dx, IDC_RD_LENGTH_STEP, m_lengthStep);
    DDV_MinMaxDouble(dx, m_lengthStep, 0.0, kMaxLengthStep);
    DDX_Check(dx, IDC_RD_LENGTH_SNAP, m_lengthSnap);
}

BOOL CRouteDisplayDlg::OnInitDialog() {
    ReadSettings();
    return CDialog::OnInitDialog();
}

void CRouteDisplayDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    WriteSettings();
    EndDialog(IDOK);
}

// A setting the store does not hold shows the module's value (its start-up default).
void CRouteDisplayDlg::ReadSettings() {
    for (INT i = 0; i < kColourCount; ++i)
        m_colours[i] = StoredOr(kOptRouteFirstColour + i, TRMVariant(gRouteDisplay.Get(kOptRouteFirstColour + i))).ToInt();
    m_textHeight = StoredOr(kOptRouteTextHeight, TRMVariant(gRouteDisplay.Get(kOptRouteTextHeight))).ToInt();
    m_lengthStep = StoredOr(kOptRouteLengthStep, TRMVariant(gPipeOptions.routeLengthStep)).ToDouble();
    const bool snap = StoredOr(kOptRouteLengthStepOn, TRMVariant(gPipeOptions.routeLengthStepOn)).ToBool();
    m_lengthSnap = snap ? BST_CHECKED : BST_UNCHECKED;
}

// Through the store's sinks, so that the pipe options follow the new values as for any change.
void CRouteDisplayDlg::WriteSettings() const {
    for (INT i = 0; i < kColourCount; ++i)
        DefParamPut(kOptRouteFirstColour + i, TRMVariant(m_colours[i]), kTmScopeDocument, 0);
    DefParamPut(kOptRouteTextHeight, TRMVariant(m_textHeight), kTmScopeDocument, 0);
    DefParamPut(kOptRouteLengthStep, TRMVariant(m_lengthStep), kTmScopeDocument, 0);
    DefParamPut(kOptRouteLengthStepOn, TRMVariant(m_lengthSnap == BST_CHECKED), kTmScopeDocument, 0);
}

INT ShowRouteDisplayPage(HWND owner) {
    PipeResourceScope resources;
    CRouteDisplayDlg page(owner ? CWnd::FromHandle(owner) : nullptr);
    return page.DoModal() == IDOK ? 1 : 0;
}
