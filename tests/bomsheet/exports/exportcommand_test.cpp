// The host scripts' export command played as trmhost plays the shipped example
// (data/examples/specexport.trms) on a document holding the example's records: drawing tables
// placed to the right of each other, then tables whose style asks where each sheet goes, answered
// by the script's rectangles, a workbook and a DBF file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bomsheettest.h"
#include "exports/exportcommand.h"
#include "exports/exportlines.h"
#include "exports/tablesink.h"
#include "office/office.h"
#include "specification/tmspecification.h"
#include "startup.h"
#include "styles/editbomsheet.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/table.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/script.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

namespace fs = std::filesystem;

constexpr INT kAssembly = 2, kParts = 3, kStandardParts = 4;

class ExportCommandTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        ResetDocumentSpecifications();
    }
    void TearDown() override {
        ResetDocumentSpecifications();
        SpecTest::TearDown();
    }

    // The records the example's specification editor session leaves in the document.
    static void StoreExampleRecords() {
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        const struct {
            INT partition;
            const char16_t* mark;
            const char16_t* name;
            INT count;
        } records[] = {
            {kAssembly, u"TRM.01", u"Gear unit", 1},
            {kParts, u"TRM.03", u"Gear wheel", 2},
            {kParts, u"TRM.02", u"Shaft", 1},
            {kStandardParts, u"", u"Nut M10", 4},
        };
        for (const auto& record : records) {
            const INT index = specification->AddRecord(-1);
            specification->SetRecordField(index, kSpcFieldPartition, TRMVariant(record.partition));
            specification->SetRecordField(index, kSpcFieldMark, TRMVariant(record.mark));
            specification->SetRecordField(index, kSpcFieldName, TRMVariant(record.name));
            specification->SetRecordField(index, kSpcFieldCount, TRMVariant(record.count));
        }
        specification->StoreInDocument(1);
        specification->Release();
    }

    // Plays the script's host commands (the rest answers their waits) from `folder`, where its
    // relative paths point.
    void PlayExample(const std::string& folder, const char* script = "specexport.trms") {
        PlayScriptFile(std::string(TRM_EXAMPLES_DIR) + "/" + script, folder, RunHostCommand);
    }

    static void RunHostCommand(const trm::HostStep& step) {
        if (step.command == u"documentProperty") {
            ITmDocument* document = gpTmDocManager->getActiveDocument();
            EXPECT_EQ(document->setProperty(step.args.at(0).c_str(), TRMVariant(step.args.at(1).c_str())), S_OK);
            return;
        }
        if (step.command == u"Specification") {
            OnSpecificationCommand(nullptr);
            return;
        }
        if (step.command == u"drawingPicture") {
            EXPECT_TRUE(trm::WriteDocumentDrawingPng(gpTmDocManager->getActiveDocument(), trm::ToUtf8(step.args.at(0))));
            return;
        }
        ASSERT_EQ(step.command, u"specexport");
        TrmArray<TrmStringW> args;
        for (const std::u16string& arg : step.args)
            args.Add(TrmStringW(arg.c_str()));
        TRMVariant argument(args);
        OnSpecExportCommand(&argument);
    }

    // The drawing tables' top left corners, in the order the exports made them.
    static std::vector<TmGePoint3d> TableCorners() {
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(DocViewRequest(24, CLSID_TmTable), ids);
        std::vector<TmGePoint3d> corners;
        for (INT i = 0; i < ids.GetSize(); ++i) {
            TComQIPtr<ITmTable> table(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(i))));
            TmGePoint3d lower, upper;
            table->getExtents(lower, upper);
            corners.emplace_back(lower.x, upper.y, 0);
        }
        return corners;
    }
};

TEST_F(ExportCommandTest, TheExampleScriptPlacesTheAskedSheetsInItsRectangles) {
    StoreExampleRecords();
    const std::string demo = TempDir() + "/build/demo";
    fs::create_directories(demo);
    trm::SetDocumentsFolder(demo);
    PlayExample(TempDir());
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();

    // Four sheets placed by the platform, then four in the rectangles the script picks, each with
    // its top left corner on the rectangle's first corner.
    const std::vector<TmGePoint3d> corners = TableCorners();
    ASSERT_EQ(corners.size(), 8u);
    for (int sheet = 0; sheet < 4; ++sheet)
        EXPECT_EQ(corners[static_cast<std::size_t>(4 + sheet)], TmGePoint3d(200.0 * sheet, -200, 0)) << sheet;
    for (const char* output : {"spec_table.png", "spec_table_placed.png", "spc_simple1.xlsx", "specification.dbf"})
        EXPECT_TRUE(fs::exists(demo + "/" + output)) << output;
}

