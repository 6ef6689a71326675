// Module entry point and the platform's start-up and shut-down calls: the gear dialog
// functions for the expression parser, the object classes, the calculators of the calculation
// catalogue and the parser's undefined-value constant.
#include <cstdint>
#include <cstring>

#include "dialogs/dlgbevelgear.h"
#include "dialogs/dlgservices.h"
#include "dialogs/dlgspurgear.h"
#include "dialogs/gearpartdlg.h"
#include "engine/gearcalc.h"
#include "engine/gearpartcheck.h"
#include "engine/gearpartvalues.h"
#include "dialogs/geartablecmd.h"
#include "engine/gearservices.h"
#include "resource.h"
#include "tmtyp/calccatalog.h"
#include "tmtyp/objmanager.h"
#include "trmparser/parser.h"
#include "trmstdfunc.h"
#include "win/debug.h"
#include "win/module.h"

namespace {

// Looks the expression parser up among the loaded modules only: Involca never loads it.
HMODULE ParserModule() {
    // GetModuleHandleW adds no reference, so the handle must not be passed to FreeLibrary. It is
    // null while the parser is not loaded.
    return GetModuleHandleW(u"trmparser.dll");
}

// The result is cleared first and stays null when the module or its CreateIParser export is not
// found, so callers need to test only the pointer.
void CreateParserObject(IParser** parser) {
    *parser = nullptr;
    const HMODULE module = ParserModule();
    if (!module)
        return;
    const auto proc = trm::ProcAs<CreateIParserProc>(GetProcAddress(module, "CreateIParser"));
    if (proc)
        proc(parser);
}

// The 64 bits are copied unchanged into the double. Converting the integer by value would yield a
// different number and so a different catalogue id.
double CatalogueId(std::uint64_t bits) {
    double id = 0;
    std::memcpy(&id, &bits, sizeof id);
    return id;
}

// Gives the object manager a factory for each class id; RegisterCalculators then refers to four of
// these ids.
void RegisterClasses() {
    const struct {
        CLSID classId;
        TmClassFactory factory;
    } kClasses[] = {
        {CLSID_TmGearMaterialManager, CreateGearMaterialManager},
        {CLSID_TmBevelGearCalc, CreateBevelGearCalc},
        {CLSID_TmBevelGearGeom, CreateBevelGearGeom},
        {CLSID_TmSpurGearCalc, CreateSpurGearCalc},
        {CLSID_TmSpurGearTest, CreateSpurGearTest},
    };
    for (const auto& each : kClasses)
        gpTmObjManager->registerClass(each.classId, each.factory, nullptr, -1, nullptr, 0);
}

void RegisterCalculators() {
    ITmObject* object = nullptr;
    gpTmObjManager->createObject(&object, CLSID_TmAnalysisManager, 0);
    if (!object)
        return;
    ITmAnalysisManager* manager = nullptr;
    object->QueryInterface(IID_ITmAnalysisManager, reinterpret_cast<void**>(&manager));
    // The manager interface holds its own reference from QueryInterface, so the object's can go at
    // once, before the test for failure.
    object->Release();
    if (!manager)
        return;
    // A zero string id means no text: both spur calculators are registered with null for group and
    // name, the bevel ones with loaded texts.
    const struct {
        UINT group;
        UINT name;
        std::uint64_t catalogueId;
        CLSID classId;
    } kCalculators[] = {
        {IDS_BEVEL_GEAR_GROUP, IDS_BEVEL_GEAR_STRENGTH, 0x49850EA56175CFFDull, CLSID_TmBevelGearCalc},
        {IDS_BEVEL_GEAR_GROUP, IDS_BEVEL_GEAR_GEOMETRY, 0x4B63948888925199ull, CLSID_TmBevelGearGeom},
        {0, 0, 0x44F3F69FF83E4F54ull, CLSID_TmSpurGearCalc},
        {0, 0, 0x52DDAFC1E7D12E47ull, CLSID_TmSpurGearTest},
    };
    for (const auto& each : kCalculators) {
        // The strings are kept in named variables because GetString points into them, and they
        // must live until registerCalculator returns.
        const TrmStringW group = each.group ? LoadResourceText(each.group) : TrmStringW();
        const TrmStringW name = each.name ? LoadResourceText(each.name) : TrmStringW();
        manager->registerCalculator(each.group ? group.GetString() : nullptr, each.name ? name.GetString() : nullptr,
                                    CatalogueId(each.catalogueId), each.classId);
    }
    manager->Release();
}

// Works only if the parser is already loaded when TRMInit runs; otherwise the constant is left
// undefined without any report.
void DefineUndefinedConstant() {
    IParser* parser = nullptr;
    CreateParserObject(&parser);
    if (!parser)
        return;
    parser->defineConstant(u"TRMCLC_UNDEFINED", TRMCLC_UNDEFINED);
    parser->Release();
}

}  // namespace

extern "C" TRM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // InvolcaResourceScope passes this handle to the framework, so it must be set before a
        // dialog opens such a scope.
        gInvolcaModule = module;
        InstallGearDialogs();
        OutputDebugStringW(u"INVOLCA.DLL process attach\n");
    } else if (reason == DLL_PROCESS_DETACH) {
        OutputDebugStringW(u"INVOLCA.DLL process detach\n");
    }
    return TRUE;
}

extern "C" TRM_EXPORT void TRMInit() {
    // The three names must match the functions exported further down, whose C linkage keeps them
    // free of C++ name decoration.
    RegisterParserFunction(u"TRMSpurGearDlg", u"TRMSpurGearDlg", u"Involca.dll");
    RegisterParserFunction(u"TRMBevelGearDlg", u"TRMBevelGearDlg", u"Involca.dll");
    RegisterParserFunction(u"TRMGearPartRequests", u"TRMGearPartRequests", u"Involca.dll");
    // The classes are registered before the calculators, because the catalogue entries name them
    // by class id.
    RegisterClasses();
    RegisterCalculators();
    DefineUndefinedConstant();
    RegisterGearTableCommands();
    // The argument switches the registration on here; TRMUnInit makes the same two calls with
    // false.
    RegisterGearPartBehaviour(true);
    RegisterGearPartCheck(true);
}

// The gear part dialogs the parts' scripts call through the expression parser.
extern "C" TRM_EXPORT int TRMSpurGearDlg(int* count, TmParamItem** items, const trmWorkID* partId, void*) {
    return RunSpurGearDialog(count, items, partId);
}

extern "C" TRM_EXPORT int TRMBevelGearDlg(int* count, TmParamItem** items, const trmWorkID* partId, void*) {
    return RunBevelGearDialog(count, items, partId);
}

// The gear part scripts call it after the dialog: what the dialog asked of the part.
extern "C" TRM_EXPORT int TRMGearPartRequests(int* count, TmParamItem** items, const trmWorkID* partId, void*) {
    return TakeGearPartRequests(count, items, partId);
}

// What TRMInit registered stays registered.
extern "C" TRM_EXPORT void TRMUnInit() {
    // Only the two registrations that take a flag are withdrawn. The parser functions, classes,
    // calculators and constant have no counterpart here.
    RegisterGearPartBehaviour(false);
    RegisterGearPartCheck(false);
}
