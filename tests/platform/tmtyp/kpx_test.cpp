// The PDM side: the gate's availability and the person's choice of an item, Kordapex documents
// with their items (kept at commit only), file documents attached to items, and the document
// tree with its nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "trmtest/fixture.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"

namespace {

using KpxTest = trm::test::PlatformTest;

// Creates an object and gives its interface through `view`, null if the object does not have it.
// The view adds no reference, so the returned holder must be kept for as long as the view is used.
template <typename I>
TComPtr<ITmObject> Make(REFCLSID classId, I*& view) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(classId);
    view = dynamic_cast<I*>(object.Get());
    return object;
}

// An empty store, a cancelled choice and an unavailable gate all answer S_FALSE, so a caller
// cannot tell them apart by the result alone. The calls are logged in all three cases.
TEST_F(KpxTest, GateOffersTheStoreItemsAndHandsOverTheChosenOne) {
    TmPdmSelection result;
    EXPECT_EQ(gpKpxGate->selectFromPdm(result, -1, 0), S_FALSE);  // nothing to choose from
    EXPECT_TRUE(result.isEmpty());

    // An attribute is given as its name, its value and its descriptor's name, so Material reads
    // back as St3.
    TmPdmSelection bolt;
    bolt.set(u"Bolt M12x40", u"GOST 7798-70");
    bolt.addAttribute(u"Mass", u"0.05", u"Mass");
    bolt.addAttribute(u"Material", u"St3", u"Material");
    TmPdmSelection nut;
    nut.set(u"Nut M12", u"GOST 5915-70");
    gpKpxGate->addPdmItem(bolt);
    gpKpxGate->addPdmItem(nut);

    // The person's answer is scripted before the call that asks for it. Entries count from 1 in
    // the order the items were added, so 1 picks the bolt and not the nut.
    Script("menu 1");
    EXPECT_EQ(gpKpxGate->selectFromPdm(result, -1, 0), S_OK);
    EXPECT_EQ(result.getItemName(), u"Bolt M12x40");
    EXPECT_EQ(result.getDesignation(), u"GOST 7798-70");
    TrmArray<TrmStringW> names;
    result.getAttributeNames(names);
    ASSERT_EQ(names.GetSize(), 2);
    TrmStringW text;
    EXPECT_EQ(result.getValue(u"Material", text), S_OK);
    EXPECT_EQ(text, u"St3");
    EXPECT_EQ(result.getDescriptorName(u"Mass", text), S_OK);
    EXPECT_EQ(text, u"Mass");
    EXPECT_EQ(result.getValue(u"Colour", text), E_INVALIDARG);

    // The result still holds the bolt from the choice before, so its being empty afterwards shows
    // that a cancelled choice clears it.
    Script("menu cancel");
    EXPECT_EQ(gpKpxGate->selectFromPdm(result, -1, 0), S_FALSE);
    EXPECT_TRUE(result.isEmpty());

    EXPECT_TRUE(gpKpxGate->isAvailable());
    // No answer is scripted for the last call: an unavailable gate returns though the store still
    // has two items.
    gpKpxGate->setAvailable(false);
    EXPECT_FALSE(gpKpxGate->isAvailable());
    EXPECT_EQ(gpKpxGate->selectFromPdm(result, -1, 0), S_FALSE);
    EXPECT_EQ(trm::EventsOf("kpx"), (std::vector<std::string>{"selectFromPdm -1 0", "selectFromPdm -1 0",
                                                              "selectFromPdm -1 0", "isAvailable 1", "isAvailable 0",
                                                              "selectFromPdm -1 0"}));
}

