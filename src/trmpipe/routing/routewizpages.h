// The page records of the route wizard. Each page is a child dialog of the master window,
// made from its own template; its record begins with the page window and holds the piping
// command, and the dialog keeps the record in its user data.
#pragma once

#include "win/window.h"

class trmCmdPiping;

struct RouteWizardPage {
    HWND window = nullptr;
    trmCmdPiping* command = nullptr;
};

// -1 without a command; otherwise the page dialog of `templateId` is made as a child of
// `parent` with the page as its creation parameter, and 0.
INT CreateWizardPage(RouteWizardPage& page, UINT templateId, trmCmdPiping* command, HWND parent, DLGPROC proc);

// The record of a page dialog: WM_INITDIALOG keeps the record given at creation in the window's
// user data and the window in the record; later messages find it there (nullptr before).
template <class Page>
Page* WizardPageRecord(HWND window, UINT message, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return reinterpret_cast<Page*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    auto* page = reinterpret_cast<Page*>(lParam);
    page->window = window;
    return page;
}

