// The parametric library part (class and interface {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}):
// an instance of one element of the standard-parts database, placed at an origin with two axes
// and driven by the element's part script through named parameters. Pipes, pipe ends, kit
// parts and fittings are such parts.
//
// Giving the part its element key reads the element (its names, its three texts and its part
// script; the script's declarations are in database.h) and sets the part's parameters from the
// script. The script's handlers (the parser's language, trmparser/script.h; read once per
// element) answer the part's events: "insert" and any event fired by name, "edit" (onEdit),
// "grip" (a dragged grip: "rGrip" the index, "vecGrip" the drag), "regenerate" (a refresh)
// and "change" (a property set by the user: the handler reads the proposed values and its
// functions write the parameters). A script that cannot be read or names an unknown function
// or parameter is shown to the user with the element, line and column, and the part is left
// as it was. An event without a handler goes to the part behaviour that the script's "event"
// statement names: behaviours are C++ callbacks that tests register by name. Without either,
// or when the behaviour leaves an event alone (S_FALSE), the part answers by itself:
// "OnChangeParameters" takes the values of the list's items whose names the part has,
// "RemoveCalcConstraints" drops the constraint entries marked 0x400, and every other event and
// function succeeds doing nothing.
//
// Every part answers `ITmIface00000002` too; parts made as sub-assembly holders answer
// `ITmIface00000012` as well.
//
// Links: linking to objects makes the part their dependent (when both are in a document), so
// that the part hears of their changes; a document read from a file makes them so again. The
// part's properties are its parameters. Saving keeps everything but the display arrays: a load
// (a reopen, an undo) drops those held and asks the behaviour ("Loaded") to draw the part again
// from what was read. The drawing is kept in the part's own coordinates and shown through its
// placement (PlacedDrawing). Transforming the part
// moves its placement, its grip points and its work planes (the plane parameters, its connection
// ports) with it; a part in a
// document asks its behaviour first ("Transform", without a list), and a failure the behaviour
// answers leaves the part where it is and is the transform's answer. A copy the host made
// asks its behaviour ("Copied") once it is in the document. Every event,
// function, link and parameter write is logged under the source "part".
#pragma once

#include <functional>

#include "tmtyp/objbase.h"
#include "trmgeometry.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmParametricPart = {0xEB98CA4F, 0x8D76, 0x4D9C, {0xB7, 0x92, 0xC7, 0xA5, 0x89, 0xD9, 0x3E, 0xC5}};
inline constexpr IID IID_ITmIfaceEB98CA4F = CLSID_TmParametricPart;

// Bits of the part's flags word.
inline constexpr DWORD kPartInScriptEvent = 0x200;
// The mark of a constraint entry that a calculation may drop.
inline constexpr DWORD kPartEntryCalcConstraint = 0x400;
// The edit result a part's script reports in "rEditResult" when the person gave its edit up.
inline constexpr double kTmEditCancelled = 2.0;
// What a part's SetProperty answers when its script handles changes and left the property as it
// was: the part computes that value itself (a tube's length, the route it belongs to), and the
// value typed is not taken. A success code: the part is as it was, nothing failed.
inline constexpr HRESULT kTmPropertyNotTaken = 0x00040201;

// A constraint entry: two object ids and a flag word.
struct TmPartEntry {
    trmWorkID first;
    trmWorkID second;
    DWORD flags = 0;
};

class ITmIfaceEB98CA4F : public ITmEntity {
public:
    static constexpr IID kIid = IID_ITmIfaceEB98CA4F;

    ITmIfaceEB98CA4F() : stateFlags(flags) {}

    // The operations in the order of the part's interface.
    // Copies the part's parameters into the list (its items replaced).
    virtual HRESULT getParameters(TmParamList& list, INT mode) = 0;
    // Records the element key and reads the element's names, texts and script (the script's
    // parameters replace the part's). E_FAIL when no element has the key (the key is kept).
    virtual HRESULT setElementKey(double key) = 0;
    // Runs the named script event with the list (or none); negative on failure.
    virtual HRESULT fireEvent(LPCWSTR name, TmParamList* list) = 0;
    // Links the part to the objects (added once each) with the connection parameters.
    virtual HRESULT linkTo(const trmWorkIDArray& ids, INT flag, TmParamList* params) = 0;
    // S_FALSE when the part had no link to the object.
    virtual HRESULT unlink(const trmWorkID& id) = 0;
    // Writes the list's values into the parameters of the same names; the behaviour is asked
    // first (event "SetParameters") and may change the list or refuse, leaving the part as it was.
    virtual HRESULT setParameters(const TmParamList& list, INT mode) = 0;
    // Unlinks every linked object.
    virtual HRESULT releaseConnections() = 0;
    virtual HRESULT getLinkedIds(trmWorkIDArray& ids) = 0;
    // Replaces the link list (dependents follow).
    virtual HRESULT setLinkedIds(const trmWorkIDArray& ids) = 0;
    // Sets the parameter of the item's name, adding it when the part has none.
    virtual HRESULT setParam(const TmParamItem& item) = 0;
    virtual HRESULT callFunction(LPCWSTR name, INT argument) = 0;
    virtual HRESULT addLinks(const trmWorkIDArray& ids, INT a, INT b) = 0;
    virtual HRESULT getComponentIds(trmWorkIDArray& ids) = 0;
    // The row of the element's size table that the part's parameters name (query 0): the first
    // row whose numeric cells equal the part's number parameters of the same column names; -1
    // when no row fits, the element has no table, or for another query.
    virtual INT getParameterRow(INT query) = 0;

