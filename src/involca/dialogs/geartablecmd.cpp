// "SpurGearTable [gear]" and "BevelGearTable [gear]": the table dialog on the newest spur check
// analysis, or the bevel table of the newest bevel geometry analysis's tooth kind (straight or
// circular), of the document (the pinion's ring unless "gear" is given), then the table placed
// at the cursor.
#include "geartablecmd.h"

#include "dlgservices.h"
#include "dlgbevelctable.h"
#include "dlgbevelstable.h"
#include "dlgspurtable.h"
#include "engine/gearcalc.h"
#include "geartable.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/command.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr INT kCommandFlags = 4;
constexpr INT kBevelToothKind = 320;  // 0: straight teeth

// The newest analysis of the class with one reference; null when the document has none.
ITmCalculator* NewestAnalysis(REFCLSID classId) {
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmAnalysisManager) : nullptr;
    auto* manager = dynamic_cast<ITmAnalysisManager*>(object.Get());
    if (!manager)
        return nullptr;
    manager->addClassFilter(classId, 1);
    trmWorkIDArray ids;
    manager->getAnalysisIds(ids);
    ITmCalculator* analysis = nullptr;
    if (ids.GetSize() > 0)
        manager->getAnalysis(&analysis, ids.GetAt(ids.GetSize() - 1));
    return analysis;
}

bool PinionSide(const TRMVariant* argument) {
    return !argument || argument->ToText() != u"gear";
}

// Runs the table dialog on the analysis and places the table it built.
template <class Dialog>
void BuildAndPlace(ITmCalculator* analysis, bool pinion, CWnd* parent) {
    ITmObject* table = nullptr;
    Dialog dialog(table, analysis, pinion, parent);
    if (dialog.DoModal() == IDOK && table)
        InsertGearTable(table);
    if (table)
        table->Release();
}

CWnd* MainWindow() {
    const HWND main = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    return IsWindow(main) ? CWnd::FromHandle(main) : nullptr;
}

void OnSpurGearTable(TRMVariant* argument) {
    InvolcaResourceScope resources;
    ITmCalculator* analysis = NewestAnalysis(CLSID_TmSpurGearTest);
    if (!analysis) {
        GearMessageBox(MainWindow(), IDS_TABLE_NEEDS_CHECK, MB_ICONINFORMATION);
        return;
    }
    BuildAndPlace<CdlgSpurTable>(analysis, PinionSide(argument), MainWindow());
    analysis->Release();
}

void OnBevelGearTable(TRMVariant* argument) {
    InvolcaResourceScope resources;
    ITmCalculator* analysis = NewestAnalysis(CLSID_TmBevelGearGeom);
    if (!analysis) {
        GearMessageBox(MainWindow(), IDS_BEVEL_TABLE_NEEDS_GEOMETRY, MB_ICONINFORMATION);
        return;
    }
    TRMVariant toothKind;
    analysis->GetParam(toothKind, kBevelToothKind);
    if (toothKind.ToDouble() == 0)
        BuildAndPlace<CdlgBevelSTable>(analysis, PinionSide(argument), MainWindow());
    else
        BuildAndPlace<CdlgBevelCTable>(analysis, PinionSide(argument), MainWindow());
    analysis->Release();
}

}  // namespace

void RegisterGearTableCommands() {
    if (!gpTmContext)
        return;
    const trmCmd spurTable(OnSpurGearTable, u"SpurGearTable", kCommandFlags);
    gpTmContext->registerCommand(spurTable);
    const trmCmd bevelTable(OnBevelGearTable, u"BevelGearTable", kCommandFlags);
    gpTmContext->registerCommand(bevelTable);
}
