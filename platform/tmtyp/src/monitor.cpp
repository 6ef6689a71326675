// The input monitor: the platform's one monitor and the monitors hosting entities.
#include "tmtyp/monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "documentscene.h"
#include "tmtyp/document.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/tempdisplay.h"
#include "win/afxwin.h"
#include "win/eventlog.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/userdriver.h"
#include "win/window.h"

namespace {

using trm::MonitorAnswer;

void Log(const std::string& text) {
    trm::LogEvent("monitor", text);
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string PointText(const TmGePoint3d& point) {
    return Number(point.x) + "," + Number(point.y) + "," + Number(point.z);
}

// The action that named an object, as the script says it: "pick object 3", "move object last-1".
std::string AnswerObjectText(const trm::MonitorAnswer& answer, const std::string& verb) {
    if (answer.object > trm::MonitorAnswer::kLastObject)
        return verb + " object " + std::to_string(answer.object);
    const int before = trm::MonitorAnswer::kLastObject - answer.object;
    return verb + " object last" + (before ? "-" + std::to_string(before) : std::string());
}

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Line feeds shown as "\n", so that one call stays one line of the log.
std::string Quoted(LPCWSTR text) {
    std::string shown;
    for (char c : trm::ToUtf8(trm::View(text ? text : u""))) {
        if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return "\"" + shown + "\"";
}

// One item of a keyword menu.
struct Keyword {
    INT id = 0;
    std::u16string text;
    std::u16string key;
};

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
            return parts;
        start = end + 1;
    }
}

INT ParseId(std::u16string_view text) {
    return static_cast<INT>(std::strtol(trm::ToUtf8(text).c_str(), nullptr, 10));
}

// "1;<prompt>;<id>\n<text>\n<key>;..." — the leading number and the prompt (or current option)
// carry no item; empty entries (a closing ';') are skipped.
std::vector<Keyword> ParseKeywords(std::u16string_view text) {
    std::vector<Keyword> keywords;
    const std::vector<std::u16string_view> entries = Split(text, u';');
    for (std::size_t i = 2; i < entries.size(); ++i) {
        const std::vector<std::u16string_view> fields = Split(entries[i], u'\n');
        if (fields.size() < 2)
            continue;
        keywords.push_back({ParseId(fields[0]), std::u16string(fields[1]),
                            fields.size() > 2 ? std::u16string(fields[2]) : std::u16string()});
    }
    return keywords;
}

struct PickRecordKey {
    ULONGLONG part1;
    ULONGLONG part2;
    bool operator<(const PickRecordKey& other) const {
        return part1 != other.part1 ? part1 < other.part1 : part2 < other.part2;
    }
};

// What a test or the host has set; the platform reset clears it.
struct Settings {
    std::map<PickRecordKey, PipeGeometryItem> pickRecords;
    DWORD state = 0;
};

Settings& Configured() {
    static Settings settings;
    return settings;
}

const PipeGeometryItem* PickRecordOf(const trmWorkID& id) {
    const auto found = Configured().pickRecords.find({id.part1, id.part2});
    return found == Configured().pickRecords.end() ? nullptr : &found->second;
}

ITmObject* ObjectById(const trmWorkID& id) {
    ITmDocument* document = gpTmDocManager && !id.IsNull() ? gpTmDocManager->getDocumentOf(id) : nullptr;
    return document ? document->findObject(id) : nullptr;
}

// The line of a parametric part's drawing nearest the point, where the part shows it, as a pick
// on the drawing finds it; false when the part draws no line.
bool NearestDrawnLine(const trmWorkID& id, const TmGePoint3d& point, trmGeomEnt& nearest) {
    TComQIPtr<ITmIfaceEB98CA4F> part(ObjectById(id));
    if (!part)
        return false;
    const trmGeomEntArray drawing = trm::PlacedDrawing(*part);
    double best = -1.0;
    for (INT i = 0; i < drawing.GetSize(); ++i) {
        const TmGeLineSeg3d* line = drawing.GetData()[i].AsLineSeg();
        if (!line)
            continue;
        const double distance = line->closestPointTo(point).distanceTo(point);
        if (best >= 0.0 && distance >= best)
            continue;
        nearest = drawing.GetData()[i];
        best = distance;
    }
    return best >= 0.0;
}

// The body of a part of a document; none for any other object.
std::vector<trm::detail::SceneBody> BodiesOf(const trmWorkID& id) {
    TComQIPtr<ITmIfaceEB98CA4F> part(ObjectById(id));
    ITmDocument* document = part ? gpTmDocManager->getDocumentOf(id) : nullptr;
    return document ? trm::detail::PartBodiesIn(*document, *part) : std::vector<trm::detail::SceneBody>();
}

// The line of the part's axis sketch nearest the point: where the part draws nothing of its own,
// its sketch (port axes, tube ends) stands for the straight edges and work axes a person picks.
bool NearestSketchLine(const trmWorkID& id, const TmGePoint3d& point, TmGeLineSeg3d& nearest) {
    TComQIPtr<ITmIfaceEB98CA4F> part(ObjectById(id));
    if (!part || part->drawGeometry.GetSize() > 0)
        return false;
    double best = -1.0;
    for (const TmDrawnItem& item : trm::DrawingOf(*part)) {
        if (item.kind != kDrawnLine || item.points[0].isEqualTo(item.points[1]))
            continue;
        const TmGeLineSeg3d line(item.points[0], item.points[1]);
        const double distance = line.closestPointTo(point).distanceTo(point);
        if (best >= 0.0 && distance >= best)
            continue;
        best = distance;
        nearest = line;
    }
    return best >= 0.0;
}

// The planar face of a part's body nearest the point: the flat end of one of its runs (a tube's
// end, a fitting's port face), facing out of the run.
bool NearestBodyFace(const trmWorkID& id, const TmGePoint3d& point, TmGePlane& face) {
    double best = -1.0;
    auto consider = [&](const TmGePoint3d& centre, const TmGeVector3d& outward, double radius) {
        if (outward.isZeroLength())
            return;
        const TmGeVector3d normal = outward.normal();
        const TmGeVector3d off = point - centre;
        const TmGeVector3d across = off - normal * off.dotProduct(normal);
        const double beyond = std::max(across.length() - radius, 0.0);
        const double distance = std::sqrt(beyond * beyond + off.dotProduct(normal) * off.dotProduct(normal));
        if (best >= 0.0 && distance >= best)
            return;
        best = distance;
        face.set(centre, normal);
    };
    for (const trm::detail::SceneBody& body : BodiesOf(id)) {
        const std::size_t n = body.path.size();
        if (n < 2)
            continue;
        consider(body.path[0], body.path[0] - body.path[1], body.diameter / 2);
        consider(body.path[n - 1], body.path[n - 1] - body.path[n - 2], body.diameter / 2);
    }
    return best >= 0.0;
}

// The straight run of a part's body nearest the point, as a pick on a 3D part finds the face
// of its body: a cylinder from the run's start along it at the body's radius; false for a part
// without a body.
bool NearestBodyRun(const trmWorkID& id, const TmGePoint3d& point, trmCylinder& run) {
    double best = -1.0;
    for (const trm::detail::SceneBody& body : BodiesOf(id)) {
        for (std::size_t i = 0; i + 1 < body.path.size(); ++i) {
            const TmGePoint3d& start = body.path[i];
            const TmGeVector3d along = body.path[i + 1] - start;
            if (along.length() <= 0.0)
                continue;
            const TmGeLineSeg3d axis(start, body.path[i + 1]);
            const double distance = axis.closestPointTo(point).distanceTo(point);
            if (best >= 0.0 && distance >= best)
                continue;
            best = distance;
            run.setData(start, along.normal(), body.diameter / 2, along.length());
        }
    }
    return best >= 0.0;
}

// ---------------------------------------------------------------------------------------------

class InputView final : public ITmInputView {
public:
    TmGeVector3d getViewDirection() override { return direction; }

