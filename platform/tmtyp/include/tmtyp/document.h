// `gpTmDocManager` and `ITmDocument`: the open documents, each holding its objects by
// `trmWorkID`, its named items, properties, parameter set and the place temporary graphics
// attach to; and the document file.
//
// Document file: one version block (1.1) written through the platform stream:
//   text "TRMDOC", document id,
//   object count, then per object: class id (GUID), object id, its data as a nested stream
//     (the entity's own Save; empty for an object that is no entity), and (since 1.1) the
//     entity's parameter count, then per parameter: id, value,
//   item count, then per item: name, content as a nested stream,
//   property count, then per property: name, value,
//   parameter count, then per parameter: id, value.
// Loading builds a new document and only then opens it: a truncated, corrupt or newer file is
// refused with an error (logged under "document") and changes nothing already open. Objects of
// a class nobody registered are kept as they were read and written back unchanged; so is an
// object whose data does not read as its class (refused, or not read to its end), and the
// document lists it among its unread objects for the person to be told.
//
// A document opened from a file that cannot be written (nor its folder, where a save writes
// first), or from one another session holds, opens read-only: saving it to its own file is
// refused, unless the file already holds what the save would write. A session holds the files
// of the documents it may save by an advisory lock; a save writes the file a link leads to, and
// keeps the file's permissions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tmtyp/defparams.h"
#include "tmtyp/objbase.h"
#include "tmtyp/stream.h"
#include "trmtypes.h"

class ITmGraphicsContainer;
// What an open transaction or undo group keeps of a document (tmtyp/transactions.h).
struct TmUndoSnapshot;

// Keeps the object as it is now in each of `watchers` that has not seen it since it opened.
void trmNoteObject(const std::vector<TmUndoSnapshot*>& watchers, ITmObject* object);

// A document written by a later version of the platform: refused.
inline constexpr HRESULT kTmNewerVersion = static_cast<HRESULT>(0x8004BA10);
// A file that is not a document of this platform at all (another program's file): refused.
inline constexpr HRESULT kTmNotADocument = static_cast<HRESULT>(0x8004BA11);
// A save of a document the session may not write, refused, that the person did not change:
// what the file lacks is only what the reader repaired as it read it. Nothing of the person's
// is lost; the repair is not saved.
inline constexpr HRESULT kTmRepairNotSaved = static_cast<HRESULT>(0x0004BA12);
// A save that found, where it writes first, a file with content it did not write (another
// program's, or a save cut short): that file is kept under a name of its own
// (ITmDocManager::keptAside) and the document saved.
inline constexpr HRESULT kTmPartialKeptAside = static_cast<HRESULT>(0x0004BA13);
// Such a file that could not be kept aside: the save is refused and the file left as it is.
inline constexpr HRESULT kTmPartialNotOurs = static_cast<HRESULT>(0x8004BA14);
// A save that found the document's own file changed by another program since the session read
// or last saved it: what the file held then is kept under a name of its own
// (ITmDocManager::keptAside) and the document saved.
inline constexpr HRESULT kTmChangedKeptAside = static_cast<HRESULT>(0x0004BA15);
inline constexpr WORD kTmDocumentMajor = 1;
inline constexpr WORD kTmDocumentMinor = 1;

// The view a document is shown in. Zooming is recorded for tests to read back.
class ITmView {
public:
    virtual ~ITmView() = default;
    // Fits the object into the view with `factor` of the view's size (0.4 leaves room around
    // it). The request is recorded in any case; E_INVALIDARG for an id the document lacks.
    virtual HRESULT zoomToObject(const trmWorkID& id, double factor) = 0;

    // Stand-in: the last zoom (the null id and 0 before any).
    virtual trmWorkID zoomedObject() = 0;
    virtual double zoomFactor() = 0;
};

// Whether a document may be saved to the file it was opened from.
enum class TmDocumentAccess {
    Writable,
    ReadOnlyFile,   // the file cannot be written (STG_E_ACCESSDENIED at save)
    ReadOnlyFolder, // its folder cannot be written, so no save can replace it (STG_E_ACCESSDENIED)
    HeldElsewhere,  // another session holds the file (STG_E_LOCKVIOLATION at save)
};

