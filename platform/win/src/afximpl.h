// Helpers shared by the framework classes; not part of their interface.
#pragma once

#include "win/afxwin.h"

namespace trm::detail {

// An owner-drawn control answers the draw and measure messages its parent reflects to it.
template <class Control>
BOOL ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM)
        control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else if (message == WM_MEASUREITEM)
        control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    else
        return FALSE;
    *result = TRUE;
    return TRUE;
}

// The tool tips of windows with EnableToolTips see a mouse message before it is handled.
void FilterToolTipMessage(const MSG& msg);

}  // namespace trm::detail