    TmGeVector3d direction{0, 0, -1};
};

class TmMonitor final : public ITmDrawContext {
public:
    // The platform's monitor is never freed; a monitor hosting an entity goes with its last
    // reference.
    explicit TmMonitor(bool counted) : m_counted(counted) {}
    ~TmMonitor() {
        if (m_entity && m_entity->monitor() == static_cast<IUnknown*>(this))
            m_entity->setMonitor(nullptr);
    }

    void Host(ITmEntity* entity) {
        m_entity = entity;
        entity->setMonitor(this);
    }

    void Reset() {
        m_sink = nullptr;
        m_options = PipeEndFlags();
        m_contextObjects.clear();
        m_excluded.clear();
        m_keywords.clear();
        m_keywordText.clear();
        m_pickRecord = nullptr;
        m_lastKeyword = -1;
        m_lastAccept = 1;
        m_picked = trmWorkID();
    }

    // IUnknown (shared by both views)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IEntityMonitor && iid != IID_ITmDrawContext)
            return AskEntity(iid, object);
        *object = static_cast<ITmDrawContext*>(this);
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refCount); }

    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = --m_refCount;
        if (count == 0 && m_counted)
            delete this;
        return static_cast<ULONG>(count);
    }

    // IEntityMonitor
    HRESULT setSink(IUniEntMonitorSink* sink, const PipeEndFlags* options) override {
        m_sink = sink;
        m_options = options ? *options : PipeEndFlags();
        Log(std::string("setSink ") + (sink ? "sink" : "null") +
            (options ? " options " + std::to_string(options->flag1) : std::string(" no options")));
        return S_OK;
    }

    HRESULT setContextObjects(const trmWorkIDArray& ids) override {
        m_contextObjects.assign(ids.GetData(), ids.GetData() + ids.GetSize());
        Log("setContextObjects " + std::to_string(ids.GetSize()));
        return S_OK;
    }

    INT getInput(LPCWSTR prompt, DWORD filter, PipeGeometryItem* input, INT option, INT* kind) override {
        Log("getInput " + Quoted(prompt) + " " + Hex(filter) + " " + std::to_string(option));
        PipeGeometryItem own;
        m_filter = filter;
        const End end = Wait(prompt, input ? *input : own, false);
        m_filter = 0;
        const INT result = InputResult(end);
        if (kind)
            *kind = InputKind(end);
        Log("getInput -> " + std::to_string(result));
        return result;
    }

    HRESULT cancelInput() override {
        Log("cancelInput");
        if (m_waits.empty())
            return S_FALSE;
        *m_waits.back() = true;
        return S_OK;
    }

    HRESULT setKeywords(INT flags, LPCWSTR text) override {
        m_keywordText = text ? text : u"";
        m_keywords = ParseKeywords(m_keywordText);
        Log("setKeywords " + std::to_string(flags) + " " + Quoted(text));
        return S_OK;
    }

    HRESULT refresh() override {
        ITmEntityPart* part = m_entity ? m_entity->entityPart() : nullptr;
        Log(std::string("refresh") + (part ? "" : " (no entity)"));
        return part ? part->refresh() : S_FALSE;
    }

    ITmObject* getPickedObject() override {
        ITmObject* object = ObjectById(m_picked);
        Log(std::string("getPickedObject -> ") + (object ? "object" : "none"));
        return object;
    }

    // ITmDrawContext
    HRESULT setMonitor(IUniEntMonitorSink* sink, SpcPickContext* record) override {
        m_sink = sink;
        m_pickRecord = record;
        Log(std::string("setMonitor ") + (sink ? "sink" : "null"));
        return S_OK;
    }

    HRESULT setExcludedIds(const TrmHashsetEx<trmWorkID>& ids) override {
        m_excluded.clear();
        TrmPosition position = ids.GetStartPosition();
        while (position) {
            trmWorkID* key = nullptr;
            trmWorkID* value = nullptr;
            ids.GetNextAssoc(position, key, value);
            m_excluded.push_back(*key);
        }
        Log("setExcludedIds " + std::to_string(m_excluded.size()));
        return S_OK;
    }

    INT getPoint(LPCWSTR prompt, INT flags, SpcPickContext* record, INT, INT) override {
        Log("getPoint " + Quoted(prompt) + " " + std::to_string(flags));
        PipeGeometryItem input;
        const End end = Wait(prompt, input, true);
        const INT result = end == End::Keyword ? kTmKeywordTyped : InputResult(end);
        if (record)
            FillPickContext(*record, input, end == End::Pick, result);
        Log("getPoint -> " + (end == End::Keyword ? Hex(kTmKeywordTyped) : std::to_string(result)));
        return result;
    }

    INT getKeyword() override {
        Log("getKeyword -> " + std::to_string(m_lastKeyword));
        return m_lastKeyword;
    }

    bool testState(DWORD bits) override {
        const bool set = (Configured().state & bits) != 0;
        Log("testState " + std::to_string(bits) + " -> " + (set ? "1" : "0"));
        return set;
    }

    const std::vector<trmWorkID>& ContextObjects() const { return m_contextObjects; }
    const std::u16string& KeywordText() const { return m_keywordText; }
    BYTE LastAccept() const { return m_lastAccept; }

