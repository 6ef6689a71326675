// The temporary display, its items and the documents' graphics containers.
#include "tmtyp/tempdisplay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "displaypicture.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/threed.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/window.h"

namespace {

// Displays own a list of items, each holding a geometry array, and draw into a window or attach to
// the graphics container of a document. A display comes from the registered class or the creation
// functions at the end, items are added through it, and update or showImage gathers the visible
// ones with the kept picture and hands that scene to the window drawing. Items and displays share
// one pattern: a counted interface with an embedded platform-object face that forwards counting to
// its owner. Items point back to their display without counting it, so the display must make them
// forget it before it goes. Serial numbers and the update total are shared by all objects and
// restart at a platform reset.
void Log(const std::string& text) {
    trm::LogEvent("tempdisplay", text);
}

// One serial sequence serves items, displays and containers alike: a display made first is number
// 1 and its first item number 2. The update total runs over all displays.
struct Counters {
    int serial = 0;
    int updates = 0;
};

// Built at the first call, so it is ready even for code that runs during static initialisation.
Counters& State() {
    static Counters counters;
    return counters;
}

// Looks the document up by id among the open ones, so a caller holding an old document pointer can
// ask without touching that pointer. Without a document manager nothing counts as open.
bool IsOpen(const trmWorkID& documentId) {
    if (!gpTmDocManager)
        return false;
    for (INT i = 0; i < gpTmDocManager->documentCount(); ++i) {
        if (gpTmDocManager->documentAt(i)->getWorkID() == documentId)
            return true;
    }
    return false;
}

// The object part every platform object of this file shares: its own object id (kept when the
// object is appended to a document, which gives it another) and a number for the log.
template <class Base>
class TmOwnId : public Base {
public:
    // The increment comes before the read, so the first object after a start or a reset gets
    // number 1.
    TmOwnId() : m_serial(++State().serial) { m_ownId.Generate(); }

    // The platform part's id wins as soon as there is one; until then the object answers with the
    // id generated for it.
    trmWorkID getWorkID() override { return this->platformPart() ? this->platformPart()->id() : m_ownId; }

    // Both the object's own id and its present one match, so an id taken before the object was
    // appended still finds it. A null id matches nothing.
    bool HasId(const trmWorkID& id) { return !id.IsNull() && (id == m_ownId || id == getWorkID()); }
    int Serial() const { return m_serial; }

private:
    trmWorkID m_ownId;
    int m_serial;
};

// The platform-object face of an item or a display: what the document and the object manager
// hold. It is counted with its owner, and answers the owner's interface ids with the owner.
class TmObjectFace final : public TmOwnId<ITmObject> {
public:
    // Only stores the reference to the owner, which is still being constructed at this point, and
    // takes no count on it.
    TmObjectFace(IUnknown& owner, const IID& iid) : m_owner(owner), m_iid(iid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Only the owner's own interface id is passed on to the owner; every other request is
        // answered by the platform-object base.
        if (object && iid == m_iid)
            return m_owner.QueryInterface(iid, object);
        return ITmObject::QueryInterface(iid, object);
    }
    // The face is a member of its owner and can't be freed by itself, so both counting calls go to
    // the owner: a reference on the face keeps the whole object alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }
    const CLSID* getClassID() override { return &m_iid; }

private:
    IUnknown& m_owner;
    IID m_iid;
};

// The counted interface part of an item or a display: its reference count and the face.
template <class I>
class TmFacedObject : public I {
public:
    TmFacedObject() : m_face(*this, I::kIid) {}
    // Release deletes through this class, so the destructor must be virtual for the members of the
    // derived item or display to be destroyed as well.
    virtual ~TmFacedObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The item's or display's own interface, IUnknown and the aliases all yield the same
        // pointer; ITmObject yields the embedded face instead, which is a separate object with its
        // own address.
        if (iid == IID_IUnknown || iid == I::kIid || IsAlias(iid))
            *object = static_cast<I*>(this);
        else if (iid == IID_ITmObject)
            *object = static_cast<ITmObject*>(&m_face);
        else
            return E_NOINTERFACE;
        // Reached only when a pointer was handed out; the unknown-interface path returns earlier,
        // with the output null and the count unchanged.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is copied first because the member no longer exists once the object has
        // deleted itself.
        const LONG count = --m_refCount;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    trmWorkID getWorkID() override { return m_face.getWorkID(); }

