// The route wizard's page windows: each made from its template as a child of the master window,
// with its record in the window's user data.
#include "routewizpages.h"

#include "resource.h"
#include "win/dialog.h"
#include "win/module.h"

namespace {

// A page dialog keeps its record; the pages' own handling grows from here.
INT_PTR CALLBACK PlainPageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* page = reinterpret_cast<RouteWizardPage*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    page->window = window;
    return FALSE;
}

}  // namespace

INT CreateWizardPage(RouteWizardPage& page, UINT templateId, trmCmdPiping* command, HWND parent, DLGPROC proc) {
    if (!command)
        return -1;
    page.command = command;
    CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(templateId), parent, proc,
                       reinterpret_cast<LPARAM>(&page));
    return 0;
}

INT ShowPipelineTypePage(PipelineTypePage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_SETTINGS_PAGE, command, parent, PlainPageProc);
}