private:
    enum class End { Pick, Enter, Esc, Stopped, Keyword, Aborted };

    static INT InputResult(End end) {
        switch (end) {
        case End::Pick: return kTmInputPicked;
        case End::Enter: return kTmInputFinished;
        case End::Esc: return kTmInputCancelled;
        case End::Aborted: return kTmInputAborted;
        default: return kTmInputStopped;
        }
    }

    static INT InputKind(End end) {
        switch (end) {
        case End::Pick: return kTmInputPick;
        case End::Enter: return kTmInputEnter;
        case End::Esc: return kTmInputEsc;
        default: return 0;
        }
    }

    // The wait itself: asks the driver until a pick, Enter, Esc, a stop, the driver giving up (or,
    // for getPoint, a keyword) ends it. Moves, keywords and typed values go to the sink on the way.
    End Wait(LPCWSTR prompt, PipeGeometryItem& input, bool keywordEnds) {
        bool stopped = false;
        m_waits.push_back(&stopped);
        const End end = Answer(prompt ? prompt : u"", input, keywordEnds, stopped);
        m_waits.pop_back();
        return end;
    }

    End Answer(std::u16string_view prompt, PipeGeometryItem& input, bool keywordEnds, const bool& stopped) {
        trm::IUserDriver& driver = trm::GetUserDriver();
        for (;;) {
            trm::PumpWaitMessages();
            if (stopped)
                return End::Stopped;
            const MonitorAnswer answer = driver.MonitorInput({std::u16string(prompt), KeywordNames()});
            m_view.direction = TmGeVector3d(answer.viewX, answer.viewY, answer.viewZ);
            input.view = &m_view;
            switch (answer.kind) {
            case MonitorAnswer::Kind::Pumped:
                continue;
            case MonitorAnswer::Kind::Move:
                if (Hover(answer, input))
                    Track(input);
                continue;
            case MonitorAnswer::Kind::Point:
                Log("pick " + PointText({answer.x, answer.y, answer.z}));
                FillPoint(input, {answer.x, answer.y, answer.z}, kTrmGeomPoint);
                m_picked = trmWorkID();
                Track(input);
                return End::Pick;
            case MonitorAnswer::Kind::Object:
                if (!PickObject(answer, input))
                    continue;
                Track(input);
                return End::Pick;
            case MonitorAnswer::Kind::Keyword:
                TellKeyword(answer.text);
                if (keywordEnds)
                    return End::Keyword;
                continue;
            case MonitorAnswer::Kind::Value:
                TellKeyword(-1, answer.text);
                continue;
            case MonitorAnswer::Kind::Enter:
                Log("enter");
                return End::Enter;
            case MonitorAnswer::Kind::Esc:
                Log("esc");
                return End::Esc;
            case MonitorAnswer::Kind::Gone:
                Log("given up");
                return End::Aborted;
            }
        }
    }

    // "pick object N": the N-th object of the active document at the point given (the origin
    // when none was). An excluded object gives only its point.
    bool PickObject(const MonitorAnswer& answer, PipeGeometryItem& input) {
        const trmWorkID id = ObjectUnder(answer, "pick");
        if (id.IsNull())
            return false;
        const TmGePoint3d point(answer.x, answer.y, answer.z);
        if (IsExcluded(id)) {
            FillPoint(input, point, kTrmGeomPoint);
            m_picked = trmWorkID();
            return true;
        }
        FillObject(input, point, id, m_filter);
        m_picked = id;
        return true;
    }

    // A move, over the N-th object of the active document when the answer names one ("last" and
    // "last-N" are below 0; an excluded object is not seen).
    bool Hover(const MonitorAnswer& answer, PipeGeometryItem& input) {
        const TmGePoint3d point(answer.x, answer.y, answer.z);
        if (answer.object == 0) {
            Log("move " + PointText(point));
            FillPoint(input, point, kTrmGeomNone);
            return true;
        }
        const trmWorkID id = ObjectUnder(answer, "move");
        if (id.IsNull())
            return false;
        if (IsExcluded(id))
            FillPoint(input, point, kTrmGeomNone);
        else
            FillObject(input, point, id, m_filter);
        return true;
    }

    // The id of the object an answer names, logged with the verb; null (a failure reported to
    // the driver) when the active document has no such object.
    trmWorkID ObjectUnder(const MonitorAnswer& answer, const std::string& verb) {
        ITmObject* object = trm::AnsweredObject(answer, verb);
        if (!object)
            return trmWorkID();
        const trmWorkID id = object->getWorkID();
        Log(AnswerObjectText(answer, verb) + (IsExcluded(id) ? " (excluded) " : " ") +
            PointText({answer.x, answer.y, answer.z}));
        return id;
    }

    bool IsExcluded(const trmWorkID& id) const {
        for (const trmWorkID& excluded : m_excluded) {
            if (excluded == id)
                return true;
        }
        return false;
    }

    static void FillPoint(PipeGeometryItem& input, const TmGePoint3d& point, INT kind) {
        input.kind = kind;
        if (kind == kTrmGeomPoint)
            input.geometry.SetPoint(point);
        else
            input.geometry.Destroy();
        input.objectId = trmWorkID();
        input.secondId = trmWorkID();
        input.pickPoint = point;
        input.cursorPoint = point;
    }

    // What the object presents: the record set for it, else the first entity of a display item
    // appended to the document, else the line of a part's drawing nearest the point; asked for
    // a plane, the planar face of a part's body nearest it, asked for a line, the line of its
    // sketch nearest it; else the run of a part's body nearest it, else nothing known (kind 0).
    // A line comes with its direction and a face with its plane, as the platform reports them.
    static void FillObject(PipeGeometryItem& input, const TmGePoint3d& point, const trmWorkID& id, DWORD filter) {
        TComQIPtr<ITmTempDisplayItem> item(ObjectById(id));
        const trmGeomEntArray* shown = item ? item->getGeometry(false) : nullptr;
        TmGePlane face;
        TmGeLineSeg3d edge;
        trmGeomEnt drawnLine;
        if (const PipeGeometryItem* record = PickRecordOf(id)) {
            input.kind = record->kind;
            input.geometry = record->geometry;
            input.secondId = record->secondId;
            input.vector1 = record->vector1;
            input.vector2 = record->vector2;
            input.plane = record->plane;
            input.param = record->param;
            input.flag = record->flag;
        } else if (shown && shown->GetSize() > 0) {
            input.kind = shown->GetData()[0].kind;
            input.geometry = shown->GetData()[0];
            input.secondId = trmWorkID();
        } else if (NearestDrawnLine(id, point, drawnLine)) {
            input.kind = drawnLine.kind;
            input.geometry = drawnLine;
            input.secondId = trmWorkID();
            if (filter == kTrmGeomLineSeg)
                input.vector1 = drawnLine.AsLineSeg()->direction();
        } else if (filter == kTrmGeomPlane && NearestBodyFace(id, point, face)) {
            input.kind = kTrmGeomPlane;
            input.geometry.Create(kTrmGeomPlane);
            *input.geometry.AsPlane() = face;
            input.plane = face;
            input.secondId = trmWorkID();
        } else if (filter == kTrmGeomLineSeg && NearestSketchLine(id, point, edge)) {
            input.kind = kTrmGeomLineSeg;
            input.geometry.SetLineSeg(edge);
            input.vector1 = edge.direction();
            input.secondId = trmWorkID();
        } else if (trmCylinder run; NearestBodyRun(id, point, run)) {
            input.kind = kTrmGeomCylinder;
            input.geometry.Create(kTrmGeomCylinder);
            if (trmCylinder* face = input.geometry.AsCylinder())
                *face = run;
            input.secondId = trmWorkID();
        } else {
            input.kind = kTrmGeomNone;
            input.geometry.Destroy();
            input.secondId = trmWorkID();
        }
        input.objectId = id;
        input.pickPoint = point;
        input.cursorPoint = point;
    }

    // Slot 1 of the sink, with the accept byte set; the draw context's record follows the input.
    void Track(PipeGeometryItem& input) {
        if (m_pickRecord)
            FillPickContext(*m_pickRecord, input, false, 0);
        BYTE accept = 1;
        if (m_sink)
            m_sink->OnMonitorInput(&input, &accept, nullptr);
        m_lastAccept = accept;
    }

    // A keyword by its text or key: the item's id and text, as the menu spells them.
    void TellKeyword(const std::u16string& typed) {
        for (const Keyword& keyword : m_keywords) {
            if (lstrcmpiW(keyword.text.c_str(), typed.c_str()) == 0 || lstrcmpiW(keyword.key.c_str(), typed.c_str()) == 0)
                return TellKeyword(keyword.id, keyword.text);
        }
        TellKeyword(-1, typed);
    }

    // Slot 3 of the sink: the item id of a keyword, -1 with a typed value.
    void TellKeyword(INT id, const std::u16string& text) {
        Log((id == -1 ? "type " : "keyword " + std::to_string(id) + " ") + Quoted(text.c_str()));
        m_lastKeyword = id;
        if (m_sink)
            m_sink->onKeyword(id, text.c_str());
    }

    std::vector<std::u16string> KeywordNames() const {
        std::vector<std::u16string> names;
        for (const Keyword& keyword : m_keywords) {
            names.push_back(keyword.text);
            if (!keyword.key.empty() && keyword.key != keyword.text)
                names.push_back(keyword.key);
        }
        return names;
    }

    static void FillPickContext(SpcPickContext& record, const PipeGeometryItem& input, bool delivered, INT result) {
        record.result = result;
        record.pointDelivered = delivered ? 1 : 0;
        record.cursorPoint = input.cursorPoint;
        record.objectId = input.objectId;
        if (delivered)
            record.point = input.pickPoint;
    }

    HRESULT AskEntity(REFIID iid, void** object) {
        if (!m_entity || m_asking)
            return E_NOINTERFACE;
        m_asking = true;
        const HRESULT result = m_entity->QueryInterface(iid, object);
        m_asking = false;
        return result;
    }

    bool m_counted;
    LONG m_refCount = 1;
    TComPtr<ITmEntity> m_entity;
    bool m_asking = false;
    IUniEntMonitorSink* m_sink = nullptr;
    PipeEndFlags m_options;
    std::vector<trmWorkID> m_contextObjects;
    std::vector<trmWorkID> m_excluded;
    std::vector<Keyword> m_keywords;
    std::u16string m_keywordText;
    SpcPickContext* m_pickRecord = nullptr;
    INT m_lastKeyword = -1;
    BYTE m_lastAccept = 1;
    trmWorkID m_picked;
    // What the current getInput asks for (its filter): 0 while no filter is given.
    DWORD m_filter = 0;
    std::vector<bool*> m_waits;
    InputView m_view;
};

