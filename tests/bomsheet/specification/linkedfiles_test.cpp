// The drawing's main sheet format and the linked-file manager over sheet formats: title-block
// fields, captions, mass, the format names of a drawing, and linked drawing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "bomsheettest.h"
#include "specification/linkedfiles.h"
#include "specification/mainformat.h"
#include "specification/tmspecification.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/nativegate.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stylemanager.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

// Builds sheets in the active document and starts each test on the Inventor host. Tests of linked
// drawing files switch to the DWG host themselves, because the host decides whether files can be
// linked at all.
class LinkedFileTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        // The document's specifications would otherwise carry over from one test to the next,
        // hence the reset on both sides.
        ResetDocumentSpecifications();
        trm::SetCurrentHost(trm::kInventorHost);
    }
    void TearDown() override {
        ResetDocumentSpecifications();
        SpecTest::TearDown();
    }
    // A sheet of the active document; `signature` adds the field "Author" to its title block.
    ITmFormat* Sheet(LPCWSTR name, bool signature, ITmDocument* document = nullptr) {
        // The running number gives each sheet its place in the order and its own position: the
        // second sheet lies at x = 1000. The order of the Sheet calls is therefore the sheet order
        // that the tests rely on.
        const INT number = ++m_sheets;
        ITmFormat* format = trm::AddFormat(document ? document : Document(), name, number, u"A3", TmGePoint3d(500.0 * number, 0, 0));
        if (signature)
            format->setField(u"Author", u"Developed", TRMVariant(u"Petrov"));
        return format;
    }
    // A null format gives an empty name, so a test can compare the case of no main format without
    // a check of its own.
    static TrmStringW Name(ITmFormat* format) {
        TrmStringW name;
        if (format)
            format->getName(name);
        return name;
    }
    // The main format's name, its reference given back.
    TrmStringW MainName(ITmFormat* start = nullptr) {
        ITmFormat* main = GetMainFormat(Document(), start);
        const TrmStringW name = Name(main);
        if (main)
            main->Release();
        return name;
    }

private:
    INT m_sheets = 0;
};

TEST_F(LinkedFileTest, MainFormatIsTheFirstSignedSheet) {
    // A document without sheets has no main format, which is an empty name and not a failure.
    EXPECT_EQ(MainName(), TrmStringW());
    ITmFormat* first = Sheet(u"first", false);
    Sheet(u"second", true);
    ITmFormat* third = Sheet(u"third", true);
    EXPECT_EQ(Utf8(MainName()), "second");
    // The search begins at the given sheet: a signed start is itself the answer, while the
    // unsigned first sheet leads on to the second.
    EXPECT_EQ(Utf8(MainName(third)), "third");
    EXPECT_EQ(Utf8(MainName(first)), "second");
    EXPECT_TRUE(HasSignatureFields(third));
    EXPECT_FALSE(HasSignatureFields(first));
    EXPECT_FALSE(HasSignatureFields(nullptr));
}

TEST_F(LinkedFileTest, MainFormatWithoutSignedSheets) {
    ITmFormat* first = Sheet(u"first", false);
    ITmFormat* last = Sheet(u"last", false);
    // Stepping ends on the last sheet; a start on the last sheet steps nowhere and stays.
    EXPECT_EQ(Utf8(MainName()), "last");
    EXPECT_EQ(Utf8(MainName(last)), "last");
    const LONG before = first->refCount();
    ITmFormat* main = GetMainFormat(Document(), first);
    // The result is the last sheet, and it carries one more reference for the caller, which is why
    // it is released below.
    EXPECT_EQ(main, last);
    EXPECT_EQ(last->refCount(), before + 1);
    main->Release();
}