    ITmObject* Object() { return &m_face; }
    bool HasId(const trmWorkID& id) { return m_face.HasId(id); }
    int Serial() const { return m_face.Serial(); }

protected:
    // Lets a derived class name a further interface id that is answered with the same pointer as
    // its main interface.
    virtual bool IsAlias(REFIID) { return false; }

private:
    // A new object starts with one reference, which belongs to whoever created it.
    LONG m_refCount = 1;
    TmObjectFace m_face;
};

class TmTempDisplay;

// ---------------------------------------------------------------------------------------------

class TmTempItem final : public TmFacedObject<ITmTempDisplayItem> {
public:
    // The display pointer is not counted; a counted one would form a cycle, as the display holds a
    // reference on each of its items.
    TmTempItem(TmTempDisplay* display, INT kind) : m_display(display), m_kind(kind) {}

    std::string Name() const { return "item " + std::to_string(Serial()); }
    // Called by the display when it drops its items. An item that someone else still holds then
    // has no display: detach returns S_FALSE and getDisplay returns null.
    void Forget() { m_display = nullptr; }
    // Where the display keeps the item: a route shows an item per element, and one leaving must
    // not cost a search through all of them.
    std::size_t Slot() const { return m_slot; }
    // The slot must equal the item's index in the display's list, so it is set when the item is
    // added and again whenever the list closes up.
    void SetSlot(std::size_t slot) { m_slot = slot; }
    // What the display draws of the item (unlogged).
    const trmGeomEntArray& Geometry() const { return m_geometry; }

    trmWorkID getId() override { return getWorkID(); }
    bool isAppended() override { return Object()->platformPart() != nullptr; }

    HRESULT setGeometry(const trmGeomEntArray& geometry) override {
        Log("setGeometry " + Name() + " " + std::to_string(geometry.GetSize()));
        m_geometry = geometry;
        return S_OK;
    }

    // Hands out the item's own array, not a copy, so changes made through the pointer show at the
    // next drawing. The flag affects only the log line.
    trmGeomEntArray* getGeometry(bool forChange) override {
        Log("getGeometry " + Name() + (forChange ? " 1" : " 0"));
        return &m_geometry;
    }

    INT getKind() override { return m_kind; }

    HRESULT detach() override;

    HRESULT show(bool shown) override {
        Log((shown ? "show " : "hide ") + Name());
        // Visibility lives in the geometry array, not in the item; the display reads it when it
        // collects what to draw. Nothing is redrawn here.
        m_geometry.setVisible(shown);
        return S_OK;
    }

    bool isVisible() override { return m_geometry.isVisible(); }

    HRESULT setPickable(bool pickable) override {
        Log("setPickable " + Name() + (pickable ? " 1" : " 0"));
        m_pickable = pickable;
        return S_OK;
    }

    bool isPickable() override { return m_pickable; }

    HRESULT setAnchor(const TmGePoint3d& point) override {
        Log("setAnchor " + Name());
        m_anchor = point;
        return S_OK;
    }

    TmGePoint3d getAnchor() override { return m_anchor; }

    HRESULT setColor(UINT colour) override {
        Log("setColor " + Name() + " " + std::to_string(colour));
        m_geometry.setColor(colour);
        return S_OK;
    }

    HRESULT transformBy(const TmGeMatrix3d& matrix) override {
        Log("transformBy " + Name());
        m_geometry.transformBy(matrix);
        // The anchor takes the same transformation, so it keeps its place relative to the
        // geometry.
        m_anchor.transformBy(matrix);
        return S_OK;
    }

