// The export to the document tree: the specification, section, position and document nodes,
// references to other specifications, the overwrite question and the refusals.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "specification/linkedfiles.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Converts to UTF-8 so that results compare directly with the narrow string literals in the
// expectations.
std::string U(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

std::string Attribute(IKpxTreeNode* node, const char16_t* name) {
    TrmStringW value;
    return node->getAttribute(name, value) ? U(value) : "<none>";
}

// Each test starts with a simple specification titled for export and a document tree to receive
// it. Tests add records, script the dialog answers, call Export and then inspect the tree through
// m_tree.
class TreeExportTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        m_holder = gpTmObjManager->createObject(CLSID_KpxDocumentTree);
        m_holder->QueryInterface(IKpxDocumentTree::kIid, reinterpret_cast<void**>(&m_tree));
        // Gives back the reference that QueryInterface added, so m_tree is only borrowed and stays
        // valid as long as m_holder keeps the object alive.
        m_tree->Release();
        Document()->setPath(u"C:\\work\\pump.trmdoc");
        m_spec = NewSpec(kSpcTypeSimple);
        // The # marks are there to be stripped: the exported node is expected to be named "Pump
        // 7".
        m_spec->SetTitleField(SpcTitleField{u"DrawingName", u"", u"", u"Pump #7#"});
        m_spec->SetTitleField(SpcTitleField{u"Designation", u"", u"", u"AB.001"});
    }
    // Returns the new record's id, so that a test can set further fields, such as flags or a file,
    // before exporting.
    INT Record(INT partition, INT position, const char16_t* name, const char16_t* mark) {
        const INT id = Add(m_spec, {{kSpcFieldPartition, TRMVariant(partition)}, {kSpcFieldName, TRMVariant(name)},
                                    {kSpcFieldMark, TRMVariant(mark)}, {kSpcFieldPosition, TRMVariant(position)}});
        return id;
    }
    // Looks the node up by designation on every call, so no test relies on a node pointer obtained
    // before a repeated export.
    IKpxTreeNode* SpecNode() { return m_tree->findNode(u"AB.001"); }

    TComPtr<ITmObject> m_holder;
    IKpxDocumentTree* m_tree = nullptr;
    CSpecification* m_spec = nullptr;
};

