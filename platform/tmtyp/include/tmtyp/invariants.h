// What each kind of document object must be, checked after a command. Each plug-in registers at
// its start-up one check per kind of object it makes, written beside that object's model: a
// class of objects, the parametric parts whose scripts name a behaviour (a pipe, a gear), or an
// item the document holds beside its objects (the specification). A check only reads: it says
// each invariant the object breaks, with the values it found, and changes nothing. The platform
// adds what the document itself must be: its object list whole, each object found by its
// number and its id.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "trmtypes.h"
#include "win/types.h"

class ITmDocument;

// One invariant broken: the object (its number in the document and its id; 0 and the null id
// for the document itself), what the object is, the invariant's name and the values found.
struct TmBrokenInvariant {
    INT number = 0;
    trmWorkID id;
    std::string object;
    std::string invariant;
    std::string values;

    // "object 3 (pipe): its drawing is its path (drawn ..., its path ...)".
    std::string Text() const;
    // The same break found again: the same object and invariant, whatever the values now.
    bool SameAs(const TmBrokenInvariant& other) const {
        return number == other.number && id == other.id && invariant == other.invariant;
    }
};

// Where a check says what it finds broken of one object.
class TmInvariantReport {
public:
    TmInvariantReport(std::vector<TmBrokenInvariant>& found, INT number, const trmWorkID& id, std::string object)
        : m_found(found), m_number(number), m_id(id), m_object(std::move(object)) {}

    void Broken(std::string invariant, std::string values);

private:
    std::vector<TmBrokenInvariant>& m_found;
    INT m_number;
    trmWorkID m_id;
    std::string m_object;
};

using TmObjectCheck = std::function<void(ITmObject& object, TmInvariantReport& report)>;
using TmItemCheck = std::function<void(ITmDocument& document, TmInvariantReport& report)>;

namespace trm {

// One check per kind; registered again, it replaces the one before; an empty check takes it
// back (a plug-in does so as it unloads, its code going with it). A reset forgets every check.
void RegisterObjectCheck(REFCLSID classId, TmObjectCheck check);
void RegisterPartCheck(LPCWSTR behaviour, TmObjectCheck check);
// Run only on a document that holds the item.
void RegisterItemCheck(LPCWSTR item, TmItemCheck check);

// Every registered check over the document's objects and items, and the document's own.
std::vector<TmBrokenInvariant> CheckDocumentInvariants(ITmDocument& document);

// What a check works out once for all the objects of its kind while the document is checked (an
// index of the document's objects by what they name), so that checking each object does not walk
// the whole document again: empty until the first check that asks fills it, shared by the
// others, dropped as the check of the document ends, so the next check reads the document anew.
std::any& CheckMemo(const std::string& key);

// What the document's file would hold now; none when the document does not save.
std::optional<std::string> DocumentBytes(ITmDocument& document);
// An undo gives back the bytes from before the command it undoes: the break, when the document
// saves otherwise now.
std::optional<TmBrokenInvariant> UndoBreak(ITmDocument& document, const std::string& before);

// "%.6g" of a number, as the checks say values.
std::string InvariantNumber(double value);
// "(x, y, z)".
std::string InvariantPoint(const TmGePoint3d& point);

}  // namespace trm
