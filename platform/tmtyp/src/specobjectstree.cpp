// The specification objects tree: a container window with a tree view of assembly units, whose
// picks reach the editor through its callback.
#include "tmtyp/specobjectstree.h"

#include <string>
#include <vector>

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/eventlog.h"
#include "win/text.h"
#include "win/window.h"

namespace {

constexpr const WCHAR* kContainerClass = u"TmSpecObjectsTree";
// The tree item of a record: its param marks it as no unit.
constexpr LPARAM kRecordItem = -1;

void Log(const std::string& text) {
    trm::LogEvent("spectree", text);
}

std::string IdText(const trmWorkID& id) {
    return trm::ToUtf8(trm::View(id.ToString().GetString()));
}

// A unit's label: the name it tells, else its id.
std::u16string UnitLabel(const trmWorkID& id) {
    // The id text is the fallback for each way the name can be lacking: no manager, no object, no
    // naming interface, a failed getName or an empty name.
    TComQIPtr<ITmNamedObject> named(static_cast<IUnknown*>(gpTmObjManager ? gpTmObjManager->getObject(id) : nullptr));
    TrmStringW name;
    if (named && SUCCEEDED(named->getName(name)) && !name.IsEmpty())
        return name.GetString();
    // Copied into a string of its own, since the text from ToString lives only to the end of this
    // statement.
    return std::u16string(trm::View(id.ToString().GetString()));
}

class TmSpecObjectsTree final : public ITmSpecObjectsTree {
public:
    TmSpecObjectsTree() { addInterface(IID_ITmSpecObjectsTree, static_cast<ITmSpecObjectsTree*>(this)); }
    ~TmSpecObjectsTree() override {
        // Destroying the container destroys the tree view with it, as its child. The test covers a
        // window that has already been destroyed.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
    }

    const CLSID* getClassID() override { return &CLSID_TmSpecObjectsTree; }

    // May be called again: a living window is kept and only its content is rebuilt.
    HRESULT initialise() override {
        Log("initialise");
        if (!IsWindow(m_window) && !MakeWindow())
            return E_FAIL;
        Fill();
        return S_OK;
    }

    HRESULT place(INT x, INT y, INT width, INT height) override {
        Log("place " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
            std::to_string(height));
        if (!IsWindow(m_window))
            return E_FAIL;
        MoveWindow(m_window, x, y, width, height, TRUE);
        // The tree is placed relative to the container, hence at 0, 0 with the full size. The
        // container is created hidden and first appears through the ShowWindow below.
        MoveWindow(m_tree, 0, 0, width, height, TRUE);
        ShowWindow(m_window, SW_SHOW);
        return S_OK;
    }

    HRESULT setCallback(ITmSpecObjectsTreeCallback* callback) override {
        Log(callback ? "setCallback" : "setCallback none");
        // A plain pointer on which no reference is taken. Whoever sets the callback has to set
        // null before the callback goes away.
        m_callback = callback;
        return S_OK;
    }

    HWND getWindow() override { return m_window; }

    HRESULT showOwner(const trmWorkID& ownerId) override {
        Log("showOwner " + IdText(ownerId));
        // The order matters: Fill lists the owner only if it is already set, and it renews the
        // item handles, so the item is looked up afterwards.
        m_owner = ownerId;
        Fill();
        const HTREEITEM item = ItemOf(ownerId);
        // The tree view sends its selection notice while SendMessageW is still running; the flag
        // makes Picked ignore it. An owner without an item passes null, which clears the
        // selection.
        m_selecting = true;
        SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        m_selecting = false;
        return S_OK;
    }

    HRESULT recordAdded(const trmWorkID& ownerId, INT recordId) override {
        Log("recordAdded " + IdText(ownerId) + " " + std::to_string(recordId));
        // Kept even if the owner is not among the units now; the record shows once its owner is
        // listed.
        m_records.push_back({ownerId, recordId});
        Fill();
        return S_OK;
    }

    // An item shows only the record's id, so a changed field needs no rebuilding.
    HRESULT recordChanged(const trmWorkID& ownerId, INT recordId, INT fieldId) override {
        Log("recordChanged " + IdText(ownerId) + " " + std::to_string(recordId) + " " + std::to_string(fieldId));
        return S_OK;
    }

    HRESULT recordRemoved(const trmWorkID& ownerId, INT recordId) override {
        Log("recordRemoved " + IdText(ownerId) + " " + std::to_string(recordId));
        for (auto record = m_records.begin(); record != m_records.end(); ++record) {
            if (record->owner == ownerId && record->id == recordId) {
                // Erasing invalidates the iterator, so the loop is left at once. Of equal entries
                // only the first goes.
                m_records.erase(record);
                Fill();
                return S_OK;
            }
        }
        return S_FALSE;
    }

