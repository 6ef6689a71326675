// TRMPipe's start-up and shut-down: what the platform will call later is registered in a fixed
// order (parser functions, option reactor and command sink, commands, object classes), and the
// module's caches, route sink and reactor are created once and freed at shut-down.
#include "pipestartup.h"

#include "3droute/3droute.h"
#include "pipe/commands.h"
#include "pipe/pipecheck.h"
#include "pipe/pipehostcmds.h"
#include "pipe/pipeinvcmd.h"
#include "pipe/pipekitdlg.h"
#include "pipe/pipetools.h"
#include "pipe/pipevalues.h"
#include "route/pipeoptions.h"
#include "routing/routecmd.h"
#include "routing/routedispdlg.h"
#include "route/routeinvariants.h"
#include "route/routeobj.h"
#include "route/routestart.h"
#include "resource.h"
#include "routing/routesink.h"
#include "tmtyp/context.h"
#include "tmtyp/events.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/settingspages.h"
#include "trmstdfunc.h"
#include "win/strings.h"

// The three caches are null outside the span between PipeModuleInit and PipeModuleUnInit. This
// module owns them: CreateCaches fills whichever is null, and shut-down deletes each and sets it
// back to null.
FittingCatalogueCache* gConnectionTypes = nullptr;
PartChoiceTable* gPartChoices = nullptr;
PartSelectionTable* gPartSelections = nullptr;
// Points to a smart pointer kept on the heap, so it is built and destroyed by the start-up and
// shut-down calls and not by the static initialisation and teardown of the DLL.
TObjPtr<ITrmGraphics>* gPipeGraphics = nullptr;
TmRouteEvents* gRouteEvents = nullptr;
TObjPtr<TmRouteNotificationReactor> gRouteReactor;
// The same object as gInvPipeCommand, seen through its event interface; adding and removing the
// sink both pass this one address.
ITmEventsSink& gInvPipeCommandSink = gInvPipeCommand;
INT gWizardSpacing = 2 * 4;

// While a handler is null, its event falls through to the ITmEventsSink default. Once set, the
// handler's result replaces the default, which is then not called.
TmRouteEvents::ErasedHandler TmRouteEvents::sOnErased = nullptr;
TmRouteEvents::CommandHandler TmRouteEvents::sOnCommand = nullptr;
TmRouteEvents::DocumentHandler TmRouteEvents::sOnDocument = nullptr;

HRESULT TmRouteEvents::onObjectErased(ITmObject* object, INT_PTR a, INT_PTR b) {
    return sOnErased ? sOnErased(object, a, b) : ITmEventsSink::onObjectErased(object, a, b);
}

// A kit part hands its pipe's end and its rings and nuts over while it is still there to read.
HRESULT TmRouteEvents::onObjectErasing(const trmWorkID& id, INT a, INT b) {
    HandOverErasedKit(id);
    return ITmEventsSink::onObjectErasing(id, a, b);
}

INT TmRouteEvents::onCommand(const WCHAR* command, bool flag) {
    return sOnCommand ? sOnCommand(command, flag) : ITmEventsSink::onCommand(command, flag);
}

// The handler gets the event code alone; the record and the window reach only the default
// implementation.
HRESULT TmRouteEvents::onDocumentEvent(INT code, TmParamEditRecord* record, HWND window) {
    return sOnDocument ? sOnDocument(code) : ITmEventsSink::onDocumentEvent(code, record, window);
}

