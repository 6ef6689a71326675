// The XML DOM as the PDMS import and the style storage use it: creation by ProgID, load,
// selection, attributes, parse errors of bad files, encodings, and the style settings node.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "office/msxml.h"
#include "office/office.h"
#include "tmtyp/stylemanager.h"
#include "trmtest/fixture.h"
#include "win/files.h"
#include "win/strings.h"

namespace {

// The values vary on purpose: X is written both as 100,5 and as 100.5, and the type both as TUBI
// and as tubi. The second element has no dia and the second branch holds one empty element, so
// lookups that find nothing can be tried too.
constexpr const char* kPipeFile = R"(<?xml version="1.0"?>
<Pipe>
  <Branch name="B-1">
    <element type="TUBI"><start X="0" Y="0" Z="0"/><end X="100,5" Y="0" Z="0"/><dia d="57"/><thk s="3"/></element>
    <element type="BEND"><start X="100.5" Y="0" Z="0"/><end X="150" Y="50" Z="0"/><Pos X="150" Y="0" Z="0"/></element>
  </Branch>
  <Branch name="B-2"><element type="tubi"/></Branch>
</Pipe>
)";

class XmlDomTest : public trm::test::PlatformTest {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes) {
        const std::string path = TempDir() + "/" + name;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test loads it. A second call with the same name replaces the contents.
        std::ofstream(path, std::ios::binary) << bytes;
        return trm::ToWindowsPath(path);
    }

    IXMLDOMDocumentPtr Create() {
        // A failed creation is recorded as a test failure but still returns the pointer, which is
        // then null.
        IXMLDOMDocumentPtr document;
        EXPECT_EQ(document.CreateInstance(u"Microsoft.xmldom"), S_OK);
        return document;
    }
};

TEST_F(XmlDomTest, PipeFileReadsThroughSelectionsAndAttributes) {
    IXMLDOMDocumentPtr document = Create();
    // VARIANT_TRUE is -1, so the result is compared with that constant and not with true.
    ASSERT_EQ(document->load(_variant_t(Write("pipe.xml", kPipeFile).c_str())), VARIANT_TRUE);
    EXPECT_EQ(document->GetparseError()->GeterrorCode(), 0);

    // The query is relative to the document node, whose child is the root element, so Pipe finds
    // the root itself.
    IXMLDOMNodeListPtr pipes = document->selectNodes(u"Pipe");
    ASSERT_EQ(pipes->Getlength(), 1);
    IXMLDOMNodeListPtr branches = pipes->Getitem(0)->selectNodes(u"Branch");
    ASSERT_EQ(branches->Getlength(), 2);
    IXMLDOMNodePtr branch = branches->Getitem(0);
    EXPECT_EQ(branch->Getattributes()->getNamedItem(u"name")->Gettext().View(), u"B-1");
    // An attribute that does not exist gives a null pointer and raises nothing.
    EXPECT_FALSE(branch->Getattributes()->getNamedItem(u"missing"));
    // With two branches the valid indexes are 0 and 1; index 2 gives null as well.
    EXPECT_FALSE(branches->Getitem(2));

    IXMLDOMNodeListPtr elements = branch->selectNodes(u"element");
    ASSERT_EQ(elements->Getlength(), 2);
    IXMLDOMNodePtr end = elements->Getitem(0)->selectSingleNode(u"end");
    ASSERT_TRUE(end);
    // The text comes back with its decimal comma: the DOM does not interpret numbers.
    EXPECT_EQ(end->Getattributes()->getNamedItem(u"X")->Gettext().View(), u"100,5");
    EXPECT_FALSE(elements->Getitem(1)->selectSingleNode(u"dia"));
    // The parent step works from a node found by an earlier query, not only from the document.
    EXPECT_EQ(end->selectSingleNode(u"..")->GetnodeName().View(), u"element");

    IXMLDOMElementPtr element;
    // getAttribute belongs to the element interface, so the node has to be queried for it first;
    // the smart pointer takes over the reference that QueryInterface adds.
    ASSERT_EQ(elements->Getitem(0)->QueryInterface(IXMLDOMElement::iid, reinterpret_cast<void**>(&element)), S_OK);
    EXPECT_EQ(static_cast<_bstr_t>(element->getAttribute(u"type")).View(), u"TUBI");
    // Here a missing attribute is a VT_NULL variant, whereas getNamedItem reports it as a null
    // pointer.
    EXPECT_EQ(element->getAttribute(u"none").vt, VT_NULL);
}

TEST_F(XmlDomTest, CreationFailsWhenTheServerIsMissing) {
    // From here on the ProgID counts as not registered, so the creation below must fail.
    trm::HideProgId(u"Microsoft.xmldom");
    IXMLDOMDocumentPtr document;
    EXPECT_EQ(document.CreateInstance(u"Microsoft.xmldom"), CO_E_CLASSSTRING);
    EXPECT_FALSE(document);
    // The arrow on an empty smart pointer raises _com_error before the call is made, so callers
    // can catch a missing server like other COM errors.
    EXPECT_THROW(document->selectNodes(u"Pipe"), _com_error);
}

