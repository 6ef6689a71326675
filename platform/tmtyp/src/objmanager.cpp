// The object manager: classes with their creators and the objects of the open documents.
#include "tmtyp/objmanager.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/events.h"
#include "tmtyp/format.h"
#include "tmtyp/monitor.h"
#include "tmtyp/occurrence.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/tempdisplay.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString().GetString()));
}

std::string ClassText(REFCLSID classId) {
    return IdText(trmWorkID(classId));
}

std::string Text(LPCWSTR text) {
    return trm::ToUtf8(trm::View(text));
}

void Log(const std::string& text) {
    trm::LogEvent("objmgr", text);
}

// GUID_NULL stands for any class; otherwise the class must match exactly, without regard to bases.
bool SameClass(ITmObject* object, REFCLSID classId) {
    return classId == GUID_NULL || *object->getClassID() == classId;
}

// Holds the class table, the counters and the highlight marks; the objects themselves live in the
// documents and are reached through gpTmDocManager. An object is made by createObject from its
// registered factory, enters the active document through Append, is drawn there and on each
// update, and leaves through Erase. Its dependents are told on update and on erase.
class TmObjManager final : public ITmObjManager {
public:
    HRESULT registerClass(REFCLSID classId, TmClassFactory factory, LPCWSTR displayName, INT group,
                          LPCWSTR internalName, INT flags) override {
        TmClassInfo info;
        info.classId = classId;
        info.factory = factory;
        info.displayName = displayName ? displayName : u"";
        info.group = group;
        info.internalName = internalName ? internalName : u"";
        info.flags = flags;
        // Registering a known class id replaces its entry in place and returns S_FALSE. Only the
        // table in use changes, so a platform class replaced this way is back after Reset.
        const bool replaced = Find(classId) != nullptr;
        if (replaced)
            *Find(classId) = info;
        else
            m_classes.push_back(info);
        Log("registerClass " + ClassText(classId) + " \"" + Text(displayName) + "\" " + std::to_string(group) +
            " \"" + Text(internalName) + "\"");
        return replaced ? S_FALSE : S_OK;
    }

    TComPtr<ITmObject> createObject(REFCLSID classId, INT index) override {
        ITmObject* made = nullptr;
        createObject(&made, classId, index);
        // The new object comes with one reference. The smart pointer takes its own, so the first
        // is given back at once and the caller's is the only one left.
        TComPtr<ITmObject> object(made);
        if (made)
            made->Release();
        return object;
    }

