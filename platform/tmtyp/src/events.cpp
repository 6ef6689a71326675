// The sink registry and the firing of events in registration order.
#include "tmtyp/events.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win/eventlog.h"
#include "win/text.h"

namespace {

// Holds the sinks in one list, gSinks, and passes each event through Fire, which calls them one
// after another in the order they were added. The TmFire functions wrap a sink call in a callback
// whose return value says whether to go on, then log the event with the number of sinks called.
// Those that return an answer gather it in a variable the callback captures, each by its own rule.
// The list holds plain pointers and takes no reference, so a sink has to be removed before it is
// destroyed.
struct Registration {
    ITmEventsSink* sink;
    UINT mask;
};

std::vector<Registration> gSinks;

// The comma expression adds the hook while this constant is initialised; the value true carries no
// meaning of its own.
const bool gResetHooked = (trm::AddResetHook([] { gSinks.clear(); }), true);

std::vector<Registration>::iterator FindSink(const ITmEventsSink* sink) {
    return std::find_if(gSinks.begin(), gSinks.end(), [sink](const Registration& r) { return r.sink == sink; });
}

bool Selects(UINT mask, INT slot) {
    // A mask equal to the all-events value takes any slot without a bit test.
    return mask == TrmAllEventsMask(0) || (mask & TmEventBit(slot)) != 0;
}

// Calls the sinks registered when the event began that are still registered, in order.
int Fire(INT slot, const std::function<bool(ITmEventsSink&)>& call) {
    // The copy keeps the loop valid while a sink adds or removes sinks from inside its call; one
    // added now waits for the next event.
    const std::vector<Registration> snapshot = gSinks;
    int called = 0;
    for (const Registration& entry : snapshot) {
        // Looked up again because an earlier sink may have removed this one or changed its mask:
        // the mask in force now decides, not the copied one.
        auto current = FindSink(entry.sink);
        if (current == gSinks.end() || !Selects(current->mask, slot))
            continue;
        ++called;
        if (!call(*entry.sink))
            break;
    }
    return called;
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString().GetString()));
}

std::string ObjectText(ITmObject* object) {
    return object ? IdText(object->getWorkID()) : std::string("null");
}

void Log(const std::string& text, int called) {
    trm::LogEvent("events", text + " -> " + std::to_string(called));
}

}  // namespace

HRESULT TmAddEventsSink(ITmEventsSink* sink, INT, UINT mask) {
    if (!sink)
        return E_POINTER;
    auto found = FindSink(sink);
    if (found != gSinks.end()) {
        // Adding a sink twice replaces its mask and keeps its place in the order, so it is still
        // called once per event.
        found->mask = mask;
        return S_FALSE;
    }
    gSinks.push_back({sink, mask});
    return S_OK;
}

HRESULT TmRemoveEventsSink(ITmEventsSink* sink, INT) {
    auto found = FindSink(sink);
    if (found == gSinks.end())
        return S_FALSE;
    gSinks.erase(found);
    return S_OK;
}

bool TmIsEventsSinkRegistered(const ITmEventsSink* sink) {
    return FindSink(sink) != gSinks.end();
}

void TmFireObjectAppended(ITmObject* object) {
    const int called = Fire(kTmEventObjectAppended, [object](ITmEventsSink& sink) {
        sink.onObjectAppended(object);
        return true;
    });
    Log("objectAppended " + ObjectText(object), called);
}

void TmFireObjectErased(ITmObject* object) {
    const int called = Fire(kTmEventObjectErased, [object](ITmEventsSink& sink) {
        sink.onObjectErased(object, 0, 0);
        return true;
    });
    Log("objectErased " + ObjectText(object), called);
}

void TmFireObjectAdded(const trmWorkID& id) {
    const int called = Fire(kTmEventObjectAdded, [&id](ITmEventsSink& sink) {
        sink.onObjectAdded(id);
        return true;
    });
    Log("objectAdded " + IdText(id), called);
}

void TmFireObjectErasing(const trmWorkID& id, INT a, INT b) {
    const int called = Fire(kTmEventObjectErasing, [&](ITmEventsSink& sink) {
        sink.onObjectErasing(id, a, b);
        return true;
    });
    Log("objectErasing " + IdText(id), called);
}

INT TmFireCommand(const WCHAR* command, bool flag) {
    // The largest answer wins: 0, 2 and 1 give 2. Starting from 0 means that a negative result
    // never gets through and that no sink at all gives 0.
    INT answer = 0;
    const int called = Fire(kTmEventCommand, [&](ITmEventsSink& sink) {
        const INT result = sink.onCommand(command, flag);
        if (result != E_NOTIMPL)
            answer = std::max(answer, result);
        return true;
    });
    Log("command " + trm::ToUtf8(trm::View(command)), called);
    return answer;
}

HRESULT TmFireDocumentEvent(INT code, TmParamEditRecord* record, HWND window) {
    // Stays E_NOTIMPL when no sink is called. Sinks after the deciding one still hear the event:
    // answers S_OK, 5 and 7 give 5, with all three called.
    HRESULT answer = E_NOTIMPL;
    const int called = Fire(kTmEventDocument, [&](ITmEventsSink& sink) {
        const HRESULT result = sink.onDocumentEvent(code, record, window);
        // A sink that passes the event by answers S_OK: the answer is the first other one.
        if (answer == E_NOTIMPL || answer == S_OK)
            answer = result;
        return true;
    });
    Log("documentEvent " + std::to_string(code), called);
    return answer;
}

HRESULT TmFireParamValidate(const TmParamKey& key, const TRMVariant& value) {
    HRESULT answer = S_OK;
    const int called = Fire(kTmEventParamValidate, [&](ITmEventsSink& sink) {
        INT verdict = 0;
        const HRESULT result = sink.onParamValidate(0, key, 0, &verdict, value);
        if (result == E_NOTIMPL)
            return true;
        if (FAILED(result))
            answer = result;
        else if (verdict != 0)
            answer = verdict;
        // The first objection ends the round, so later sinks are not asked. A positive verdict
        // such as 3 is returned as it stands and would pass SUCCEEDED, so a caller has to compare
        // with S_OK.
        return answer == S_OK;
    });
    Log("paramValidate " + std::to_string(key.id) + " " + trm::ToUtf8(trm::View(value.ToText().GetString())), called);
    return answer;
}

void TmFireParamChanged(const TmParamKey& key, const TRMVariant& value) {
    const int called = Fire(kTmEventParamChanged, [&](ITmEventsSink& sink) {
        sink.onParamChanged(0, key, value);
        return true;
    });
    Log("paramChanged " + std::to_string(key.id) + " " + trm::ToUtf8(trm::View(value.ToText().GetString())), called);
}

void TmFireEvent(INT slot, const std::function<void(ITmEventsSink&)>& call) {
    const int called = Fire(slot, [&call](ITmEventsSink& sink) {
        call(sink);
        return true;
    });
    Log("event" + std::to_string(slot), called);
}