// Opening a document or adding an item answers 0 on success and -1 on failure, while the setters
// return result codes. Items can be added only to an open document, and a null designation opens
// none.
TEST_F(KpxTest, DocumentItemsAreKeptAtCommitAndFoundAgainByDesignationAndName) {
    IKpxDocument* document = nullptr;
    TComPtr<ITmObject> holder = Make(CLSID_KpxDocument, document);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->addItem(u"A", u"B"), -1);  // nothing open
    EXPECT_EQ(document->open(nullptr, u"Pump", -1), -1);
    ASSERT_EQ(document->open(u"АБВГ.100", u"Pump", -1), 0);
    // The number is given on opening, but the version stays 0 until the first commit makes it 1.
    EXPECT_EQ(document->getNumber(), 1);
    EXPECT_EQ(document->getVersion(), 0);

    // An added item becomes the current one, and the setters that follow write to it. An empty
    // standard is accepted.
    ASSERT_EQ(document->addItem(u"АБВГ.101", u"Body"), 0);
    EXPECT_EQ(document->setPartition(u"Parts"), S_OK);
    EXPECT_EQ(document->setCount(2.0), S_OK);
    EXPECT_EQ(document->setMass(1.5), S_OK);
    EXPECT_EQ(document->setStandard(u""), S_OK);
    EXPECT_EQ(document->setProperty(u"Cover", u"red"), S_OK);
    // The id is taken now because adding the cover makes that item current, and getItemId would
    // then answer for the cover.
    const INT bodyId = document->getItemId();
    ASSERT_EQ(document->addItem(u"АБВГ.102", u"Cover"), 0);
    EXPECT_NE(document->getItemId(), bodyId);
    ASSERT_EQ(document->commit(), S_OK);
    EXPECT_EQ(document->getVersion(), 1);

    // Another object opens the same document: the committed items, then a change not committed.
    IKpxDocument* again = nullptr;
    TComPtr<ITmObject> second = Make(CLSID_KpxDocument, again);
    ASSERT_EQ(again->open(u"АБВГ.100", u"Pump", -1), 0);
    EXPECT_EQ(again->getNumber(), 1);
    std::vector<std::u16string> marks;
    // The document keeps a cursor: firstItem and nextItem move it and answer a negative number at
    // the end. The items come in the order they were added.
    for (INT at = again->firstItem(); at >= 0; at = again->nextItem()) {
        TrmStringW mark;
        TrmStringW name;
        again->getItemKeys(mark, name);
        marks.emplace_back(mark.GetString());
    }
    EXPECT_EQ(marks, (std::vector<std::u16string>{u"АБВГ.101", u"АБВГ.102"}));
    ASSERT_EQ(again->firstItem(), 0);
    // Deleting the body moves the cursor to the cover, whose id is one higher because ids are
    // given in sequence. Deleting the cover too leaves no current item, so the second setNote has
    // nothing to write to and is refused.
    EXPECT_EQ(again->deleteItem(), S_OK);
    EXPECT_EQ(again->getItemId(), bodyId + 1);  // the next item became current
    EXPECT_EQ(again->setNote(u"x"), S_OK);
    EXPECT_EQ(again->deleteItem(), S_OK);
    EXPECT_EQ(again->setNote(u"x"), E_UNEXPECTED);

    IKpxDocument* third = nullptr;
    TComPtr<ITmObject> reader = Make(CLSID_KpxDocument, third);
    third->open(u"АБВГ.100", u"Pump", -1);
    EXPECT_EQ(third->firstItem(), 0);  // the deletions were never committed

    IKpxDocument* other = nullptr;
    TComPtr<ITmObject> fourth = Make(CLSID_KpxDocument, other);
    // Designation and name together identify a document. The same designation with the name Valve
    // opens a new one, with number 2 and no items, and leaves the pump's alone.
    ASSERT_EQ(other->open(u"АБВГ.100", u"Valve", -1), 0);
    EXPECT_EQ(other->getNumber(), 2);
    EXPECT_EQ(other->firstItem(), -1);
}

