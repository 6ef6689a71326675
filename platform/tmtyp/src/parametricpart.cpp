// The parametric library part, recorded.
#include "tmtyp/parametricpart.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/document.h"
#include "tmtyp/events.h"
#include "tmtyp/notificator.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/partscript.h"
#include "tmtyp/parttransform.h"
#include "tmtyp/stream.h"
#include "blockread.h"
#include "partsketch.h"
#include "trmparser/script.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

using trm::detail::ReadCount;
using trm::detail::ReadVersionBlock;

constexpr WORD kPartVersion = 1;

void Log(const std::string& text) {
    trm::LogEvent("part", text);
}

std::string Utf8(LPCWSTR text) {
    return text ? trm::ToUtf8(text) : std::string("null");
}

std::string KeyText(double key) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &key, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "%016llX", bits);
    return text;
}

std::map<std::u16string, TmPartBehaviour>& Behaviours() {
    static std::map<std::u16string, TmPartBehaviour> behaviours;
    return behaviours;
}

using ScriptProgram = std::shared_ptr<const trm::script::Program>;

// The handlers of each element's script, read once per element (and again only when the
// element's script text changed).
struct ElementScript {
    std::u16string text;
    ScriptProgram program;
};

std::map<double, ElementScript>& ElementScripts() {
    static std::map<double, ElementScript> scripts;
    return scripts;
}

// What the declarations of each element's script read, kept as its handlers are (and read again
// only when the text changed): a route build makes thousands of tubes of one element.
struct ElementDeclarations {
    std::u16string text;
    bool read = false;
    TmParamList parameters;
    TrmStringW behaviour;
};

std::map<double, ElementDeclarations>& DeclaredScripts() {
    static std::map<double, ElementDeclarations> declared;
    return declared;
}

// The parameters and behaviour the element's script declares; false when they cannot be read.
bool ReadDeclarations(double key, const TrmStringW& script, TmParamList& parameters, TrmStringW& behaviour) {
    const auto found = DeclaredScripts().find(key);
    ElementDeclarations* cached = found != DeclaredScripts().end() ? &found->second : nullptr;
    if (!cached || cached->text != script.GetString()) {
        cached = &DeclaredScripts()[key];
        *cached = ElementDeclarations();
        cached->text = script.GetString();
        cached->read = trm::ParsePartScript(script, cached->parameters, cached->behaviour);
    }
    if (!cached->read)
        return false;
    parameters.items = cached->parameters.items;
    behaviour = cached->behaviour;
    return true;
}

// Events the platform raises itself (the part regenerated, a part it is linked to moved) come
// while nobody waits at a prompt: their script errors go to the notification list.
bool RaisedByPlatform(std::u16string_view event) {
    return event == u"regenerate" || event == u"link";
}

// The script errors already reported, by their text (which names the element).
std::set<std::u16string>& ReportedErrors() {
    static std::set<std::u16string> reported;
    return reported;
}

// A script that cannot be read or run is the user's to mend: the message names the element,
// the line and the column. Each error is reported once, not again at every event it stops (a
// part regenerates many times in one command); a person's own action shows it in a message,
// an event of the platform's own posts it to the notification list.
void ShowScriptError(const TrmStringW& element, double key, const trm::script::ScriptError& error,
                     bool raisedByPlatform = false) {
    std::u16string text = u"Part script of \"" + std::u16string(element.GetString()) + u"\" (" +
                          trm::FromUtf8(KeyText(key)) + u")";
    if (error.line > 0)
        text += u", line " + trm::FromUtf8(std::to_string(error.line)) + u", column " +
                trm::FromUtf8(std::to_string(error.column));
    text += u": " + error.message;
    if (!ReportedErrors().insert(text).second)
        return;
    Log("scriptError " + trm::ToUtf8(text));
    if (raisedByPlatform) {
        if (gpTmNotificator)
            gpTmNotificator->notify(text.c_str(), kNotifyError, 0, nullptr, 0);
        return;
    }
    if (gpTmContext)
        gpTmContext->showMessage(text.c_str(), MB_ICONERROR);
}

// The handlers of the element's script; null with the error shown when it cannot be read.
ScriptProgram ReadElementScript(double key, const TrmStringW& element, const TrmStringW& script) {
    ElementScript& cached = ElementScripts()[key];
    if (cached.program && cached.text == script.GetString())
        return cached.program;
    auto program = std::make_shared<trm::script::Program>();
    trm::script::ScriptError error;
    if (!trm::script::ParseScript(script.GetString(), *program, error)) {
        ElementScripts().erase(key);
        ShowScriptError(element, key, error);
        return nullptr;
    }
    cached = {script.GetString(), program};
    return program;
}

// Whether the host is of the DWG type (kind 1, flavour 0x1000 or 0x4000), as scripts test it
// for the functions that only such hosts register.
bool IsDwgHost() {
    if (!gpTmContext || gpTmContext->getHostKind() != 1)
        return false;
    const LONG flavour = gpTmContext->getHostFlavour();
    return flavour == 0x1000 || flavour == 0x4000;
}

// A running handler's names: the event's list first (the values proposed), then the part's
// parameters, then "HostIsDWG" (1 on DWG-type hosts, else 0).
class PartScriptItems final : public trm::script::IScriptItems {
public:
    PartScriptItems(TmParamList& parameters, TmParamList* list) : m_parameters(parameters), m_list(list) {
        m_host.SetName(u"HostIsDWG");
        m_host.SetDouble(IsDwgHost() ? 1 : 0);
    }

