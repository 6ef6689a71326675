// The module-wide objects of TRMPipe that live from start-up to shut-down: the graphics holder,
// the fitting caches of the route side, the route event sink and notification reactor, and
// the start-up and shut-down steps themselves (the exports in dllmain.cpp call them).
#pragma once

#include <3droute/routetypes.h>

#include "routetypes.h"
#include "tmtyp/graphics.h"
#include "tmtyp/objbase.h"
#include "trmtypes.h"

// The fitting caches: one set for the module, created by the start-up and named once. The
// catalogue cache is a copy of the last catalogue read (fitcatalog.h).
using FittingCatalogueCache = TrmArray<PipelineSettings>;
extern FittingCatalogueCache* gConnectionTypes;
extern PartChoiceTable* gPartChoices;
extern PartSelectionTable* gPartSelections;

// The route event sink; its handlers (an erased object, the host's commands) are the route
// side's and answer the defaults until it installs them.
class TmRouteEvents final : public ITmEventsSink {
public:
    using ErasedHandler = HRESULT (*)(ITmObject* object, INT_PTR a, INT_PTR b);
    using CommandHandler = INT (*)(const WCHAR* command, bool flag);
    using DocumentHandler = HRESULT (*)(INT code);
    static ErasedHandler sOnErased;
    static CommandHandler sOnCommand;
    static DocumentHandler sOnDocument;

    HRESULT onObjectErased(ITmObject* object, INT_PTR a, INT_PTR b) override;
    HRESULT onObjectErasing(const trmWorkID& id, INT a, INT b) override;
    INT onCommand(const WCHAR* command, bool flag) override;
    HRESULT onDocumentEvent(INT code, TmParamEditRecord* record, HWND window) override;
};

// The route notification reactor (routesink.h): starts with one reference, kept by the module.
class TmRouteNotificationReactor;

// The sink part of the Inventor-type pipe command, registered at start-up.
extern TObjPtr<ITrmGraphics>* gPipeGraphics;
extern TmRouteEvents* gRouteEvents;
extern TObjPtr<TmRouteNotificationReactor> gRouteReactor;
// The events sink of the Inventor-type pipe command, registered by the start-up.
extern ITmEventsSink& gInvPipeCommandSink;
// The layout spacing of the route wizard windows.
extern INT gWizardSpacing;

// The parser functions TRMPipe registers on every host, then those of DWG-type hosts only.
// A grip is answered on every host: a path the other kind of host stored is refused there.
inline constexpr LPCWSTR kPipeParserFunctions[] = {u"ExecuteCreatePipeDialog", u"ResetPipePathEnd", u"GetPipeEnd",
                                                   u"ChooseICEquipmentKit", u"MovePipePathPoint"};
inline constexpr LPCWSTR kDwgPipeParserFunctions[] = {u"UpdatePipeDraw"};
inline constexpr LPCWSTR kRouteParserFunctions[] = {u"URP_ChangeParametersEx", u"URP_MakeParameters",
                                                    u"URP_IsExternalCone", u"URP_ModifyRoute"};

// The command callbacks of the start-up whose bodies belong to other parts of the module
// (pipeinsnode.cpp, the route side's routehostcmds.cpp, the PDMS import's routepdmscmd.cpp).
HRESULT RunInsertNodeCommand(TRMVariant argument);
void RunTestStartPL(TRMVariant argument);
// E_ACCESSDENIED where the file, or every branch of it, was refused in a box.
HRESULT RunImportPdms(TRMVariant argument);

// The start-up and shut-down of the module, in their fixed order.
void PipeModuleInit();
void PipeModuleUnInit();

// Kit-name tests: which parts a pipe end can be connected to (case-sensitive).
bool IsExtConeKitName(const TrmStringW& name);
bool IsPlainExtConeKitName(const TrmStringW& name);
bool IsIntConeKitName(const TrmStringW& name);
bool IsPlainIntConeKitName(const TrmStringW& name);
bool IsIntConeNipplePair(const TrmStringW& type, const TrmStringW& name);
bool IsAngleKitType(const TrmStringW& type);
bool IsUniversalAdapterType(const TrmStringW& type);