    HRESULT setHighlight(INT entity, bool on) override {
        Log("setHighlight " + Name() + " " + std::to_string(entity) + (on ? " 1" : " 0"));
        // Entities are numbered from 0: with three entities, 0 to 2 are accepted, while 3 and -1
        // are refused and leave the highlights as they were.
        if (entity < 0 || entity >= m_geometry.GetSize())
            return E_INVALIDARG;
        // An entity is listed at most once, so switching it on twice changes nothing and a single
        // erase is enough to switch it off. Switching off one that isn't highlighted also
        // succeeds.
        const auto found = std::find(m_highlighted.begin(), m_highlighted.end(), entity);
        if (on && found == m_highlighted.end())
            m_highlighted.push_back(entity);
        if (!on && found != m_highlighted.end())
            m_highlighted.erase(found);
        return S_OK;
    }

    bool isHighlighted(INT entity) override {
        return std::find(m_highlighted.begin(), m_highlighted.end(), entity) != m_highlighted.end();
    }

    INT getEntityCount() override {
        Log("getEntityCount " + Name() + " -> " + std::to_string(m_geometry.GetSize()));
        return m_geometry.GetSize();
    }

    ITmTempDisplay* getDisplay() override;

protected:
    // The route's drawn object is the same interface.
    bool IsAlias(REFIID iid) override { return iid == IID_ITmDrawable; }

private:
    TmTempDisplay* m_display;
    std::size_t m_slot = 0;
    INT m_kind;
    trmGeomEntArray m_geometry;
    bool m_pickable = false;
    TmGePoint3d m_anchor;
    std::vector<INT> m_highlighted;
};

// ---------------------------------------------------------------------------------------------

class TmGraphicsContainer final : public TmOwnId<ITmGraphicsContainer> {
public:
    // The document's id is copied next to the uncounted pointer, so that getDocument can later
    // tell whether the document is still open.
    explicit TmGraphicsContainer(ITmDocument* document) : m_document(document), m_documentId(document->getWorkID()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object && iid == IID_ITmGraphicsContainer) {
            *object = static_cast<ITmGraphicsContainer*>(this);
            AddRef();
            return S_OK;
        }
        return ITmObject::QueryInterface(iid, object);
    }
    const CLSID* getClassID() override { return &IID_ITmGraphicsContainer; }

    // The stored pointer is only handed out while a document with the remembered id is open,
    // otherwise null; it is not dereferenced here.
    ITmDocument* getDocument() override { return IsOpen(m_documentId) ? m_document : nullptr; }
    INT_PTR getKey() override { return Serial(); }
    INT getDisplayCount() override { return m_displays; }

    // The count is kept by the displays: attach raises it, and leaving the container by any route
    // lowers it, so every raise must be paired with one lowering.
    void DisplayAttached() { ++m_displays; }
    void DisplayDetached() { --m_displays; }

private:
    ITmDocument* m_document;
    trmWorkID m_documentId;
    INT m_displays = 0;
};

// ---------------------------------------------------------------------------------------------

class TmTempDisplay final : public TmFacedObject<ITmTempDisplay> {
public:
    // Items may outlive the display, so they are made to forget it first; then the container's
    // display count is lowered.
    ~TmTempDisplay() override {
        DropItems();
        Leave();
    }

    std::string Name() const { return "display " + std::to_string(Serial()); }

    HRESULT createDrawable(const trmGeomEntArray& geometry, bool append, ITmDrawable** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The item takes the kind of the first entity; an empty array gives kTrmGeomNone.
        const INT kind = geometry.GetSize() > 0 ? geometry.GetData()[0].kind : kTrmGeomNone;
        // createEntityArray returns the item with a reference for its caller, and that reference
        // is passed on through the output, so it isn't released here.
        ITmTempDisplayItem* item = nullptr;
        HRESULT result = createEntityArray(kind, &item);
        if (FAILED(result))
            return result;
        item->setGeometry(geometry);
        // The object manager is given the item's face, not the item interface. Without a manager
        // the item is left unappended and the call still succeeds.
        if (append && gpTmObjManager)
            result = gpTmObjManager->appendObject(static_cast<TmTempItem*>(item)->Object());
        *out = item;
        return FAILED(result) ? result : S_OK;
    }

