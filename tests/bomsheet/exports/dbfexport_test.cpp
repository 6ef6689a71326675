// The raw export driver: a Simple specification into a DBF file, the per-execution documents
// of the group types with the summary of Group type B, and Kordapex documents with their stale
// items, written keys and the documents that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bomsheettest.h"
#include "tmtyp/kpx.h"
#include "tmtyp/objmanager.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

using Lines = std::vector<std::string>;

// The rows as dbfread reads them: S1 .. S16 joined by '|', without the fields line.
Lines ReadRows(const std::string& path) {
    const std::string command = "/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << output;
    Lines rows;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind("fields ", 0) != 0)
            rows.push_back(line);
    }
    return rows;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The first three fields of each row (kind, document kind, format) dropped: what the tests
// compare is the kind and the texts from S5 on, trailing empty fields cut.
Lines Short(const Lines& rows) {
    Lines result;
    for (const std::string& row : rows) {
        std::string text = row.substr(0, row.find('|')) + row.substr(row.find('|', row.find('|', row.find('|') + 1) + 1));
        while (!text.empty() && text.back() == '|')
            text.pop_back();
        result.push_back(text);
    }
    return result;
}

class DbfExportTest : public SpecTest {
protected:
    CSpecification* Spec(INT type, std::initializer_list<INT> executions = {}) {
        m_spec = NewSpec(type);
        m_spec->SetTitleField(SpcTitleField{u"DrawingName", u"", u"", u"Pump"});
        m_spec->SetTitleField(SpcTitleField{u"Designation", u"", u"", u"AB.001"});
        if (executions.size()) {
            for (INT count = m_spec->GetExecutionCount(); count > 0; --count)
                m_spec->RemoveExecution(0);
            INT index = 0;
            for (INT number : executions)
                m_spec->InsertExecution(index++, number);
        }
        return m_spec;
    }
    INT Part(INT partition, INT position, const char16_t* name, INT performance = -1, double count = -1) {
        const INT id = Add(m_spec, {{kSpcFieldPartition, TRMVariant(partition)}, {kSpcFieldName, TRMVariant(name)}});
        IRecord* record = m_spec->GetRecord(id);
        if (position)
            record->SetField(kSpcFieldPosition, TRMVariant(position));
        if (performance >= 0)
            record->SetField(kSpcFieldPerformance, TRMVariant(performance));
        if (count >= 0)
            record->SetField(kSpcFieldCount, TRMVariant(count));
        return id;
    }
    Lines ExportDbf(INT expected = 1, const char* message = "57747") {
        const std::string path = TempDir() + "/out.dbf";
        std::remove(path.c_str());
        Script("file \"" + path + "\"\nanswer " + message + " ok\n");
        EXPECT_EQ(m_spec->Export(3), expected);
        return Short(ReadRows(path));
    }

    CSpecification* m_spec = nullptr;
};

TEST_F(DbfExportTest, SimpleSpecificationOneLinePerRecordUnderEveryHeading) {
    Spec(kSpcTypeSimple);
    const INT drawing = Part(0, 0, u"Assembly drawing");
    m_spec->GetRecord(drawing)->SetField(kSpcFieldMark, TRMVariant(u"AB.001СБ"));
    const INT plate = Part(3, 1, u"Plate", -1, 2);
    m_spec->GetRecord(plate)->SetField(kSpcFieldGost, TRMVariant(7798.0));
    m_spec->GetRecord(plate)->SetField(kSpcFieldKod, TRMVariant(12));
    Part(3, 2, u"Rib");
    // Group type headings and empty partitions write no rows: the DBF has one line per record.
    EXPECT_EQ(ExportDbf(), (Lines{"ZGL|||AB.001|Pump|||шт", "RZD|||AB.001СБ|Pump. Assembly drawing",
                                  "RZD||1||Plate||2|шт", "PAR|||TRM_GOST|Гост программы Tormeld||7798|||||||Tormeld",
                                  "PAR|||TRM_KOD|Код геометрии Tormeld||12|||||||Tormeld", "RZD||2||Rib"}));
    SpcTitleField version;
    EXPECT_TRUE(m_spec->GetTitleField(u"Version", version));
}

// Cancelling the choice of the file is no failure: the run ends without a message, whatever the
// type.
TEST_F(DbfExportTest, ACancelledFileChoiceSaysNothing) {
    for (INT type : {kSpcTypeSimple, kSpcTypeGroupA, kSpcTypeGroupB}) {
        Spec(type, {0, 1});
        Part(3, 1, u"Plate", 0, 1);
        Script("file cancel\n");
        EXPECT_EQ(m_spec->Export(3), 0) << type;
    }
    const Lines messages = EventsOf("context");
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("exporting specification"), std::string::npos) << message;
}

