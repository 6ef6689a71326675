// The registry of event sinks and the firing of the platform's events to them. Sinks are called
// in the order they were registered; a sink's mask selects the events it receives (bit
// `TmEventBit(slot)` per event, 0 = every event). The managers fire their events here, and
// `ITmContext::addEventsSink` / `removeEventsSink` delegate here.
//
// Every firing is logged under the source "events": "<event> <arguments> -> <sink count>".
#pragma once

#include <functional>

#include "tmtyp/objbase.h"

// The slot of each named event in ITmEventsSink.
enum TmEventSlot : INT {
    kTmEventObjectAppended = 2,
    kTmEventObjectErased = 3,
    kTmEventObjectAdded = 4,
    kTmEventObjectErasing = 5,
    kTmEventCommand = 7,
    kTmEventDocument = 19,
    kTmEventParamValidate = 24,
    kTmEventParamChanged = 25,
};

inline constexpr INT kTmEventCount = 29;
// The document event of a parameter the person edits (its TmParamEditRecord with it).
inline constexpr INT kTmDocumentEventEditParameter = 22;
// What the platform's copy tells: each copy, as its entity event, that it was made by copying;
// then the document, once the copies of one command are in it.
inline constexpr INT kTmEntityEventCopied = 2048;
inline constexpr INT kTmDocumentEventObjectsCopied = 13;
// A sheet format of the current document was put in, moved, resized or erased: the zone under a
// point of its drawing may be another now. Undo gives back the document whole and tells nothing.
inline constexpr INT kTmDocumentEventSheetsChanged = 30;
// The mask of every event; plug-ins pass it as TrmAllEventsMask(0).
constexpr UINT TrmAllEventsMask(INT = 0) {
    return 0;
}

// The mask bit of the event in `slot` (1..29).
constexpr UINT TmEventBit(INT slot) {
    return 1u << (slot - 1);
}

// Registers `sink` with `mask` behind the sinks registered before it. A sink registered
// already keeps its place and takes the new mask (S_FALSE). E_POINTER for no sink.
HRESULT TmAddEventsSink(ITmEventsSink* sink, INT reserved, UINT mask);
// S_FALSE when the sink was not registered.
HRESULT TmRemoveEventsSink(ITmEventsSink* sink, INT reserved);
bool TmIsEventsSinkRegistered(const ITmEventsSink* sink);

// Firing. Each calls the sinks whose mask selects the event, in registration order; a sink
// registered or removed while an event is fired takes part from the next event on.
void TmFireObjectAppended(ITmObject* object);
void TmFireObjectErased(ITmObject* object);
void TmFireObjectAdded(const trmWorkID& id);
void TmFireObjectErasing(const trmWorkID& id, INT a, INT b);
// The highest answer of the sinks (0 when none handles the command).
INT TmFireCommand(const WCHAR* command, bool flag);
// The first answer that is neither E_NOTIMPL nor S_OK (a sink passing the event by answers
// one of those), or the last of them; E_NOTIMPL when no sink is asked.
HRESULT TmFireDocumentEvent(INT code, TmParamEditRecord* record, HWND window);
// Asks every sink; the value is refused (the failing verdict or status is returned) as soon as
// one sink answers a failure or a failing verdict, and the remaining sinks are not asked.
HRESULT TmFireParamValidate(const TmParamKey& key, const TRMVariant& value);
void TmFireParamChanged(const TmParamKey& key, const TRMVariant& value);
// Any event by its slot, for the unnamed ones: calls `call` for each selected sink.
void TmFireEvent(INT slot, const std::function<void(ITmEventsSink&)>& call);