    HRESULT findDrawable(const trmWorkID& id, ITmDrawable** out) override {
        if (!out)
            return E_POINTER;
        // Stays null when nothing is found, so the output is null on failure; on success the
        // caller owns the reference that getEntityArray added.
        ITmTempDisplayItem* item = nullptr;
        const HRESULT result = getEntityArray(&item, id);
        *out = item;
        return result;
    }

    HRESULT refreshView() override { return update(0, 1); }

    HRESULT attach(IUnknown* target, INT a, INT b) override {
        const std::string call = "attach " + Name() + " " + std::to_string(a) + " " + std::to_string(b);
        if (!target) {
            Log(call + " -> no container");
            return E_POINTER;
        }
        // Asks for the interface first, then checks for the concrete class, because the attach and
        // detach counting exists only there.
        TComQIPtr<ITmGraphicsContainer> queried(target);
        auto* container = dynamic_cast<TmGraphicsContainer*>(queried.p);
        if (!container) {
            Log(call + " -> not a container");
            return E_INVALIDARG;
        }
        // A display has one target at a time, so the old one is left first, and only after the new
        // one has been accepted. When it is the same container, the queried pointer still holds a
        // reference, and its count goes down and up again.
        Leave();
        m_container = container;
        m_container->DisplayAttached();
        Log(call + " -> container " + std::to_string(m_container->getKey()));
        return S_OK;
    }

    HRESULT attach(HWND window, INT a, INT b, bool flag) override {
        const std::string call = "attach " + Name() + " window " + std::to_string(a) + " " + std::to_string(b) +
                                 (flag ? " 1" : " 0");
        // Checked before leaving the old target, so a bad window handle keeps the present
        // attachment.
        if (!IsWindow(window)) {
            Log(call + " -> no window");
            return E_INVALIDARG;
        }
        Leave();
        m_window = window;
        Log(call);
        return S_OK;
    }

    HRESULT detach() override {
        Log("detach " + Name());
        if (!m_container && !m_window)
            return S_FALSE;
        Leave();
        return S_OK;
    }

    bool isAlive() override {
        // Attached to a container, the display lives as long as the container's document is open;
        // attached to a window, as long as the window exists. An unattached display is not alive.
        const bool alive = (m_container && m_container->getDocument()) || (m_window && IsWindow(m_window));
        Log("isAlive " + Name() + (alive ? " -> 1" : " -> 0"));
        return alive;
    }

    HRESULT createEntityArray(INT kind, ITmTempDisplayItem** out) override {
        if (!out)
            return E_POINTER;
        auto* item = new TmTempItem(this, kind);
        if (!item)
            return E_OUTOFMEMORY;
        // The first reference is the display's.
        item->SetSlot(m_items.size());
        // The slot just set is the list's size before this push, empty slots included: with five
        // slots, two of them empty, the new item gets slot 5.
        m_items.push_back(item);
        // The second reference is the caller's, so a new item leaves here with a count of two and
        // the caller must release its own.
        item->AddRef();
        *out = item;
        Log("createEntityArray " + Name() + " " + std::to_string(kind) + " -> " + item->Name());
        return S_OK;
    }