    TmParamItem* Find(std::u16string_view name) override {
        const std::u16string key(name);
        INT index = -1;
        if (m_list && m_list->FindIndex(index, key.c_str()))
            return &m_list->items.ElementAt(index);
        if (m_parameters.FindIndex(index, key.c_str()))
            return &m_parameters.items.ElementAt(index);
        return name == u"HostIsDWG" ? &m_host : nullptr;
    }

    void Assign(std::u16string_view name, double value) override {
        if (TmParamItem* item = Find(name)) {
            item->SetDouble(value);
            return;
        }
        TmParamItem item;
        item.SetName(std::u16string(name).c_str());
        item.SetDouble(value);
        m_parameters.Add(item);
    }

private:
    TmParamList& m_parameters;
    TmParamList* m_list;
    TmParamItem m_host;
};

bool ReadNumbers(const std::vector<TrmStringW>& words, size_t first, size_t count, double* values) {
    if (words.size() != first + count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!words[first + i].IsNumeric())
            return false;
        values[i] = words[first + i].ToDouble();
    }
    return true;
}

// One statement into `item`; false when it cannot be read.
bool ParseStatement(const TrmStringW& line, TmParamItem& item, TrmStringW& behaviour, bool& isBehaviour) {
    const std::vector<TrmStringW> words = line.Split(u" \t");
    isBehaviour = false;
    if (words.size() < 2)
        return false;
    const TrmStringW& kind = words[0];
    if (kind == u"event") {
        isBehaviour = words.size() == 2;
        behaviour = words[1];
        return isBehaviour;
    }
    item = TmParamItem();
    item.SetName(words[1]);
    double values[6] = {};
    if (kind == u"number" && ReadNumbers(words, 2, 1, values)) {
        item.SetDouble(values[0]);
        return true;
    }
    if (kind == u"text") {
        // The text runs from after the name to the end of the line, blanks included.
        const std::u16string whole(line.GetString());
        const size_t nameAt = whole.find(words[1].GetString(), whole.find(kind.GetString()) + kind.GetLength());
        const size_t textAt = whole.find_first_not_of(u" \t", nameAt + words[1].GetLength());
        item.SetText(textAt == std::u16string::npos ? TrmStringW() : TrmStringW(whole.substr(textAt).c_str()));
        return true;
    }
    if ((kind == u"point" || kind == u"vector") && ReadNumbers(words, 2, 3, values)) {
        if (kind == u"point") {
            item.SetPoint(TmGePoint3d(values[0], values[1], values[2]));
        } else {
            item.vector = TmGeVector3d(values[0], values[1], values[2]);
            item.kind = kTmParamVector;
        }
        return true;
    }
    if (kind == u"workpoint" && ReadNumbers(words, 2, 6, values)) {
        item.point = TmGePoint3d(values[0], values[1], values[2]);
        item.vector = TmGeVector3d(values[3], values[4], values[5]);
        item.kind = kTmParamPointVector;
        return true;
    }
    return false;
}

HRESULT WriteList(ITrmStream* stream, const TmParamList& list) {
    HRESULT result = stream->writeString(list.listName);
    if (SUCCEEDED(result))
        result = stream->writeInt(list.items.GetSize());
    for (INT i = 0; SUCCEEDED(result) && i < list.items.GetSize(); ++i) {
        const TmParamItem& item = list.items.ElementAt(i);
        result = stream->writeString(item.name);
        if (SUCCEEDED(result))
            result = stream->writeInt(item.kind);
        if (SUCCEEDED(result))
            result = stream->writePoint(item.point);
        if (SUCCEEDED(result))
            result = stream->writeVector(item.vector);
        if (SUCCEEDED(result))
            result = stream->writeDouble(item.number);
        if (SUCCEEDED(result))
            result = stream->writeString(item.text);
        if (SUCCEEDED(result))
            result = stream->writeInt(item.extra);
    }
    return result;
}

template <class Stream>
HRESULT ReadItem(Stream* stream, TmParamItem& item) {
    HRESULT result = stream->readString(item.name);
    if (SUCCEEDED(result))
        result = stream->readInt(item.kind);
    if (SUCCEEDED(result))
        result = stream->readPoint(item.point);
    if (SUCCEEDED(result))
        result = stream->readVector(item.vector);
    if (SUCCEEDED(result))
        result = stream->readDouble(item.number);
    if (SUCCEEDED(result))
        result = stream->readString(item.text);
    if (SUCCEEDED(result))
        result = stream->readInt(item.extra);
    return result;
}

// The fewest bytes an item takes: its two texts empty.
constexpr std::size_t kItemBytes = 2 * sizeof(UINT) + 2 * sizeof(INT) + 7 * sizeof(double);

// The platform's own stream is read without virtual calls, and its items straight into the
// list, whose size the count gives once it is known to fit in what the stream holds.
HRESULT ReadItems(TrmMemStream* stream, INT count, TmParamList& list) {
    if (static_cast<std::size_t>(count) > stream->Remaining() / kItemBytes)
        return STG_E_READFAULT;
    list.items.SetSize(count);
    for (INT i = 0; i < count; ++i) {
        if (HRESULT result = ReadItem(stream, list.items.GetData()[i]); FAILED(result)) {
            list.items.SetSize(i);
            return result;
        }
    }
    return S_OK;
}

HRESULT ReadItems(ITrmStream* stream, INT count, TmParamList& list) {
    HRESULT result = S_OK;
    for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
        TmParamItem item;
        result = ReadItem(stream, item);
        if (SUCCEEDED(result))
            list.Add(item);
    }
    return result;
}