TEST_F(LinkedFileTest, TitleBlockThroughTheMainFormat) {
    Sheet(u"A1", false);
    ITmFormat* main = Sheet(u"A2", true);
    // The line break inside the designation is there to be removed: the manager hands the value
    // back as one line.
    main->setField(u"Designation", u"Designation", TRMVariant(u"АБВГ\r\n.001"));
    main->setField(u"Mass", u".Mass", TRMVariant(1.5));
    Sheet(u"A3", false);
    // A second sheet named A2 gives the list of names a duplicate to leave out.
    Sheet(u"A2", false);
    CLinkedFileManager files;
    // With a null path no file is read and the manager works on the active document. The default
    // id names no sheet, so the last argument 1 makes it take the main format.
    ASSERT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(), 1), 0);
    TRMVariant value;
    EXPECT_EQ(files.GetFileProperty(u"Designation", value), 1);
    EXPECT_EQ(Utf8(value.ToText()), "АБВГ.001");
    // A property that is not found also empties the variant, so the designation read just before
    // does not linger in it.
    EXPECT_EQ(files.GetFileProperty(u"Nothing", value), 0);
    EXPECT_TRUE(value.IsEmpty());
    // GetFormatProperty searches by caption: "Developed" is found and the field name "Author" is
    // not.
    EXPECT_EQ(files.GetFormatProperty(u"Developed", value), 1);
    EXPECT_EQ(Utf8(value.ToText()), "Petrov");
    EXPECT_EQ(files.GetFormatProperty(u"Author", value), 0);
    // GetPropertyCaption goes from the name to the caption, and returns it as stored, with the
    // leading dot.
    EXPECT_EQ(Utf8(files.GetPropertyCaption(u"Mass")), ".Mass");
    EXPECT_EQ(files.GetPropertyCaption(u"Nothing"), TrmStringW());
    TrmArray<TrmStringW> names;
    ASSERT_EQ(files.GetPropertyNames(names), 1);
    EXPECT_EQ(names.GetSize(), 5);
    EXPECT_EQ(files.SetMass(2.25), 1);
    // The mass is read from the sheet itself, which proves that SetMass wrote through to the title
    // block.
    main->getProperty(u"Mass", value);
    EXPECT_DOUBLE_EQ(value.ToDouble(), 2.25);
    trm::ClearEvents();
    EXPECT_EQ(files.CheckFormat(), 1);
    EXPECT_FALSE(trm::EventsOf("format").empty());
    // Every sheet once in sheet order; from the held sheet, the last sheet back to the first.
    EXPECT_EQ(Utf8(files.GetFormatNames(true)), "A1,A2,A3");
    EXPECT_EQ(Utf8(files.GetFormatNames(false)), "A2,A3,A1");
    // After closing, the manager holds no sheet, and its calls answer empty texts or 0 instead of
    // failing.
    files.CloseFile();
    EXPECT_EQ(files.GetFormatNames(true), TrmStringW());
    EXPECT_EQ(files.SetMass(1.0), 0);
    EXPECT_EQ(files.CheckFormat(), 0);
    EXPECT_EQ(files.GetPropertyCaption(u"Mass"), TrmStringW());
}

// The call reaches the held sheet format's dialog, or without one the dialog of drafting styles.
TEST_F(LinkedFileTest, FormatOrStyleCallsReachTheirDialogs) {
    Sheet(u"A2", true);
    std::vector<std::u16string> shown;
    // Makes a page handler that notes the title and gives a fixed answer. The answer is captured
    // by copy, because the handler runs after this call has returned, while the list is shared by
    // reference.
    auto answer = [&shown](bool ok) {
        return [&shown, ok](const trm::PageWait& wait) {
            shown.push_back(wait.title);
            return ok;
        };
    };
    CLinkedFileManager files;
    Driver().OnSettingsPage(answer(true));
    // Nothing is open yet, so the call goes to the drafting styles. Once a sheet is held, the same
    // call opens that sheet's dialog.
    EXPECT_EQ(files.CallFormatOrStyle(3, 4, 5), 1);
    ASSERT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(), 1), 0);
    Driver().OnSettingsPage(answer(false));
    EXPECT_EQ(files.CallFormatOrStyle(6, 7, 8), 0);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Drafting styles", u"A2"}));
    EXPECT_EQ(trm::EventsOf("style").back(), "editStyles 3 4 5 -> OK");
    EXPECT_EQ(trm::EventsOf("format").back(), "editFormat 6 7 8 -> Cancel");
}

TEST_F(LinkedFileTest, FormatOfAGivenId) {
    Sheet(u"A1", true);
    ITmFormat* second = Sheet(u"A2", false);
    CLinkedFileManager files;
    // The id alone selects the unsigned second sheet; the argument 0 asks for no fallback.
    ASSERT_EQ(files.OpenFile(nullptr, nullptr, second->getWorkID(), 0), 0);
    EXPECT_EQ(Utf8(files.GetFormatNames(false)), "A2,A1");
    // An id that names no format falls back to the main one only when asked to.
    ASSERT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(77, 0), 1), 0);
    // The backward list starts at the last sheet, so it reads the same as before. That the main
    // format is now held shows in the next check: only sheet A1 has the caption "Developed".
    EXPECT_EQ(Utf8(files.GetFormatNames(false)), "A2,A1");
    TRMVariant value;
    EXPECT_EQ(files.GetFormatProperty(u"Developed", value), 1);
    trm::SetCurrentHost(trm::kDwgHost);
    // Without the fallback an unknown id still opens with 0, but no sheet is held, so the caption
    // is not found and there are no leaders to count.
    EXPECT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(77, 0), 0), 0);
    EXPECT_EQ(files.GetFormatProperty(u"Developed", value), 0);
    EXPECT_EQ(files.CountLeaders(), 0);
}