    HRESULT getEntityArray(ITmTempDisplayItem** out, const trmWorkID& id) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The item found gets an extra reference for the caller; the display's own stays. An
        // unknown or null id gives E_FAIL with the output null.
        TmTempItem* item = Find(id);
        Log("getEntityArray " + Name() + " -> " + (item ? item->Name() : "none"));
        if (!item)
            return E_FAIL;
        item->AddRef();
        *out = item;
        return S_OK;
    }

    HRESULT update(INT reserved, INT all) override {
        ++m_updates;
        ++State().updates;
        Log("update " + Name() + " " + std::to_string(reserved) + " " + std::to_string(all));
        // Only a display attached to a window draws here; for one attached to a container the
        // update is just counted and logged. Both arguments serve the log alone.
        if (m_window)
            ShowInWindow();
        return S_OK;
    }

    HRESULT setImage(const VxImage& image) override {
        Log("setImage " + Name() + " " + std::to_string(image.width()) + "x" + std::to_string(image.height()));
        // Only kept; it appears at the next update, while showImage draws at once.
        m_image = image;
        return S_OK;
    }

    HRESULT showImage(const VxImage& image) override {
        Log("showImage " + Name());
        m_image = image;
        return ShowInWindow() ? S_OK : E_FAIL;
    }

    HRESULT addImage(const Tm3dImages& image) override {
        trmGeomEntArray triangles;
        // If the conversion fails, no item is added and its error is returned, but the call is
        // still logged.
        HRESULT result = image.getAsGeomEntArray(triangles);
        if (SUCCEEDED(result))
            result = AddItem(kTrmGeomThreePoints, triangles);
        Log("addImage " + Name() + " " + std::to_string(image.triangleCount()));
        return result;
    }

    HRESULT addLabel(const trmDimArrow& label, COLORREF colour) override {
        trmGeomEnt entity;
        entity.Create(kTrmGeomDimArrow);
        // Points into the entity, so the label is written into it in place, before the entity is
        // added to the array.
        trmDimArrow* arrow = entity.AsDimArrow();
        if (!arrow)
            return E_OUTOFMEMORY;
        *arrow = label;
        entity.color = colour;
        trmGeomEntArray geometry;
        geometry.Add(entity);
        Log("addLabel " + Name() + " \"" + trm::ToUtf8(trm::View(label.text.GetString())) + "\"");
        return AddItem(kTrmGeomDimArrow, geometry);
    }

    const VxImage& image() override { return m_image; }

    HRESULT setBackgroundColors(COLORREF first, COLORREF second) override {
        Log("setBackgroundColors " + Name() + " " + std::to_string(first) + " " + std::to_string(second));
        m_background[0] = first;
        m_background[1] = second;
        return S_OK;
    }

    HRESULT clear() override {
        Log("clear " + Name());
        // Only the items go; the picture, the background, the view and the attachment stay.
        DropItems();
        return S_OK;
    }

    HRESULT fit(INT a, INT b, INT c) override {
        Log("fit " + Name() + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        return S_OK;
    }

    HRESULT getViewMatrix(TmGeMatrix3d& matrix) override {
        Log("getViewMatrix " + Name());
        matrix = m_view;
        return S_OK;
    }

    HRESULT setViewMatrix(const TmGeMatrix3d& matrix) override {
        Log("setViewMatrix " + Name());
        m_view = matrix;
        return S_OK;
    }

    HWND getWindow() override {
        Log("getWindow " + Name());
        return m_window;
    }

    HRESULT resize(INT width, INT height) override {
        Log("resize " + Name() + " " + std::to_string(width) + " " + std::to_string(height));
        if (width < 0 || height < 0)
            return E_INVALIDARG;
        m_width = width;
        m_height = height;
        return S_OK;
    }

    // Empty slots are not items: five slots with two empty ones count as three.
    INT getItemCount() override { return static_cast<INT>(m_items.size() - m_holes); }

    ITmTempDisplayItem* getItem(INT index) override {
        // Closing up first makes the index equal the position in the list. The pointer returned
        // carries no reference for the caller, and an index out of range gives null.
        Compact();
        return index >= 0 && index < getItemCount() ? m_items[static_cast<std::size_t>(index)] : nullptr;
    }

    // The item leaves: the display's reference goes. Its slot is left empty, and the items close
    // up once half the slots are empty or an item is asked for by its number.
    void Remove(TmTempItem* item) {
        // The item's slot makes this a direct lookup. The check also covers an item that isn't in
        // the list, for instance one already removed, so its reference isn't dropped twice.
        const std::size_t slot = item->Slot();
        if (slot >= m_items.size() || m_items[slot] != item)
            return;
        // Emptied before the release, which may destroy the item; the list must not keep a pointer
        // to it.
        m_items[slot] = nullptr;
        ++m_holes;
        item->Release();
        // With four items, the second removal gives 2 * 2 = 4, not more than 4, and the slots
        // stay; the third gives 6 and the list shrinks to the one item left. Closing up this
        // rarely keeps the removal of many items cheap.
        if (m_holes * 2 > m_items.size())
            Compact();
    }

private:
    // The window shows the kept picture with the visible items over it.
    bool ShowInWindow() {
        // The scene only borrows: it points at the kept picture and at each item's geometry
        // instead of copying them.
        trm::detail::DisplayScene scene;
        scene.picture = &m_image;
        scene.background = m_background[0];
        scene.view = m_view;
        // Items are collected in the order they were created, which closing up preserves; empty
        // slots and hidden items are skipped.
        for (TmTempItem* item : m_items) {
            if (item && item->isVisible())
                scene.items.push_back(&item->Geometry());
        }
        return trm::detail::ShowPictureInWindow(m_window, scene);
    }

    HRESULT AddItem(INT kind, const trmGeomEntArray& geometry) {
        ITmTempDisplayItem* item = nullptr;
        const HRESULT result = createEntityArray(kind, &item);
        if (FAILED(result))
            return result;
        item->setGeometry(geometry);
        // Gives back the reference createEntityArray made for its caller, so the display alone
        // holds the item.
        item->Release();
        return S_OK;
    }

    TmTempItem* Find(const trmWorkID& id) {
        // Goes through the whole list, as ids have no index; the first match wins and empty slots
        // are passed over.
        for (TmTempItem* item : m_items) {
            if (item && item->HasId(id))
                return item;
        }
        return nullptr;
    }

    void Compact() {
        if (m_holes == 0)
            return;
        // Keeps the order of the remaining items, and so their order in the scene and their
        // numbers.
        std::erase(m_items, nullptr);
        // Every item behind a closed gap has moved, so the slots are written anew. With a stale
        // slot, Remove would not recognise the item and would leave it in the list.
        for (std::size_t slot = 0; slot < m_items.size(); ++slot)
            m_items[slot]->SetSlot(slot);
        m_holes = 0;
    }

    void DropItems() {
        std::vector<TmTempItem*> items;
        // The list is emptied before the first release, so the display no longer refers to any
        // item while they are being destroyed.
        items.swap(m_items);
        m_holes = 0;
        for (TmTempItem* item : items) {
            if (!item)
                continue;
            // Must come before the release: an item held elsewhere survives it and would keep a
            // pointer to a display that may be going away.
            item->Forget();
            item->Release();
        }
    }

    void Leave() {
        // The count is lowered while the container is still held; the release below clears the
        // pointer and may free the container. With nothing attached the whole method does nothing.
        if (m_container)
            m_container->DisplayDetached();
        m_container.Release();
        m_window = nullptr;
    }

    // Counted, unlike the window handle below, which the display neither owns nor destroys. At
    // most one of the two is set, since each attach leaves the old target first.
    TComPtr<TmGraphicsContainer> m_container;
    HWND m_window = nullptr;
    // May contain null slots left by removed items; m_holes must equal their number. Each non-null
    // entry stands for one reference.
    std::vector<TmTempItem*> m_items;
    std::size_t m_holes = 0;
    COLORREF m_background[2] = {0xFFFFFF, 0xFFFFFF};
    TmGeMatrix3d m_view;
    VxImage m_image;
    INT m_width = 0;
    INT m_height = 0;
    int m_updates = 0;
};