class ITmDocument : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmDocument;

    explicit ITmDocument(const trmWorkID& id);
    ~ITmDocument() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    trmWorkID getId() { return getWorkID(); }
    // The full path of the file (Windows form); empty for a document never saved.
    virtual HRESULT getPath(TrmStringW& path);
    virtual HRESULT close();
    virtual bool isModelDocument();
    virtual bool acceptsRoutes();

    // Named items: contents kept as copies. readItem puts a copy into `stream` (its content
    // replaced, rewound); S_FALSE for an unknown item. writeItem with a null stream erases it.
    virtual HRESULT getItemNames(TrmArray<TrmStringW>& names, INT flags);
    virtual HRESULT readItem(LPCWSTR name, ITrmStream* stream, INT flags);
    virtual HRESULT writeItem(LPCWSTR name, ITrmStream* stream, INT flags);

    // Properties by name (scope 8192); S_FALSE and the empty value for an unknown name.
    virtual HRESULT getProperty(LPCWSTR name, TRMVariant& value, INT scope = kTmScopeProperties);
    virtual HRESULT setProperty(LPCWSTR name, const TRMVariant& value, INT scope = kTmScopeProperties);
    virtual HRESULT getPropertyNames(TrmArray<TrmStringW>& names, INT scope = kTmScopeProperties);

    // The document's own parameter set (the global values behind it).
    virtual ITmDefParamManager* getParams();
    // The view showing the document (borrowed; made on first use, lives with the document).
    virtual ITmView* getActiveView();
    // Where temporary graphics attach (tmtyp/tempdisplay.h): made on first use.
    virtual IUnknown* getGraphicsContainer();
    // The same container as the document's drawing space (borrowed; tmtyp/tempdisplay.h).
    ITmGraphicsContainer* getDrawingSpace();

    // Stand-in services: objects, flags and the file.
    void setGraphicsContainer(IUnknown* container);
    void setModelDocument(bool model) { m_model = model; }
    void setAcceptsRoutes(bool accepts) { m_acceptsRoutes = accepts; }
    void setPath(const TrmStringW& path) { m_path = path; }
    TmDocumentAccess access() const { return m_access; }
    void setAccess(TmDocumentAccess access) { m_access = access; }
    // The objects the open kept as they were stored because their data did not read as their
    // class, in file order.
    const std::vector<trmWorkID>& unreadObjects() const { return m_unread; }
    // Takes note of the objects read from the file whose saved form differs from how they were
    // stored (the reader repaired them as it read), once the open has settled; the stored forms
    // are let go.
    void noteRepairs();
    // Those objects, in file order.
    const std::vector<trmWorkID>& repairedObjects() const { return m_repaired; }

    // Takes a reference; binds the object to this document with `id` (null: a new id).
    HRESULT addObject(ITmObject* object, const trmWorkID& id = trmWorkID::kNull);
    // Unbinds the object and drops the document's reference; false for an id not held.
    bool dropObject(const trmWorkID& id);
    ITmObject* findObject(const trmWorkID& id) const;
    // In append order, 0 .. objectCount() - 1; null outside.
    ITmObject* objectAt(INT index) const;
    // By the number it was given when appended; the user driver's "last" numbers count back
    // from the object appended last.
    ITmObject* objectByNumber(INT number) const;
    // The ids in append order.
    trmWorkIDArray objectIds() const;
    INT objectCount() const {
        CloseHoles();
        return static_cast<INT>(m_objects.size());
    }

    // The whole document into `stream` / a new document from `stream` (the format above).
    HRESULT save(ITrmStream* stream);
    static HRESULT load(ITrmStream* stream, TComPtr<ITmDocument>& document);
    // The bytes of save written to `file`, opened for writing at its start, piece by piece.
    HRESULT saveTo(std::FILE* file);