TmMonitor& PlatformMonitor() {
    static TmMonitor monitor(false);
    return monitor;
}

const bool gResetHookAdded = [] {
    trm::AddResetHook([] {
        PlatformMonitor().Reset();
        Configured() = Settings();
    });
    return true;
}();

}  // namespace

ITmDrawContext* trmPlatformDrawContext() {
    return &PlatformMonitor();
}

HRESULT trmCreateEntityMonitor(ITmEntity* entity, IEntityMonitor** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!entity)
        return E_POINTER;
    auto* monitor = new TmMonitor(true);
    monitor->Host(entity);
    *out = monitor;
    Log("createEntityMonitor");
    return S_OK;
}

namespace trm {

// As in the host's own loop, the framework's windows see each message first, so that a
// modeless dialog's keys reach it while a command waits.
void PumpWaitMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(nullptr, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

ITmObject* AnsweredObject(const MonitorAnswer& answer, const std::string& verb) {
    ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
    ITmObject* object = document ? document->objectByNumber(answer.object) : nullptr;
    if (!object)
        GetUserDriver().ReportFailure(AnswerObjectText(answer, verb) + (PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN
                                                                            ? ": в активном документе нет такого объекта"
                                                                            : ": the active document has no such object"));
    return object;
}

void SetPickRecord(const trmWorkID& id, const PipeGeometryItem& record) {
    PipeGeometryItem& held = Configured().pickRecords[{id.part1, id.part2}];
    held.kind = record.kind;
    held.geometry = record.geometry;
    held.secondId = record.secondId;
    held.vector1 = record.vector1;
    held.vector2 = record.vector2;
    held.plane = record.plane;
    held.param = record.param;
    held.flag = record.flag;
}

void SetMonitorState(DWORD state) {
    Configured().state = state;
}

const std::vector<trmWorkID>& MonitorContextObjects() {
    return PlatformMonitor().ContextObjects();
}

std::u16string MonitorKeywords() {
    return PlatformMonitor().KeywordText();
}

BYTE MonitorLastAccept() {
    return PlatformMonitor().LastAccept();
}

}  // namespace trm
