// The editor commands of the specification grid: linking a record to a file and breaking the
// link, filling a record from the material chooser, sorting under a closed header, and taking
// another template, which never costs the records their user fields when it cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gridtest.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"

namespace bomsheet::test {
namespace {

// The linked-file manager as the file chooser answers: the path chosen, the file's time.
class ChosenFile : public ILinkedFileManager {
public:
    INT OpenFile(LPCWSTR, ULONGLONG*, const trmWorkID&, INT) override { return 0; }
    INT LinkFile(TrmStringW& path) override {
        ++m_links;
        path = u"/parts/shaft.trmdoc";
        return 1;
    }
    void CloseFile() override {}
    INT GetFileTime(ULONGLONG* time) override {
        *time = 77;
        return 1;
    }
    TrmStringW GetPath() override { return TrmStringW(); }
    INT CheckFormat() override { return 1; }
    INT SetMass(double) override { return 0; }
    INT GetFileProperty(LPCWSTR, TRMVariant&) override { return 0; }
    INT GetFormatProperty(LPCWSTR, TRMVariant&) override { return 0; }
    INT GetPropertyNames(TrmArray<TrmStringW>&) override { return 0; }
    TrmStringW GetPropertyCaption(LPCWSTR) override { return TrmStringW(); }
    INT CountLeaders() override { return 0; }
    TrmStringW GetFormatNames(bool) override { return TrmStringW(); }
    INT CallFormatOrStyle(INT, INT, INT) override { return 0; }
    INT GetDraftingMode() override { return 0; }
    int m_links = 0;
};

class FileLinkingSpec : public CSpecification {
public:
    ILinkedFileManager* GetLinkedFileManager() override {
        m_files.AddRef();
        return &m_files;
    }
    ChosenFile m_files;
};

class GridCommandTest : public GridTest {
protected:
    // Parts (3) with Shaft and Bolt (a record made from a standard part), opened.
    void SetUp() override {
        GridTest::SetUp();
        m_spec = &m_linking;
        m_linking.CreateDefaultStyle(kSpcTypeSimple);
        m_shaft = Add(m_spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Shaft")},
                               {kSpcFieldPosition, TRMVariant(2)}, {kSpcFieldPerformance, TRMVariant(-1)}});
        m_bolt = Add(m_spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldName, TRMVariant(u"Bolt")},
                              {kSpcFieldPosition, TRMVariant(1)}, {kSpcFieldPerformance, TRMVariant(-1)},
                              {kSpcFieldFlags, TRMVariant(kSpcRecordFromObject)}});
        m_spec->SetDataBlock(kOpenedHeadersBlock, "\x03\x00\xFF\xFF\xFE\xFF\xFE\xFF", 8);
    }
    std::string Text(INT record, INT field) { return trm::ToUtf8(Get(m_spec, record, field).ToText().GetString()); }
    // A stored style of another type with its own sheet templates.
    static void StoreWiringStyle(LPCWSTR name) {
        ISpecificationStyle* style = NewSpcStyle();
        style->CreateDefault(kSpcTypeWiring);
        SpcTableExportSettings settings;
        settings.Clear();
        settings.firstSheetTemplateId = 0x42B1593E995E0C00;
        BYTE bytes[SpcTableExportSettings::kSize];
        settings.ToBytes(bytes);
        style->SetDataBlock(kSpcBlockTableExport, bytes, SpcTableExportSettings::kSize);
        ASSERT_TRUE(SaveStyle(name, style));
        style->Release();
    }
    static std::string ChooseTemplate(const char* name) {
        return std::string("dialog 27736\n choose 30040 \"") + name + "\"\n click ok\nend";
    }

    FileLinkingSpec m_linking;
    INT m_shaft = -1;
    INT m_bolt = -1;
};

TEST_F(GridCommandTest, FileLinksAreMadeAndBrokenButNeverOnStandardParts) {
    Run({Check([&](CSpecificationTable& grid) {
        grid.SelectItem(RowOf(grid, "Bolt"), 1);
        grid.OnLinkFile();
        EXPECT_EQ(m_linking.m_files.m_links, 0) << "a record made from a standard part";
        grid.SelectItem(RowOf(grid, "Shaft"), 1);
        grid.OnLinkFile();
        EXPECT_EQ(Text(m_shaft, kSpcFieldFile), "/parts/shaft.trmdoc");
        EXPECT_EQ(Get(m_spec, m_shaft, kSpcFieldLinkId).ToInt(), 77);
        EXPECT_EQ(Get(m_spec, m_shaft, kSpcFieldPartition).ToInt(), 3) << "the partition is kept";
        EXPECT_EQ(grid.GetItemImage(RowOf(grid, "Shaft")), kImageLinkedFile);
        grid.OnBreakFileLink();
        EXPECT_TRUE(Get(m_spec, m_shaft, kSpcFieldFile).IsEmpty());
        EXPECT_TRUE(Get(m_spec, m_shaft, kSpcFieldLinkId).IsEmpty());
    })});
}