HRESULT ReadList(ITrmStream* stream, TmParamList& list) {
    INT count = 0;
    HRESULT result = stream->readString(list.listName);
    if (SUCCEEDED(result))
        result = ReadCount(stream, count);
    list.items.RemoveAll();
    if (FAILED(result))
        return result;
    if (TrmMemStream* own = TrmMemStream::Of(stream))
        return ReadItems(own, count, list);
    return ReadItems(stream, count, list);
}

// The values of the list's items whose names the target has.
void TakeKnownValues(TmParamList& target, const TmParamList& source) {
    for (INT i = 0; i < source.items.GetSize(); ++i) {
        const TmParamItem& item = source.items.ElementAt(i);
        if (INT index = -1; target.FindIndex(index, item.name))
            target.items.ElementAt(index) = item;
    }
}

class TmParametricPart final : public ITmIface00000012, public ITmIface00000002, public ITmNamedObject {
public:
    explicit TmParametricPart(const CLSID& classId = CLSID_TmParametricPart) : m_classId(classId) {
        addInterface(IID_ITmIfaceEB98CA4F, static_cast<ITmIfaceEB98CA4F*>(this));
        addInterface(IID_ITmIface00000002, static_cast<ITmIface00000002*>(this));
        addInterface(IID_ITmNamedObject, static_cast<ITmNamedObject*>(this));
        if (classId == CLSID_TmSubAssemblyHolder)
            addInterface(IID_ITmIface00000012, static_cast<ITmIface00000012*>(this));
    }

    const CLSID* getClassID() override { return &m_classId; }

    HRESULT setPointProperty(INT id, const TmGePoint3d& point) override {
        Log("setPointProperty " + std::to_string(id));
        if (id != kPartPropertyOrigin)
            return E_INVALIDARG;
        origin = point;
        return S_OK;
    }

    HRESULT getPointProperty(INT id, TmGePoint3d& point) override {
        if (id != kPartPropertyOrigin)
            return E_INVALIDARG;
        point = origin;
        return S_OK;
    }

    DWORD getFlags() override { return objectFlags(); }

    HRESULT addDependent(const trmWorkID& leader, INT kind) override {
        Log("addDependent " + std::to_string(kind));
        return platformPart() ? platformPart()->addDependent(leader, kind) : E_UNEXPECTED;
    }

    HRESULT removeDependent(const trmWorkID& leader, INT kind) override {
        Log("removeDependent " + std::to_string(kind));
        return platformPart() ? platformPart()->removeDependent(leader, kind) : E_UNEXPECTED;
    }

    HRESULT getParameters(TmParamList& list, INT mode) override {
        Log("getParameters " + std::to_string(mode));
        list = parameters;
        return S_OK;
    }

    HRESULT setElementKey(double key) override {
        Log("setElementKey " + KeyText(key));
        IDBElement* element = Element(key);
        if (!element) {
            elementKey = key;
            m_script.reset();
            return E_FAIL;
        }
        const HRESULT result = TakeElement(key, *element);
        element->Release();
        return result;
    }

    // The script's handler of the event answers it; without one the behaviour does.
    HRESULT fireEvent(LPCWSTR event, TmParamList* list) override {
        Log("fireEvent " + Utf8(event));
        if (!event)
            return E_INVALIDARG;
        HRESULT result = RunScript(event, list);
        if (result == S_FALSE)
            result = RunBehaviour(event, list);
        if (result != S_FALSE)
            return result;
        if (list && std::u16string_view(event) == u"OnChangeParameters")
            TakeKnownValues(parameters, *list);
        return S_OK;
    }

    // An object the part links to leaving its document is told to the behaviour ("LinkErased",
    // its id as "strLink"), while the object can still be read: the part may say what it stops
    // taking without it.
    HRESULT OnLinkedObjectEvent(ITmObject* object, INT kind) override {
        if (kind != kLinkedObjectErased || !object)
            return S_OK;
        TmParamList erased;
        TmParamItem link;
        link.name = u"strLink";
        link.SetText(object->getWorkID().ToString());
        erased.Add(link);
        RunBehaviour(u"LinkErased", &erased);
        return S_OK;
    }

    HRESULT linkTo(const trmWorkIDArray& ids, INT flag, TmParamList* params) override {
        std::string names;
        for (INT i = 0; params && i < params->items.GetSize(); ++i)
            names.append(" ").append(Utf8(params->items.ElementAt(i).name));
        Log("linkTo " + std::to_string(ids.GetSize()) + " " + std::to_string(flag) + names);
        const bool placed = params && ids.GetSize() == 1 &&
                            (LinkAtEnd(ids.ElementAt(0), *params) || LinkAtStart(ids.ElementAt(0), *params));
        for (INT i = 0; !placed && i < ids.GetSize(); ++i)
            Link(ids.ElementAt(i));
        if (params && ids.GetSize() == 1)
            RecordPort(ids.ElementAt(0), *params);
        return S_OK;
    }

    HRESULT unlink(const trmWorkID& id) override {
        Log("unlink");
        for (INT i = 0; i < links.GetSize(); ++i) {
            if (links.ElementAt(i) == id) {
                links.RemoveAt(i);
                Depend(id, false);
                return S_OK;
            }
        }
        return S_FALSE;
    }

    HRESULT setParameters(const TmParamList& list, INT mode) override {
        Log("setParameters " + std::to_string(list.items.GetSize()) + " " + std::to_string(mode));
        TmParamList proposed(list);
        const HRESULT asked = RunBehaviour(u"SetParameters", &proposed);
        if (FAILED(asked))
            return asked;
        TakeKnownValues(parameters, proposed);
        return S_OK;
    }