TEST_F(LinkedFileTest, LinkedDrawingFiles) {
    trm::SetCurrentHost(trm::kDwgHost);
    ITmDocument* drawing = gpTmDocManager->newDocument();
    Sheet(u"A1", true, drawing);
    drawing->setProperty(u"Material", TRMVariant(u"Steel"));
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/linked.trmdoc");
    // The drawing is saved and closed, so the manager has to read it from the file and cannot pick
    // it up among the open documents.
    ASSERT_EQ(gpTmDocManager->saveDocument(drawing, path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(drawing), S_OK);
    // The fixture's drawing is made active again, so the linked one is reached through its path
    // alone.
    gpTmDocManager->setActiveDocument(Document());

    CLinkedFileManager files;
    ULONGLONG time = 0;
    // The time starts at 0, which matches no stored file, so the drawing is read and its time is
    // handed back for later calls.
    ASSERT_EQ(files.OpenFile(path.c_str(), &time, trmWorkID(), 1), 0);
    EXPECT_NE(time, 0u);
    EXPECT_EQ(Utf8(files.GetPath()), trm::ToUtf8(path));
    TRMVariant value;
    EXPECT_EQ(files.GetFormatProperty(u"Developed", value), 1);
    // The held file at its stored time stays as it is; another manager knowing that time
    // has nothing to read.
    EXPECT_EQ(files.OpenFile(path.c_str(), &time, trmWorkID(), 1), 0);
    CLinkedFileManager other;
    // The same path and time give 0 to the manager that already holds the file, but 1 to one that
    // holds nothing, which then stays empty.
    EXPECT_EQ(other.OpenFile(path.c_str(), &time, trmWorkID(), 1), 1);
    EXPECT_EQ(other.GetPath(), TrmStringW());
    // A drawing without a format is no linked file; what was held is dropped.
    EXPECT_EQ(files.OpenFile(path.c_str(), nullptr, trmWorkID(), 0), -2);
    EXPECT_EQ(files.GetPath(), TrmStringW());
    EXPECT_EQ(files.GetFormatProperty(u"Developed", value), 0);
    const std::u16string missing = trm::ToWindowsPath(TempDir() + "/missing.trmdoc");
    // A file that does not exist gives the same -2, even with the fallback asked for.
    EXPECT_EQ(files.OpenFile(missing.c_str(), nullptr, trmWorkID(), 1), -2);
}

// Where the specification is kept in the drawing document no file is linked, and the person is
// told why instead of seeing nothing happen; no file is asked for.
TEST_F(LinkedFileTest, NoFileIsLinkedWhereTheDocumentKeepsTheSpecification) {
    trm::SetCurrentHost(trm::kInventorHost);
    // The answer is queued first, as the message is shown while LinkFile is running.
    Script("answer 57889 ok\n");
    CLinkedFileManager files;
    TrmStringW path(u"shaft.trmdoc");
    EXPECT_EQ(files.LinkFile(path), 0);
    // The path is passed by reference, so this checks that a refused link leaves the caller's text
    // as it was.
    EXPECT_EQ(Utf8(path), "shaft.trmdoc");
    const std::vector<std::string> shown = trm::EventsOf("context");
    // The message has to appear exactly once.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& e) { return e.find("kept in the drawing document") != std::string::npos; }),
              1);
    EXPECT_TRUE(trm::EventsOf("filedialog").empty());
}

TEST_F(LinkedFileTest, AssemblyDesignationFromTheHostAssembly) {
    ITmDocument* assembly = gpTmDocManager->newDocument();
    assembly->setProperty(u"Designation", TRMVariant(u"АБВГ.100\r\n"));
    gpTmNativeGate->setAssemblyId(assembly->getId());
    // The drawing has to be the active document when the manager opens, since the designation is
    // to come from the assembly that the gate names and not from the active document.
    gpTmDocManager->setActiveDocument(Document());
    CLinkedFileManager files;
    ASSERT_EQ(files.OpenFile(nullptr, nullptr, trmWorkID(), 0), 0);
    TRMVariant value;
    // Read, yet answered as not found: the drawing's own designation is what counts as found.
    EXPECT_EQ(files.GetFileProperty(u"Assembly Designation", value), 0);
    EXPECT_EQ(Utf8(value.ToText()), "АБВГ.100");
    // With no assembly at the gate the variant is emptied, so the designation read before does not
    // remain.
    gpTmNativeGate->setAssemblyId(trmWorkID());
    EXPECT_EQ(files.GetFileProperty(u"Assembly Designation", value), 0);
    EXPECT_TRUE(value.IsEmpty());
}

