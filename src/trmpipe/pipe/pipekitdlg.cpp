// The kit chooser dialog: two radio pairs whose choice picks one of four pictures and the list
// of standard parts, and the three answers for the second end.
#include "pipekitdlg.h"

#include "commands.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "utb/gifimage.h"
#include "win/controls.h"
#include "win/gdi.h"

namespace {

constexpr UINT kSmallIconId = 101;
// These bits replace the control's whole style in OnInitDialog, so WS_CHILD and WS_VISIBLE have to
// be repeated here. SS_BITMAP is what lets the static control accept STM_SETIMAGE with a bitmap.
constexpr DWORD kPictureStyle = WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_CENTERIMAGE | SS_BITMAP;

// Pictures by (aggressive, spherical).
UINT PictureId(bool aggressive, bool spherical) {
    if (aggressive)
        return spherical ? IDR_KIT_AGGRESSIVE_SPHERICAL : IDR_KIT_AGGRESSIVE_HEMISPHERICAL;
    return spherical ? IDR_KIT_SPHERICAL : IDR_KIT_HEMISPHERICAL;
}

}  // namespace

// Only the two lock bits of `options` are looked at: 8 locks the second end, 2 the environment, 10
// sets both flags, and kKitAskStart has no effect here. `preset` is kept as given and judged in
// OnInitDialog.
CChooseEquipmentIntConePipeDialog::CChooseEquipmentIntConePipeDialog(CWnd* parent, INT options, INT preset)
    : CDialog(IDD_KIT_CHOOSER, parent), m_LockSecondEnd((options & kKitLockSecondEnd) != 0),
      m_LockEnvironment((options & kKitLockEnvironment) != 0), m_EnvPreset(preset) {}

BOOL CChooseEquipmentIntConePipeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // A preset of 0 or 1 overrides whatever m_Aggressive the caller assigned before DoModal. Any
    // other value, such as -1, leaves the caller's choice or the default in place.
    if (m_EnvPreset == 1 || m_EnvPreset == 0)
        m_Aggressive = m_EnvPreset == 1;
    m_SecondEnd = kKitAskSecond;
    // The radio buttons must be set before ShowPicture runs, because it reads the buttons and
    // WriteGostList copies them back into the members. With nothing checked, both members would
    // turn false.
    CheckDlgButton(m_Aggressive ? IDC_KIT_AGGRESSIVE : IDC_KIT_NOT_AGGRESSIVE, BST_CHECKED);
    CheckDlgButton(m_Spherical ? IDC_KIT_SPHERICAL : IDC_KIT_HEMISPHERICAL, BST_CHECKED);
    CheckDlgButton(IDC_KIT_ASK, BST_CHECKED);
    ::SetWindowLongW(::GetDlgItem(m_hWnd, IDC_KIT_PICTURE), GWL_STYLE, static_cast<LONG>(kPictureStyle));
    ShowPicture();
    if (gpTmContext)
        SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    SetWindowText(ResString(IDS_KIT_TITLE));
    // This lock also disables the environment pair, so only the head pair stays open to the user.
    if (m_LockSecondEnd) {
        for (int id : {IDC_KIT_SECOND_GROUP, IDC_KIT_ASK, IDC_KIT_SAME, IDC_KIT_NONE, IDC_KIT_ENV_GROUP,
                       IDC_KIT_AGGRESSIVE, IDC_KIT_NOT_AGGRESSIVE})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    // Besides the environment pair this takes away the "none" answer, while "ask" and "same" stay
    // available unless the other lock is set too.
    if (m_LockEnvironment) {
        for (int id : {IDC_KIT_ENV_GROUP, IDC_KIT_AGGRESSIVE, IDC_KIT_NOT_AGGRESSIVE, IDC_KIT_NONE})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    return TRUE;
}

// CheckDlgButton sends no click notification, so calling this from OnCommand does not re-enter it.
void CChooseEquipmentIntConePipeDialog::CheckOnly(int on, std::initializer_list<int> off) {
    CheckDlgButton(on, BST_CHECKED);
    for (int id : off)
        CheckDlgButton(id, BST_UNCHECKED);
}

BOOL CChooseEquipmentIntConePipeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDC_KIT_AGGRESSIVE: CheckOnly(IDC_KIT_AGGRESSIVE, {IDC_KIT_NOT_AGGRESSIVE}); ShowPicture(); return TRUE;
    case IDC_KIT_NOT_AGGRESSIVE: CheckOnly(IDC_KIT_NOT_AGGRESSIVE, {IDC_KIT_AGGRESSIVE}); ShowPicture(); return TRUE;
    case IDC_KIT_SPHERICAL: CheckOnly(IDC_KIT_SPHERICAL, {IDC_KIT_HEMISPHERICAL}); ShowPicture(); return TRUE;
    case IDC_KIT_HEMISPHERICAL: CheckOnly(IDC_KIT_HEMISPHERICAL, {IDC_KIT_SPHERICAL}); ShowPicture(); return TRUE;
    // The second-end answers change neither picture nor list, so they skip ShowPicture. They are
    // read from the buttons only in ReadChoices.
    case IDC_KIT_ASK: CheckOnly(IDC_KIT_ASK, {IDC_KIT_SAME, IDC_KIT_NONE}); return TRUE;
    case IDC_KIT_SAME: CheckOnly(IDC_KIT_SAME, {IDC_KIT_ASK, IDC_KIT_NONE}); return TRUE;
    case IDC_KIT_NONE: CheckOnly(IDC_KIT_NONE, {IDC_KIT_ASK, IDC_KIT_SAME}); return TRUE;
    case IDOK: Accept(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

// Enter accepts and F1 asks for help before the dialog's own key handling sees them.
BOOL CChooseEquipmentIntConePipeDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        Accept();
        return TRUE;
    }
    // Escape leaves without ReadChoices, so m_SecondEnd keeps its initial kKitAskSecond. The other
    // two members have already followed the clicks through WriteGostList, so a caller must test
    // the DoModal result before using them.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        if (gpTmContext)
            gpTmContext->showHelp(u"TRM_HELP_PIPENT_DLG", m_hWnd);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Child windows still exist when the dialog gets WM_DESTROY, so the picture control can still hand
// back its bitmap for deletion.
LRESULT CChooseEquipmentIntConePipeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY)
        ShowPicture(true);
    return CDialog::WindowProc(message, wParam, lParam);
}