HRESULT TmTempItem::detach() {
    Log("detach " + Name());
    // Already detached, or the display has dropped its items: there is nothing left to leave.
    if (!m_display)
        return S_FALSE;
    // The display may hold the last reference.
    AddRef();
    TmTempDisplay* display = m_display;
    // Cleared before the removal, so a second detach finds no display and returns S_FALSE.
    m_display = nullptr;
    display->Remove(this);
    // For an item held only by the display the count goes from 1 to 2, back to 1 in Remove, and to
    // 0 here, which deletes it; no member may be used after this line.
    Release();
    return S_OK;
}

// The pointer carries no reference, and it is null once the item has been detached or dropped.
ITmTempDisplay* TmTempItem::getDisplay() {
    return m_display;
}

// The new display's single reference goes to the caller, who either releases it or hands it to the
// held list.
TmTempDisplay* NewDisplay() {
    auto* display = new TmTempDisplay();
    if (display)
        Log("createTempDisplay -> " + display->Name());
    return display;
}

HRESULT CreateDisplayObject(ITmObject** out) {
    if (!out)
        return E_POINTER;
    // The caller receives the face, but its Release reaches the display's count, so letting go of
    // the face frees the display.
    TmTempDisplay* display = NewDisplay();
    *out = display ? display->Object() : nullptr;
    return display ? S_OK : E_OUTOFMEMORY;
}