    HRESULT releaseConnections() override {
        Log("releaseConnections");
        while (links.GetSize() > 0) {
            const trmWorkID id = links.ElementAt(links.GetSize() - 1);
            links.RemoveAt(links.GetSize() - 1);
            Depend(id, false);
        }
        return S_OK;
    }

    HRESULT getLinkedIds(trmWorkIDArray& ids) override {
        ids = links;
        return S_OK;
    }

    HRESULT setLinkedIds(const trmWorkIDArray& ids) override {
        Log("setLinkedIds " + std::to_string(ids.GetSize()));
        const trmWorkIDArray old = links;
        links.RemoveAll();
        for (INT i = 0; i < old.GetSize(); ++i)
            Depend(old.ElementAt(i), false);
        for (INT i = 0; i < ids.GetSize(); ++i)
            Link(ids.ElementAt(i));
        return S_OK;
    }

    HRESULT setParam(const TmParamItem& item) override {
        Log("setParam " + Utf8(item.name));
        if (item.name.IsEmpty())
            return E_INVALIDARG;
        if (!parameters.SetItem(item.name, item))
            parameters.Add(item);
        return S_OK;
    }

    HRESULT callFunction(LPCWSTR function, INT argument) override {
        Log("callFunction " + Utf8(function) + " " + std::to_string(argument));
        if (!function)
            return E_INVALIDARG;
        const HRESULT result = RunBehaviour(function, nullptr);
        if (result != S_FALSE)
            return result;
        if (std::u16string_view(function) == u"RemoveCalcConstraints")
            DropCalcConstraints();
        return S_OK;
    }

    HRESULT addLinks(const trmWorkIDArray& ids, INT a, INT b) override {
        Log("addLinks " + std::to_string(ids.GetSize()) + " " + std::to_string(a) + " " + std::to_string(b));
        for (INT i = 0; i < ids.GetSize(); ++i)
            Link(ids.ElementAt(i));
        return S_OK;
    }

    HRESULT getComponentIds(trmWorkIDArray& ids) override {
        ids = components;
        return S_OK;
    }

    // The hover tip of a part: the element's name.
    HRESULT getName(TrmStringW& text) override {
        text = name;
        return S_OK;
    }

    INT getParameterRow(INT query) override {
        Log("getParameterRow " + std::to_string(query));
        return query == 0 ? trm::FindParameterRow(elementKey, parameters) : -1;
    }

    // Entity side.
    // A part its behaviour drew shows that drawing, any other its axis sketch.
    HRESULT Draw(ITmGraphics* graphics) override {
        if (!graphics)
            return E_POINTER;
        if (drawGeometry.GetSize() > 0)
            return trm::DrawGeometry(graphics, trm::PlacedDrawing(*this));
        return trm::detail::DrawPartSketch(*graphics, *this);
    }

    HRESULT RefreshGeometry() override {
        Log("refresh");
        HRESULT result = RunScript(u"regenerate", nullptr);
        if (result == S_FALSE)
            result = RunBehaviour(u"Refresh", nullptr);
        return result == S_FALSE ? S_OK : result;
    }

    // The user's edit of the part (a double click): its script's "edit" handler.
    HRESULT onEdit(const TmGePoint3d&, DWORD) override {
        Log("onEdit");
        const HRESULT result = RunScript(u"edit", nullptr);
        return result == S_FALSE ? E_NOTIMPL : result;
    }

    HRESULT GetGripPoints(TrmArray<TmGePoint3d>& points, INT) override {
        points = gripPoints;
        return S_OK;
    }

    // A dragged grip: the script's "grip" handler once per grip, with the grip's index in
    // "rGrip" and the drag in "vecGrip".
    HRESULT MoveGripPoints(const TrmArray<INT>& indexes, const TmGeVector3d& offset) override {
        Log("moveGripPoints " + std::to_string(indexes.GetSize()));
        for (INT i = 0; i < indexes.GetSize(); ++i) {
            TmParamList grip;
            TmParamItem item;
            item.SetName(u"rGrip");
            item.SetDouble(indexes.GetAt(i));
            grip.Add(item);
            item.SetName(u"vecGrip");
            item.vector = offset;
            item.kind = kTmParamVector;
            grip.Add(item);
            const HRESULT result = RunScript(u"grip", &grip);
            if (result == S_FALSE)
                return E_NOTIMPL;
            if (FAILED(result))
                return result;
        }
        return S_OK;
    }

    HRESULT TransformBy(const TmGeMatrix3d& matrix) override {
        Log("transformBy");
        // The behaviour is asked first, with the move: a plug-in keeps in place a part that an
        // object of its own places, or that the move would break, and has said why. A copy not
        // yet in a document is asked too.
        TmParamList move = trm::TransformList(matrix);
        if (const HRESULT asked = RunBehaviour(u"Transform", &move); FAILED(asked))
            return asked;
        origin.transformBy(matrix);
        xAxis.transformBy(matrix);
        yAxis.transformBy(matrix);
        placement = matrix * placement;
        // The grips are points of the model, not of the part's own drawing.
        for (INT i = 0; i < gripPoints.GetSize(); ++i)
            gripPoints.ElementAt(i).transformBy(matrix);
        // The work planes are the part's connection ports in the model: they move with it.
        for (INT i = 0; i < parameters.items.GetSize(); ++i) {
            TmParamItem& item = parameters.items.ElementAt(i);
            if (item.kind != kTmParamPointVector)
                continue;
            item.point.transformBy(matrix);
            item.vector.transformBy(matrix);
        }
        TellLinkedParts(matrix);
        return S_OK;
    }

