// The input monitor: how a command asks the person for a point, an object, a keyword or a
// typed value while the cursor is tracked. Two views of one object are served: `IEntityMonitor`
// (prompts with pick filters, the command's sink called on every move and pick) and
// `ITmDrawContext` (points into a pick record, keywords answered by option id), which extends
// the first so that one pointer serves both. The context's getDrawContext gives the platform's
// one monitor.
//
// Every wait asks the user driver (MonitorInput). While the driver answers "Pumped" (it acted on
// an open window), the window messages are pumped and the wait goes on, unless a handler
// stopped it with cancelInput: so a modeless dialog can act inside a pick loop.
//
// getInput answers:   a pick 0, Enter 1, Esc -1, stopped by cancelInput/abortInput 2, given up
//                     by the driver (nobody there to answer) kTmInputAborted.
// The input kind:     a pick kTmInputPick, Enter kTmInputEnter, Esc kTmInputEsc, stopped or
//                     given up 0.
// getPoint answers:   a point (or object) picked 0, Enter 1, Esc -1, a keyword kTmKeywordTyped,
//                     stopped 2, given up kTmInputAborted.
// A given-up input is negative as Esc is, so a caller that takes any negative answer as a cancel
// still cancels; a loop that stays on Esc must leave on it, since no answer will ever come.
//
// "pick object N" picks the N-th object of the active document; a move answer that names an
// object (a test's callback may give one) moves the cursor over it.
//
// Every call is recorded in the event log under the source "monitor".
#pragma once

#include <string>
#include <vector>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "trmtypes.h"

// The stand-in's ids of the two views (no caller names them).
inline constexpr IID IID_IEntityMonitor = trmMakeClassId(0xF01, 0x0001);
inline constexpr IID IID_ITmDrawContext = trmMakeClassId(0xF02, 0x0001);

inline constexpr INT kTmInputPick = 1;
inline constexpr INT kTmInputEnter = 0x10000;
inline constexpr INT kTmInputEsc = 0x80000;

inline constexpr INT kTmInputPicked = 0;
inline constexpr INT kTmInputFinished = 1;
inline constexpr INT kTmInputCancelled = -1;
inline constexpr INT kTmInputStopped = 2;
inline constexpr INT kTmKeywordTyped = 0x4BA01;
inline constexpr INT kTmInputAborted = E_ABORT;

// The view an input was given in: the monitor's input record points to it while the sink is
// called. Its direction is the script's "view dx,dy,dz" of the move or pick, else (0, 0, -1).
class ITmInputView {
public:
    virtual TmGeVector3d getViewDirection() = 0;

protected:
    ~ITmInputView() = default;
};

// The monitor options of the gear-table placement: 20 bytes, packed on 4. The same bytes as the
// core's PipeEndFlags carry (the word 256, a null pointer, the mode 1 and two flag bytes).
#pragma pack(push, 4)
struct MonitorOptions {
    WORD options = 256;
    BYTE reserved1[2] = {0, 0};
    void* context = nullptr;
    INT mode = 1;
    BYTE flag1 = 1;
    BYTE flag2 = 1;
    BYTE reserved2[2] = {0, 0};
};
#pragma pack(pop)
static_assert(sizeof(MonitorOptions) == 20);

// What the draw context's getPoint fills: the answer, whether a point came, the point with the
// view ray through it, the object picked (null for none) and the cursor. `basePoint` is the
// caller's: the point the next input rubber-bands from.
struct SpcPickContext {
    INT result = 0;
    BYTE pointDelivered = 0;
    TmGePoint3d point;
    TmGeVector3d ray{0, 0, -1};
    trmWorkID objectId;
    TmGePoint3d cursorPoint;
    BYTE hasBasePoint = 0;
    TmGePoint3d basePoint;
};

// ---------------------------------------------------------------------------------------------
// IEntityMonitor. Slots in order: setSink, setContextObjects, getInput, cancelInput,
// setKeywords, refresh, getPickedObject; the other names are the same operations.

struct IEntityMonitor : IUnknown {
    static constexpr IID kIid = IID_IEntityMonitor;