TEST_F(LinkedFileTest, DraftingModeOfTheStyleManager) {
    CLinkedFileManager files;
    gpTmStyleManager->setCurrent(1, u"ESKD", 1.0, 1);
    // The same manager follows the change from 1 to 0, so the mode is asked of the style manager
    // on each call and not kept from the first.
    EXPECT_EQ(files.GetDraftingMode(), 1);
    gpTmStyleManager->setCurrent(1, u"ISO", 1.0, 0);
    EXPECT_EQ(files.GetDraftingMode(), 0);
}

TEST_F(LinkedFileTest, FormattedTextThroughTheTextConverter) {
    // Inside the braces the character code becomes "α" and the stacked 2 over 3 becomes "2 3". The
    // closing line break goes, while the leading space and the braces stay.
    TRMVariant value(u" {\\U+03B1\\S2^3;}\r\n");
    EXPECT_EQ(NormaliseLinkValue(nullptr, value), 1);
    EXPECT_EQ(Utf8(value.ToText()), " {α2 3}");
    // Without braces the text does not count as formatted, so the same stack markup stays as
    // typed.
    value = TRMVariant(u"plain\\S2^3;");
    NormaliseLinkValue(nullptr, value);
    EXPECT_EQ(Utf8(value.ToText()), "plain\\S2^3;");
    // A stacked element that the formatted-text edit reads keeps its two levels as markup.
    value = TRMVariant(u"{M\\S12^1,5;}\r\n");
    NormaliseLinkValue(nullptr, value);
    EXPECT_EQ(Utf8(value.ToText()), "{M|12|1,5");
}

// What varies between the test parts: state becomes the part's own flags and objectFlags is added
// to those of the object. A null partition leaves the parameter unset, which is not the same as a
// blank text.
struct PartSpec {
    DWORD state = 0;
    DWORD objectFlags = 0;
    const WCHAR* partition = nullptr;
};

// A standard part appended to the active document: a shaft of 1.25 kg in steel.
trmWorkID AppendPart(const PartSpec& spec) {
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(object.Get()));
    EXPECT_TRUE(part);
    // Stores the value as text or as a number according to the variant's type, so one call serves
    // both kinds of parameter.
    auto param = [&](LPCWSTR name, const TRMVariant& value) {
        TmParamItem item;
        item.name = name;
        if (value.GetType() == TRMVT_TEXT)
            item.SetText(value.Text());
        else
            item.SetDouble(value.ToDouble());
        part->setParam(item);
    };
    param(u"strPartDescription", TRMVariant(u"ГОСТ 7798-70"));
    param(u"massa", TRMVariant(1.25));
    param(u"material", TRMVariant(u"Steel"));
    if (spec.partition)
        param(u"SpecPartition", TRMVariant(spec.partition));
    part->name = u"Bolt M8";
    part->elementKey = 42.5;
    part->flags = spec.state;
    // These bits are added to what the new object already has, whereas the part's own flags are
    // replaced as a whole.
    object->objectFlags() |= spec.objectFlags;
    // The manager keeps the object after the local pointer is gone, so the id is enough for a
    // caller to find the part again.
    gpTmObjManager->appendObject(object.Get());
    return object->getWorkID();
}