// A later sheet whose template is neither in the database nor in a stored style: the export
// says so once and ends reported failed, and the drawing is as it was before it: with "Update
// exported sheets" on, the sheets of the earlier export keep their place and their lines.
TEST_F(ExportCommandTest, AnExportThatFailsLeavesTheEarlierSheetsAsTheyWere) {
    StoreExampleRecords();
    const auto exportWith = [](const char16_t* next) {
        RunHostCommand({trm::HostStep::Kind::Command, u"specexport", {u"0", u"19075000000012.0", next}});
    };
    const auto sheets = [] {
        std::vector<std::string> texts;
        trmWorkIDArray ids;
        gpTmObjManager->getObjectsByClass(DocViewRequest(24, CLSID_TmTable), ids);
        for (INT i = 0; i < ids.GetSize(); ++i) {
            TComQIPtr<ITmTable> table(static_cast<IUnknown*>(gpTmObjManager->getObject(ids.GetAt(i))));
            TRMVariant number;
            table->getObjectProperty(u"Specification Sheet Number", number, kTableAccess);
            std::string text = trm::ToUtf8(ids.GetAt(i).ToString().GetString()) + " sheet " + std::to_string(number.ToInt()) + ":";
            for (INT row = 0; row < table->getRowCount(); ++row) {
                for (INT column = 0; column < table->getColumnCount(); ++column) {
                    TrmStringW cell;
                    table->getCellText(row, column, cell);
                    text += " " + trm::ToUtf8(cell.GetString());
                }
            }
            texts.push_back(text);
        }
        return texts;
    };
    Script("answer 57697 ok\nanswer 57748 ok\n");
    exportWith(u"99999.0");
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    EXPECT_TRUE(sheets().empty()) << "a failed export leaves no sheet behind";

    {
        CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
        ISpecificationStyle* style = specification->GetStyle();
        SpcTableExportSettings settings = ReadTableExportSettings(style);
        settings.updateExportedSheets = 1;
        BYTE bytes[SpcTableExportSettings::kSize];
        settings.ToBytes(bytes);
        style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        style->Release();
        specification->Release();
    }
    exportWith(u"19075000000013.0");
    const std::vector<std::string> before = sheets();
    ASSERT_GT(before.size(), 1u);
    const std::vector<TmGePoint3d> corners = TableCorners();

    Script("answer 57697 ok\nanswer 57748 ok\n");
    exportWith(u"99999.0");
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    EXPECT_EQ(sheets(), before);
    EXPECT_EQ(TableCorners(), corners);
}

// The PDM example on the Inventor-type host: the designation typed into the document's
// properties reaches the title block when the editor opens, and both exports file the
// specification under it.
TEST_F(ExportCommandTest, ThePdmExampleFilesTheSpecificationUnderTheDocumentsDesignation) {
    trm::SetCurrentHost(trm::kInventorHost);
    gEditBomsheet = EditBomsheet;
    StoreExampleRecords();
    PlayExample(TempDir(), "specpdm.trms");
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();

    TComPtr<ITmObject> made = gpTmObjManager->createObject(CLSID_KpxDocument);
    TComQIPtr<IKpxDocument> kordapex(static_cast<IUnknown*>(made.Get()));
    ASSERT_TRUE(kordapex);
    ASSERT_EQ(kordapex->open(u"TRM.00.000", u"Gear unit", -1), 0);
    std::vector<std::string> items;
    for (INT at = kordapex->firstItem(); at >= 0; at = kordapex->nextItem()) {
        TrmStringW mark, name;
        kordapex->getItemKeys(mark, name);
        items.push_back(trm::ToUtf8(mark.GetString()) + " " + trm::ToUtf8(name.GetString()));
    }
    // The drawing's own record comes first, its name after the drawing's; then the records as stored.
    EXPECT_EQ(items, (std::vector<std::string>{"TRM.00.000 СБ Gear unit. Assembly Drawing", "TRM.01 Gear unit",
                                               "TRM.03 Gear wheel", "TRM.02 Shaft", " Nut M10"}));

    TComPtr<ITmObject> treeObject = gpTmObjManager->createObject(CLSID_KpxDocumentTree);
    TComQIPtr<IKpxDocumentTree> tree(static_cast<IUnknown*>(treeObject.Get()));
    ASSERT_TRUE(tree);
    IKpxTreeNode* node = tree->findNode(u"TRM.00.000");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(trm::ToUtf8(node->getName().GetString()), "Gear unit");
    std::vector<std::string> sections;
    for (INT i = 0; i < node->getChildCount(); ++i)
        sections.push_back(trm::ToUtf8(node->getChild(i)->getName().GetString()) + " " +
                           std::to_string(node->getChild(i)->getChildCount()));
    EXPECT_EQ(sections, (std::vector<std::string>{"Documentation 1", "Assembly 1", "Parts 2", "Standart parts 1"}));
}

}  // namespace
}  // namespace bomsheet::test
