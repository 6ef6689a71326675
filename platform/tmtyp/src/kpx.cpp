// The PDM gate, the product's documents and document tree over an in-memory store, recorded.
#include "tmtyp/kpx.h"

#include <memory>
#include <string>

#include "tmtyp/objmanager.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace {

// Serves a PDM gate, documents with item lists, file documents and a document tree from one static
// Store in memory, logging calls along the way. A document edits its own copy of a record's items:
// open finds or makes the record and copies them out, the item calls move a cursor and change the
// copy, and commit writes it back. The tree has no such step, as its nodes live in the Store and
// change in place. A static initialiser registers the three object classes and a hook that starts
// over with a fresh Store.
void Log(const std::string& text) {
    trm::LogEvent("kpx", text);
}

// Null is written as a word, so the log tells it apart from an empty string.
std::string Utf8(LPCWSTR text) {
    return text ? trm::ToUtf8(text) : std::string("null");
}

// Null becomes the empty string, so passing null to a setter built on this clears the field.
TrmStringW Text(LPCWSTR text) {
    return TrmStringW(text ? text : u"");
}

// What is kept of a document between one open and the next. The pair of designation and name is
// its key.
struct DocumentRecord {
    TrmStringW designation;
    TrmStringW name;
    INT number = 0;
    GUID id{};
    INT version = 0;
    std::vector<TmKpxItem> items;
    // Only ever goes up. addItem takes ids from the record and not from its working copy, so an id
    // is used up even if the item is never committed, and two documents open on one record do not
    // hand out the same one.
    INT nextItemId = 1;
};

class TreeNode;

struct Store {
    bool available = true;
    std::vector<TmPdmSelection> pdmItems;
    std::vector<DocumentRecord> documents;
    // Owns the nodes. The root, parent and child pointers are borrowed from here, so a node taken
    // out of the tree stays alive until the Store is replaced or destroyed.
    std::vector<std::unique_ptr<TreeNode>> nodes;
    TreeNode* root = nullptr;
    bool treeBusy = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

// ---------------------------------------------------------------------------------------------
// Gate

class TmKpxGate final : public IKpxGate {
public:
    bool isAvailable() override {
        Log(std::string("isAvailable ") + (TheStore().available ? "1" : "0"));
        return TheStore().available;
    }

    // S_FALSE stands for no choice: the gate is unavailable, there are no items, or the menu was
    // left without a pick. The result is emptied first, so it is blank in those cases. The kind
    // and flags are logged but do not narrow the list.
    HRESULT selectFromPdm(TmPdmSelection& result, INT kind, INT flags) override {
        Log("selectFromPdm " + std::to_string(kind) + " " + std::to_string(flags));
        result.clear();
        const auto& items = TheStore().pdmItems;
        if (!TheStore().available || items.empty())
            return S_FALSE;
        trm::MenuWait menu;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::u16string text = std::u16string(items[i].getItemName().GetString()) + u"\t" +
                                        items[i].getDesignation().GetString();
            // Menu ids are the index plus one, because 0 is the answer for no choice: picking the
            // third item returns 3 and reads items[2].
            menu.items.push_back({static_cast<UINT>(i + 1), text});
        }
        const UINT chosen = trm::GetUserDriver().PopupMenu(menu);
        // An id outside the list is treated like a dismissed menu, which keeps the index below in
        // range.
        if (chosen == 0 || chosen > items.size())
            return S_FALSE;
        result = items[chosen - 1];
        return S_OK;
    }

    void setAvailable(bool available) override { TheStore().available = available; }
    void addPdmItem(const TmPdmSelection& item) override { TheStore().pdmItems.push_back(item); }
};

TmKpxGate gGate;

// ---------------------------------------------------------------------------------------------
// File document

class TmKpxFileDocument final : public IKpxFileDocument {
public:
    TmKpxFileDocument() { addInterface(CLSID_KpxFileDocument, static_cast<IKpxFileDocument*>(this)); }

    const CLSID* getClassID() override { return &CLSID_KpxFileDocument; }

    // Asks only for the path's attributes and reads nothing of the contents. A failed load leaves
    // the path of an earlier load in place.
    INT loadFromPath(LPCWSTR path) override {
        Log("file load " + Utf8(path));
        if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
            return -1;
        m_path = path;
        return 0;
    }

    HRESULT getPath(TrmStringW& path) override {
        path = m_path;
        return m_path.IsEmpty() ? S_FALSE : S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmKpxFileDocument;
        return S_OK;
    }

private:
    TrmStringW m_path;
};