// The chooser fills a blank record, and makes a new one beside a record that has a name.
TEST_F(GridCommandTest, AddMaterialFillsABlankRecordOrMakesANewOne) {
    const INT blank = Add(m_spec, {{kSpcFieldPartition, TRMVariant(3)}, {kSpcFieldPerformance, TRMVariant(-1)},
                                   {kSpcFieldPosition, TRMVariant(3)}, {kSpcFieldMark, TRMVariant(u"")}});
    INT made = -1;
    const std::string chooser = "dialog 101\n set 1011 \"Steel 45\"\n set 1013 \"GOST 1050\"\n click ok\nend";
    Run({Check([&](CSpecificationTable& grid) {
             grid.SelectItem(RowOf(grid, "Shaft"), 1);
             grid.OnAddMaterial();
         }),
         chooser,
         Check([&](CSpecificationTable& grid) {
             made = grid.GetInsertedRecord();
             ASSERT_GE(made, 0);
             for (int row = 0; row < grid.GetItemCount(); ++row) {
                 if (static_cast<INT>(grid.GetItemData(row)) == blank)
                     grid.SelectItem(row, 1);
             }
             grid.OnAddMaterial();
         }),
         chooser});
    EXPECT_EQ(Text(made, kSpcFieldName), "Steel 45||GOST 1050");
    EXPECT_EQ(Text(blank, kSpcFieldName), "Steel 45||GOST 1050");
    EXPECT_EQ(Text(m_shaft, kSpcFieldName), "Shaft");
}

TEST_F(GridCommandTest, SortUnderAClosedHeaderLeavesTheRows) {
    m_spec->SetDataBlock(kOpenedHeadersBlock, "\xFE\xFF\xFE\xFF", 4);
    Run({Check([&](CSpecificationTable& grid) {
        const int parts = RowOf(grid, "Parts");
        grid.SelectItem(parts, 1);
        const int rows = grid.GetItemCount();
        grid.OnSort();
        EXPECT_EQ(grid.GetItemCount(), rows);
        EXPECT_EQ(grid.GetItemImage(parts), kImageClosed);
        SpcIdList ids;
        m_spec->QueryRecordIds(ids, 1, grid.GetRowKey(parts));
        ASSERT_EQ(ids.GetSize(), 2);
        EXPECT_EQ(ids.GetAt(0), m_bolt) << "sorted by position";
    })});
}

// A template of another type forgets the new-sheet marks (the Wiring type marks its "Set"
// header), new sheet templates ask the export to place new sheets, and the grid shows the type.
TEST_F(GridCommandTest, ChangeTemplateTakesTheStoredStyleAndItsType) {
    StoreWiringStyle(u"Wiring plan");
    m_spec->SetOpenedByKey(3, true);
    Run({Check([&](CSpecificationTable& grid) {
             grid.SelectItem(RowOf(grid, "Shaft"), 1);
             grid.OnChangeTemplate();
         }),
         ChooseTemplate("Wiring plan"), Check([&](CSpecificationTable& grid) { EXPECT_EQ(grid.GetViewMode(), kSpcTypeWiring); })});
    EXPECT_EQ(trm::ToUtf8(m_spec->GetStyleName().GetString()), "Wiring");
    EXPECT_EQ(m_spec->GetSpecificationType(), kSpcTypeWiring);
    EXPECT_FALSE(m_spec->IsOpenedByKey(3));
    EXPECT_TRUE(m_spec->IsOpenedByKey(0x1FFFF));
    EXPECT_EQ(m_spec->GetEditMode(), 1);
}

// The older hexadecimal form of a Wiring style with one pair that is no hexadecimal number; the
// pair stands where the byte repeats the one before it, so reading it as a repeat would load.
std::u16string BadPairHexText() {
    ISpecificationStyle* style = NewSpcStyle();
    style->CreateDefault(kSpcTypeWiring);
    const TrmArray<BYTE> buffer = WriteStyleBuffer(style);
    style->Release();
    std::string text = "abc" + std::to_string(buffer.GetSize()) + " ";
    bool spoiled = false;
    for (INT i = 0; i < buffer.GetSize(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", buffer.GetAt(i));
        const bool spoil = !spoiled && i > 0 && buffer.GetAt(i) == buffer.GetAt(i - 1);
        text += spoil ? "zz" : pair;
        spoiled = spoiled || spoil;
    }
    return std::u16string(text.begin(), text.end()) + u"z";
}

// A template that cannot be read changes nothing, and says so.
TEST_F(GridCommandTest, ATemplateThatCannotBeReadChangesNothing) {
    ISpecificationStyle* style = m_spec->GetStyle();
    style->InsertColumn(-1, -1, u"Supplier", 9, 0);
    const INT supplier = style->FindColumnByName(u"Supplier");
    style->Release();
    m_spec->GetRecord(m_shaft)->SetField(supplier, TRMVariant(u"Acme"));
    for (const std::u16string& value : {std::u16string(u"TMSTREAM:010003000000000000"), BadPairHexText()}) {
        TObjPtr<IDBElement> record;
        record.Attach(OpenStyleRecord(u"Future", true));
        record->setValueText(value.c_str());
        record->commit();
        // The person is told which template could not be taken, and that the old one stays.
        Run({Check([&](CSpecificationTable& grid) { grid.OnChangeTemplate(); }), ChooseTemplate("Future"),
             std::string("answer \"The specification template \\\"Future\\\" could not be read (it was deleted or "
                         "is damaged): the specification keeps its template\" ok")});
        EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
        EXPECT_EQ(m_spec->GetSpecificationType(), kSpcTypeSimple) << trm::ToUtf8(value.c_str());
        EXPECT_EQ(Text(m_shaft, supplier), "Acme") << "the user field stays";
        EXPECT_EQ(m_spec->GetEditMode(), 0);
    }
}

}  // namespace
}  // namespace bomsheet::test