    // `options` is carried for the host and recorded (its first flag byte); null for none.
    virtual HRESULT setSink(IUniEntMonitorSink* sink, const PipeEndFlags* options = nullptr) = 0;
    // The objects the command works on (recorded; they stay pickable).
    virtual HRESULT setContextObjects(const trmWorkIDArray& ids) = 0;
    // Waits for a pick, Enter or Esc (see the file comment). `filter` is the mask of the entity
    // kinds the pick may be; the record (may be null) receives each input before the sink does.
    virtual INT getInput(LPCWSTR prompt, DWORD filter, PipeGeometryItem* input, INT option, INT* kind) = 0;
    // Stops the innermost wait; S_FALSE when nothing waits.
    virtual HRESULT cancelInput() = 0;
    // The keyword menu: "1;<prompt>;<id>\n<text>\n<key>;<id>\n<text>\n<key>..." (kept until set
    // again; an empty text clears it).
    virtual HRESULT setKeywords(INT flags, LPCWSTR text) = 0;
    // Redraws the entity this monitor hosts (nothing for the platform's own monitor).
    virtual HRESULT refresh() = 0;
    // The object of the last object pick (borrowed; null when the last pick was a point).
    virtual ITmObject* getPickedObject() = 0;

    // The gear-table block, read into the core's record (the monitor keeps a copy).
    HRESULT setSink(IUniEntMonitorSink* sink, const MonitorOptions* options) {
        if (!options)
            return setSink(sink, nullptr);
        PipeEndFlags flags;
        flags.options = options->options;
        flags.context = options->context;
        flags.mode = options->mode;
        flags.flag1 = options->flag1;
        flags.flag2 = options->flag2;
        return setSink(sink, &flags);
    }
    HRESULT setSink(IUniEntMonitorSink* sink, std::nullptr_t) { return setSink(sink, static_cast<const PipeEndFlags*>(nullptr)); }
    HRESULT attachSink(IUniEntMonitorSink* sink, const PipeEndFlags& options) { return setSink(sink, &options); }
    HRESULT setWorkIds(const trmWorkIDArray& ids) { return setContextObjects(ids); }
    HRESULT abortInput() { return cancelInput(); }
    HRESULT update() { return refresh(); }

protected:
    ~IEntityMonitor() = default;
};

// ---------------------------------------------------------------------------------------------
// ITmDrawContext: the same monitor as the drawing context. Slots after those of IEntityMonitor:
// setMonitor, setExcludedIds, getPoint, getKeyword, testState (setKeywords is the monitor's).

class ITmDrawContext : public IEntityMonitor {
public:
    static constexpr IID kIid = IID_ITmDrawContext;

    // The sink hears every move and pick; `record` (may be null) is filled like getPoint's.
    virtual HRESULT setMonitor(IUniEntMonitorSink* sink, SpcPickContext* record) = 0;
    // Objects that cannot be picked: a pick on one of them delivers only its point.
    virtual HRESULT setExcludedIds(const TrmHashsetEx<trmWorkID>& ids) = 0;
    virtual INT getPoint(LPCWSTR prompt, INT flags, SpcPickContext* record, INT a, INT b) = 0;
    // The option id of the last keyword; -1 when none was chosen.
    virtual INT getKeyword() = 0;
    // Whether the bits are set in the state word of the input (see trm::SetMonitorState).
    virtual bool testState(DWORD bits) = 0;

protected:
    ~ITmDrawContext() = default;
};

// The platform's monitor (not add-referenced: it lives as long as the platform).
ITmDrawContext* trmPlatformDrawContext();
// A monitor hosting `entity`: refresh asks the entity's platform part to redraw, and interface
// ids the monitor does not know are asked of the entity. A new reference in `*out`.
HRESULT trmCreateEntityMonitor(ITmEntity* entity, IEntityMonitor** out);

namespace trm {

struct MonitorAnswer;

// The messages posted while a wait was answered by acting on a window (a button pressed while
// a point or a selection is asked for): the wait lets them through before it asks again, or the
// next action would find the window as it was before the press.
void PumpWaitMessages();

// The object of the active document that an answer naming one ("pick object N", "move object
// last-1") stands for; null when there is none, reported as a failure that names `verb`'s line.
ITmObject* AnsweredObject(const MonitorAnswer& answer, const std::string& verb);

// What "pick object N" delivers for the object with that id: the record's kind, geometry,
// second id, vectors and plane (the monitor fills the object id and the points). Without one,
// a display item appended to the document presents its first entity, and any other object
// kind 0 (nothing known of its geometry). Cleared by a platform reset.
void SetPickRecord(const trmWorkID& id, const PipeGeometryItem& record);
// The state word testState reads; 0 after a reset.
void SetMonitorState(DWORD state);
// What the monitor holds, for tests and the host.
const std::vector<trmWorkID>& MonitorContextObjects();
std::u16string MonitorKeywords();
BYTE MonitorLastAccept();

}  // namespace trm
