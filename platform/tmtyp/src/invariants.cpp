// The registry of the checks of what each kind of document object must be, and the document's
// own invariants.
#include "tmtyp/invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>

#include "tmtyp/document.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/propertygrid.h"
#include "tmtyp/stream.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// Keeps registered checks in three maps, by class, by a part's behaviour and by document item, and
// runs them over a document. CheckDocumentInvariants checks the object list first, then runs at
// most one check on each object that was read, then the item checks, all adding to one list of
// broken invariants through TmInvariantReport. Memos that checks share last for that one run.
// DocumentBytes and UndoBreak stand apart from the maps: they compare a document's saved bytes
// from before a command with those after its undo.
struct GuidLess {
    // Comparing the raw bytes gives a strict order, which is all the map needs; it need not match
    // the order of the GUIDs as printed.
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Built at first use, so a check can be registered during the static initialisation of any source
// file.
std::map<GUID, TmObjectCheck, GuidLess>& ClassChecks() {
    static std::map<GUID, TmObjectCheck, GuidLess> checks;
    return checks;
}

std::map<std::u16string, TmObjectCheck>& PartChecks() {
    static std::map<std::u16string, TmObjectCheck> checks;
    return checks;
}

std::map<std::u16string, TmItemCheck>& ItemChecks() {
    static std::map<std::u16string, TmItemCheck> checks;
    return checks;
}

// An empty check removes the entry and a second check for a key replaces the first. The maps
// therefore never hold an empty check, and the run can call what it finds without testing it.
template <class Key, class Check, class Less>
void Register(std::map<Key, Check, Less>& checks, const Key& key, Check check) {
    if (check)
        checks[key] = std::move(check);
    else
        checks.erase(key);
}

std::map<std::string, std::any>& Memos() {
    static std::map<std::string, std::any> memos;
    return memos;
}

// The memos live for one check of the document: what they hold may point into it, and may be of
// a type a plug-in that unloads takes with it.
struct MemoScope {
    // Cleared on entry as well, because CheckMemo can be called outside a run and leave something
    // behind.
    MemoScope() { Memos().clear(); }
    ~MemoScope() { Memos().clear(); }
    MemoScope(const MemoScope&) = delete;
    MemoScope& operator=(const MemoScope&) = delete;
};

// The check of the object's kind: a part's by the behaviour its script names, before its class's.
const TmObjectCheck* CheckOf(ITmObject& object) {
    if (auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(&object); part && !part->behaviour.IsEmpty()) {
        const auto found = PartChecks().find(part->behaviour.GetString());
        if (found != PartChecks().end())
            return &found->second;
    }
    // Also reached by a part whose behaviour has no check of its own. The pointer returned leads
    // into the map and holds until that entry is removed.
    const auto found = ClassChecks().find(*object.getClassID());
    return found == ClassChecks().end() ? nullptr : &found->second;
}

// The list the document keeps: each object there, in its document, found again by its number
// and by its id, numbered upwards, no id twice.
void CheckObjectList(ITmDocument& document, std::vector<TmBrokenInvariant>& found) {
    TmInvariantReport report(found, 0, trmWorkID(), "the document");
    std::unordered_set<trmWorkID> ids;
    // Starting from 0 also reports a first object whose number is 0 or less.
    INT previous = 0;
    for (INT i = 0; i < document.objectCount(); ++i) {
        ITmObject* object = document.objectAt(i);
        TmObjectPart* part = object ? object->platformPart() : nullptr;
        // Such a place is reported and passed over, since the tests below need the part's number
        // and id. The previous number stays as it was.
        if (!part || part->getDocument() != &document) {
            report.Broken("the object list is whole", "place " + std::to_string(i) + " holds " +
                                                          (object ? "an object of no document" : "no object"));
            continue;
        }
        const std::string number = std::to_string(part->number());
        if (part->number() <= previous)
            report.Broken("the object list is whole", "object " + number + " comes after object " + std::to_string(previous));
        // Follows the number even when it was out of order, so numbers 1, 4, 3, 5 give one report,
        // for 3, and 5 passes.
        previous = part->number();
        if (document.objectByNumber(part->number()) != object)
            report.Broken("each object is found by its number", "object " + number + " at place " + std::to_string(i));
        if (document.findObject(part->id()) != object)
            report.Broken("each object is found by its id", "object " + number);
        if (!ids.insert(part->id()).second)
            report.Broken("the object list is whole", "object " + number + " has the id of another");
    }
}

}  // namespace

std::string TmBrokenInvariant::Text() const {
    // A number of 0 marks a finding about the document or one of its items, and then the name
    // stands alone. Otherwise the text reads like "object 7 (name): invariant (values)", without
    // the last brackets when there are no values.
    const std::string who = number > 0 ? "object " + std::to_string(number) + " (" + object + ")" : object;
    return who + ": " + invariant + (values.empty() ? "" : " (" + values + ")");
}