namespace {

constexpr LPCWSTR kModuleName = u"TrmPipe.dll";
constexpr INT kFlagsTestStartPL = 0x1000000;

void RegisterFunctions(const LPCWSTR* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        RegisterParserFunction(names[i], names[i], kModuleName);
}

template <typename Callback>
void RegisterCommand(Callback callback, LPCWSTR name, INT flags) {
    const trmCmd command(callback, name, flags);
    gpTmContext->registerCommand(command);
}

void InitPipeModule(TObjPtr<ITrmGraphics>& holder) {
    // The caller passes raw memory from ::operator new, so the pointer object must be constructed
    // in place before anything is attached to it.
    new (&holder) TObjPtr<ITrmGraphics>();
    gPipeTol = TmGeTol(1e-4, 1e-4);
    gPipeFineTol = TmGeTol(1e-8, 1e-8);
}

void CreateCaches() {
    if (!gConnectionTypes)
        gConnectionTypes = new FittingCatalogueCache;
    if (!gPartChoices)
        gPartChoices = new PartChoiceTable(kPartChoiceBuckets);
    if (!gPartSelections)
        gPartSelections = new PartSelectionTable(kPartSelectionBuckets);
}

// An existing sink or reactor is neither replaced nor registered again.
void CreateRouteSinks() {
    // Runs on every start-up, even when the sink already exists, and comes before a new sink can
    // receive its first event.
    InstallRouteEventHandlers();
    if (!gRouteEvents) {
        gRouteEvents = new TmRouteEvents;
        gpTmContext->addEventsSink(gRouteEvents, 0, TrmAllEventsMask(0));
    }
    if (!gRouteReactor.Get()) {
        TmRouteNotificationReactor* reactor = new TmRouteNotificationReactor;
        if (reactor)
            gRouteReactor.Attach(reactor);
    }
}

bool gCommandSinkRegistered = false;

}  // namespace

// May run again without a shut-down between: the graphics holder, the sinks, the caches and the
// reactor are guarded by null tests or flags, while the parser functions, commands and object
// classes are registered on each call.
void PipeModuleInit() {
    if (!gPipeGraphics) {
        gPipeGraphics = static_cast<TObjPtr<ITrmGraphics>*>(::operator new(sizeof(TObjPtr<ITrmGraphics>)));
        InitPipeModule(*gPipeGraphics);
    }
    // Without a host object the holder keeps what it had, which on a first start-up is an empty
    // pointer.
    if (ITrmGraphics* graphics = gpTmContext->getHostObject())
        gPipeGraphics->Attach(graphics);
    gHostKind = gpTmContext->getHostKind();
    gHostFlavour = gpTmContext->getHostFlavour();
    RegisterFunctions(kPipeParserFunctions, std::size(kPipeParserFunctions));
    // These three checks are switched on here and must each be switched off in PipeModuleUnInit.
    RegisterPipeSizeCheck(true);
    RegisterPipeCheck(true);
    RegisterRouteCheck(true);
    if (IsDwgHost())
        RegisterFunctions(kDwgPipeParserFunctions, std::size(kDwgPipeParserFunctions));
    // Sets the options back to their defaults on every call, so a repeated start-up drops changes
    // reported since the previous one.
    InitPipeOptions();
    trm::SetSettingsPage(u"15003", ShowRouteDisplayPage);
    SetKitChooserRunner(RunKitChooser);
    // Registered once: a repeated start-up must not have every event delivered twice.
    if (!gCommandSinkRegistered)
        gpTmContext->addEventsSink(&gInvPipeCommandSink, 0, TrmAllEventsMask(0));
    gCommandSinkRegistered = true;
    RegisterCommand(RunInsertNodeCommand, u"inshnode", 0);
    TrmStringW routeName;
    LoadResString(routeName, IDS_ROUTE_CLASS_NAME);
    gpTmObjManager->registerClass(CLSID_TmRouteEntity, CreateRouteEntity, routeName, -1, nullptr, 0);
    RegisterCommand(RunPipingCommand, u"route", 0);
    InstallPipingCommand();
    RegisterCommand(RunTestStartPL, u"testStartPL", kFlagsTestStartPL);
    RegisterCommand(RunImportPdms, u"ImportPDMStubes", 0);
    gpTmObjManager->registerClass(CLSID_TmPipelineCommander, CreatePipelineCommander, nullptr, -1, nullptr, 0);
    RegisterFunctions(kRouteParserFunctions, std::size(kRouteParserFunctions));
    CreateCaches();
    CreateRouteSinks();
    // "pipe" exists on DWG and Inventor hosts, "exportBendingData" on DWG hosts alone; any other
    // host gets neither.
    if (IsDwgHost() || IsInventorHost())
        RegisterCommand(RunPipeCommand, u"pipe", 0);
    if (IsDwgHost())
        RegisterCommand(RunExportBendingCommand, u"exportBendingData", 0);
}