    // The names other callers give the same operations.
    HRESULT runScriptEvent(LPCWSTR name, TmParamList* list) { return fireEvent(name, list); }
    HRESULT connectTo(const trmWorkIDArray& ids, INT flag, TmParamList* params) { return linkTo(ids, flag, params); }

    // Members read and written directly.
    TmGePoint3d origin;
    TmGeVector3d xAxis = TmGeVector3d(1, 0, 0);
    TmGeVector3d yAxis = TmGeVector3d(0, 1, 0);
    DWORD flags = 0;
    DWORD& stateFlags;  // the same word under its other name
    DWORD flags2 = 0;
    TmParamList parameters;
    // Values the part keeps beside its parameters ("bNotified").
    TmParamList stateList;
    trmWorkIDArray links;
    trmWorkIDArray components;
    double elementKey = 0.0;
    TrmStringW behaviour;
    TrmStringW viewName;
    INT viewDirection = 0;
    TrmArray<unsigned char> exData;
    TrmArray<TmPartEntry> entries;
    TrmArray<TmGePoint3d> gripPoints;
    trmGeomEntArray outline;
    trmGeomEntArray ownGeometry;
    trmGeomEntArray drawGeometry;
    TmGeMatrix3d placement;
    double scaleFactor = 1.0;
    // The element's names: the designation first, then the name.
    TrmStringW designation;
    TrmStringW name;
    // The element's three texts (name, second text, third text).
    TrmStringW elementTexts[3];
};

// The sub-assembly holder (class and interface {00000012-0001-AAAA-AAAA-050B00000000}): a part
// whose components are the sections it holds and whose property 6 is its origin.
inline constexpr CLSID CLSID_TmSubAssemblyHolder = trmMakeClassId(0x12, 0x0001);
inline constexpr IID IID_ITmIface00000012 = CLSID_TmSubAssemblyHolder;
inline constexpr INT kPartPropertyOrigin = 6;

class ITmIface00000012 : public ITmIfaceEB98CA4F {
public:
    static constexpr IID kIid = IID_ITmIface00000012;
    // Point properties by number (6 the origin); E_INVALIDARG for another number.
    virtual HRESULT setPointProperty(INT id, const TmGePoint3d& point) = 0;
    virtual HRESULT getPointProperty(INT id, TmGePoint3d& point) = 0;
};

// The entity's flag word and its dependents as the parts' users see them ({00000002-0001}).
class ITmIface00000002 : public virtual IUnknown {
public:
    static constexpr IID kIid = IID_ITmIface00000002;
    // The entity flag word (0x200: read-only).
    virtual DWORD getFlags() = 0;
    // The leader becomes (or stops being) a dependent of this entity; E_UNEXPECTED while the
    // entity is in no document.
    virtual HRESULT addDependent(const trmWorkID& leader, INT kind) = 0;
    virtual HRESULT removeDependent(const trmWorkID& leader, INT kind) = 0;

protected:
    ~ITmIface00000002() = default;
};

// A part behaviour: answers an event or function of a part (S_FALSE: left to the part).
using TmPartBehaviour = std::function<HRESULT(ITmIfaceEB98CA4F& part, LPCWSTR event, TmParamList* list)>;

namespace trm {

// Registers the behaviour under the name a part script's "event" statement gives; a reset of
// the platform forgets every behaviour.
void RegisterPartBehaviour(LPCWSTR name, TmPartBehaviour behaviour);
// Makes each part of the document a dependent of the objects its links name, as linking made it:
// the links are saved with the parts, the dependents are not.
void RestorePartDependents(ITmDocument& document);
// A part read from its file (not an undo's reload) is told so: its behaviour hears the event
// "Read", without a list, and may name what the part holds that no part of its kind takes. The
// part's script is not read for it.
void TellPartRead(ITmIfaceEB98CA4F& part);
// Parses part-script text into parameters and the behaviour name; false (nothing changed) at
// the first statement that cannot be read.
bool ParsePartScript(LPCWSTR script, TmParamList& parameters, TrmStringW& behaviour);
// The size-table row of the element `key` that the parameters fit, or -1.
INT FindParameterRow(double key, const TmParamList& parameters);
// The drawing the part's behaviour made, where the part lies: the behaviour draws in the part's
// own coordinates, which its placement takes into the model, as a host shows a block. The
// part's Draw and a pick on its drawing both take it from here.
trmGeomEntArray PlacedDrawing(const ITmIfaceEB98CA4F& part);

}  // namespace trm

// Whether the part's script reports its edit given up: its "rEditResult" is kTmEditCancelled.
bool TmPartEditCancelled(const ITmIfaceEB98CA4F& part);