TEST_F(LinkedFileTest, LinkEntriesFromStandardParts) {
    struct Case {
        PartSpec part;
        bool filled;
        const char* partition;
    };
    // Without a partition text the result is 4, or 3 when state bit 0x40000000 is set. A given "6"
    // wins over both, but a blank one counts as not given and leaves 3. State 0x10 rejects the
    // part, and so does object flag 0x8000000 unless state bit 0x2 is set too.
    const Case cases[] = {
        {{}, true, "4"},
        {{0x40000000}, true, "3"},
        {{0, 0, u"6"}, true, "6"},
        {{0x40000000, 0, u" \r\n"}, true, "3"},
        {{0x10}, false, ""},
        {{0, 0x8000000}, false, ""},
        {{0x2, 0x8000000}, true, "4"},
    };
    for (const Case& c : cases) {
        const trmWorkID id = AppendPart(c.part);
        SpcLinkEntry entry;
        ASSERT_EQ(FillLinkEntryFromPart(entry, id), c.filled) << c.part.state << " " << c.part.objectFlags;
        if (!c.filled) {
            // A rejected part leaves the entry without an object id, so it cannot be mistaken for
            // a filled one.
            EXPECT_TRUE(entry.ObjectId.IsEmpty());
            continue;
        }
        EXPECT_EQ(entry.ObjectId.ToWorkID(), id);
        TRMVariant value;
        entry.GetField(kSpcFieldPartition, value);
        EXPECT_EQ(Utf8(value.ToText()), c.partition) << c.part.state;
        entry.GetField(kSpcFieldMark, value);
        EXPECT_EQ(Utf8(value.ToText()), "ГОСТ 7798-70");
        entry.GetField(kSpcFieldName, value);
        EXPECT_EQ(Utf8(value.ToText()), "Bolt M8");
        entry.GetField(kSpcFieldMass, value);
        EXPECT_DOUBLE_EQ(value.ToDouble(), 1.25);
        entry.GetField(kSpcFieldMaterial, value);
        EXPECT_EQ(Utf8(value.ToText()), "Steel");
        entry.GetField(kSpcFieldGost, value);
        EXPECT_DOUBLE_EQ(value.ToDouble(), 42.5);
        entry.GetField(kSpcFieldKod, value);
        EXPECT_EQ(value.ToInt(), 0);
        entry.GetField(kSpcFieldParam, value);
        EXPECT_EQ(value.ToInt(), -1) << "no catalogue element has the key";
    }
    SpcLinkEntry entry;
    // Neither a sheet format nor an id that names no object is a standard part, and both are
    // refused.
    EXPECT_FALSE(FillLinkEntryFromPart(entry, Sheet(u"A1", false)->getWorkID()));
    EXPECT_FALSE(FillLinkEntryFromPart(entry, trmWorkID(99, 0)));
}

// The weld-joint tube of the catalogue, whose size table lists B and s: 25/2.5, 32/3, 38/3, 57/3.5.
TEST_F(LinkedFileTest, LinkEntryNamesTheSizeRowThePartIsMadeOf) {
    struct Case {
        double b, s;
        INT row;
    };
    // Both sizes must belong to one row. 38 with 3 is row 2, but 38 with 3.5 is -1, although 38
    // and 3.5 each occur in the table.
    const Case cases[] = {{25, 2.5, 0}, {32, 3, 1}, {38, 3, 2}, {38, 3.5, -1}};
    for (const Case& c : cases) {
        const trmWorkID id = AppendPart({});
        TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
        // The key is given as a bit pattern, so the double matches the catalogue's key exactly,
        // with no rounding from a decimal literal.
        ASSERT_EQ(part->setElementKey(std::bit_cast<double>(0x52645C4596D2EF80ULL)), S_OK);
        part->parameters.SetDouble(u"B", c.b);
        part->parameters.SetDouble(u"s", c.s);
        SpcLinkEntry entry;
        ASSERT_TRUE(FillLinkEntryFromPart(entry, id));
        TRMVariant value;
        ASSERT_TRUE(entry.GetField(kSpcFieldParam, value));
        // The row is stored as an integer even when no row matches, so -1 can be read like any
        // other result.
        EXPECT_EQ(value.GetType(), TRMVT_INT);
        EXPECT_EQ(value.ToInt(), c.row) << c.b << "x" << c.s;
    }
}

TEST_F(LinkedFileTest, StandardPartsAddedToALeader) {
    AppendPart({});
    // This part has the state that FillLinkEntryFromPart rejects, so two picks may leave just one
    // entry.
    AppendPart({0x10});
    CSpecification* spec = NewSpec();
    const TRMVariant leader(trmWorkID(500, 0));
    SpcRecordContent content;
    content.LeaderId = leader;
    // The leader's record content exists before the picking starts, so the picked part has an item
    // list to go into.
    spec->SetRecordContent(content);
    CSpcDlgReactor reactor;
    // Enter finishes the picking and keeps what was picked; Esc, scripted further down, cancels it
    // and gives -2.
    Script("pick object 1\npick object 2\nenter\n");
    EXPECT_EQ(reactor.AddStandardParts(spec, leader), 0);
    EXPECT_EQ(spec->GetLinkEntryCount(), 1);
    ASSERT_EQ(spec->GetRecordContent(leader, content), 1);
    EXPECT_EQ(content.Items.GetSize(), 1);
    Script("esc\n");
    EXPECT_EQ(reactor.AddStandardParts(spec, leader), -2);
    // A missing specification is answered with -1, apart from the -2 of a cancelled pick, and no
    // script is queued for it.
    EXPECT_EQ(reactor.AddStandardParts(nullptr, leader), -1);
}

}  // namespace
}  // namespace bomsheet::test
