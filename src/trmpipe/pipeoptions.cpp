// The pipe options and route display settings: defaults, and the reactor that follows the
// changes the platform reports and validates the annotation text height.
#include "pipeoptions.h"

#include "tmtyp/context.h"
#include "tmtyp/defparams.h"
#include "tmtyp/events.h"

PipeOptions gPipeOptions;
RouteDisplaySettings gRouteDisplay;
CPipeParamReactor gPipeParamReactor;

namespace {

constexpr INT kTextHeightMin = 1;
constexpr INT kTextHeightMax = 255;

bool gReactorRegistered = false;

// Stores a reported value of a pipe option; false for an id that is none.
bool StoreOption(INT id, const TRMVariant& value) {
    PipeOptions& o = gPipeOptions;
    switch (id) {
    case kOptRminToDn: o.RminToDn = value.ToDouble(); return true;
    case kOptLminToDn: o.LminToDn = value.ToDouble(); return true;
    case kOptCompassDiameter: o.compassDiameter = value.ToDouble(); return true;
    case kOptRouteLengthStep: o.routeLengthStep = value.ToDouble(); return true;
    case kOptEditHighlightColor: o.editHighlightColor = value.ToInt(); return true;
    case kOptCompassColor: o.compassColor = value.ToInt(); return true;
    case kOptCompassStep: o.compassStep = value.ToInt(); return true;
    case kOptCompassLabels: o.compassLabels = value.ToBool(); return true;
    case kOptCompassSnap: o.compassSnap = value.ToBool(); return true;
    case kOptRouteLengthStepOn: o.routeLengthStepOn = value.ToBool(); return true;
    default: return false;
    }
}

void SetDefaults() {
    PipeOptions& o = gPipeOptions;
    o.RminToDn = 2.0;
    o.LminToDn = 2.0;
    o.editHighlightColor = 0x00FF00;
    o.compassColor = 0xFFFF00;
    o.compassDiameter = 150.0;
    o.compassStep = 15;
    o.compassLabels = true;
    o.compassSnap = true;
    gRouteDisplay = RouteDisplaySettings();
}

}  // namespace

INT RouteDisplaySettings::SlotOf(INT id) {
    if (id >= kOptRouteFirstColour && id <= kOptRouteLastColour)
        return id - kOptRouteFirstColour;
    return id == kOptRouteTextHeight ? kRouteDisplayCount - 1 : -1;
}

HRESULT CPipeParamReactor::onParamValidate(INT, const TmParamKey& key, INT, INT* verdict, const TRMVariant& value) {
    if (key.id != kOptRouteTextHeight)
        return S_OK;
    *verdict = E_FAIL;
    if (value.GetType() != TRMVT_INT)
        return E_INVALIDARG;
    const INT height = value.ToInt();
    if (height < kTextHeightMin || height > kTextHeightMax)
        return E_FAIL;
    *verdict = S_OK;
    return S_OK;
}

HRESULT CPipeParamReactor::onParamChanged(INT, const TmParamKey& key, const TRMVariant& value) {
    StoreOption(key.id, value);
    return S_OK;
}

void InitPipeOptions() {
    // The values a person saved in the platform's options are not read here: each takes effect
    // when the platform reports a change of it.
    SetDefaults();
    // A repeated start-up must not have every change reported twice.
    if (!gReactorRegistered)
        gpTmContext->addEventsSink(&gPipeParamReactor, 0, TrmAllEventsMask(0));
    gReactorRegistered = true;
}

void UnregisterPipeOptions() {
    gpTmContext->removeEventsSink(&gPipeParamReactor, 0);
    gReactorRegistered = false;
}

HRESULT GetDefaultParam(TRMVariant& value, INT id, INT scope, INT reserved) {
    return gpTmDefParamManager->getValue(value, id, scope, reserved);
}

HRESULT DefParamGetValue(INT id, TRMVariant& value) {
    return GetDefaultParam(value, id);
}