private:
    // An open transaction or undo group keeps each object as it was before its first change;
    // every way to an object for changing it passes here.
    void Note(ITmObject* object) const {
        if (object && !m_watchers.empty())
            trmNoteObject(m_watchers, object);
    }

    // Closes the holes dropped objects left in the list (see m_objects).
    void CloseHoles() const;
    // The place of the object of `number` in the list, hole or not; -1 for none.
    INT PlaceOfNumber(INT number) const;

    friend struct TmUndoSnapshot;

    HRESULT SaveContent(ITrmStream* stream, std::FILE* file);
    HRESULT SaveObjects(ITrmStream* stream, std::FILE* file);
    HRESULT SaveItems(ITrmStream* stream);
    HRESULT SaveValues(ITrmStream* stream);
    HRESULT LoadObjects(ITrmStream* stream, WORD minor);
    void ReserveObjects(ITrmStream* stream, INT count);
    HRESULT LoadItems(ITrmStream* stream);
    HRESULT LoadValues(ITrmStream* stream);

    // The objects in append order, each one's number beside it. A dropped object leaves a hole (a
    // null object under its number) that the next read of the list closes: erasing the thousands
    // of objects a large route draws, one by one, then costs what is erased, not the whole list
    // moved once per object.
    mutable std::vector<TComPtr<ITmObject>> m_objects;
    mutable std::vector<INT> m_numbers;
    mutable std::size_t m_holes = 0;
    // The objects by id: every lookup of an object goes through here, and a plant's document
    // holds thousands of them.
    std::unordered_map<trmWorkID, ITmObject*> m_index;
    std::map<std::u16string, TComPtr<ITrmStream>> m_items;
    std::map<std::u16string, TRMVariant> m_properties;
    ITmDefParamManager m_params;
    TComPtr<IUnknown> m_graphicsContainer;
    std::unique_ptr<ITmView> m_view;
    TrmStringW m_path;
    TmDocumentAccess m_access = TmDocumentAccess::Writable;
    std::vector<trmWorkID> m_unread;
    // Each object's data as stored in the file (its digest, in file order) until noteRepairs.
    std::vector<std::pair<trmWorkID, std::uint64_t>> m_storedForms;
    std::vector<trmWorkID> m_repaired;
    INT m_nextNumber = 1;
    bool m_model = false;
    bool m_acceptsRoutes = true;
    mutable std::vector<TmUndoSnapshot*> m_watchers;
};

// Options of chooseFile: with `relative` the path answered is relative to `basePath` when it
// lies under it (`kind` 3 with a base path, else 2).
struct TmChooseFileOptions {
    BYTE relative = 0;
    INT kind = 2;
    TrmStringW basePath;
};

class ITmDocManager {
public:
    virtual ~ITmDocManager() = default;

    // Borrowed pointers; null when there is none (callers answer E_POINTER).
    virtual ITmDocument* getActiveDocument() = 0;
    // The document the platform names as current: the one being loaded, else the active one.
    virtual ITmDocument* getCurrentDocument() = 0;
    virtual ITmDocument* getDocument() = 0;
    // The document with that id or holding the object with that id.
    virtual ITmDocument* getDocumentOf(const trmWorkID& id) = 0;

    // Opens the file (a document of that path open already is answered as it is, S_FALSE);
    // 0 when this call opened it. `*out` takes a reference. The opened document becomes active.
    virtual HRESULT openDocument(ITmDocument** out, LPCWSTR path, INT reserved, INT activate) = 0;
    // A path from the person (the driver's file dialog); S_FALSE and the path unchanged when
    // cancelled.
    virtual HRESULT chooseFile(TrmStringW& path, const TmChooseFileOptions& options) = 0;

    // Stand-in services.
    // A new empty document, made active.
    virtual ITmDocument* newDocument() = 0;
    // Gives a new document the file `path`, which does not exist yet, that it is to be saved as,
    // and holds that file for this session until the save makes it (an advisory lock on the
    // partial file the save writes first), so that a second session starting a new document of
    // the same file is told at once. STG_E_LOCKVIOLATION: another session holds it; the
    // document is then held elsewhere, and its save there refused.
    virtual HRESULT claimFile(ITmDocument* document, LPCWSTR path) = 0;
    // Writes the document to the file (Windows path); nothing is written when saving fails.
    // Refused: a read-only file or folder (STG_E_ACCESSDENIED), a file another session holds, or
    // the own file of a document opened while another session held it (STG_E_LOCKVIOLATION).
    // S_FALSE: the document's own file, which it may not write, holds what the save would write
    // already; nothing was lost, and the document stays read-only. kTmRepairNotSaved: the file
    // differs only by what the reader repaired, as nothing was changed since the open (for a new
    // document whose file another session holds: nothing was changed since it was made).
    // kTmPartialKeptAside: saved; a file found where the save writes first was kept aside.
    // kTmChangedKeptAside: saved; the own file, changed by another program meanwhile, was kept
    // aside first.
    virtual HRESULT saveDocument(ITmDocument* document, LPCWSTR path) = 0;
    // The file (a POSIX path) the document's last save kept aside (kTmPartialKeptAside,
    // kTmChangedKeptAside); empty when it kept none.
    virtual std::string keptAside(ITmDocument*) { return {}; }
    // Whether a save of the opened document would write anything other than what the open read
    // (repairs of the reader included): reading alone is no change. True for a new document.
    virtual bool changedSinceOpen(ITmDocument*) { return true; }
    virtual HRESULT closeDocument(ITmDocument* document) = 0;
    virtual void setActiveDocument(ITmDocument* document) = 0;
    virtual INT documentCount() = 0;
    virtual ITmDocument* documentAt(INT index) = 0;
};

extern ITmDocManager* gpTmDocManager;