// What the DBF's code page (CP866) has no place for is named, record by record with the
// characters, before anything is written: No leaves the chosen file as it was and is no export;
// Yes writes them as '?'. Cyrillic and every symbol CP866 holds pass unasked and are written as
// typed, those Windows-1251 lacks (√ ∙ ■) too; one CP866 lacks ('±', which 1251 holds) is named.
// A Russian session asks in Russian and writes the same bytes.
TEST_F(DbfExportTest, CharactersTheCodePageLacksAreNamedBeforeTheFileIsWritten) {
    const std::string path = TempDir() + "/lost.dbf";
    const auto messages = [] {
        std::string all;
        for (const std::string& line : EventsOf("context"))
            all += line + "\n";
        return all;
    };
    Spec(kSpcTypeSimple);
    Part(3, 1, u"Труба №5 °");
    Part(3, 2, u"Ø tube α");
    Part(3, 3, u"Ось ±√");
    Part(3, 4, u"Σ 😀");
    Part(3, 5, u"√2 ■ ∙ Ёё");
    std::ofstream(path) << "kept";
    Script("file \"" + path + "\"\nanswer \"already exists\" yes\nanswer \"“Ø tube α”: Øα\" no\n");
    EXPECT_EQ(m_spec->Export(3), 0);
    EXPECT_EQ(ReadText(path), "kept");
    const std::string asked = messages();
    for (const char* line : {"code page CP866", "“Ось ±√”: ±\n", "“Σ 😀”: Σ😀", "as \"?\"?"})
        EXPECT_NE(asked.find(line), std::string::npos) << line << "\n" << asked;
    for (const char* absent : {"Труба", "√2", "exported successfully"})
        EXPECT_EQ(asked.find(absent), std::string::npos) << absent << "\n" << asked;

    Script("file \"" + path + "\"\nanswer \"already exists\" yes\nanswer \"“Ø tube α”: Øα\" yes\nanswer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(3), 1);
    const Lines written{"ZGL|||AB.001|Pump|||шт", "RZD||1||Труба №5 °", "RZD||2||? tube ?", "RZD||3||Ось ?√",
                        "RZD||4||? ?", "RZD||5||√2 ■ ∙ Ёё"};
    EXPECT_EQ(Short(ReadRows(path)), written);

    trm::SetUiLanguage(0x0419);
    Script("file \"" + path + "\"\nanswer \"уже существует\" yes\nanswer \"«Ø tube α»: Øα\" yes\nanswer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(3), 1);
    EXPECT_NE(messages().find("Файл DBF хранит тексты в кодовой странице CP866"), std::string::npos) << messages();
    EXPECT_EQ(Short(ReadRows(path)), written);
    trm::SetUiLanguage(0x0409);
}

// The document kind codes come from the partitions, whatever language their names were stored
// in and the session speaks; a partition the person named gives its name.
TEST_F(DbfExportTest, PartitionCodesInEitherLanguage) {
    for (LANGID language : {0x0409, 0x0419}) {
        SCOPED_TRACE(language);
        trm::SetUiLanguage(0x0409);
        Spec(kSpcTypeSimple);
        ISpecificationStyle* style = m_spec->GetStyle();
        const INT kits = style->InsertPartition(99, -1, u"Kits", 1);
        style->Release();
        for (INT partition : {2, 3, 4, kits})
            Part(partition, 0, u"P");
        trm::SetUiLanguage(language);
        const std::string path = TempDir() + "/codes.dbf";
        std::remove(path.c_str());
        Script("file \"" + path + "\"\nanswer 57747 ok\n");
        ASSERT_EQ(m_spec->Export(3), 1);
        Lines codes;
        for (const std::string& row : ReadRows(path)) {
            if (row.rfind("RZD|", 0) == 0)
                codes.push_back(row.substr(4, row.find('|', 4) - 4));
        }
        EXPECT_EQ(codes, (Lines{"СБ", "ДЕ", "СТД", "Kits"}));
    }
    trm::SetUiLanguage(0x0409);
}

// A standard partition the person renamed keeps its code, even under another one's name.
TEST_F(DbfExportTest, ARenamedPartitionKeepsItsCode) {
    Spec(kSpcTypeSimple);
    ISpecificationStyle* style = m_spec->GetStyle();
    style->SetPartitionName(2, u"Детали");
    style->SetPartitionName(3, u"Machined parts");
    style->Release();
    Part(2, 0, u"Unit");
    Part(3, 0, u"Wheel");
    Lines codes;
    const std::string path = TempDir() + "/renamed.dbf";
    std::remove(path.c_str());
    Script("file \"" + path + "\"\nanswer 57747 ok\n");
    ASSERT_EQ(m_spec->Export(3), 1);
    for (const std::string& row : ReadRows(path)) {
        if (row.rfind("RZD|", 0) == 0)
            codes.push_back(row.substr(4, row.find('|', 4) - 4));
    }
    EXPECT_EQ(codes, (Lines{"СБ", "ДЕ"}));
}

TEST_F(DbfExportTest, GroupTypeAOneDocumentPerExecutionWithRecords) {
    Spec(kSpcTypeGroupA, {0, 1, 2});
    Part(3, 1, u"Base");
    Part(3, 2, u"Short arm", 0);
    Part(3, 3, u"Long arm", 1);
    // Execution 2 has no records of its own: its document is left out.
    const Lines rows = ExportDbf();
    EXPECT_EQ(rows, (Lines{"ZGL|||AB.001|Pump|||шт", "RZD||2||Short arm", "RZD||1||Base",
                           "ZGL|||AB.001-01|Pump|||шт", "RZD||3||Long arm", "RZD||1||Base"}));
}

TEST_F(DbfExportTest, GroupTypeBCountsPerExecutionAndTheSummary) {
    Spec(kSpcTypeGroupB, {0, 1});
    Part(3, 1, u"Plate", 0, 2);
    Part(3, 1, u"Plate", 1, 2);
    Part(3, 2, u"Rib", 0, 2);
    Part(3, 2, u"Rib", 1, 3);
    EXPECT_EQ(ExportDbf(), (Lines{"ZGL|||AB.001|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||--|Основное исполнение||2",
                                  "ZGL|||AB.001-01|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||-01|Исполнение -01||3",
                                  "ZGL|||*AB.001|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||--|Основное исполнение||2", "ISP|||-01|Исполнение -01||3"}));
}

// A record common to all executions has the same count in each: every document writes it with
// its count, as the summary does, and no execution-count rows follow it.
TEST_F(DbfExportTest, GroupTypeBCommonRecordsKeepTheirCountInEveryDocument) {
    Spec(kSpcTypeGroupB, {0, 1});
    Part(3, 1, u"Plate", -1, 2);
    Part(3, 2, u"Rib", 0, 2);
    Part(3, 2, u"Rib", 1, 3);
    EXPECT_EQ(ExportDbf(), (Lines{"ZGL|||AB.001|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||--|Основное исполнение||2",
                                  "ZGL|||AB.001-01|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||-01|Исполнение -01||3",
                                  "ZGL|||*AB.001|Pump|||шт", "RZD||1||Plate||2|шт", "RZD||2||Rib",
                                  "ISP|||--|Основное исполнение||2", "ISP|||-01|Исполнение -01||3"}));
}

TEST_F(DbfExportTest, GroupTypeBRunsOfPartsTakeTheirPositionAndZone) {
    Spec(kSpcTypeGroupB, {0});
    const INT first = Part(3, 4, u"Bracket", 0, 1);
    m_spec->GetRecord(first)->SetField(kSpcFieldZone, TRMVariant(u"A1"));
    const INT second = Part(3, 0, u"Bracket", 0, 1);
    m_spec->GetRecord(second)->SetField(kSpcFieldZone, TRMVariant(u"B2"));
    const Lines rows = ExportDbf();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1], "RZD|A1|4||Bracket||1|шт");
    EXPECT_EQ(rows[2], "RZD|A1|4||Bracket||1|шт");
    // The stored record keeps its own values: only the written copy took them.
    EXPECT_EQ(Get(m_spec, second, kSpcFieldPosition).GetType(), TRMVT_EMPTY);
}

