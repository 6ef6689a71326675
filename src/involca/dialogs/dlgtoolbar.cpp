// The picture palette. Its pictures come from the same strips as the scheme buttons of the
// input dialogs, so that picture i here is image i there.
#include "dlgtoolbar.h"

#include "dlgservices.h"
#include "resource.h"

namespace {

constexpr COLORREF kTransparent = RGB(0xC0, 0xC0, 0xC0);
constexpr int kSpurPictureWidth = 45;
constexpr int kBevelPictureWidth = 75;
constexpr int kSpurPictureCount = 9;
constexpr int kBevelPictureCount = 5;
constexpr int kFrame = 6;

// The spur pictures wrap after the third and the sixth.
bool WrapsAfter(int button) {
    return button == 2 || button == 5;
}

}  // namespace

CdlgToolBar::CdlgToolBar(INT kind, CWnd* parent, BYTE centre, INT left, INT top)
    : CDialog(IDD_PICTURES, parent), m_nKind(kind), m_nLeft(left), m_nTop(top), m_bCentre(centre) {}

CdlgToolBar::~CdlgToolBar() = default;

BOOL CdlgToolBar::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool spur = m_nKind == kPaletteSpurSchemes;
    if (!spur && m_nKind != kPaletteBevelSchemes) {
        OnCancel();
        return FALSE;
    }
    const int count = spur ? kSpurPictureCount : kBevelPictureCount;
    m_imgPictures.Create(spur ? IDB_SPUR_SCHEMES : IDB_BEVEL_SCHEMES, spur ? kSpurPictureWidth : kBevelPictureWidth, 1,
                         kTransparent);
    int images[kSpurPictureCount];
    UINT commands[kSpurPictureCount];
    UINT states[kSpurPictureCount];
    const UINT firstCommand = spur ? ID_SPUR_SCHEME_FIRST : ID_BEVEL_SCHEME_FIRST;
    for (int i = 0; i < count; ++i) {
        images[i] = i;
        commands[i] = firstCommand + static_cast<UINT>(i);
        states[i] = spur && WrapsAfter(i) ? TBBS_WRAPPED : 0;
    }
    CreateDialogToolBar(m_wndPictures, *this, IDC_PIC_PLACE, count, images, commands, states, &m_imgPictures);
    FitToPictures();
    return TRUE;
}

// The window takes the size of its pictures; centred, it keeps the centre it was given.
void CdlgToolBar::FitToPictures() {
    CRect old;
    GetWindowRect(&old);
    CRect bar;
    if (m_wndPictures.m_hWnd)
        m_wndPictures.GetWindowRect(&bar);
    const int width = bar.Width() + kFrame;
    const int height = bar.Height() + kFrame;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    const int x = m_bCentre ? old.left + old.Width() / 2 - width / 2 : m_nLeft;
    const int y = m_bCentre ? old.top + old.Height() / 2 - height / 2 : m_nTop;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CdlgToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT command = LOWORD(wParam);
    if (command >= ID_SPUR_SCHEME_FIRST && command < ID_SPUR_SCHEME_FIRST + kSpurPictureCount) {
        EndDialog(static_cast<int>(command - ID_SPUR_SCHEME_FIRST));
        return TRUE;
    }
    if (command >= ID_BEVEL_SCHEME_FIRST && command < ID_BEVEL_SCHEME_FIRST + kBevelPictureCount) {
        EndDialog(static_cast<int>(command - ID_BEVEL_SCHEME_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Enter and Escape close the palette without a choice; their own results (1 and 2) would
// read as the second and third pictures.
void CdlgToolBar::OnOK() {
    EndDialog(static_cast<int>(kPaletteNoChoice));
}

void CdlgToolBar::OnCancel() {
    EndDialog(static_cast<int>(kPaletteNoChoice));
}

INT ChoosePicture(INT kind, CWnd* parent, INT current) {
    InvolcaResourceScope resources;
    CdlgToolBar* palette = new CdlgToolBar(kind, parent, 1, 0, 0);
    if (!palette)
        return current;
    const INT_PTR chosen = palette->DoModal();
    delete palette;
    return chosen == kPaletteNoChoice ? current : static_cast<INT>(chosen);
}
