// The PDM side of the platform, played by an in-memory product store of the stand-in:
// - `gpKpxGate`: whether the PDM product Kordapex can be used, and the person's choice of one
//   of its items (through the user driver's popup menu: "name<Tab>designation" per item);
// - the Kordapex document object (class {50EF2BE1-642C-4714-AABD-C291FF37ACDE}): documents
//   opened (made when new) by designation and name, with numbered items that carry the fields
//   of a specification line and an attached file document;
// - the file document object (class {1B0BADD9-D381-49A7-B871-922767BC0889}): a file loaded
//   from a path, to be attached to an item;
// - the document tree object (class {5BD56B97-0AE9-45B1-8A01-44F6B22D4F04}): nodes of kinds
//   with names, attributes, order values and children, found by their "Designation" attribute.
//
// The store lives for the process and is emptied by a reset; a document's version rises with
// each commit. Every call is logged under the source "kpx".
#pragma once

#include <vector>

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

// ---------------------------------------------------------------------------------------------
// The gate

// One attribute of a PDM item: its value text and the descriptor naming it.
struct TmPdmAttribute {
    TrmStringW name;
    TrmStringW value;
    TrmStringW descriptorName;
};

// The item the person chose (empty when none).
class TmPdmSelection {
public:
    bool isEmpty() const { return m_itemName.IsEmpty() && m_designation.IsEmpty() && m_attributes.empty(); }
    HRESULT getAttributeNames(TrmArray<TrmStringW>& names) const;
    // E_INVALIDARG (text empty) for a name the item has not.
    HRESULT getValue(LPCWSTR name, TrmStringW& value) const;
    HRESULT getDescriptorName(LPCWSTR name, TrmStringW& descriptor) const;
    const TrmStringW& getItemName() const { return m_itemName; }
    const TrmStringW& getDesignation() const { return m_designation; }

    // Stand-in: building an item of the store.
    void set(LPCWSTR itemName, LPCWSTR designation);
    void addAttribute(LPCWSTR name, LPCWSTR value, LPCWSTR descriptorName);
    void clear();

private:
    const TmPdmAttribute* Find(LPCWSTR name) const;

    TrmStringW m_itemName;
    TrmStringW m_designation;
    std::vector<TmPdmAttribute> m_attributes;
};

class IKpxGate {
public:
    virtual ~IKpxGate() = default;

    virtual bool isAvailable() = 0;
    // The person's choice among the store's items into `result` (left empty on cancel, when
    // the product is not available or has no items).
    virtual HRESULT selectFromPdm(TmPdmSelection& result, INT kind, INT flags) = 0;

    // Stand-in: availability (on by default) and the items offered.
    virtual void setAvailable(bool available) = 0;
    virtual void addPdmItem(const TmPdmSelection& item) = 0;
};

extern IKpxGate* gpKpxGate;

// ---------------------------------------------------------------------------------------------
// Documents of the product

inline constexpr CLSID CLSID_KpxDocument = {0x50EF2BE1, 0x642C, 0x4714, {0xAA, 0xBD, 0xC2, 0x91, 0xFF, 0x37, 0xAC, 0xDE}};
inline constexpr CLSID CLSID_KpxFileDocument = {0x1B0BADD9, 0xD381, 0x49A7, {0xB8, 0x71, 0x92, 0x27, 0x67, 0xBC, 0x08, 0x89}};
inline constexpr CLSID CLSID_KpxDocumentTree = {0x5BD56B97, 0x0AE9, 0x45B1, {0x8A, 0x01, 0x44, 0xF6, 0xB2, 0x2D, 0x4F, 0x04}};

// A file of the product: loaded from a path of an existing file.
class IKpxFileDocument : public ITmObject {
public:
    static constexpr IID kIid = CLSID_KpxFileDocument;
    // 0 when the file exists, -1 otherwise.
    virtual INT loadFromPath(LPCWSTR path) = 0;
    virtual HRESULT getPath(TrmStringW& path) = 0;
};

// The fields of an item of a Kordapex document.
struct TmKpxItem {
    INT id = 0;
    TrmStringW mark;
    TrmStringW name;
    TrmStringW partition;
    TrmStringW format;
    TrmStringW zone;
    double count = 0.0;
    TrmStringW note;
    double mass = 0.0;
    TrmStringW position;
    TrmStringW standard;  // "TRMGost"
    TrmStringW code;      // "TRMKod"
    TrmStringW material;
    std::vector<std::pair<TrmStringW, TrmStringW>> properties;  // caption, value
    TrmStringW attachedPath;
};