// ---------------------------------------------------------------------------------------------
// Kordapex document

class TmKpxDocument final : public IKpxDocument {
public:
    TmKpxDocument() { addInterface(CLSID_KpxDocument, static_cast<IKpxDocument*>(this)); }

    const CLSID* getClassID() override { return &CLSID_KpxDocument; }

    // The designation is required, while a null name is taken as an empty one. The name is part of
    // the key, so one designation under two names makes two documents. The mode is only logged.
    INT open(LPCWSTR designation, LPCWSTR name, INT mode) override {
        Log("open " + Utf8(designation) + " " + Utf8(name) + " " + std::to_string(mode));
        if (!designation || !*designation)
            return -1;
        m_record = Find(designation, Text(name));
        if (m_record < 0)
            m_record = Make(designation, Text(name));
        // Replaces the working copy, so opening again drops edits that were not committed.
        m_items = Record().items;
        m_current = -1;
        return 0;
    }

    INT getNumber() override { return m_record < 0 ? -1 : Record().number; }

    HRESULT getDocumentId(GUID& id) override {
        if (m_record < 0)
            return E_UNEXPECTED;
        id = Record().id;
        return S_OK;
    }

    // Counts the commits, 0 for a record just made. It is read from the record each time, so a
    // commit through another object open on the same record shows here too.
    INT getVersion() override { return m_record < 0 ? -1 : Record().version; }

    HRESULT commit() override {
        Log("commit " + std::to_string(m_items.size()));
        if (m_record < 0)
            return E_UNEXPECTED;
        // The whole list is replaced and not merged: of two documents open on one record, the
        // later commit decides. The working copy stays, so editing can go on.
        Record().items = m_items;
        ++Record().version;
        return S_OK;
    }

    // The result is a status and not an index: 0 when there is an item to read, -1 when the list
    // is empty.
    INT firstItem() override {
        m_current = m_items.empty() ? -1 : 0;
        return m_current < 0 ? -1 : 0;
    }

    INT nextItem() override {
        if (m_current < 0 || m_current + 1 >= static_cast<INT>(m_items.size())) {
            // Passing the end drops the cursor, so further calls keep answering -1 until firstItem
            // or addItem sets it again.
            m_current = -1;
            return -1;
        }
        ++m_current;
        return 0;
    }

    HRESULT getItemKeys(TrmStringW& mark, TrmStringW& name) override {
        if (!Current())
            return E_UNEXPECTED;
        mark = Current()->mark;
        name = Current()->name;
        return S_OK;
    }

    HRESULT deleteItem() override {
        Log("deleteItem");
        if (!Current())
            return E_UNEXPECTED;
        m_items.erase(m_items.begin() + m_current);
        // After the erase the same index names the item that followed. With A, B, C and the cursor
        // on B, deleting leaves it on C, and deleting again leaves no current item. A loop that
        // deletes should therefore not call nextItem after a delete, or it passes over one.
        if (m_current >= static_cast<INT>(m_items.size()))
            m_current = -1;
        return S_OK;
    }

    INT addItem(LPCWSTR mark, LPCWSTR name) override {
        Log("addItem " + Utf8(mark) + " " + Utf8(name));
        if (m_record < 0)
            return -1;
        TmKpxItem item;
        item.id = Record().nextItemId++;
        item.mark = Text(mark);
        item.name = Text(name);
        m_items.push_back(item);
        // The new item becomes current, so the setters called next fill it in.
        m_current = static_cast<INT>(m_items.size()) - 1;
        return 0;
    }

    INT getItemId() override { return Current() ? Current()->id : -1; }

    // The setters differ only in the field and in the word that goes to the log. SetText and
    // SetNumber test for a current item and write through the pointer to member.
    HRESULT setPartition(LPCWSTR text) override { return SetText(&TmKpxItem::partition, "partition", text); }
    HRESULT setFormat(LPCWSTR text) override { return SetText(&TmKpxItem::format, "format", text); }
    HRESULT setZone(LPCWSTR text) override { return SetText(&TmKpxItem::zone, "zone", text); }
    HRESULT setNote(LPCWSTR text) override { return SetText(&TmKpxItem::note, "note", text); }
    HRESULT setPosition(LPCWSTR text) override { return SetText(&TmKpxItem::position, "position", text); }
    HRESULT setStandard(LPCWSTR text) override { return SetText(&TmKpxItem::standard, "TRMGost", text); }
    HRESULT setCode(LPCWSTR text) override { return SetText(&TmKpxItem::code, "TRMKod", text); }
    HRESULT setMaterial(LPCWSTR text) override { return SetText(&TmKpxItem::material, "material", text); }

