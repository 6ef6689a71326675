// The picture palette: a borderless pop-up that shows a set of scheme pictures as the buttons
// of one tool bar and ends with the index of the picture clicked.
#pragma once

#include "trmtypes.h"
#include "win/afxcmn.h"

// The picture sets.
inline constexpr INT kPaletteSpurSchemes = 1;   // nine pictures, three rows of three
inline constexpr INT kPaletteBevelSchemes = 2;  // five pictures in a row
// The palette's result when it was closed without a choice.
inline constexpr INT_PTR kPaletteNoChoice = -1;

// DoModal answers the index of the picture clicked; kPaletteNoChoice for Escape, Enter, a set
// it does not know or a failed run.
class CdlgToolBar : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgtoolbar", 1)

    CdlgToolBar(INT kind, CWnd* parent, BYTE centre, INT left, INT top);
    ~CdlgToolBar() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FitToPictures();

    CToolBar m_wndPictures;
    INT m_nKind;
    INT m_nLeft;
    INT m_nTop;
    BYTE m_bCentre;
    CImageList m_imgPictures;
};

// Runs the palette of `kind` over `parent` and answers the picture chosen, or `current` when
// the palette was closed without a choice.
INT ChoosePicture(INT kind, CWnd* parent, INT current);