// loadFromPath takes only a file that exists, so an empty one is made first. Its path is turned
// into the Windows form the call expects.
TEST_F(KpxTest, FileDocumentsLoadExistingFilesAndAttachToItems) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kpx_attached.txt";
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    const std::u16string path = trm::ToWindowsPath(file.string());

    IKpxFileDocument* attached = nullptr;
    TComPtr<ITmObject> holder = Make(CLSID_KpxFileDocument, attached);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->loadFromPath(u"C:\\no\\such\\file.txt"), -1);
    ASSERT_EQ(attached->loadFromPath(path.c_str()), 0);

    IKpxDocument* document = nullptr;
    TComPtr<ITmObject> documentHolder = Make(CLSID_KpxDocument, document);
    document->open(u"D1", u"Drawing", -1);
    // A file is attached to the current item, not to the document, so this is refused until an
    // item has been added.
    EXPECT_EQ(document->setAttachedDocument(attached), E_UNEXPECTED);
    document->addItem(u"D1.001", u"Sheet");
    IKpxFileDocument* none = nullptr;
    // An item with nothing attached answers S_FALSE, which is no error.
    EXPECT_EQ(document->getAttachedDocument(&none), S_FALSE);
    EXPECT_EQ(document->setAttachedDocument(attached), S_OK);
    // The attached document is handed out with a reference of its own, released below once its
    // path has been compared.
    IKpxFileDocument* back = nullptr;
    ASSERT_EQ(document->getAttachedDocument(&back), S_OK);
    TrmStringW text;
    back->getPath(text);
    EXPECT_EQ(text, path.c_str());
    back->Release();
    std::filesystem::remove(file);
}

// Nodes and the busy mark belong to a store that the tree objects share, so what is done through
// one tree is seen through another.
TEST_F(KpxTest, DocumentTreeBuildsNodesAndFindsThemByDesignation) {
    IKpxDocumentTree* tree = nullptr;
    TComPtr<ITmObject> holder = Make(CLSID_KpxDocumentTree, tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->isBusy(), 0);
    EXPECT_EQ(tree->findNode(u"АБВГ.100"), nullptr);
    EXPECT_TRUE(tree->isAttributeKnown(u"Designation"));
    EXPECT_FALSE(tree->isAttributeKnown(u"Colour"));

    // New nodes have no parent until they are appended. The Designation attribute set on the
    // assembly, not its name, is what findNode looks for later.
    IKpxTreeNode* assembly = tree->createNode(1);
    IKpxTreeNode* drawing = tree->createNode(1);
    ASSERT_TRUE(assembly && drawing);
    EXPECT_NE(assembly->getIdentifier(), drawing->getIdentifier());
    assembly->setName(u"Pump");
    assembly->setAttribute(u"Designation", u"АБВГ.100", 1);
    drawing->setName(u"Pump drawing");
    drawing->setKind(162);
    drawing->setOrder(2.0);
    EXPECT_EQ(tree->getRoot()->appendChild(assembly), S_OK);
    EXPECT_EQ(assembly->appendChild(drawing), S_OK);
    // A node has one parent at most. The refused call does not move the drawing, which is still
    // the assembly's only child when the tree is read again.
    EXPECT_EQ(tree->getRoot()->appendChild(drawing), E_INVALIDARG);  // it has a parent
    // The assembly is stored and the tree committed before another tree object looks for it. The
    // drawing gets no store call of its own and is found as the assembly's child.
    EXPECT_EQ(assembly->store(), S_OK);
    EXPECT_EQ(tree->commit(), S_OK);

    IKpxDocumentTree* later = nullptr;
    TComPtr<ITmObject> second = Make(CLSID_KpxDocumentTree, later);
    IKpxTreeNode* found = later->findNode(u"АБВГ.100");
    // The pointers are compared, so the second tree must give the very same node and not a copy.
    ASSERT_EQ(found, assembly);
    EXPECT_TRUE(found->isStored());
    EXPECT_FALSE(found->isEmpty());
    ASSERT_EQ(found->getChildCount(), 1);
    EXPECT_EQ(found->getChild(0)->getKind(), 162);
    // Being empty is about children only: the node keeps its name and designation, yet counts as
    // empty once the drawing is removed.
    EXPECT_EQ(found->clearChildren(), S_OK);
    EXPECT_TRUE(found->isEmpty());

    // The mark is set through one tree object and read through the other. The reset then clears it
    // together with the nodes, which a newly made tree confirms.
    later->setBusy(true);
    EXPECT_NE(tree->isBusy(), 0);
    trm::ResetPlatform();
    IKpxDocumentTree* fresh = nullptr;
    TComPtr<ITmObject> third = Make(CLSID_KpxDocumentTree, fresh);
    EXPECT_EQ(fresh->isBusy(), 0);
    EXPECT_EQ(fresh->findNode(u"АБВГ.100"), nullptr);
}

}  // namespace
