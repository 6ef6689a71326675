// Drawing formats: stepping through the sheets of a document, the list of them, the format and
// zone under a point, the title-block fields, a format saved with its document, and what a change
// of a sheet tells the document's sinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "reload.h"
#include "tmtyp/events.h"
#include "tmtyp/format.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"
#include "tmtyp/testfixture.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

class FormatTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        m_first = trm::AddFormat(Document(), u"Sheet 1", 1, u"A3", TmGePoint3d(0, 0, 0));
        m_second = trm::AddFormat(Document(), u"Sheet 2", 2, u"A4", TmGePoint3d(500, 0, 0));
        ASSERT_NE(m_first, nullptr);
        ASSERT_NE(m_second, nullptr);
        trm::ClearEvents();
    }

    ITmFormat* m_first = nullptr;
    ITmFormat* m_second = nullptr;
};

TEST_F(FormatTest, StepsThroughTheSheetsBothWaysAndListsThem) {
    ITmFormat* current = nullptr;
    EXPECT_EQ(gpTmFormatManager->getNextFormat(current, Document(), 0), S_OK);
    EXPECT_EQ(current, m_first);
    EXPECT_EQ(gpTmFormatManager->getNextFormat(current, Document(), 1), S_OK);
    EXPECT_EQ(current, m_second);
    EXPECT_EQ(gpTmFormatManager->getNextFormat(current, Document(), 1), S_FALSE);
    EXPECT_EQ(current, m_second);
    EXPECT_EQ(gpTmFormatManager->getPrevFormat(current, Document(), 1), S_OK);
    EXPECT_EQ(current, m_first);
    EXPECT_EQ(gpTmFormatManager->getPrevFormat(current, Document(), 1), S_FALSE);
    EXPECT_EQ(gpTmFormatManager->getNextFormat(current, nullptr, 0), E_INVALIDARG);

    TrmArray<ITmFormat*> all;
    EXPECT_EQ(gpTmFormatManager->getAllFormats(all, Document(), 0, TmFormatListOptions{}), S_OK);
    ASSERT_EQ(all.GetSize(), 2);
    EXPECT_EQ(all.ElementAt(0), m_first);
    EXPECT_EQ(all.ElementAt(1), m_second);

    const std::vector<std::string> expected = {"getNextFormat 0", "getNextFormat 1", "getNextFormat 1", "getPrevFormat 1",
                                               "getPrevFormat 1", "getNextFormat 0", "getAllFormats 0 1"};
    EXPECT_EQ(trm::EventsOf("format"), expected);
}

TEST_F(FormatTest, FindsTheSheetAndZoneUnderAPoint) {
    struct Case {
        TmGePoint3d point;
        ITmFormat* format;
        const char16_t* zone;
    };
    const Case cases[] = {
        {TmGePoint3d(419, 296, 0), m_first, u"A1"},   // upper right corner of the A3 sheet
        {TmGePoint3d(1, 1, 0), m_first, u"F9"},       // lower left: last row, last column
        {TmGePoint3d(420, 0, 0), m_first, u"F1"},     // on the right edge
        {TmGePoint3d(600, 200, 0), m_second, u"B3"},  // on the A4 sheet
        {TmGePoint3d(450, 100, 0), nullptr, u""},     // between the sheets
    };
    for (const Case& each : cases) {
        TrmStringW zone(u"old");
        EXPECT_EQ(gpTmFormatManager->getFormatAtPoint(each.point, zone, Document(), 0), each.format) << each.point.x;
        EXPECT_EQ(zone, each.zone) << each.point.x;
    }
    EXPECT_EQ(m_first->getText(), u"A3");
    EXPECT_EQ(m_second->getNumber(), 2);
}

TEST_F(FormatTest, FieldsAreThePropertiesOfTheFormatAndTravelWithTheDocument) {
    TrmArray<TrmStringW> names;
    m_first->getFieldNames(names);
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names.ElementAt(0), u"DrawingName");
    EXPECT_EQ(names.ElementAt(3), u"Mass");

    m_first->setField(u"Author", u"Developed", TRMVariant(u"Ivanov"));
    EXPECT_EQ(m_first->setProperty(u"Designation", TRMVariant(u"АБВГ.123")), S_OK);
    EXPECT_EQ(m_first->setProperty(u"Nothing", TRMVariant(1)), E_INVALIDARG);
    FormatFieldInfo info;
    ASSERT_EQ(m_first->getFieldInfo(u"Author", info), S_OK);
    EXPECT_EQ(info.caption, u"Developed");
    EXPECT_EQ(info.value.ToText(), u"Ivanov");
    EXPECT_EQ(info.word2, -1);
    EXPECT_EQ(info.word4, 255);
    EXPECT_EQ(m_first->getFieldInfo(u"Nothing", info), E_INVALIDARG);
    EXPECT_EQ(m_first->onEdit(TmGePoint3d(), 0x80000000), S_OK);

    TComPtr<ITmDocument> loaded;
    ASSERT_EQ(ReloadDocument(Document(), loaded), S_OK);
    auto* copy = dynamic_cast<ITmFormat*>(loaded->findObject(m_first->getWorkID()));
    ASSERT_NE(copy, nullptr);
    TRMVariant value;
    EXPECT_EQ(copy->getProperty(u"Designation", value), S_OK);
    EXPECT_EQ(value.ToText(), u"АБВГ.123");
    EXPECT_EQ(copy->getText(), u"A3");
    TrmStringW zone;
    EXPECT_TRUE(copy->zoneAt(TmGePoint3d(419, 296, 0), zone));
    EXPECT_EQ(zone, u"A1");

    const std::vector<std::string> expected = {"setProperty Designation АБВГ.123", "setProperty Nothing 1", "onEdit 0 0 0x80000000"};
    EXPECT_EQ(trm::EventsOf("format"), expected);
}