    HRESULT createObject(ITmObject** out, REFCLSID classId, INT) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const HRESULT result = Create(out, classId);
        Log("createObject " + ClassText(classId) + " -> " + std::to_string(result));
        return result;
    }

    HRESULT appendObject(ITmObject* object) override {
        const HRESULT result = Append(object);
        Log("appendObject " + (object ? IdText(object->getWorkID()) : std::string("null")) + " -> " +
            std::to_string(result));
        return result;
    }

    ITmObject* getObject(const trmWorkID& id, INT extra) override {
        ITmObject* object = Lookup(id);
        Log("getObject " + IdText(id) + " " + std::to_string(extra) + (object ? " -> found" : " -> none"));
        return object;
    }

    HRESULT updateObject(ITmObject* object, INT flags) override {
        if (!object)
            return E_POINTER;
        HRESULT result = S_OK;
        // An object without a part is taken as not yet in a document, so an update appends it
        // first; it is then counted as appended and as updated, and drawn in both steps.
        if (!object->platformPart())
            result = Append(object);
        if (SUCCEEDED(result)) {
            ++m_counters.updated;
            Display(object);
            result = S_OK;
        }
        Log("updateObject " + IdText(object->getWorkID()) + " " + std::to_string(flags) + " -> " +
            std::to_string(result));
        // Dependents are told after the log line, so that whatever they log or update in turn
        // follows the line of its cause.
        if (SUCCEEDED(result))
            TellDependents(object);
        return result;
    }

    HRESULT eraseObject(ITmObject* object) override {
        if (!object)
            return E_POINTER;
        Log("eraseObject " + IdText(object->getWorkID()));
        return Erase(object->getWorkID());
    }

    HRESULT removeObject(const trmWorkID& id) override {
        Log("removeObject " + IdText(id));
        return Erase(id);
    }

    HRESULT regenAll() override {
        ++m_counters.regens;
        Log("regenAll");
        return S_OK;
    }

    HRESULT getObjectsByClass(const DocViewRequest& request, trmWorkIDArray& ids) override {
        ids.RemoveAll();
        for (ITmDocument* document : Documents(request)) {
            for (INT i = 0; i < document->objectCount(); ++i) {
                ITmObject* object = document->objectAt(i);
                // Relies on each wanted object in a document having a part, which carries the id.
                if (Wanted(request, object))
                    ids.Add(object->platformPart()->id());
            }
        }
        Log("getObjectsByClass " + std::to_string(request.code) + " -> " + std::to_string(ids.GetSize()));
        return S_OK;
    }

    // Exact class only; unlike in a selection filter, GUID_NULL does not stand for any class here.
    bool isObjectOfClass(const trmWorkID& id, REFCLSID classId, INT) override {
        ITmObject* object = Lookup(id);
        const bool answer = object && *object->getClassID() == classId;
        Log("isObjectOfClass " + IdText(id) + " " + ClassText(classId) + (answer ? " -> true" : " -> false"));
        return answer;
    }

    DWORD getObjectFlags(const trmWorkID& id, INT a, INT b) override {
        ITmObject* object = Lookup(id);
        // 0 covers both an object with no flag set and an id that names no object.
        const DWORD flags = object ? object->objectFlags() : 0;
        Log("getObjectFlags " + IdText(id) + " " + std::to_string(a) + " " + std::to_string(b) + " -> " +
            std::to_string(flags));
        return flags;
    }

    HRESULT selectObject(trmWorkIDArray& result, INT single, LPCWSTR prompt, const TmSelectFilter& filter) override {
        Log("selectObject " + std::to_string(single) + " \"" + Text(prompt) + "\" " + ClassText(filter.classId));
        return Select(result, single != 0, prompt, [&filter](ITmObject* object) {
            return SameClass(object, filter.classId);
        });
    }

    // Takes a single object. With allowed null any object will do, while an empty set refuses them
    // all.
    HRESULT selectWithFilter(trmWorkIDArray& result, LPCWSTR prompt, TrmHashsetEx<trmWorkID>* allowed) override {
        Log("selectWithFilter \"" + Text(prompt) + "\"");
        return Select(result, true, prompt, [allowed](ITmObject* object) {
            return !allowed || allowed->Contains(object->getWorkID());
        });
    }

    HRESULT highlightObject(const trmWorkID& id, COLORREF colour) override {
        Log("highlightObject " + IdText(id) + " " + std::to_string(colour));
        if (!Lookup(id))
            return E_INVALIDARG;
        // Marks are keyed by the text of the id, and a second call only changes the colour. Erase
        // takes the mark away together with the object.
        m_highlighted[IdText(id)] = colour;
        return S_OK;
    }

    // Does not look for the object: S_FALSE says only that there was no mark.
    HRESULT unhighlightObject(const trmWorkID& id) override {
        Log("unhighlightObject " + IdText(id));
        return m_highlighted.erase(IdText(id)) ? S_OK : S_FALSE;
    }

    HRESULT unhighlightAll() override {
        Log("unhighlightAll");
        m_highlighted.clear();
        return S_OK;
    }

    bool findClass(REFCLSID classId, TmClassInfo& info) override {
        const TmClassInfo* found = Find(classId);
        if (found)
            info = *found;
        return found != nullptr;
    }

    const TmObjectCounters& counters() override { return m_counters; }

    bool isHighlighted(const trmWorkID& id, COLORREF* colour) override {
        auto found = m_highlighted.find(IdText(id));
        if (found == m_highlighted.end())
            return false;
        if (colour)
            *colour = found->second;
        return true;
    }

    // Classes from registerClass go; those of the platform stay, being copied back from their own
    // list. The objects in the documents are not touched.
    void Reset() {
        m_classes = m_platformClasses;
        m_highlighted.clear();
        m_counters = {};
        m_failCreation = 0;
    }

    void FailNthCreation(int n) { m_failCreation = n; }

    // Written to both lists: the one in use now and the one Reset copies from. Put into the first
    // alone, the class would be lost at the next Reset.
    void RegisterPlatformClass(const TmClassInfo& info) {
        m_platformClasses.push_back(info);
        m_classes.push_back(info);
    }

