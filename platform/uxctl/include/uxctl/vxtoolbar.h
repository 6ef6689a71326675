// VxToolBar: a tool bar built from a tool-bar resource in the place of a placeholder control
// of a dialog, with the images of a bitmap strip. The buttons are edited through the tool-bar
// control's own calls (delete, move, command id, enable, check, hide).
#pragma once

#include "win/afxcmn.h"

class VxToolBar : public CToolBarCtrl {
public:
    VxToolBar() = default;
    ~VxToolBar() override;

    // Creates the bar over the placeholder `placeholderId` of `parent` with the buttons of the
    // tool-bar resource `resourceId` (found in the current resource module); the bar's control
    // id is `resourceId`, the placeholder keeping its own. FALSE when the
    // placeholder or the resource is missing. `secondIsDisabled` names the role of LoadIDR's
    // second bitmap: its disabled images (the three-argument form) or, with FALSE, its hot ones.
    BOOL Create(CWnd* parent, UINT placeholderId, UINT resourceId, BOOL secondIsDisabled = TRUE);
    // The images: bitmap `bitmapId` with `mask` as its transparent colour, and an optional
    // second bitmap (0: none) in the role Create gave it. FALSE when a bitmap is missing.
    BOOL LoadIDR(UINT bitmapId, COLORREF mask, UINT secondBitmapId = 0, COLORREF secondMask = 0);
    // Sizes the bar to its buttons at the placeholder's top-left corner. The argument is 0.
    void UpdatePosition(int reserved = 0);
    // The size the buttons need.
    CSize CalcFixedLayout() const;

private:
    HIMAGELIST LoadStrip(UINT bitmapId, COLORREF mask) const;
    void DropImages();

    HWND m_placeholder = nullptr;
    BOOL m_secondIsDisabled = TRUE;
    SIZE m_image{16, 15};
    HIMAGELIST m_images = nullptr;
    HIMAGELIST m_second = nullptr;
};