TEST_F(DbfExportTest, WiringListsAdditionalPartitionZeroBeforeOne) {
    Spec(kSpcTypeWiring);
    for (auto [name, additional] : {std::pair{u"Cable W2", 1}, {u"Wire W1", 0}, {u"Cable W3", 1}, {u"Wire W4", 0}}) {
        const INT id = Part(3, 0, name);
        m_spec->GetRecord(id)->SetField(kSpcFieldAdditionalPartition, TRMVariant(additional));
    }
    const Lines rows = ExportDbf();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "ZGL|||AB.001|Pump|||шт");
    EXPECT_EQ((Lines{rows[1], rows[2], rows[3], rows[4]}),
              (Lines{"RZD||||Wire W1", "RZD||||Wire W4", "RZD||||Cable W2", "RZD||||Cable W3"}));
}

class KordapexExportTest : public DbfExportTest {
protected:
    IKpxDocument* Document() {
        m_holder = gpTmObjManager->createObject(CLSID_KpxDocument);
        IKpxDocument* document = nullptr;
        m_holder->QueryInterface(IKpxDocument::kIid, reinterpret_cast<void**>(&document));
        document->Release();
        return document;
    }
    // "mark|name" of the stored items of a document, empty when the store has none.
    Lines Items(const char16_t* designation, const char16_t* name) {
        IKpxDocument* document = Document();
        Lines items;
        if (document->open(designation, name, -1) < 0)
            return items;
        for (INT at = document->firstItem(); at >= 0; at = document->nextItem()) {
            TrmStringW mark, itemName;
            document->getItemKeys(mark, itemName);
            items.push_back(trm::ToUtf8(mark.GetString()) + "|" + trm::ToUtf8(itemName.GetString()));
        }
        return items;
    }

