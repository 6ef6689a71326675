/*
 * Connects the library to the host platform, disconnects it again, and runs the two specification
 * commands. Start-up needs the platform context; it loads the enumeration texts, then registers
 * classes, commands, checks and event sinks, and shut-down takes the checks and sinks off again.
 * Both specification commands follow one path: fetch the active document's specification with a
 * reference, prepare its style, run a modal editor, store into the document only after acceptance,
 * and release the reference. The position commands are passed straight on to the position
 * services.
 */
#include "startup.h"

#include "bomsheetmodule.h"
#include "exports/exportcommand.h"
#include "exports/tablesink.h"
#include "specification/fieldcarry.h"
#include "leaders/trmspcleader.h"
#include "specification/linkedfiles.h"
#include "specification/speccheck.h"
#include "specification/specentity.h"
#include "specification/specevents.h"
#include "specification/tmspecification.h"
#include "tmtyp/context.h"
#include "tmtyp/events.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"
#include "trmtypes.h"

namespace {

constexpr INT kCommandFlags = 4;
constexpr UINT kLeaderClassName = 57778;
constexpr UINT kEntityClassName = 57779;
constexpr UINT kEnumerationIds[] = {57803, 57804, 57806, 57807, 57808, 16, 17};
constexpr INT kWiringOpenedKey = 0x1FFFF;

bool gParamSinkRegistered = false;
// Filled at start-up in the order of kEnumerationIds, so index 5 holds string 16; until then the
// texts are empty.
TrmStringW gEnumerationTexts[std::size(kEnumerationIds)];

// The command records; the platform keeps copies of them.
const trmCmd& SpecificationCommand() {
    static const trmCmd command(OnSpecificationCommand, u"Specification", kCommandFlags);
    return command;
}

const trmCmd& SpecSettingsCommand() {
    static const trmCmd command(OnSpecSettingsCommand, u"specsettings", kCommandFlags);
    return command;
}

// Goes into SpcEditorParams::Flag; the position dialog's loop hands standard parts to the reactor
// only when that flag is set. Without a context it is 0.
INT EditorFlag() {
    return gpTmContext && gpTmContext->getHostFlavour() == 0x1000 ? 1 : 0;
}

}  // namespace

const TrmStringW* EnumerationTexts() {
    return gEnumerationTexts;
}

HRESULT BomsheetInit() {
    if (!gpTmContext)
        return E_FAIL;
    if (!gParamSinkRegistered) {
        gpTmContext->addEventsSink(&ParamEvents(), 0, TrmAllEventsMask(0));
        gParamSinkRegistered = true;
    }
    for (size_t i = 0; i < std::size(kEnumerationIds); ++i)
        gEnumerationTexts[i] = LoadModuleString(kEnumerationIds[i]);
    // Without an object manager the classes are skipped, yet the commands, checks and sinks below
    // are still registered.
    if (gpTmObjManager) {
        gpTmObjManager->registerClass(CLSID_SpecUtilities, CreateSpecUtilitiesObject, nullptr, -1, nullptr, 0);
        const TrmStringW leaderName = LoadModuleString(kLeaderClassName);
        gpTmObjManager->registerClass(CLSID_SpcLeader, CreateSpcLeaderObject, leaderName, 240, u"SpcLeader", 0);
        // The object list names the classes in the session's language.
        const TrmStringW entityName = LoadModuleString(kEntityClassName);
        gpTmObjManager->registerClass(CLSID_SpcEntity, CreateSpcEntityObject, entityName, -1, u"SpcEntity", 0);
    }
    gpTmContext->registerCommand(SpecificationCommand());
    // The mode decides here, once, whether the command exists; the handler tests the mode again on
    // each run.
    if (IsDocumentSpecificationMode())
        gpTmContext->registerCommand(SpecSettingsCommand());
    {
        // This record ends with its block, so the registration relies on the copy the platform
        // keeps.
        const trmCmd position(OnPositionCommand, u"Position", kCommandFlags);
        gpTmContext->registerCommand(position);
    }
    {
        const trmCmd align(OnPosAlignCommand, u"PosAlign", kCommandFlags);
        gpTmContext->registerCommand(align);
    }
    {
        const trmCmd exports(OnSpecExportCommand, u"specexport", kCommandFlags);
        gpTmContext->registerCommand(exports);
    }
    RegisterSpecificationCheck(true);
    RegisterLeaderCheck(true);
    gpTmContext->addEventsSink(&LeaderSheetsSink(), 0, TmEventBit(kTmEventDocument));
    // The returned value speaks for this last registration alone.
    return gpTmContext->addEventsSink(&EventsSink(), 0, TrmAllEventsMask(0));
}

