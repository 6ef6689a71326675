// The specification objects tree (class and interface {C1C8690B-23C7-4D58-BC74-B4A77AED9195}):
// the platform's tree of assembly units beside the specification editor, in which the person
// picks the unit whose specification is shown. Created through the object manager.
//
// Its window is a container holding a tree view (control kSpecObjectsTreeControl), so that a
// script picks a unit with "choose <control> <row>" in the block of the dialog the tree was
// placed in. The tree lists the specification entities of the active document and, first, the
// owner it was told to show when that is none of them; a unit is labelled by its name (objects
// that tell one) or else by its id. Records of the Assembly partition hang under their owner as
// "Record N". A pick by the person calls the callback with the unit's id (the null id for a
// record). Every operation is logged under the source "spectree".
#pragma once

#include "tmtyp/objbase.h"

inline constexpr CLSID CLSID_TmSpecObjectsTree = {
    0xC1C8690B, 0x23C7, 0x4D58, {0xBC, 0x74, 0xB4, 0xA7, 0x7A, 0xED, 0x91, 0x95}};
inline constexpr IID IID_ITmSpecObjectsTree = CLSID_TmSpecObjectsTree;
// The class of specification entities, whose objects are the tree's units.
inline constexpr CLSID CLSID_TmSpecEntityClass = {0x54126939, 0xD289, 0x4148, {0x91, 0xA6, 0x9A, 0x04, 0xDA, 0x07, 0x13, 0x15}};
inline constexpr INT kSpecObjectsTreeControl = 27790;

class ITmSpecObjectsTreeCallback {
public:
    // The person picked a unit (the null id: something that is no unit).
    virtual HRESULT OnSpecObjectSelected(const trmWorkID& objectId) = 0;

protected:
    ~ITmSpecObjectsTreeCallback() = default;
};

class ITmSpecObjectsTree : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmSpecObjectsTree;

    // The operations in the order of the tree's interface.
    // Makes the tree's window (hidden, without parent) and fills it; again: fills it anew.
    virtual HRESULT initialise() = 0;
    virtual HRESULT place(INT x, INT y, INT width, INT height) = 0;
    virtual HRESULT setCallback(ITmSpecObjectsTreeCallback* callback) = 0;
    virtual HWND getWindow() = 0;
    // Selects the unit of the owner (the null id: none), without calling back.
    virtual HRESULT showOwner(const trmWorkID& ownerId) = 0;
    virtual HRESULT recordAdded(const trmWorkID& ownerId, INT recordId) = 0;
    virtual HRESULT recordChanged(const trmWorkID& ownerId, INT recordId, INT fieldId) = 0;
    // S_FALSE for a record the tree does not show.
    virtual HRESULT recordRemoved(const trmWorkID& ownerId, INT recordId) = 0;
};