    TComPtr<ITmObject> m_holder;
};

TEST_F(KordapexExportTest, ItemsWrittenStaleOnesDeletedAndIdsKept) {
    Spec(kSpcTypeSimple);
    IKpxDocument* document = Document();
    ASSERT_EQ(document->open(u"AB.001", u"Pump", -1), 0);
    document->addItem(u"XY.9", u"Added by someone else");
    document->commit();
    const INT plate = Part(3, 1, u"Plate#1#");
    m_spec->GetRecord(plate)->SetField(kSpcFieldMark, TRMVariant(u"AB.002"));
    Part(3, 0, u"");  // neither Name nor Mark: not an item
    Part(0, 0, u"Parts list");
    Script("answer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(2), 1);
    EXPECT_EQ(Items(u"AB.001", u"Pump"), (Lines{"|Pump. Parts list", "AB.002|Plate1"}));
    EXPECT_EQ(Get(m_spec, plate, kSpcFieldKpxId).GetType(), TRMVT_INT);
    EXPECT_EQ(m_spec->GetKordapexDocumentNumber(), 1);
}

// A record that a group type writes unchanged is written itself and gets its item id; one that
// takes the position of its run is written as an adjusted copy, which takes the id with it.
TEST_F(KordapexExportTest, OnlyAdjustedCopiesLeaveTheirRecordsWithoutItemIds) {
    Spec(kSpcTypeGroupB, {0});
    const INT first = Part(3, 4, u"Bracket", 0, 1);
    const INT follower = Part(3, 0, u"Bracket", 0, 1);
    Script("answer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(2), 1);
    EXPECT_EQ(Items(u"AB.001", u"Pump"), (Lines{"|Bracket", "|Bracket"}));
    EXPECT_EQ(Get(m_spec, first, kSpcFieldKpxId).GetType(), TRMVT_INT);
    EXPECT_EQ(Get(m_spec, follower, kSpcFieldKpxId).GetType(), TRMVT_EMPTY);
    EXPECT_EQ(Get(m_spec, follower, kSpcFieldPosition).GetType(), TRMVT_EMPTY) << "only the copy took the run's position";
}

TEST_F(KordapexExportTest, AnExecutionWithoutRecordsWritesIntoNoDocument) {
    Spec(kSpcTypeGroupA, {0, 1, 2});
    Part(3, 1, u"Base");
    Part(3, 2, u"Short arm", 0);
    Part(3, 3, u"Long arm", 2);
    Script("answer 57747 ok\n");
    EXPECT_EQ(m_spec->Export(2), 1);
    EXPECT_EQ(Items(u"AB.001", u"Pump"), (Lines{"|Short arm", "|Base"}));
    EXPECT_EQ(Items(u"AB.001-02", u"Pump-02"), (Lines{"|Long arm", "|Base"}));
    const Lines opened = EventsOf("kpx");
    EXPECT_EQ(std::count_if(opened.begin(), opened.end(), [](const std::string& e) { return e.rfind("open AB.001-01", 0) == 0; }), 0);
}

TEST_F(KordapexExportTest, ADocumentThatCannotBeOpenedFailsTheRun) {
    for (INT type : {kSpcTypeSimple, kSpcTypeGroupA}) {
        Spec(type, {0});
        m_spec->SetTitleField(SpcTitleField{u"Designation", u"", u"", u""});
        Part(3, 1, u"Base", 0);
        Script("answer 57748 ok\n");
        EXPECT_EQ(m_spec->Export(2), 0) << type;
    }
}

}  // namespace
}  // namespace bomsheet::test