    // A copy the host made hears so once it is in the document: the behaviour settles what of
    // the original's the copy keeps (a pipe's joins are the original's).
    HRESULT OnEvent(INT code) override {
        if (code != kTmEntityEventCopied)
            return E_NOTIMPL;
        Log("copied");
        const HRESULT result = RunBehaviour(u"Copied", nullptr);
        return result == S_FALSE ? S_OK : result;
    }

    HRESULT GetPropertyNames(TrmArray<TrmStringW>& names) override {
        names.RemoveAll();
        for (INT i = 0; i < parameters.items.GetSize(); ++i) {
            const TrmStringW& each = parameters.items.ElementAt(i).name;
            if (INT index = -1; parameters.FindIndex(index, each) && index == i)
                names.Add(each);
        }
        return S_OK;
    }

    HRESULT GetProperty(LPCWSTR property, TRMVariant& value) override {
        value.SetEmpty();
        TmParamItem item;
        if (!parameters.Find(property, item))
            return E_INVALIDARG;
        if (item.kind == kTmParamNumber)
            value.SetDouble(item.number);
        else if (item.kind == kTmParamText)
            value.SetText(item.text);
        else
            return E_NOTIMPL;
        return S_OK;
    }

    // Whether the part holds the proposed value after its change script ran.
    bool TakenAsProposed(const TmParamItem& proposed) const {
        TmParamItem held;
        if (!parameters.Find(proposed.name, held))
            return false;
        // Within the tolerance the part's scripts compare sizes at.
        return proposed.kind == kTmParamText ? held.text == proposed.text
                                             : std::fabs(held.number - proposed.number) <= 1e-4;
    }

    HRESULT SetProperty(LPCWSTR property, const TRMVariant& value) override {
        Log("setProperty " + Utf8(property));
        TmParamItem item;
        if (!parameters.Find(property, item))
            return E_INVALIDARG;
        if (item.kind == kTmParamNumber)
            item.SetDouble(value.ToDouble());
        else if (item.kind == kTmParamText)
            item.SetText(value.ToText());
        else
            return E_NOTIMPL;
        // A script that handles changes decides what the part takes: it reads the proposed
        // value under the property's name and writes the parameters through its functions.
        TmParamList proposed;
        proposed.Add(item);
        const HRESULT result = RunScript(u"change", &proposed);
        if (FAILED(result))
            return result;
        if (result != S_FALSE)
            return TakenAsProposed(item) ? result : kTmPropertyNotTaken;
        // Without a change handler the part's behaviour is asked, as a parameter set asks it: a
        // plug-in refuses there a value no part of its kind can have, and has said why. The
        // refusal is the part's own: it keeps its value and the grid goes on. A value the part
        // sets itself is not taken either.
        TmParamList asked;
        asked.Add(item);
        const HRESULT answer = RunBehaviour(u"SetParameters", &asked);
        if (FAILED(answer))
            return S_FALSE;
        if (answer == kTmPropertyNotTaken)
            return answer;
        parameters.SetItem(property, item);
        // Taken: the behaviour draws the part again from what it now holds.
        RunBehaviour(u"ParametersSet", &asked);
        return S_OK;
    }

