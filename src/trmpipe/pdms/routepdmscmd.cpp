// The host command "ImportPDMStubes": the user picks a PDMS XML file and each of its welded
// pipelines becomes a route; a refused file, and each refused branch, is told in a message.
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routepdms.h"
#include "tmtyp/context.h"
#include "win/msgbox.h"

HRESULT RunImportPdms(TRMVariant) {
    CTmPDMSTool tool;
    if (!tool.ChooseFile(gpTmContext->getMainWindow()))
        return S_OK;
    // A file that is refused, or that holds no pipeline, would otherwise end the command as if
    // it had been imported.
    if (tool.Parse() < 0 || !tool.errorText.IsEmpty()) {
        TrmStringW text;
        text.Format(ResString(IDS_PDMS_NOT_IMPORTED), tool.fileName.GetString(), tool.errorText.GetString());
        gpTmContext->showMessage(text, MB_ICONWARNING);
        return E_ACCESSDENIED;
    }
    const INT built = tool.BuildRoutes();
    bool refused = false;
    for (const TrmStringW& refusal : tool.branchRefusals) {
        if (refusal.IsEmpty())
            continue;
        gpTmContext->showMessage(refusal, MB_ICONWARNING);
        refused = true;
    }
    // Branches refused beside routes built are notices of an import that was made; with no route
    // built the import was refused.
    return refused && built == 0 ? E_ACCESSDENIED : S_OK;
}