void CChooseEquipmentIntConePipeDialog::ReadChoices() {
    m_Aggressive = IsDlgButtonChecked(IDC_KIT_AGGRESSIVE) == BST_CHECKED;
    m_Spherical = IsDlgButtonChecked(IDC_KIT_SPHERICAL) == BST_CHECKED;
    // With neither "ask" nor "same" checked the answer counts as kKitNoSecond.
    if (IsDlgButtonChecked(IDC_KIT_ASK) == BST_CHECKED)
        m_SecondEnd = kKitAskSecond;
    else
        m_SecondEnd = IsDlgButtonChecked(IDC_KIT_SAME) == BST_CHECKED ? kKitSameSecond : kKitNoSecond;
}

void CChooseEquipmentIntConePipeDialog::Accept() {
    ReadChoices();
    EndDialog(IDOK);
}

// The picture of the current choice (or none when `clear`); the list follows in every case.
void CChooseEquipmentIntConePipeDialog::ShowPicture(bool clear) {
    const HWND control = ::GetDlgItem(m_hWnd, IDC_KIT_PICTURE);
    // A static control does not free a bitmap set through STM_SETIMAGE. The held one is deleted
    // here, otherwise each change of choice would leak a bitmap.
    if (const HGDIOBJ held = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0)))
        ::DeleteObject(held);
    const bool aggressive = IsDlgButtonChecked(IDC_KIT_AGGRESSIVE) == BST_CHECKED;
    const bool spherical = IsDlgButtonChecked(IDC_KIT_SPHERICAL) == BST_CHECKED;
    // A failed load gives null just as `clear` does, and both leave the control without a picture.
    const HBITMAP bitmap = clear ? nullptr : TrmLoadGifBitmap(AfxGetResourceHandle(), PictureId(aggressive, spherical));
    if (bitmap) {
        ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        ::InvalidateRect(control, nullptr, TRUE);
    } else {
        ::ShowWindow(control, SW_HIDE);
        ::ShowWindow(control, SW_SHOW);
        ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, 0);
    }
    WriteGostList();
}

void CChooseEquipmentIntConePipeDialog::WriteGostList() {
    m_Aggressive = IsDlgButtonChecked(IDC_KIT_AGGRESSIVE) == BST_CHECKED;
    m_Spherical = IsDlgButtonChecked(IDC_KIT_SPHERICAL) == BST_CHECKED;
    const TrmStringW gost = ResString(IDS_KIT_GOST);
    const TrmStringW nipple = ResString(IDS_KIT_NIPPLE);
    const TrmStringW nut = ResString(IDS_KIT_SLEEVE_NUT);
    const TrmStringW ring = ResString(IDS_KIT_RING);
    TrmStringW list;
    // A spherical head lists nipple, ring and nut, a hemispherical one only nipple and nut. The
    // environment changes just the nipple's number: spherical gives 16043-70 when aggressive and
    // 16041-70 when not. The arguments must keep the order of the %s pairs.
    if (m_Spherical)
        list.Format(m_Aggressive ? u"%s %s 16043-70\n%s %s 16048-70\n%s %s 16047-70"
                                 : u"%s %s 16041-70\n%s %s 16048-70\n%s %s 16047-70",
                    nipple.GetString(), gost.GetString(), ring.GetString(), gost.GetString(), nut.GetString(),
                    gost.GetString());
    else
        list.Format(m_Aggressive ? u"%s %s 16042-70\n%s %s 16046-70" : u"%s %s 16040-70\n%s %s 16046-70",
                    nipple.GetString(), gost.GetString(), nut.GetString(), gost.GetString());
    SetDlgItemText(IDC_KIT_GOST_LIST, list);
}

KitChoice RunKitChooser() {
    // Declared before the dialog, this scope is destroyed after it and so covers its whole life.
    PipeResourceScope resources;
    CChooseEquipmentIntConePipeDialog dialog(nullptr, 0, -1);
    KitChoice choice;
    choice.result = static_cast<INT>(dialog.DoModal());
    // The choices are copied even after a cancel, so `result` tells whether they were accepted.
    choice.aggressive = dialog.m_Aggressive ? 1 : 0;
    choice.spherical = dialog.m_Spherical ? 1 : 0;
    choice.secondEnd = dialog.m_SecondEnd;
    return choice;
}