    HRESULT setCount(double count) override { return SetNumber(&TmKpxItem::count, "count", count); }
    HRESULT setMass(double mass) override { return SetNumber(&TmKpxItem::mass, "mass", mass); }

    HRESULT setProperty(LPCWSTR caption, LPCWSTR value) override {
        Log("set property " + Utf8(caption) + " " + Utf8(value));
        // A missing current item is reported ahead of a null caption.
        if (!Current() || !caption)
            return Current() ? E_INVALIDARG : E_UNEXPECTED;
        // A caption already there gets the new value in its old place, so captions stay unique and
        // keep the order they were first set in.
        for (auto& [existing, text] : Current()->properties) {
            if (existing == caption) {
                text = Text(value);
                return S_OK;
            }
        }
        Current()->properties.emplace_back(Text(caption), Text(value));
        return S_OK;
    }

    // Builds a new file document from the stored path on each call, so loading another path into
    // it does not change the item until setAttachedDocument is called. S_FALSE means nothing is
    // attached; E_FAIL means the stored path can no longer be found.
    HRESULT getAttachedDocument(IKpxFileDocument** document) override {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        if (!Current())
            return E_UNEXPECTED;
        if (Current()->attachedPath.IsEmpty())
            return S_FALSE;
        auto* file = new TmKpxFileDocument;
        if (file->loadFromPath(Current()->attachedPath) < 0) {
            file->Release();
            return E_FAIL;
        }
        *document = file;
        return S_OK;
    }

    // Only the path is kept, not the object, so no reference is taken. A null document, or one
    // that gives no path, detaches what was there.
    HRESULT setAttachedDocument(IKpxFileDocument* document) override {
        Log("attach");
        if (!Current())
            return E_UNEXPECTED;
        TrmStringW path;
        if (document)
            document->getPath(path);
        Current()->attachedPath = path;
        return S_OK;
    }

    static HRESULT Create(ITmObject** out) {
        *out = new TmKpxDocument;
        return S_OK;
    }

private:
    static INT Find(LPCWSTR designation, const TrmStringW& name) {
        const auto& documents = TheStore().documents;
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (documents[i].designation == designation && documents[i].name == name)
                return static_cast<INT>(i);
        }
        return -1;
    }

    static INT Make(LPCWSTR designation, const TrmStringW& name) {
        DocumentRecord record;
        record.designation = designation;
        record.name = name;
        // The number is the place in the list plus one: with two records present the new one gets
        // number 3 and index 2 is returned. This holds because records are never removed one by
        // one.
        record.number = static_cast<INT>(TheStore().documents.size()) + 1;
        CoCreateGuid(&record.id);
        TheStore().documents.push_back(record);
        return record.number - 1;
    }

    // Looked up by index on each call, since adding a record can move the others and would leave a
    // stored reference dangling. Callers must have made sure that m_record is not -1.
    DocumentRecord& Record() { return TheStore().documents[m_record]; }
    // Null when there is no current item. The pointer leads into the working copy, so it must not
    // be kept across addItem, deleteItem or open.
    TmKpxItem* Current() { return m_current < 0 ? nullptr : &m_items[m_current]; }

    HRESULT SetText(TrmStringW TmKpxItem::*field, const char* what, LPCWSTR text) {
        Log(std::string("set ") + what + " " + Utf8(text));
        if (!Current())
            return E_UNEXPECTED;
        Current()->*field = Text(text);
        return S_OK;
    }

    HRESULT SetNumber(double TmKpxItem::*field, const char* what, double value) {
        Log(std::string("set ") + what + " " + std::to_string(value));
        if (!Current())
            return E_UNEXPECTED;
        Current()->*field = value;
        return S_OK;
    }

    // Stays -1 until the first successful open, and the calls that need a record test for that.
    INT m_record = -1;
    std::vector<TmKpxItem> m_items;
    INT m_current = -1;
};

// ---------------------------------------------------------------------------------------------
// Document tree

class TreeNode final : public IKpxTreeNode {
public:
    explicit TreeNode(INT kind) : m_kind(kind) { CoCreateGuid(&m_id); }