// The displays the context made: the platform's references, dropped at a reset.
class HeldDisplays {
public:
    ~HeldDisplays() { Drop(); }

    // Takes over the caller's reference without adding one; Drop releases it.
    void Add(ITmTempDisplay* display) { m_displays.push_back(display); }

    void Drop() {
        std::vector<ITmTempDisplay*> displays;
        // Swapped out first, so the list is already empty while the displays are released and a
        // second Drop finds nothing.
        displays.swap(m_displays);
        for (ITmTempDisplay* display : displays)
            display->Release();
    }

private:
    std::vector<ITmTempDisplay*> m_displays;
};

HeldDisplays& Held() {
    static HeldDisplays held;
    return held;
}

// The initialiser runs when the program loads and exists for its effects: it registers the display
// class and the reset hook.
const bool gRegistered = [] {
    trm::RegisterPlatformClass(CLSID_TmTempDisplay, CreateDisplayObject, u"Temporary display");
    trm::AddResetHook([] {
        // The context's displays are let go, and then the counters start over, so the next object
        // made is number 1 again.
        Held().Drop();
        State() = Counters();
    });
    return true;
}();

}  // namespace

ITmTempDisplayItem* ITmTempDisplay::createItem(INT kind) {
    ITmTempDisplayItem* item = nullptr;
    if (FAILED(createEntityArray(kind, &item)) || !item)
        return nullptr;
    // The display keeps its own reference.
    item->Release();
    return item;
}

ITmTempDisplayItem* ITmTempDisplay::findItem(const trmWorkID& id) {
    ITmTempDisplayItem* item = nullptr;
    if (FAILED(getEntityArray(&item, id)) || !item)
        return nullptr;
    // As in createItem, the caller gets a borrowed pointer that stays valid through the display's
    // reference.
    item->Release();
    return item;
}

// The caller owns the display and must release it.
ITmTempDisplay* trmCreateTempDisplay() {
    return NewDisplay();
}

// Here the held list owns the only reference, so the caller must not release the display, which
// lasts until the next reset unless someone adds a reference.
ITmTempDisplay* trmContextTempDisplay() {
    TmTempDisplay* display = NewDisplay();
    if (display)
        Held().Add(display);
    return display;
}

ITmGraphicsContainer* trmGraphicsContainerOf(ITmDocument* document) {
    if (!document)
        return nullptr;
    // Null when the document has no container or its object doesn't offer the interface. The
    // reference this query takes ends with the function.
    TComQIPtr<ITmGraphicsContainer> container(document->getGraphicsContainer());
    // The document keeps its reference.
    return container.p;
}

ITmGraphicsContainer* ITmDocument::getDrawingSpace() {
    return trmGraphicsContainerOf(this);
}

// Without a document there is no container: null is returned and nothing is logged.
IUnknown* trmNewGraphicsContainer(ITmDocument* document) {
    auto* container = document ? new TmGraphicsContainer(document) : nullptr;
    if (container)
        Log("graphics container " + std::to_string(container->getKey()));
    return container;
}

namespace trm {

// The total over all displays since the last reset, including updates of displays that have no
// window.
int TempDisplayUpdates() {
    return State().updates;
}

}  // namespace trm