    HRESULT Save(ITrmStream* stream) override {
        HRESULT result = stream->beginBlock(kPartVersion, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writeDouble(elementKey);
        if (SUCCEEDED(result))
            result = stream->writePoint(origin);
        if (SUCCEEDED(result))
            result = stream->writeVector(xAxis);
        if (SUCCEEDED(result))
            result = stream->writeVector(yAxis);
        if (SUCCEEDED(result))
            result = stream->writeUInt(flags);
        if (SUCCEEDED(result))
            result = stream->writeUInt(flags2);
        for (const TrmStringW* text : {&behaviour, &viewName, &designation, &name, &elementTexts[0], &elementTexts[1],
                                       &elementTexts[2]}) {
            if (SUCCEEDED(result))
                result = stream->writeString(*text);
        }
        if (SUCCEEDED(result))
            result = stream->writeInt(viewDirection);
        if (SUCCEEDED(result))
            result = stream->writeDouble(scaleFactor);
        for (INT row = 0; row < 4; ++row) {
            for (INT column = 0; column < 4; ++column) {
                if (SUCCEEDED(result))
                    result = stream->writeDouble(placement.entry[row][column]);
            }
        }
        if (SUCCEEDED(result))
            result = WriteList(stream, parameters);
        if (SUCCEEDED(result))
            result = WriteList(stream, stateList);
        if (SUCCEEDED(result))
            result = stream->writeWorkIDArray(links);
        if (SUCCEEDED(result))
            result = stream->writeWorkIDArray(components);
        if (SUCCEEDED(result))
            result = SaveEntries(stream);
        if (SUCCEEDED(result))
            result = stream->writeBytes(exData.GetData(), static_cast<UINT>(exData.GetSize()));
        if (SUCCEEDED(result))
            result = stream->writeInt(gripPoints.GetSize());
        for (INT i = 0; SUCCEEDED(result) && i < gripPoints.GetSize(); ++i)
            result = stream->writePoint(gripPoints.ElementAt(i));
        return SUCCEEDED(result) ? stream->endBlock() : result;
    }

    HRESULT Load(ITrmStream* stream) override {
        TmParametricPart read(m_classId);
        const HRESULT result = ReadVersionBlock(stream, kPartVersion, [&] { return read.LoadFields(stream); });
        if (FAILED(result))
            return result;
        TakeFields(read);
        // The display arrays are not saved: those held drew the part as it was before this load
        // (an undo reloads a part in place). The behaviour draws it again from what was read; a
        // part it cannot draw shows its axis sketch, and is read all the same.
        drawGeometry.RemoveAll();
        ownGeometry.RemoveAll();
        outline.RemoveAll();
        RunBehaviour(u"Loaded", nullptr);
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmParametricPart;
        return S_OK;
    }

    static HRESULT CreateHolder(ITmObject** out) {
        *out = new TmParametricPart(CLSID_TmSubAssemblyHolder);
        return S_OK;
    }

private:
    // A script whose declarations cannot be read keeps the key; one whose handlers cannot be
    // read leaves the part as it was.
    HRESULT TakeElement(double key, IDBElement& element) {
        TrmStringW script;
        element.getScript(script);
        TmParamList scripted;
        TrmStringW handler;
        if (!ReadDeclarations(key, script, scripted, handler)) {
            elementKey = key;
            m_script.reset();
            return E_FAIL;
        }
        TrmStringW texts[3];
        for (INT i = 0; i < 3; ++i)
            element.getText(i, texts[i]);
        ScriptProgram program = ReadElementScript(key, texts[0], script);
        if (!program)
            return E_FAIL;
        elementKey = key;
        for (INT i = 0; i < 3; ++i)
            elementTexts[i] = texts[i];
        name = elementTexts[0];
        designation = elementTexts[1];
        parameters.items = scripted.items;
        behaviour = handler;
        m_script = std::move(program);
        return S_OK;
    }

    // The handlers of the part's element; a part read from a document finds them through its
    // element key.
    const trm::script::Program* Script() {
        if (!m_script && elementKey != 0.0) {
            IDBElement* element = Element(elementKey);
            if (element) {
                TrmStringW script;
                element->getScript(script);
                m_script = ReadElementScript(elementKey, name, script);
                element->Release();
            }
        }
        return m_script.get();
    }

    // Runs the script's handler of the event: S_FALSE when the script has none. A script that
    // cannot run is shown to the user and leaves the part as it was; a refusing function
    // answers E_FAIL with the part as the functions left it.
    HRESULT RunScript(std::u16string_view event, TmParamList* list) {
        const trm::script::Program* script = Script();
        const trm::script::Handler* handler = script ? script->Find(event) : nullptr;
        if (!handler)
            return S_FALSE;
        Log("script " + trm::ToUtf8(event));
        // The functions reach the part by its id and may drop the last outside reference.
        AddRef();
        const TmParamList before = parameters;
        PartScriptItems items(parameters, list);
        trm::script::ScriptError error;
        const HRESULT result = trm::script::RunHandler(*handler, items, getWorkID(), error);
        if (FAILED(result) && error.line > 0) {
            parameters = before;
            ShowScriptError(name, elementKey, error, RaisedByPlatform(event));
        }
        Release();
        return result;
    }

    HRESULT RunBehaviour(LPCWSTR event, TmParamList* list) {
        const auto found = Behaviours().find(std::u16string(behaviour.GetString()));
        // A behaviour registered as none (a plug-in that stopped) leaves the events to the part.
        if (found == Behaviours().end() || !found->second)
            return S_FALSE;
        // The behaviour may drop the last outside reference to the part.
        AddRef();
        const HRESULT result = found->second(*this, event, list);
        Release();
        return result;
    }

    // A link made at one of this part's ends ("rPart": 0 the start, 1 the end) at a point
    // ("pntConnect") is made at a port of the linked part: its work point ("WP<n>") nearest
    // that point, whose number this part keeps as "rIOitem1" or "rIOitem2".
    // A link made at the part's end ("rPart" 1 in the connection) takes the end's place in the
    // link list, the start's place left null while the start is free, as a pipe's script reads
    // them (link 0 the start, link 1 the end). False when the place is taken or no end is named.
    bool LinkAtEnd(const trmWorkID& id, const TmParamList& params) {
        TmParamItem end;
        if (!params.Find(u"rPart", end) || end.number != 1 || links.GetSize() > 1)
            return false;
        for (INT i = 0; i < links.GetSize(); ++i) {
            if (links.ElementAt(i) == id)
                return false;
        }
        if (links.GetSize() == 0)
            links.Add(trmWorkID());
        links.Add(id);
        Depend(id, true);
        return true;
    }

    // A start joined after the end fills the place the end's link kept empty for it.
    bool LinkAtStart(const trmWorkID& id, const TmParamList& params) {
        TmParamItem end;
        if (!params.Find(u"rPart", end) || end.number != 0 || links.GetSize() != 2 || !links.ElementAt(0).IsNull() ||
            links.ElementAt(1) == id)
            return false;
        links.ElementAt(0) = id;
        Depend(id, true);
        return true;
    }

    void RecordPort(const trmWorkID& id, const TmParamList& params) {
        TmParamItem end;
        TmParamItem connect;
        auto* linked = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(id));
        if (!linked || !params.Find(u"rPart", end) || !params.Find(u"pntConnect", connect) || end.number < 0 ||
            end.number > 1)
            return;
        INT port = 0;
        double nearest = 0;
        for (INT i = 0; i < linked->parameters.items.GetSize(); ++i) {
            const TmParamItem& item = linked->parameters.items.ElementAt(i);
            const std::u16string_view name(item.name.GetString());
            const TrmStringW digits(std::u16string(name.substr(std::min<size_t>(2, name.size()))).c_str());
            if (item.kind != kTmParamPointVector || !name.starts_with(u"WP") || !digits.IsNumeric())
                continue;
            const INT number = static_cast<INT>(digits.ToDouble());
            const double distance = item.point.distanceTo(connect.point);
            if (port == 0 || distance < nearest) {
                port = number;
                nearest = distance;
            }
        }
        if (port == 0)
            return;
        TmParamItem item;
        item.SetName(end.number == 0 ? u"rIOitem1" : u"rIOitem2");
        item.SetDouble(port);
        setParam(item);
    }