    HRESULT appendChild(IKpxTreeNode* child) override {
        Log("node appendChild");
        // A null child, or a node of some other class, fails the cast and is refused. So is a node
        // that already has a parent: it has to be released by that parent's clearChildren first.
        auto* node = dynamic_cast<TreeNode*>(child);
        if (!node || node == this || node->m_parent)
            return E_INVALIDARG;
        node->m_parent = this;
        m_children.push_back(node);
        return S_OK;
    }

    HRESULT setName(LPCWSTR name) override {
        Log("node setName " + Utf8(name));
        m_name = Text(name);
        return S_OK;
    }

    // Setting a name again replaces its value in place, so names stay unique. The flag is logged
    // and not kept.
    HRESULT setAttribute(LPCWSTR name, LPCWSTR value, INT flag) override {
        Log("node setAttribute " + Utf8(name) + " " + Utf8(value) + " " + std::to_string(flag));
        if (!name)
            return E_INVALIDARG;
        for (auto& [existing, text] : m_attributes) {
            if (existing == name) {
                text = Text(value);
                return S_OK;
            }
        }
        m_attributes.emplace_back(Text(name), Text(value));
        return S_OK;
    }

    HRESULT setOrder(double order) override {
        m_order = order;
        return S_OK;
    }

    HRESULT setKind(INT kind) override {
        m_kind = kind;
        return S_OK;
    }

    HRESULT clearChildren() override {
        Log("node clearChildren");
        // The children are let go, not destroyed: the Store still owns them and their own subtrees
        // stay as they are. Clearing the parent is what allows them to be appended again.
        for (TreeNode* child : m_children)
            child->m_parent = nullptr;
        m_children.clear();
        return S_OK;
    }

    bool isEmpty() override { return m_children.empty(); }

    HRESULT store() override {
        Log("node store " + trm::ToUtf8(m_name.GetString()));
        // Only marks the node. Later changes to it do not take the mark away.
        m_stored = true;
        return S_OK;
    }

    GUID getIdentifier() override { return m_id; }
    TrmStringW getName() override { return m_name; }
    INT getKind() override { return m_kind; }
    double getOrder() override { return m_order; }

    // The value is emptied when the name is null or not found, so the caller is not left with old
    // text.
    bool getAttribute(LPCWSTR name, TrmStringW& value) override {
        for (const auto& [existing, text] : m_attributes) {
            if (name && existing == name) {
                value = text;
                return true;
            }
        }
        value.Empty();
        return false;
    }

    INT getChildCount() override { return static_cast<INT>(m_children.size()); }
    // An index outside the list gives null.
    IKpxTreeNode* getChild(INT index) override {
        return index >= 0 && index < getChildCount() ? m_children[index] : nullptr;
    }
    bool isStored() override { return m_stored; }
    TrmStringW getKindName() override { return m_kindName; }
    void setKindName(LPCWSTR kind) { m_kindName = Text(kind); }

    // The node of the designation in this subtree.
    TreeNode* Find(LPCWSTR designation) {
        // Looks at the node before its children and goes depth first, so when a designation occurs
        // twice the first one in that order is returned.
        TrmStringW value;
        if (getAttribute(u"Designation", value) && value == designation)
            return this;
        for (TreeNode* child : m_children) {
            if (TreeNode* found = child->Find(designation))
                return found;
        }
        return nullptr;
    }

private:
    GUID m_id{};
    INT m_kind;
    TrmStringW m_name;
    double m_order = 0.0;
    std::vector<std::pair<TrmStringW, TrmStringW>> m_attributes;
    std::vector<TreeNode*> m_children;
    TreeNode* m_parent = nullptr;
    bool m_stored = false;
    TrmStringW m_kindName;
};

TreeNode* NewNode(INT kind) {
    // Each node is allocated on its own, so its address stays fixed while the list grows; the
    // parent and child pointers depend on that.
    TheStore().nodes.push_back(std::make_unique<TreeNode>(kind));
    return TheStore().nodes.back().get();
}

// Holds no state of its own: each instance works on the one tree in the Store, so a change made
// through one is seen through the others.
class TmKpxDocumentTree final : public IKpxDocumentTree {
public:
    TmKpxDocumentTree() { addInterface(CLSID_KpxDocumentTree, static_cast<IKpxDocumentTree*>(this)); }

    const CLSID* getClassID() override { return &CLSID_KpxDocumentTree; }

    INT isBusy() override {
        Log(std::string("tree isBusy ") + (TheStore().treeBusy ? "1" : "0"));
        return TheStore().treeBusy ? 1 : 0;
    }