TEST_F(XmlDomTest, BadFilesFailToLoadWithTheirReasonAndLeaveTheDocumentEmpty) {
    const std::string cut = std::string(kPipeFile).substr(0, 120);
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t limit;
        LONG line;  // 0: no place in the text
        std::u16string sourceText;
    };
    const Case cases[] = {
        {"malformed", "<Pipe>\n  <Branch name=\"a\"></Pipe>\n", 1 << 20, 2, u"  <Branch name=\"a\"></Pipe>"},
        {"truncated", cut, 1 << 20, 4, u""},
        {"oversized", kPipeFile, 100, 0, u""},
        {"no element", "<?xml version=\"1.0\"?>\n", 1 << 20, 0, u""},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><Pipe/>", 1 << 20, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit outlives the document, so every case sets its own; the last one leaves 1 << 20
        // in force for the missing file below.
        trm::SetXmlSizeLimit(c.limit);
        IXMLDOMDocumentPtr document = Create();
        // A good document is loaded first, so the empty selection at the end of the loop shows
        // that the failed load discarded the old content.
        ASSERT_EQ(document->loadXML(kPipeFile), VARIANT_TRUE);
        EXPECT_EQ(document->load(_variant_t(Write("bad.xml", c.bytes).c_str())), VARIANT_FALSE);
        IXMLDOMParseErrorPtr error = document->GetparseError();
        EXPECT_NE(error->GeterrorCode(), 0);
        EXPECT_GT(error->Getreason().length(), 0u);
        if (c.line) {
            EXPECT_EQ(error->Getline(), c.line);
        }
        if (!c.sourceText.empty()) {
            EXPECT_EQ(error->GetsrcText().View(), c.sourceText);
        }
        EXPECT_EQ(document->selectNodes(u"Pipe")->Getlength(), 0);
    }
    IXMLDOMDocumentPtr document = Create();
    // A file that cannot be opened is reported like a bad one, by VARIANT_FALSE and a reason, and
    // not by an exception.
    EXPECT_EQ(document->load(_variant_t(u"Z:\\no\\such\\file.xml")), VARIANT_FALSE);
    EXPECT_GT(document->GetparseError()->Getreason().length(), 0u);
}

TEST_F(XmlDomTest, Windows1251FileIsConvertedFirst) {
    // The name is put into the file as code page 1251 bytes, matching the declared encoding. Read
    // as UTF-8 they would not give the Cyrillic text expected below.
    const std::string cyrillic = trm::ToCodePage(1251, u"Труба");
    IXMLDOMDocumentPtr document = Create();
    ASSERT_EQ(document->load(_variant_t(
                  Write("cp.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Pipe><Branch name=\"" + cyrillic +
                                      "\"/></Pipe>")
                      .c_str())),
              VARIANT_TRUE);
    EXPECT_EQ(document->selectSingleNode(u"Pipe/Branch/@name")->Gettext().View(), u"Труба");
}

TEST_F(XmlDomTest, NoEntityOfADocumentTypeIsExpanded) {
    const std::string secret = TempDir() + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    IXMLDOMDocumentPtr document = Create();
    // The internal entity is used in an attribute and the external one, which names a file, in the
    // element's content, so each kind can be checked where it would show.
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Pipe [\n <!ENTITY inner \"boom\">\n <!ENTITY outer SYSTEM \"file://" +
                             secret + "\">\n]>\n<Pipe a=\"&inner;\">&outer;</Pipe>";
    const VARIANT_BOOL loaded = document->load(_variant_t(Write("dtd.xml", text).c_str()));
    if (loaded == VARIANT_FALSE)
        return;  // refusing the file is as safe as leaving the entities alone
    // The text of Pipe would include the file's content if the external entity had been replaced.
    const _bstr_t all = document->selectSingleNode(u"Pipe")->Gettext();
    EXPECT_EQ(all.View().find(u"SECRET"), std::u16string_view::npos);
    EXPECT_NE(document->selectSingleNode(u"Pipe/@a")->Gettext().View(), u"boom");
}

TEST_F(XmlDomTest, InvalidQueryRaisesWithTheServersDescription) {
    IXMLDOMDocumentPtr document = Create();
    ASSERT_EQ(document->loadXML(kPipeFile), VARIANT_TRUE);
    IXMLDOMNodeListPtr nodes;
    // The raw_ form returns the HRESULT, while the wrapper below turns the same failure into an
    // exception; both ways are checked with an unclosed bracket.
    EXPECT_EQ(document->raw_selectNodes(_bstr_t(u"Pipe[").GetBSTR(), &nodes), E_FAIL);
    try {
        document->selectNodes(u"Pipe[");
        // Without this line the test would pass when nothing is thrown.
        FAIL() << "no error raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_FAIL);
        EXPECT_EQ(error.Source().View(), u"msxml");
        // The description has to quote the query, so that an error report shows which one was
        // wrong.
        EXPECT_NE(error.Description().View().find(u"Pipe["), std::u16string_view::npos);
    }
}

TEST_F(XmlDomTest, StyleSettingsNodeLeadsToTheStylesObjectId) {
    IUnknown* settings = nullptr;
    // The node comes back as a plain IUnknown with a reference that the caller owns.
    ASSERT_EQ(gpTmStyleManager->getSettingsNode(&settings, 1), S_OK);
    IXMLDOMNodePtr node;
    ASSERT_EQ(settings->QueryInterface(IXMLDOMNode::iid, reinterpret_cast<void**>(&node)), S_OK);
    // The smart pointer holds its own reference by now, so the one from getSettingsNode can be
    // given back.
    settings->Release();
    // The specification is a sibling of the settings node, so the path goes up to the parent
    // first.
    IXMLDOMNodePtr objectNode = node->selectSingleNode(u"../Specification/SpecificationStylesObject");
    ASSERT_TRUE(objectNode);
    IXMLDOMElementPtr element;
    ASSERT_EQ(objectNode->QueryInterface(IXMLDOMElement::iid, reinterpret_cast<void**>(&element)), S_OK);
    EXPECT_EQ(static_cast<_bstr_t>(element->getAttribute(u"UID")).View(), u"4EB7C0045C6353C2");
}

}  // namespace