// What may change the zone under a point is told to the document's sinks once, after it: a sheet
// put in, moved, made another size, erased. A copy moved before it is in a document, a size given
// again, a size no sheet has (refused) and a title field tell nothing.
TEST_F(FormatTest, ASheetChangedUnderThePointsTellsTheDocument) {
    const auto moved = [](ITmEntity* format) { format->TransformBy(TmGeMatrix3d::translation(TmGeVector3d(0, -100, 0))); };
    ITmFormat* third = nullptr;
    const struct {
        const char* change;
        std::function<void()> make;
        int told;
    } changes[] = {
        {"put in", [&] { third = trm::AddFormat(Document(), u"Sheet 3", 3, u"A4", TmGePoint3d(1000, 0, 0)); }, 1},
        {"moved", [&] { moved(third); }, 1},
        {"made A2", [&] { third->SetProperty(u"Format", TRMVariant(u"A2")); }, 1},
        {"made A2 again", [&] { third->SetProperty(u"Format", TRMVariant(u"A2")); }, 0},
        {"a size no sheet has", [&] { EXPECT_EQ(m_second->SetProperty(u"Format", TRMVariant(u"B5")), E_INVALIDARG); }, 0},
        {"a title field", [&] { third->SetProperty(u"Designation", TRMVariant(u"AB.001")); }, 0},
        {"a copy moved before it is appended", [&] {
             TComPtr<ITmObject> copy = gpTmObjManager->createObject(CLSID_TmFormat);
             moved(dynamic_cast<ITmEntity*>(copy.Get()));
         }, 0},
        {"erased", [&] { EXPECT_EQ(gpTmObjManager->eraseObject(third), S_OK); }, 1},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        trm::ClearEvents();
        change.make();
        const std::vector<std::string> events = trm::EventsOf("events");
        EXPECT_EQ(std::count(events.begin(), events.end(), "documentEvent " + std::to_string(kTmDocumentEventSheetsChanged) + " -> 0"),
                  change.told);
    }
    TrmStringW zone;
    gpTmFormatManager->getFormatAtPoint(TmGePoint3d(550, 50, 0), zone, Document(), 0);
    EXPECT_EQ(zone, TrmStringW(u"E4")) << "the sheet refused B5 and stays A4";
}

// A sheet's size is one of A0-A4 at every door: its property, its field, a new sheet and its stored
// record refuse any other text and keep the size held; the property tells the sizes it takes.
TEST_F(FormatTest, EveryDoorTakesASheetSizeAloneAndKeepsTheOneHeld) {
    const char16_t* const notSizes[] = {u"xyz", u"A5", u"", u"a3", u"A3 "};
    for (const char16_t* text : notSizes) {
        SCOPED_TRACE(trm::ToUtf8(text));
        EXPECT_FALSE(trm::IsSheetSize(text));
        EXPECT_EQ(m_first->SetProperty(u"Format", TRMVariant(text)), E_INVALIDARG);
        m_first->setField(u"Format", u"Format", TRMVariant(text));
        EXPECT_EQ(m_first->getText(), u"A3");
        EXPECT_EQ(trm::AddFormat(Document(), u"Sheet 3", 3, text, TmGePoint3d()), nullptr);
    }
    EXPECT_EQ(m_first->SetProperty(u"Format", TRMVariant(4)), E_INVALIDARG);
    EXPECT_EQ(m_first->SetProperty(u"Format", TRMVariant(u"A1")), S_OK);
    EXPECT_EQ(m_first->getText(), u"A1");
    TmPropertyInfo info;
    ASSERT_EQ(m_first->GetPropertyInfo(u"Format", &info), S_OK);
    EXPECT_EQ(info.kind, kTmPropertyChoice);
    ASSERT_EQ(info.choices.TextArray().GetSize(), 5);
    EXPECT_EQ(info.choices.TextArray().ElementAt(0), u"A0");
    EXPECT_EQ(m_first->GetPropertyInfo(u"Designation", &info), E_NOTIMPL);

    // A stored record whose size no sheet has is damaged: it does not read as an A4 sheet.
    for (const char16_t* stored : {u"A2", u"B5", u""}) {
        SCOPED_TRACE(trm::ToUtf8(stored));
        TObjPtr<ITrmStream> stream;
        ASSERT_EQ(trmCreateStream(&stream.p, 0), S_OK);
        stream->beginBlock(1, 0, 0);
        stream->writeString(u"Sheet 9");
        stream->writeInt(9);
        stream->writePoint(TmGePoint3d());
        stream->writeInt(1);
        stream->writeString(u"Format");
        stream->writeString(u"Format");
        stream->writeVariant(TRMVariant(stored));
        stream->endBlock();
        stream->seek(0, kTrmSeekStart);
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmFormat);
        auto* read = dynamic_cast<ITmFormat*>(object.Get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(SUCCEEDED(read->Load(stream)), trm::IsSheetSize(stored));
        EXPECT_EQ(read->getText(), trm::IsSheetSize(stored) ? TrmStringW(stored) : TrmStringW(u"A4"));
    }
}

}  // namespace
