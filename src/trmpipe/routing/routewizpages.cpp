// The route wizard's page windows: each made from its template as a child of the master window,
// with its record in the window's user data.
#include "routewizpages.h"

#include "resource.h"
#include "win/dialog.h"
#include "win/module.h"

INT CreateWizardPage(RouteWizardPage& page, UINT templateId, trmCmdPiping* command, HWND parent, DLGPROC proc) {
    if (!command)
        return -1;
    page.command = command;
    CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(templateId), parent, proc,
                       reinterpret_cast<LPARAM>(&page));
    return 0;
}