    // A pick in the tree view: the unit's id goes to the callback (programmatic selections do not).
    void Picked(const NMTREEVIEWW& note) {
        if (m_selecting || !m_callback)
            return;
        const LPARAM unit = note.itemNew.lParam;
        // The param is an index into the units. A record's item carries -1 and thus yields a null
        // id, which the callback still receives.
        const trmWorkID id = unit >= 0 && unit < static_cast<LPARAM>(m_units.size()) ? m_units[unit] : trmWorkID();
        Log("picked " + IdText(id));
        m_callback->OnSpecObjectSelected(id);
    }

private:
    struct Record {
        trmWorkID owner;
        INT id;
    };

    static LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* tree = reinterpret_cast<TmSpecObjectsTree*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The message is tested first because lParam is a notification header only for WM_NOTIFY.
        // The tree pointer is null for messages that arrive while the container is still being
        // created.
        if (message == WM_NOTIFY && tree && header && header->code == TVN_SELCHANGEDW)
            tree->Picked(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
        return DefWindowProcW(window, message, wParam, lParam);
    }

    bool MakeWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ContainerProc;
        windowClass.lpszClassName = kContainerClass;
        RegisterClassW(&windowClass);  // a second registration is refused, the first one stands
        m_window = CreateWindowExW(0, kContainerClass, u"", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
        if (!m_window)
            return false;
        // Set before the tree view is made, so notices from the child find this object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // For a child window the menu argument carries the control id.
        m_tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_SHOWSELALWAYS, 0, 0, 200,
                                 300, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSpecObjectsTreeControl)),
                                 nullptr, nullptr);
        return m_tree != nullptr;
    }

    // The units: the owner shown when it is no specification entity, then every entity.
    void CollectUnits() {
        m_units.clear();
        trmWorkIDArray entities;
        if (gpTmObjManager)
            gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_TmSpecEntityClass), entities);
        // A null owner counts as listed, so it adds no unit. An owner outside the entities goes in
        // front: with 2 entities it has index 0 and they have 1 and 2.
        bool ownerListed = m_owner.IsNull();
        for (INT i = 0; i < entities.GetSize(); ++i)
            ownerListed = ownerListed || entities.GetAt(i) == m_owner;
        if (!ownerListed)
            m_units.push_back(m_owner);
        for (INT i = 0; i < entities.GetSize(); ++i)
            m_units.push_back(entities.GetAt(i));
    }

    HTREEITEM Insert(HTREEITEM parent, const std::u16string& text, LPARAM param) {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The structure has no const text field, but the control only reads the text here and
        // keeps its own copy, so a temporary string is enough.
        insert.item.pszText = const_cast<LPWSTR>(text.c_str());
        insert.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    void Fill() {
        if (!IsWindow(m_tree))
            return;
        // Deleting items moves the selection and sends notices, which must not reach the callback
        // as picks.
        m_selecting = true;
        SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        m_items.clear();
        CollectUnits();
        for (std::size_t i = 0; i < m_units.size(); ++i) {
            const HTREEITEM unit = Insert(TVI_ROOT, UnitLabel(m_units[i]), static_cast<LPARAM>(i));
            // Filled in step with the units: the same index gives a unit and its handle, on which
            // ItemOf relies.
            m_items.push_back(unit);
            for (const Record& record : m_records) {
                if (record.owner == m_units[i])
                    Insert(unit, u"Record " + trm::FromUtf8(std::to_string(record.id)), kRecordItem);
            }
        }
        m_selecting = false;
    }

    HTREEITEM ItemOf(const trmWorkID& id) const {
        for (std::size_t i = 0; i < m_units.size(); ++i) {
            if (m_units[i] == id && !id.IsNull())
                return m_items[i];
        }
        return nullptr;
    }

    HWND m_window = nullptr;
    HWND m_tree = nullptr;
    ITmSpecObjectsTreeCallback* m_callback = nullptr;
    trmWorkID m_owner;
    std::vector<trmWorkID> m_units;
    std::vector<HTREEITEM> m_items;
    std::vector<Record> m_records;
    bool m_selecting = false;
};

HRESULT CreateSpecObjectsTree(ITmObject** out) {
    if (!out)
        return E_POINTER;
    *out = new TmSpecObjectsTree();
    return S_OK;
}

// Registers the class during static initialisation; the constant exists only to run the call.
const bool gTreeRegistered =
    (trm::RegisterPlatformClass(CLSID_TmSpecObjectsTree, &CreateSpecObjectsTree, u"Specification objects tree"), true);

}  // namespace