private:
    // The pointer leads into the vector, so it holds only until the next class is added or the
    // table is reset.
    TmClassInfo* Find(REFCLSID classId) {
        for (auto& info : m_classes) {
            if (info.classId == classId)
                return &info;
        }
        return nullptr;
    }

    HRESULT Create(ITmObject** out, REFCLSID classId) {
        const TmClassInfo* info = Find(classId);
        if (!info || !info->factory)
            return REGDB_E_CLASSNOTREG;
        // With n set to 3, two creations bring the count to 1 and pass, the third brings it to 0
        // and fails, and later ones pass again. A class without a factory does not count, being
        // refused above.
        if (m_failCreation > 0 && --m_failCreation == 0)
            return E_OUTOFMEMORY;
        info->factory(out);
        // createObject set *out to null beforehand, so a factory that writes nothing is seen as a
        // failed creation.
        if (!*out)
            return E_OUTOFMEMORY;
        ++m_counters.created;
        return S_OK;
    }

    HRESULT Append(ITmObject* object) {
        ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
        if (!object || !document)
            return E_POINTER;
        const HRESULT result = document->addObject(object);
        // Any result but S_OK ends the append here: nothing is counted, drawn or told.
        if (result != S_OK)
            return result;
        ++m_counters.appended;
        Display(object);
        TmFireObjectAppended(object);
        TmFireObjectAdded(object->getWorkID());
        trm::TellIfSheetChanged(object);
        return S_OK;
    }

    // The host shows what is committed: an entity appended or updated is drawn at once, as the
    // CAD host's display does, so that what its drawing measures (a leader's balloon row) is
    // known before any picture is painted.
    static void Display(ITmObject* object) {
        if (auto* entity = dynamic_cast<ITmEntity*>(object))
            trm::DrawingOf(*entity);
    }

    HRESULT Erase(const trmWorkID& id) {
        ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocumentOf(id) : nullptr;
        ITmObject* held = document ? document->findObject(id) : nullptr;
        if (!held)
            return E_INVALIDARG;
        // dropObject may release the last other reference, and the object is still needed below
        // for the parts it takes along and for the sheet notice.
        TComPtr<ITmObject> object(held);
        // Dependents and listeners are told before dropObject, while the id can still be looked up
        // in the document.
        TellDependents(held, kLinkedObjectErased);
        TmFireObjectErasing(id, 0, 0);
        m_highlighted.erase(IdText(id));
        TmFireObjectErased(object.Get());
        document->dropObject(id);
        ++m_counters.erased;
        // An occurrence takes the part it shows out of the document with it, as removing a
        // component from an assembly does; a sub-assembly takes the parts it holds (and so their
        // occurrences), as deleting a sub-assembly does.
        trmWorkIDArray taken;
        // The ids go to a list of their own first, so a nested Erase that changes the holder's
        // components cannot disturb the walk.
        if (auto* occurrence = dynamic_cast<ITmOccurrence*>(object.Get()))
            taken.Add(occurrence->getPart());
        if (auto* holder = dynamic_cast<ITmIface00000012*>(object.Get()))
            for (INT i = 0; i < holder->components.GetSize(); ++i)
                taken.Add(holder->components.GetAt(i));
        // Recursive, so each taken object brings down what it holds in turn. The Lookup passes
        // over an id already gone, such as one a nested Erase took; as this object has left the
        // document by now, objects that hold each other do not recurse forever.
        for (INT i = 0; i < taken.GetSize(); ++i) {
            if (!taken.GetAt(i).IsNull() && Lookup(taken.GetAt(i)))
                Erase(taken.GetAt(i));
        }
        // Told once the sheet is out of the document, so that the zones read then are those left.
        trm::TellIfSheetChanged(object.Get());
        return S_OK;
    }

    // Every entity that named this object as one it depends on is told it changed (kind 1) or
    // that it ends (kind 2). Each is held while it is told, so it may leave the document itself.
    void TellDependents(ITmObject* object, INT kind = kLinkedObjectChanged) {
        TmObjectPart* part = object->platformPart();
        if (!part)
            return;
        // A copy, because an entity being told may add or remove dependents of this very object.
        // An id whose object is gone or is no entity is skipped.
        const trmWorkIDArray dependents = part->dependents();
        for (INT i = 0; i < dependents.GetSize(); ++i) {
            auto* entity = dynamic_cast<ITmEntity*>(Lookup(dependents.GetAt(i)));
            if (!entity)
                continue;
            TComPtr<ITmObject> held(entity);
            if (kind == kLinkedObjectChanged)
                entity->OnObjectChanged(object, kind);
            entity->OnLinkedObjectEvent(object, kind);
        }
    }

    ITmObject* Lookup(const trmWorkID& id) {
        ITmDocument* document = gpTmDocManager ? gpTmDocManager->getDocumentOf(id) : nullptr;
        return document ? document->findObject(id) : nullptr;
    }


    static std::vector<ITmDocument*> Documents(const DocViewRequest& request) {
        std::vector<ITmDocument*> documents;
        if (!gpTmDocManager)
            return documents;
        if (request.code == kDocViewDocument) {
            ITmDocument* document =
                request.objectIds.GetSize() > 0 ? gpTmDocManager->getDocumentOf(request.objectIds.GetAt(0)) : nullptr;
            // getDocumentOf also answers for the id of an object inside a document. Comparing the
            // ids lets only a document's own id through; an object's id gives an empty list.
            if (document && document->getWorkID() == request.objectIds.GetAt(0))
                documents.push_back(document);
            return documents;
        }
        if (request.code == kDocViewAllDocuments) {
            for (INT i = 0; i < gpTmDocManager->documentCount(); ++i)
                documents.push_back(gpTmDocManager->documentAt(i));
            return documents;
        }
        // Any other code, kDocViewActiveInBox among them, looks at the active document alone.
        if (gpTmDocManager->getActiveDocument())
            documents.push_back(gpTmDocManager->getActiveDocument());
        return documents;
    }

    // Where an object lies for a box query: a part's origin and every grip point.
    static bool PartInBox(const _trmBoundBlock& box, const ITmIfaceEB98CA4F& part) {
        if (box.contains(part.origin))
            return true;
        for (INT i = 0; i < part.gripPoints.GetSize(); ++i) {
            if (box.contains(part.gripPoints.GetAt(i)))
                return true;
        }
        return false;
    }

    // An entity with a grip point in the box; a part's origin and grip points count too. A part
    // is asked first, so that the most common object is looked at with one cast.
    static bool InBox(const _trmBoundBlock& box, ITmObject* object) {
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object);
        ITmEntity* entity = part ? part : dynamic_cast<ITmEntity*>(object);
        if (!entity)
            return false;
        if (part && PartInBox(box, *part))
            return true;
        TrmArray<TmGePoint3d> points;
        // The result is not looked at: an entity that does not answer leaves the array empty and
        // so counts as outside the box.
        entity->GetGripPoints(points, 0);
        for (INT i = 0; i < points.GetSize(); ++i) {
            if (box.contains(points.GetAt(i)))
                return true;
        }
        return false;
    }

    static bool OfWantedClass(const DocViewRequest& request, ITmObject* object) {
        // No classes named means no restriction; several are alternatives, and one match is
        // enough.
        if (request.classes.GetSize() == 0)
            return true;
        for (INT i = 0; i < request.classes.GetSize(); ++i) {
            if (SameClass(object, request.classes.GetAt(i)))
                return true;
        }
        return false;
    }

    // The class first: it is cheaper than the box.
    static bool Wanted(const DocViewRequest& request, ITmObject* object) {
        if (!object || !OfWantedClass(request, object))
            return false;
        // Only a box request reads the bounds, and empty bounds restrict nothing even then.
        return request.code != kDocViewActiveInBox || request.bounds.isEmpty() || InBox(request.bounds, object);
    }

    template <class Accept>
    HRESULT Select(trmWorkIDArray& result, bool single, LPCWSTR prompt, Accept accept) {
        // Asks until the selection ends. In a multiple selection, picks of A, B and A followed by
        // Enter give two ids, as AddUnique keeps A once; Esc at the same point gives none and
        // S_FALSE. Enter with nothing picked is S_OK with an empty result.
        result.RemoveAll();
        trm::MonitorWait wait;
        wait.prompt = trm::View(prompt);
        for (;;) {
            trm::PumpWaitMessages();
            const trm::MonitorAnswer answer = trm::GetUserDriver().MonitorInput(wait);
            // Nobody there to answer ends the selection as Esc does, or it would be asked forever.
            if (answer.kind == trm::MonitorAnswer::Kind::Esc || answer.kind == trm::MonitorAnswer::Kind::Gone) {
                result.RemoveAll();
                Log("select -> cancel");
                return S_FALSE;
            }
            // In a single selection Enter is no answer: it falls through to the last branch and
            // the question is put again.
            if (answer.kind == trm::MonitorAnswer::Kind::Enter && !single) {
                Log("select -> " + std::to_string(result.GetSize()));
                return S_OK;
            }
            ITmObject* object = nullptr;
            if (answer.kind == trm::MonitorAnswer::Kind::Object) {
                // An object the document lacks is a mistake of whoever names it; one the prompt
                // does not take is passed over, as a click on it selects nothing.
                object = trm::AnsweredObject(answer, "pick");
                if (!object || !accept(object)) {
                    Log("select refused object " + std::to_string(answer.object));
                    continue;
                }
            } else if (answer.kind == trm::MonitorAnswer::Kind::Point) {
                const TmGePoint3d point(answer.x, answer.y, answer.z);
                object = ShownAt(point, accept);
                if (!object) {
                    Log("select found nothing at " + PointText(point));
                    continue;
                }
            } else {
                continue;
            }
            result.AddUnique(object->getWorkID());
            if (single) {
                Log("select -> 1");
                return S_OK;
            }
        }
    }

    // The object the filter admits whose shown geometry passes through the point, as a click
    // there takes it: a point before a line or an arc through it, so that a click at a corner
    // takes the corner. Null when none does.
    template <class Accept>
    static ITmObject* ShownAt(const TmGePoint3d& point, Accept accept) {
        ITmDocument* document = gpTmDocManager ? gpTmDocManager->getActiveDocument() : nullptr;
        ITmObject* onCurve = nullptr;
        // The document is tested in the loop condition, so with none active the loop does not run
        // and the result is null.
        for (INT i = 0; document && i < document->objectCount(); ++i) {
            ITmObject* object = document->objectAt(i);
            const ShownMeets meets = ShownMeeting(object, point);
            // The geometry is tested before the filter, so accept is asked only about objects that
            // meet the point.
            if (meets == ShownMeets::kNothing || !accept(object))
                continue;
            // A point hit ends the search, while a curve hit is only remembered. With a line first
            // in the document and a point item at its end second, a click there returns the point
            // item; if only curves meet the click, the first in document order wins.
            if (meets == ShownMeets::kAtPoint)
                return object;
            if (!onCurve)
                onCurve = object;
        }
        return onCurve;
    }

    enum class ShownMeets { kNothing, kOnCurve, kAtPoint };

    // How what a display item shows meets the point; nothing for any other object.
    static ShownMeets ShownMeeting(ITmObject* object, const TmGePoint3d& point) {
        // The object is asked for the interface; one that is no display item leaves both item and
        // shown null, and the loop is skipped.
        TComQIPtr<ITmTempDisplayItem> item(object);
        const trmGeomEntArray* shown = item ? item->getGeometry(false) : nullptr;
        ShownMeets meets = ShownMeets::kNothing;
        for (INT k = 0; shown && k < shown->GetSize(); ++k) {
            const trmGeomEnt& entity = shown->GetData()[k];
            const TmGeLineSeg3d* line = entity.AsLineSeg();
            const TmGeCircArc3d* arc = entity.AsArc();
            if (entity.kind == kTrmGeomPoint && entity.AsPointOrVector()->isEqualTo(point))
                return ShownMeets::kAtPoint;
            // The loop goes on after a curve hit, as a later point of the same item may still
            // raise the answer to kAtPoint.
            if ((line && line->isOn(point)) || (arc && arc->isOn(point)))
                meets = ShownMeets::kOnCurve;
        }
        return meets;
    }

    static std::string PointText(const TmGePoint3d& point) {
        // %g writes at most 13 characters for a finite number, as in -1.23457e+308, so three of
        // them with two commas and the end mark need 42 of the 96 bytes.
        char text[96];
        std::snprintf(text, sizeof text, "%g,%g,%g", point.x, point.y, point.z);
        return text;
    }

    std::vector<TmClassInfo> m_classes;
    std::vector<TmClassInfo> m_platformClasses;
    std::map<std::string, COLORREF> m_highlighted;
    TmObjectCounters m_counters;
    // Creations left until one is made to fail; 0 means none will be.
    int m_failCreation = 0;
};

// Made on first use: platform classes are registered while the modules load, in any order.
TmObjManager& Manager() {
    static TmObjManager manager;
    return manager;
}

// Registered while the module loads; the constant exists only to have that done. Besides clearing
// the state, the hook points the global at this manager again if another took its place.
const bool gResetHooked = (trm::AddResetHook([] {
                               Manager().Reset();
                               gpTmObjManager = &Manager();
                           }),
                           true);

}  // namespace

// Set by a call, so it is null until this line has run during loading; initialisers of other
// modules that may run earlier cannot count on it.
ITmObjManager* gpTmObjManager = &Manager();

namespace trm {

void FailNthObjectCreation(int n) {
    Manager().FailNthCreation(n);
}

// May run before gpTmObjManager is set, so it goes through Manager(), which makes the manager if
// needed. Group, internal name and flags keep the defaults of TmClassInfo.
void RegisterPlatformClass(REFCLSID classId, TmClassFactory factory, LPCWSTR displayName) {
    TmClassInfo info;
    info.classId = classId;
    info.factory = factory;
    info.displayName = displayName ? displayName : u"";
    Manager().RegisterPlatformClass(info);
}

}  // namespace trm