HRESULT BomsheetUnInit() {
    // These three steps need no context, so they run even when the call ends in E_FAIL.
    ReleaseFormattedTextEdit();
    RegisterSpecificationCheck(false);
    RegisterLeaderCheck(false);
    if (!gpTmContext)
        return E_FAIL;
    gpTmContext->removeEventsSink(&ParamEvents(), 0);
    gpTmContext->removeEventsSink(&LeaderSheetsSink(), 0);
    return gpTmContext->removeEventsSink(&EventsSink(), 0);
}

void OnSpecificationCommand(TRMVariant*) {
    const bool documentMode = IsDocumentSpecificationMode();
    // Outside document mode a specification is not created, so null is an ordinary result there. A
    // specification that is returned carries a reference, released on each path below.
    CTmSpecification* specification = documentMode ? TRM_GetDocSpecification(nullptr) : TRM_GetDocSpecificationWithoutCreate(nullptr);
    if (specification && !documentMode)
        TrmTraceA("Error: old specification is stored in document!", kTrmKindError, kTrmColourError, __FILE__, __LINE__);
    if (specification)
        specification->InitializeStyle();
    if (documentMode) {
        if (specification) {
            // A nonzero result skips the store, so the document item is not written by this
            // command.
            if (specification->ShowEditor(TRMVariant(), 0) == 0)
                specification->StoreInDocument(1);
            specification->Release();
        }
        return;
    }
    SpcEditorParams params;
    params.Flag = EditorFlag();
    auto* reactor = new CSpcDlgReactor;
    // The editor runs even with a null specification; its result then has nothing to store.
    if (RunEditorDialog(specification, &params, reactor, BomsheetModule()) == 0 && specification)
        specification->StoreInDocument(1);
    // The reactor is reference counted and must outlive the modal editor, so its first reference
    // is given up only here.
    reactor->Release();
    if (specification)
        specification->Release();
}

void OnSpecSettingsCommand(TRMVariant*) {
    if (!IsDocumentSpecificationMode())
        return;
    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
    if (!specification)
        return;
    // A style edited over a specification that could not be read would be stored nowhere.
    if (RefusedForItsData(specification)) {
        specification->Release();
        return;
    }
    specification->InitializeStyle();
    ReserveRecordFieldIds(*specification);
    ISpecificationStyle* style = specification->GetStyle();
    if (style) {
        // Read before SetStyle, because the comparison below needs the type of the old style.
        const INT type = specification->GetSpecificationType();
        ISpecificationStyle* edited = nullptr;
        const HWND parent = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
        const INT result = WindowServices().editStyle(parent, style, &edited);
        style->Release();
        // The order of the tests matters: the question about lost values is put only after OK and
        // with a style in hand. If it is declined, the edited style is still released in the
        // branch below.
        if (result == IDOK && edited && AgreeToValuesLost(*specification, edited)) {
            specification->SetStyle(edited);
            const INT newType = specification->GetSpecificationType();
            if (newType != type) {
                // Clearing comes first, so that after a change to wiring the key set next is the
                // one left open.
                specification->ClearOpened();
                if (newType == kSpcTypeWiring)
                    specification->SetOpenedByKey(kWiringOpenedKey, true);
            }
            edited->Release();
            specification->StoreInDocument(1);
        } else if (edited) {
            edited->Release();
        }
    }
    specification->Release();
}

void OnPositionCommand(TRMVariant* argument) {
    PositionServices().positionCommand(argument);
}

void OnPosAlignCommand(TRMVariant* argument) {
    PositionServices().posAlignCommand(argument);
}