TEST_F(TreeExportTest, NodesOfSectionsPositionsAndDocuments) {
    // Another specification already in the tree, which a record refers to by its mark.
    IKpxTreeNode* other = m_tree->createNode(u"_SPECIFICATION_");
    m_tree->getRoot()->appendChild(other);
    other->setAttribute(u"Designation", u"CD.002", 0);
    const INT drawing = Record(0, 0, u"Assembly drawing", u"AB.001СБ");
    // The flag makes the record's document node point to the active document, though no file field
    // is set.
    m_spec->GetRecord(drawing)->SetField(kSpcFieldFlags, TRMVariant(kSpcRecordIsDrawing));
    Record(3, 1, u"Valve #DN50#", u"CD.002");
    const INT washer = Record(3, 0, u"Washer", u"");
    m_spec->GetRecord(washer)->SetField(kSpcFieldFile, TRMVariant(u"parts\\washer.trmdoc"));
    Record(3, 2, u"", u"");  // neither Name nor Mark: no position

    // The answer has to be scripted before Export, which raises the message while it runs.
    Script("answer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(5), 1);
    IKpxTreeNode* node = SpecNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(U(node->getKindName()), "_SPECIFICATION_");
    EXPECT_EQ(U(node->getName()), "Pump 7");
    EXPECT_EQ(Attribute(node, u"Path"), U(GetActiveDocumentPath()));
    EXPECT_TRUE(node->isStored());
    // Partitions without records have no section.
    ASSERT_EQ(node->getChildCount(), 2);
    IKpxTreeNode* documentation = node->getChild(0);
    IKpxTreeNode* parts = node->getChild(1);
    EXPECT_EQ(U(documentation->getKindName()), "_SECTION_");
    EXPECT_EQ(U(parts->getName()), "Parts");
    // The section's order is its partition number, here 3.
    EXPECT_EQ(parts->getOrder(), 3.0);

    IKpxTreeNode* drawingNode = documentation->getChild(0);
    ASSERT_EQ(drawingNode->getChildCount(), 1);
    EXPECT_EQ(drawingNode->getChild(0)->getKind(), 162);
    EXPECT_EQ(Attribute(drawingNode->getChild(0), u"Path"), U(GetActiveDocumentPath()));

    // Three records were added to partition 3, but the one without name and mark is left out. The
    // valve comes first, as it was added first, although the washer's position number is lower.
    ASSERT_EQ(parts->getChildCount(), 2);
    IKpxTreeNode* valve = parts->getChild(0);
    IKpxTreeNode* washerNode = parts->getChild(1);
    const TrmStringW position = m_spec->GetFieldName(kSpcFieldPosition);
    EXPECT_EQ(U(valve->getName()), "Valve DN50");
    EXPECT_EQ(Attribute(valve, position), "1");
    EXPECT_EQ(Attribute(valve, m_spec->GetFieldName(kSpcFieldMark)), "CD.002");
    // The valve's mark CD.002 equals the designation of the other specification, hence the
    // reference; only its length is checked. The washer has an empty mark and gets none.
    EXPECT_EQ(Attribute(valve, u"ObjReference").size(), 38u);
    // Position 0 means unnumbered: the attribute is absent instead of holding "0".
    EXPECT_EQ(Attribute(washerNode, position), "<none>");
    EXPECT_EQ(Attribute(washerNode, u"ObjReference"), "<none>");
    ASSERT_EQ(washerNode->getChildCount(), 1);
    EXPECT_EQ(U(washerNode->getChild(0)->getName()), "washer.trmdoc");
    EXPECT_EQ(Attribute(washerNode->getChild(0), u"Path"),
              U(MakeAbsolutePath(u"parts\\washer.trmdoc", GetActiveDocumentPath())));
}

TEST_F(TreeExportTest, ASecondExportAsksAndReplacesTheChildren) {
    Record(3, 1, u"Plate", u"");
    Script("answer 57747 ok\n");
    ASSERT_EQ(m_spec->Export(5), 1);
    // Added before the refused export, so a child count still at 1 shows that answering no left
    // the old content in place.
    Record(3, 2, u"Rib", u"");
    Script("answer * no\n");
    EXPECT_EQ(m_spec->Export(5), 0);
    EXPECT_EQ(SpecNode()->getChild(0)->getChildCount(), 1);
    // Two answers are needed now: one for the overwrite question, one for the closing message.
    Script("answer * yes\nanswer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(5), 1);
    EXPECT_EQ(m_tree->getRoot()->getChildCount(), 1);
    ASSERT_EQ(SpecNode()->getChildCount(), 1);
    // Plate and Rib once each; appending to the old children instead of replacing them would give
    // 3.
    EXPECT_EQ(SpecNode()->getChild(0)->getChildCount(), 2);
    const std::vector<std::string> questions = EventsOf("context");
    EXPECT_NE(std::find_if(questions.begin(), questions.end(),
                           [](const std::string& e) { return e.find("Спецификация уже существует") != std::string::npos; }),
              questions.end());
}

TEST_F(TreeExportTest, BusyTreeAndMissingDesignationWriteNothing) {
    Record(3, 1, u"Plate", u"");
    m_tree->setBusy(true);
    EXPECT_EQ(m_spec->Export(5), 0);
    // Cleared so that the next refusal can come only from the empty designation.
    m_tree->setBusy(false);
    m_spec->SetTitleField(SpcTitleField{u"Designation", u"", u"", u""});
    Script("answer 20 ok\n");
    EXPECT_EQ(m_spec->Export(5), 0);
    // Checked at the root, because without a designation SpecNode could not find a node written by
    // mistake.
    EXPECT_EQ(m_tree->getRoot()->getChildCount(), 0);
}

}  // namespace
}  // namespace bomsheet::test