    // The parts linked to this one at one of their ends (a pipe at its start or end) hear
    // that it moved.
    void TellLinkedParts(const TmGeMatrix3d& matrix) {
        if (!platformPart())
            return;
        const trmWorkIDArray dependents = platformPart()->dependents();
        for (INT i = 0; i < dependents.GetSize(); ++i) {
            if (auto* part = dynamic_cast<TmParametricPart*>(gpTmObjManager->getObject(dependents.GetAt(i))))
                part->LinkedPartMoved(getWorkID(), matrix);
        }
    }

    // A part this one is linked to at an end (links 0 and 1: the start and the end) moved: the
    // script's "link" handler gets the end in "rEnd" (1 or 2) and, in "pntLink" and "vecLink",
    // where that end is now: its place ("pntStart" and "vecStart", or "pntEnd" and "vecEnd")
    // moved as the part moved.
    void LinkedPartMoved(const trmWorkID& mover, const TmGeMatrix3d& matrix) {
        for (INT end = 1; end <= 2 && end <= links.GetSize(); ++end) {
            TmParamItem point;
            TmParamItem direction;
            if (!(links.ElementAt(end - 1) == mover) || !parameters.Find(end == 1 ? u"pntStart" : u"pntEnd", point) ||
                !parameters.Find(end == 1 ? u"vecStart" : u"vecEnd", direction))
                continue;
            TmParamList moved;
            TmParamItem item;
            item.SetName(u"rEnd");
            item.SetDouble(end);
            moved.Add(item);
            point.SetName(u"pntLink");
            point.point.transformBy(matrix);
            moved.Add(point);
            direction.SetName(u"vecLink");
            direction.vector.transformBy(matrix);
            moved.Add(direction);
            RunScript(u"link", &moved);
        }
    }

    void Link(const trmWorkID& id) {
        for (INT i = 0; i < links.GetSize(); ++i) {
            if (links.ElementAt(i) == id)
                return;
        }
        links.Add(id);
        Depend(id, true);
    }

    // Makes this part a dependent of the object (or no longer one), when both are in a document.
    void Depend(const trmWorkID& id, bool add) {
        ITmObject* leader = gpTmObjManager->getObject(id);
        TmObjectPart* part = leader ? leader->platformPart() : nullptr;
        if (!part || !platformPart())
            return;
        if (add)
            part->addDependent(getWorkID(), 1);
        else
            part->removeDependent(getWorkID(), 1);
    }

    void DropCalcConstraints() {
        for (INT i = entries.GetSize() - 1; i >= 0; --i) {
            if (entries.ElementAt(i).flags & kPartEntryCalcConstraint)
                entries.RemoveAt(i);
        }
    }

    HRESULT SaveEntries(ITrmStream* stream) {
        HRESULT result = stream->writeInt(entries.GetSize());
        for (INT i = 0; SUCCEEDED(result) && i < entries.GetSize(); ++i) {
            const TmPartEntry& entry = entries.ElementAt(i);
            result = stream->writeWorkID(entry.first);
            if (SUCCEEDED(result))
                result = stream->writeWorkID(entry.second);
            if (SUCCEEDED(result))
                result = stream->writeUInt(entry.flags);
        }
        return result;
    }

    HRESULT LoadFields(ITrmStream* stream) {
        HRESULT result = stream->readDouble(elementKey);
        if (SUCCEEDED(result))
            result = stream->readPoint(origin);
        if (SUCCEEDED(result))
            result = stream->readVector(xAxis);
        if (SUCCEEDED(result))
            result = stream->readVector(yAxis);
        if (SUCCEEDED(result))
            result = stream->readUInt(flags);
        if (SUCCEEDED(result))
            result = stream->readUInt(flags2);
        for (TrmStringW* text : {&behaviour, &viewName, &designation, &name, &elementTexts[0], &elementTexts[1],
                                 &elementTexts[2]}) {
            if (SUCCEEDED(result))
                result = stream->readString(*text);
        }
        if (SUCCEEDED(result))
            result = stream->readInt(viewDirection);
        if (SUCCEEDED(result))
            result = stream->readDouble(scaleFactor);
        for (INT row = 0; row < 4; ++row) {
            for (INT column = 0; column < 4; ++column) {
                if (SUCCEEDED(result))
                    result = stream->readDouble(placement.entry[row][column]);
            }
        }
        if (SUCCEEDED(result))
            result = ReadList(stream, parameters);
        if (SUCCEEDED(result))
            result = ReadList(stream, stateList);
        if (SUCCEEDED(result))
            result = stream->readWorkIDArray(links);
        if (SUCCEEDED(result))
            result = stream->readWorkIDArray(components);
        INT count = 0;
        if (SUCCEEDED(result))
            result = ReadCount(stream, count);
        for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
            TmPartEntry entry;
            result = stream->readWorkID(entry.first);
            if (SUCCEEDED(result))
                result = stream->readWorkID(entry.second);
            if (SUCCEEDED(result))
                result = stream->readUInt(entry.flags);
            if (SUCCEEDED(result))
                entries.Add(entry);
        }
        // Read into a fresh part: its data is empty until now.
        if (SUCCEEDED(result))
            result = stream->readBytes(exData);
        if (SUCCEEDED(result))
            result = ReadCount(stream, count);
        for (INT i = 0; SUCCEEDED(result) && i < count; ++i) {
            TmGePoint3d point;
            result = stream->readPoint(point);
            if (SUCCEEDED(result))
                gripPoints.Add(point);
        }
        return result;
    }

    static IDBElement* Element(double key) {
        ITmDatabase* database = gpTmContext ? gpTmContext->getDatabase() : nullptr;
        IDBElement* element = database ? database->getElement(0, key, kDbLoadFull) : nullptr;
        if (database)
            database->Release();
        return element;
    }

    CLSID m_classId;
    ScriptProgram m_script;

    // Takes over what a load read into a fresh part, which is dropped after: texts and arrays
    // move over without a copy.
    void TakeFields(TmParametricPart& read) {
        elementKey = read.elementKey;
        origin = read.origin;
        xAxis = read.xAxis;
        yAxis = read.yAxis;
        flags = read.flags;
        flags2 = read.flags2;
        behaviour = std::move(read.behaviour);
        viewName = std::move(read.viewName);
        designation = std::move(read.designation);
        name = std::move(read.name);
        for (INT i = 0; i < 3; ++i)
            elementTexts[i] = std::move(read.elementTexts[i]);
        viewDirection = read.viewDirection;
        scaleFactor = read.scaleFactor;
        placement = read.placement;
        for (auto [list, from] : {std::pair{&parameters, &read.parameters}, std::pair{&stateList, &read.stateList}}) {
            list->listName = std::move(from->listName);
            list->items.Swap(from->items);
        }
        links.Swap(read.links);
        components.Swap(read.components);
        entries.Swap(read.entries);
        exData.Swap(read.exData);
        gripPoints.Swap(read.gripPoints);
    }
};