// Freeing the part caches erases the part objects they hold from the document.
void PipeModuleUnInit() {
    if (gPipeGraphics) {
        // Mirrors the two-step creation: the destructor lets go of the graphics object, then the
        // raw memory is freed. The null afterwards makes the next start-up build a new holder.
        gPipeGraphics->~TObjPtr<ITrmGraphics>();
        ::operator delete(gPipeGraphics);
        gPipeGraphics = nullptr;
    }
    UnregisterPipeOptions();
    trm::SetSettingsPage(u"15003", nullptr);
    SetKitChooserRunner(nullptr);
    RegisterPipeSizeCheck(false);
    RegisterPipeCheck(false);
    RegisterRouteCheck(false);
    gpTmContext->removeEventsSink(&gInvPipeCommandSink, 0);
    // Cleared together with the removal; if it stayed true, a later PipeModuleInit would skip
    // adding the sink and the pipe command would get no events.
    gCommandSinkRegistered = false;
    // The caches go before gRouteEvents is removed, so the erases they cause can still reach
    // onObjectErasing and its hand-over of kit parts.
    delete gConnectionTypes;
    gConnectionTypes = nullptr;
    delete gPartChoices;
    gPartChoices = nullptr;
    delete gPartSelections;
    gPartSelections = nullptr;
    if (gRouteEvents) {
        // The context must let go of the sink before it is deleted, or it would deliver later
        // events to freed memory.
        gpTmContext->removeEventsSink(gRouteEvents, 0);
        delete gRouteEvents;
        gRouteEvents = nullptr;
    }
    if (gRouteReactor.Get()) {
        // The route problems' lines go with the module whose reactor answers them.
        if (gpTmNotificator)
            gpTmNotificator->clearReactor(gRouteReactor.Get());
        // Released only after the notificator has dropped its lines. The empty pointer lets
        // CreateRouteSinks make a new reactor at the next start-up.
        gRouteReactor = static_cast<TmRouteNotificationReactor*>(nullptr);
    }
}

namespace {

// Compares whole strings, case included, so "1ExtCone" does not match "1ExtCone1HoleCone"; each
// variant has to be listed by itself.
bool IsOneOf(const TrmStringW& text, std::initializer_list<LPCWSTR> names) {
    for (LPCWSTR name : names) {
        if (lstrcmpW(text, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Takes the plain names and the hole variants, which exist for one and two cones only:
// "2ExtCone45" passes through the plain list, "3ExtCone1HoleCone" is refused.
bool IsExtConeKitName(const TrmStringW& name) {
    return IsPlainExtConeKitName(name) ||
           IsOneOf(name, {u"1ExtCone1HoleCone", u"1ExtCone1HoleCylinder", u"2ExtCone1HoleCone",
                          u"2ExtCone1HoleCylinder"});
}

bool IsPlainExtConeKitName(const TrmStringW& name) {
    return IsOneOf(name, {u"1ExtCone", u"2ExtCone", u"3ExtCone", u"4ExtCone", u"2ExtCone45"});
}

// Built like IsExtConeKitName, but there is no 45 variant here: "2IntCone45" is refused.
bool IsIntConeKitName(const TrmStringW& name) {
    return IsPlainIntConeKitName(name) ||
           IsOneOf(name, {u"1IntCone1HoleCone", u"1IntCone1HoleCylinder", u"2IntCone1HoleCone",
                          u"2IntCone1HoleCylinder"});
}

bool IsPlainIntConeKitName(const TrmStringW& name) {
    return IsOneOf(name, {u"1IntCone", u"2IntCone", u"3IntCone", u"4IntCone"});
}

// The type decides which names count: "Nipple" with "1IntCone" is false, since a nipple returns
// before the choke test, while "Choke" with "1IntCone" is true.
bool IsIntConeNipplePair(const TrmStringW& type, const TrmStringW& name) {
    if (lstrcmpW(type, u"Nipple") == 0)
        return IsOneOf(name, {u"Nipple IntCone FullSphere", u"Nipple IntCone HalfSphere"});
    return lstrcmpW(type, u"Choke") == 0 && lstrcmpW(name, u"1IntCone") == 0;
}

bool IsAngleKitType(const TrmStringW& type) {
    return IsOneOf(type, {u"1Angle", u"2Angle", u"3Angle", u"4Angle"});
}

// The order within a name matters: "Hole2Pipe" is accepted, "Pipe2Hole" is not.
bool IsUniversalAdapterType(const TrmStringW& type) {
    return IsOneOf(type, {u"Hole2Pipe", u"Pipe2Pipe", u"Part2Pipe", u"MaleThread2Pipe", u"Pipe2Unknown",
                          u"FemalePart2Pipe", u"Universal2Universal", u"Hole2Universal"});
}