    IKpxTreeNode* findNode(LPCWSTR designation) override {
        Log("tree findNode " + Utf8(designation));
        // The search starts at the root, so a node that was created but not yet appended below it
        // is not found.
        return designation ? Root()->Find(designation) : nullptr;
    }

    IKpxTreeNode* getRoot() override { return Root(); }

    // The node starts outside the tree, and appendChild puts it in its place.
    IKpxTreeNode* createNode(INT kind) override {
        Log("tree createNode " + std::to_string(kind));
        return NewNode(kind);
    }

    IKpxTreeNode* createNode(LPCWSTR kind) override {
        Log("tree createNode " + Utf8(kind));
        // A kind given by name leaves the numeric kind at 0; the name is kept in a field of its
        // own.
        TreeNode* node = NewNode(0);
        node->setKindName(kind);
        return node;
    }

    bool isAttributeKnown(LPCWSTR key) override {
        for (const char16_t* known : kKpxTreeAttributes) {
            if (key && std::u16string_view(key) == known)
                return true;
        }
        return false;
    }

    // Nothing is waiting to be written, because node calls act on the shared nodes at once.
    HRESULT commit() override {
        Log("tree commit");
        return S_OK;
    }

    void setBusy(bool busy) override { TheStore().treeBusy = busy; }

    static HRESULT Create(ITmObject** out) {
        *out = new TmKpxDocumentTree;
        return S_OK;
    }

private:
    static TreeNode* Root() {
        // Made when first needed, so a fresh Store after a reset gets its root in the same way.
        if (!TheStore().root) {
            TheStore().root = NewNode(0);
            TheStore().root->setName(u"Root");
        }
        return TheStore().root;
    }
};

const bool gRegistered = [] {
    trm::AddResetHook([] {
        // Destroys all nodes and records. Node pointers from before must not be used again, and a
        // document object has to be opened anew, as its index belonged to the old list.
        TheStore() = Store();
        // The pointer is a global that can be set to another gate, so a reset puts this one back.
        gpKpxGate = &gGate;
    });
    trm::RegisterPlatformClass(CLSID_KpxDocument, &TmKpxDocument::Create, u"Kordapex document");
    trm::RegisterPlatformClass(CLSID_KpxFileDocument, &TmKpxFileDocument::Create, u"Kordapex file document");
    trm::RegisterPlatformClass(CLSID_KpxDocumentTree, &TmKpxDocumentTree::Create, u"Kordapex document tree");
    return true;
}();

}  // namespace

IKpxGate* gpKpxGate = &gGate;

// ---------------------------------------------------------------------------------------------
// The chosen item

HRESULT TmPdmSelection::getAttributeNames(TrmArray<TrmStringW>& names) const {
    names.RemoveAll();
    for (const TmPdmAttribute& attribute : m_attributes)
        names.Add(attribute.name);
    return S_OK;
}

// An unknown name and an attribute with an empty value both give empty text; only the result tells
// them apart.
HRESULT TmPdmSelection::getValue(LPCWSTR name, TrmStringW& value) const {
    const TmPdmAttribute* attribute = Find(name);
    value = attribute ? attribute->value : TrmStringW();
    return attribute ? S_OK : E_INVALIDARG;
}

HRESULT TmPdmSelection::getDescriptorName(LPCWSTR name, TrmStringW& descriptor) const {
    const TmPdmAttribute* attribute = Find(name);
    descriptor = attribute ? attribute->descriptorName : TrmStringW();
    return attribute ? S_OK : E_INVALIDARG;
}

// Leaves the attributes alone; clear is what removes them.
void TmPdmSelection::set(LPCWSTR itemName, LPCWSTR designation) {
    m_itemName = Text(itemName);
    m_designation = Text(designation);
}

// Appends without looking for the name. If a name is added twice, getAttributeNames lists both,
// while the lookups answer with the first.
void TmPdmSelection::addAttribute(LPCWSTR name, LPCWSTR value, LPCWSTR descriptorName) {
    m_attributes.push_back(TmPdmAttribute{Text(name), Text(value), Text(descriptorName)});
}

void TmPdmSelection::clear() {
    m_itemName.Empty();
    m_designation.Empty();
    m_attributes.clear();
}

// A null name matches nothing. The pointer leads into the list, so it must not be kept across
// addAttribute or clear.
const TmPdmAttribute* TmPdmSelection::Find(LPCWSTR name) const {
    for (const TmPdmAttribute& attribute : m_attributes) {
        if (name && attribute.name == name)
            return &attribute;
    }
    return nullptr;
}