void TmInvariantReport::Broken(std::string invariant, std::string values) {
    m_found.push_back({m_number, m_id, m_object, std::move(invariant), std::move(values)});
}

namespace trm {

void RegisterObjectCheck(REFCLSID classId, TmObjectCheck check) {
    Register(ClassChecks(), static_cast<const GUID&>(classId), std::move(check));
}

void RegisterPartCheck(LPCWSTR behaviour, TmObjectCheck check) {
    // A null name cannot be made into a key, so the call does nothing.
    if (behaviour)
        Register(PartChecks(), std::u16string(behaviour), std::move(check));
}

void RegisterItemCheck(LPCWSTR item, TmItemCheck check) {
    if (item)
        Register(ItemChecks(), std::u16string(item), std::move(check));
}

std::vector<TmBrokenInvariant> CheckDocumentInvariants(ITmDocument& document) {
    // Must come before the first check and live to the end of the function: it empties the memos
    // on the way in and again on the way out, even when a check throws.
    const MemoScope memos;
    std::vector<TmBrokenInvariant> found;
    CheckObjectList(document, found);
    // Made into a set once, so the test for each object does not walk the list again.
    const std::unordered_set<trmWorkID> unread(document.unreadObjects().begin(), document.unreadObjects().end());
    for (INT i = 0; i < document.objectCount(); ++i) {
        ITmObject* object = document.objectAt(i);
        const TmObjectPart* part = object ? object->platformPart() : nullptr;
        // An object kept as its bytes is not of its class: there is nothing of it to check.
        if (!part || unread.count(part->id()))
            continue;
        const TmObjectCheck* check = CheckOf(*object);
        if (!check)
            continue;
        TmInvariantReport report(found, part->number(), part->id(), ObjectName(object));
        (*check)(*object, report);
    }
    TrmArray<TrmStringW> items;
    document.getItemNames(items, 1);
    // The registered checks drive this loop, so an item without a check is not looked at, and a
    // check whose item the document lacks is passed over.
    for (const auto& [name, check] : ItemChecks()) {
        if (!items.Contains(TrmStringW(name.c_str())))
            continue;
        TmInvariantReport report(found, 0, trmWorkID(), "the document's " + ToUtf8(name));
        check(document, report);
    }
    return found;
}

// The first use of a key creates an empty value for the caller to fill. The reference stays good
// while other keys are added, as map entries do not move, but not past the end of the run.
std::any& CheckMemo(const std::string& key) {
    return Memos()[key];
}

// Saves into a new stream and copies the bytes out. An empty result covers each way to fail: no
// stream, a failed save, or a stream that is not held in memory.
std::optional<std::string> DocumentBytes(ITmDocument& document) {
    TObjPtr<ITrmStream> stream;
    if (FAILED(trmCreateStream(&stream.p, 0)) || !stream || FAILED(document.save(stream.p)))
        return std::nullopt;
    const TrmMemStream* memory = TrmMemStream::Of(stream.p);
    if (!memory)
        return std::nullopt;
    return std::string(memory->Bytes().begin(), memory->Bytes().end());
}

// An empty result means the undo restored the same bytes. A document that no longer saves counts
// as a break of its own, with no bytes to compare.
std::optional<TmBrokenInvariant> UndoBreak(ITmDocument& document, const std::string& before) {
    const std::optional<std::string> after = DocumentBytes(document);
    if (after && *after == before)
        return std::nullopt;
    std::string values = std::to_string(before.size()) + " bytes before the command, ";
    if (!after)
        return TmBrokenInvariant{0, trmWorkID(), "the document", "an undo gives back the bytes from before the command",
                                 values + "none after its undo: the document does not save"};
    // Given both ends, mismatch stops at the shorter one, so "abcd" before and "abc" after differ
    // at byte 3. Bytes are counted from 0.
    const auto differ = std::mismatch(before.begin(), before.end(), after->begin(), after->end());
    values += std::to_string(after->size()) + " after its undo, the first differing at byte " +
              std::to_string(differ.first - before.begin());
    return TmBrokenInvariant{0, trmWorkID(), "the document", "an undo gives back the bytes from before the command", values};
}

std::string InvariantNumber(double value) {
    char text[32];
    // Six significant digits keep the report short, so 1234567 reads 1.23457e+06 and values closer
    // than that look alike.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string InvariantPoint(const TmGePoint3d& point) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.6g, %.6g, %.6g)", point.x, point.y, point.z);
    return text;
}

}  // namespace trm

namespace {

const bool gRegistered = [] {
    // A reset drops every registered check, so checks wanted afterwards have to be registered
    // again.
    trm::AddResetHook([] {
        ClassChecks().clear();
        PartChecks().clear();
        ItemChecks().clear();
    });
    return true;
}();

}  // namespace