const bool gRegistered = [] {
    trm::AddResetHook([] {
        Behaviours().clear();
        ElementScripts().clear();
        DeclaredScripts().clear();
        ReportedErrors().clear();
    });
    trm::RegisterPlatformClass(CLSID_TmParametricPart, &TmParametricPart::Create, u"Parametric part");
    trm::RegisterPlatformClass(CLSID_TmSubAssemblyHolder, &TmParametricPart::CreateHolder, u"Sub-assembly holder");
    return true;
}();

}  // namespace

namespace trm {

// The matrix's first three rows, one number each ("rMove0" .. "rMove11"): the last row of a move
// is always 0 0 0 1.
TmParamList TransformList(const TmGeMatrix3d& matrix) {
    TmParamList list;
    for (INT i = 0; i < 12; ++i) {
        TmParamItem item;
        TrmStringW name;
        name.Format(u"rMove%d", i);
        item.SetName(name);
        item.SetDouble(matrix.entry[i / 4][i % 4]);
        list.Add(item);
    }
    return list;
}

trmGeomEntArray PlacedDrawing(const ITmIfaceEB98CA4F& part) {
    trmGeomEntArray placed = part.drawGeometry;
    if (part.placement == TmGeMatrix3d::kIdentity)
        return placed;
    for (INT i = 0; i < placed.GetSize(); ++i)
        placed.ElementAt(i).TransformBy(part.placement);
    return placed;
}

bool TransformOf(const TmParamList* list, TmGeMatrix3d& matrix) {
    matrix = TmGeMatrix3d();
    for (INT i = 0; list && i < 12; ++i) {
        TmParamItem item;
        TrmStringW name;
        name.Format(u"rMove%d", i);
        if (!list->Find(name.GetString(), item) || item.kind != kTmParamNumber)
            return false;
        matrix.entry[i / 4][i % 4] = item.number;
    }
    return list != nullptr;
}

void RegisterPartBehaviour(LPCWSTR name, TmPartBehaviour behaviour) {
    if (name)
        Behaviours()[name] = std::move(behaviour);
}

void RestorePartDependents(ITmDocument& document) {
    for (INT i = 0; i < document.objectCount(); ++i) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(document.objectAt(i));
        if (!part || !part->platformPart())
            continue;
        for (INT k = 0; k < part->links.GetSize(); ++k) {
            const trmWorkID& id = part->links.GetAt(k);
            ITmObject* leader = id.IsNull() ? nullptr : document.findObject(id);
            if (leader && leader->platformPart())
                leader->platformPart()->addDependent(part->getWorkID(), 1);
        }
    }
}

void TellPartRead(ITmIfaceEB98CA4F& part) {
    const auto found = Behaviours().find(std::u16string(part.behaviour.GetString()));
    if (found == Behaviours().end() || !found->second)
        return;
    part.AddRef();
    found->second(part, u"Read", nullptr);
    part.Release();
}

bool ParsePartScript(LPCWSTR script, TmParamList& parameters, TrmStringW& behaviour) {
    if (!script)
        return false;
    TmParamList parsed;
    TrmStringW handler;
    // The handlers are the parser's; the declarations are the lines outside them.
    const std::u16string declarations = trm::script::LinesOutsideHandlers(script);
    for (const TrmStringW& line : TrmStringW(declarations.c_str()).Split(u"\r\n")) {
        if (line.Split(u" \t").empty())
            continue;
        TmParamItem item;
        bool isBehaviour = false;
        if (!ParseStatement(line, item, handler, isBehaviour))
            return false;
        if (!isBehaviour)
            parsed.Add(item);
    }
    parameters.items = parsed.items;
    behaviour = handler;
    return true;
}

}  // namespace trm

bool TmPartEditCancelled(const ITmIfaceEB98CA4F& part) {
    TmParamItem outcome;
    return part.parameters.Find(u"rEditResult", outcome) && outcome.number == kTmEditCancelled;
}
