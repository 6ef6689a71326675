// The module-wide pipe options and route display settings with their parameter ids, and the
// reactor that keeps them in step with the platform's default-parameter store. They sit with the
// route model, which draws in the route display colours, so that every part above may read them.
#pragma once

#include "tmtyp/objbase.h"
#include "win/types.h"

// Parameter ids of the pipe options.
inline constexpr INT kOptRminToDn = 16001;
inline constexpr INT kOptLminToDn = 16002;
inline constexpr INT kOptEditHighlightColor = 16003;
inline constexpr INT kOptCompassColor = 16005;
inline constexpr INT kOptCompassDiameter = 16006;
inline constexpr INT kOptCompassStep = 16007;
inline constexpr INT kOptCompassLabels = 16008;
inline constexpr INT kOptCompassSnap = 16009;
inline constexpr INT kOptRouteLengthStep = 14154;
inline constexpr INT kOptRouteLengthStepOn = 14155;
// The route display settings: colours 16010-16020, and the annotation text height 16022.
inline constexpr INT kOptRouteFirstColour = 16010;
inline constexpr INT kOptRouteLastColour = 16020;
inline constexpr INT kOptRouteTextHeight = 16022;
inline constexpr INT kRouteDisplayCount = 12;

struct PipeOptions {
    double RminToDn = 0.0;
    double LminToDn = 0.0;
    INT editHighlightColor = 0;
    INT compassColor = 0;
    double compassDiameter = 0.0;
    INT compassStep = 0;
    bool compassLabels = false;
    bool compassSnap = false;
    // The smallest corner angle at which a bend is built; no parameter changes it.
    double minFilletAngle = 0.017453292519943295;
    double routeLengthStep = 0.0;
    bool routeLengthStepOn = false;
};

// Values in the order 16010 ... 16020, 16022; the defaults hold until the settings are read.
struct RouteDisplaySettings {
    INT values[kRouteDisplayCount] = {0x404080, 0xFFFF80, 0xFF00FF, 0x000000, 0x4080FF, 0x00FFFF,
                                      0x0000FF, 0xFF0000, 0x0000FF, 0xFF0000, 0x00FFFF, 20};

    // The slot of a parameter id; -1 for an id that is not a route display setting.
    static INT SlotOf(INT id);
    INT Get(INT id) const { return SlotOf(id) < 0 ? 0 : values[SlotOf(id)]; }
};

extern PipeOptions gPipeOptions;
extern RouteDisplaySettings gRouteDisplay;

// Keeps the pipe options in step with the platform's parameters and validates 16022.
class CPipeParamReactor : public ITmEventsSink {
public:
    HRESULT onParamValidate(INT a, const TmParamKey& key, INT b, INT* verdict, const TRMVariant& value) override;
    HRESULT onParamChanged(INT a, const TmParamKey& key, const TRMVariant& value) override;
};

extern CPipeParamReactor gPipeParamReactor;

// Sets every option to its default, takes the values the user saved in the platform's store,
// and registers the reactor (once: a second call does not register it again).
void InitPipeOptions();
void UnregisterPipeOptions();

// The platform default parameter `id` (scope 0x8000); 0 with the value, non-zero when absent.
HRESULT GetDefaultParam(TRMVariant& value, INT id, INT scope = 0x8000, INT reserved = 0);
HRESULT DefParamGetValue(INT id, TRMVariant& value);