class IKpxDocument : public ITmObject {
public:
    static constexpr IID kIid = CLSID_KpxDocument;

    // Opens the document of the designation and name (made when the store has none): 0, or -1
    // without a designation.
    virtual INT open(LPCWSTR designation, LPCWSTR name, INT mode) = 0;
    virtual INT getNumber() = 0;
    virtual HRESULT getDocumentId(GUID& id) = 0;
    virtual INT getVersion() = 0;
    // Writes the document's items to the store; its version rises.
    virtual HRESULT commit() = 0;

    // Items: first/next make an item current (0), -1 past the last.
    virtual INT firstItem() = 0;
    virtual INT nextItem() = 0;
    // The current item's two keys: its mark and its name.
    virtual HRESULT getItemKeys(TrmStringW& mark, TrmStringW& name) = 0;
    // Deletes the current item; the next one becomes current.
    virtual HRESULT deleteItem() = 0;
    // A new item, made current: 0, or -1 without a document open.
    virtual INT addItem(LPCWSTR mark, LPCWSTR name) = 0;
    virtual INT getItemId() = 0;

    // Setters of the current item (E_UNEXPECTED without one).
    virtual HRESULT setPartition(LPCWSTR text) = 0;
    virtual HRESULT setFormat(LPCWSTR text) = 0;
    virtual HRESULT setZone(LPCWSTR text) = 0;
    virtual HRESULT setCount(double count) = 0;
    virtual HRESULT setNote(LPCWSTR text) = 0;
    virtual HRESULT setMass(double mass) = 0;
    virtual HRESULT setPosition(LPCWSTR text) = 0;
    virtual HRESULT setStandard(LPCWSTR text) = 0;
    virtual HRESULT setCode(LPCWSTR text) = 0;
    virtual HRESULT setMaterial(LPCWSTR text) = 0;
    virtual HRESULT setProperty(LPCWSTR caption, LPCWSTR value) = 0;
    // The file document attached to the current item (one reference; null when none).
    virtual HRESULT getAttachedDocument(IKpxFileDocument** document) = 0;
    virtual HRESULT setAttachedDocument(IKpxFileDocument* document) = 0;
};

// ---------------------------------------------------------------------------------------------
// The document tree

// A node of the tree (held by the tree; pointers stay valid until the next reset).
class IKpxTreeNode {
public:
    virtual ~IKpxTreeNode() = default;
    virtual HRESULT appendChild(IKpxTreeNode* child) = 0;
    virtual HRESULT setName(LPCWSTR name) = 0;
    virtual HRESULT setAttribute(LPCWSTR name, LPCWSTR value, INT flag) = 0;
    virtual HRESULT setOrder(double order) = 0;
    virtual HRESULT setKind(INT kind) = 0;
    virtual HRESULT clearChildren() = 0;
    virtual bool isEmpty() = 0;
    virtual HRESULT store() = 0;
    virtual GUID getIdentifier() = 0;

    // Stand-in: reading the node back.
    virtual TrmStringW getName() = 0;
    virtual INT getKind() = 0;
    virtual double getOrder() = 0;
    virtual bool getAttribute(LPCWSTR name, TrmStringW& value) = 0;
    virtual INT getChildCount() = 0;
    virtual IKpxTreeNode* getChild(INT index) = 0;
    virtual bool isStored() = 0;
    // The kind text the node was made with (empty for a node made by number).
    virtual TrmStringW getKindName() = 0;
};

// The attribute keys the tree knows.
inline constexpr const char16_t* kKpxTreeAttributes[] = {u"Designation", u"Name", u"Format", u"Mass", u"Note",
                                                         u"Position", u"Zone", u"Mark", u"Count"};

class IKpxDocumentTree : public ITmObject {
public:
    static constexpr IID kIid = CLSID_KpxDocumentTree;

    // Non-zero while the tree is busy (no export then).
    virtual INT isBusy() = 0;
    // The node whose "Designation" attribute is the text; null when none.
    virtual IKpxTreeNode* findNode(LPCWSTR designation) = 0;
    virtual IKpxTreeNode* getRoot() = 0;
    // A new node of the kind, not yet in the tree.
    virtual IKpxTreeNode* createNode(INT kind) = 0;
    // A new node of a kind named by text ("_SPECIFICATION_", "_SECTION_", ...).
    virtual IKpxTreeNode* createNode(LPCWSTR kind) = 0;
    virtual bool isAttributeKnown(LPCWSTR key) = 0;
    virtual HRESULT commit() = 0;

    // Stand-in.
    virtual void setBusy(bool busy) = 0;
};
