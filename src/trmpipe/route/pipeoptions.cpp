// The pipe options and route display settings: defaults, the values saved in the platform's
// store, and the reactor that follows later changes and validates the annotation text height and
// the length options.
#include "pipeoptions.h"

#include <cmath>
#include <utility>
#include <vector>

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

// A least bend radius or straight of more than this many diameters is no pipe anyone bends, and
// far larger factors make the path's geometry overflow.
constexpr double kMaxFactorToDn = 1000.0;

bool IsNumber(const TRMVariant& value) {
    const INT type = value.GetType();
    return type == TRMVT_INT || type == TRMVT_UINT || type == TRMVT_INT64 || type == TRMVT_DOUBLE;
}

// Whether a proposed or saved value can be a length option: a finite number, and for the two
// factors over the diameter one from 0 up to the largest a pipe can be built with.
HRESULT CheckLengthOption(INT id, const TRMVariant& value) {
    const bool factor = id == kOptRminToDn || id == kOptLminToDn;
    if (!factor && id != kOptCompassDiameter && id != kOptRouteLengthStep)
        return S_OK;
    if (!IsNumber(value))
        return E_INVALIDARG;
    const double number = value.ToDouble();
    if (!std::isfinite(number))
        return E_INVALIDARG;
    return !factor || (number >= 0 && number <= kMaxFactorToDn) ? S_OK : E_FAIL;
}

// Stores a reported or saved value of a pipe option; false for an id that is none.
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

// A user's saved pipe options hold from the start of a session, not only after a change.
void ReadSavedOptions() {
    for (INT id = kOptRminToDn; id <= kOptCompassSnap; ++id) {
        TRMVariant value;
        if (GetDefaultParam(value, id) == S_OK && CheckLengthOption(id, value) == S_OK)
            StoreOption(id, value);
    }
}

// The platform reads a typed value as the kind of value it holds, and one that holds none takes
// the kind of the first text typed: a least bend radius typed as "3" would hold whole numbers
// from then on, and a later 2.5 would be rounded to 3. The options that are fractions are held
// as fractions: their values where the platform holds none, a whole number it holds as a fraction.
void OfferFractionOptions() {
    const std::pair<INT, double> fractions[] = {{kOptRminToDn, gPipeOptions.RminToDn},
                                                {kOptLminToDn, gPipeOptions.LminToDn},
                                                {kOptCompassDiameter, gPipeOptions.compassDiameter}};
    for (const auto& [id, value] : fractions) {
        TRMVariant held;
        const bool holds = GetDefaultParam(held, id) == S_OK;
        if (holds && (held.GetType() == TRMVT_DOUBLE || !IsNumber(held)))
            continue;
        gpTmDefParamManager->setDefaultValue(id, TRMVariant(holds ? held.ToDouble() : value));
    }
}

// The other options the platform holds no value for are given the ones in force, so that its
// options show, and a refused change keeps, what the pipes and routes are drawn with.
void OfferWholeOptions() {
    const PipeOptions& o = gPipeOptions;
    std::vector<std::pair<INT, INT>> wholes = {{kOptEditHighlightColor, o.editHighlightColor},
                                               {kOptCompassColor, o.compassColor},
                                               {kOptCompassStep, o.compassStep},
                                               {kOptCompassLabels, o.compassLabels ? 1 : 0},
                                               {kOptCompassSnap, o.compassSnap ? 1 : 0},
                                               {kOptRouteTextHeight, gRouteDisplay.Get(kOptRouteTextHeight)}};
    for (INT id = kOptRouteFirstColour; id <= kOptRouteLastColour; ++id)
        wholes.emplace_back(id, gRouteDisplay.Get(id));
    for (const auto& [id, value] : wholes) {
        TRMVariant held;
        if (GetDefaultParam(held, id) != S_OK)
            gpTmDefParamManager->setDefaultValue(id, TRMVariant(value));
    }
}

}  // namespace

INT RouteDisplaySettings::SlotOf(INT id) {
    if (id >= kOptRouteFirstColour && id <= kOptRouteLastColour)
        return id - kOptRouteFirstColour;
    return id == kOptRouteTextHeight ? kRouteDisplayCount - 1 : -1;
}

HRESULT CPipeParamReactor::onParamValidate(INT, const TmParamKey& key, INT, INT* verdict, const TRMVariant& value) {
    // A length option that no pipe can be built with is refused and the value held stays.
    if (const HRESULT length = CheckLengthOption(key.id, value); length != S_OK) {
        *verdict = E_FAIL;
        return length;
    }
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
    SetDefaults();
    ReadSavedOptions();
    OfferFractionOptions();
    OfferWholeOptions();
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
