// The PDMS file's XML tags: the plain reading straight from the text against the library's
// parse of the same text. Whatever the plain reading takes, the library takes to the very same
// tags; whatever it leaves, right or wrong, the library decides.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pdms/routepdmsxml.h"

namespace {

// The tags as one text: "<name a=value ...>" per start, "</>" per end.
struct TagRecorder final : XmlTagSink {
    void Open(std::string_view name, std::span<const XmlAttribute> attributes) override {
        tags += "<" + std::string(name);
        for (const XmlAttribute& attribute : attributes)
            tags += " " + std::string(attribute.name) + "=[" + std::string(attribute.value) + "]";
        tags += ">";
    }
    void Close() override { tags += "</>"; }
    std::string tags;
};

struct Reading {
    bool plain = false;
    bool parsed = false;
    std::string plainTags;
    std::string parsedTags;
};

Reading ReadBothWays(const std::string& text) {
    Reading reading;
    TagRecorder plain, parsed;
    XmlFailure failure;
    reading.plain = ScanPlainXml(text, plain);
    reading.parsed = ParseXmlTags(text, parsed, failure);
    reading.plainTags = plain.tags;
    reading.parsedTags = parsed.tags;
    return reading;
}

// The forms the files use are read plainly, to the library's tags.
TEST(PdmsXmlTags, PlainFormsGiveTheLibrarysTags) {
    const struct {
        const char* name;
        std::string text;
        const char* tags;
    } cases[] = {
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pipe/>", "<Pipe></>"},
        {"declaration without encoding", "<?xml version='1.0'?><Pipe/>", "<Pipe></>"},
        {"byte order mark", "\xEF\xBB\xBF<Pipe/>", "<Pipe></>"},
        {"nesting and blanks", "<Pipe>\r\n <Branch name=\"/A/B\" >\t<element type=\"TUBI\"/></Branch\n></Pipe>",
         "<Pipe><Branch name=[/A/B]><element type=[TUBI]></></></>"},
        {"quotes and blanks around =", "<a x = '1\"2' y=\"'\"/>", "<a x=[1\"2] y=[']></>"},
        {"an empty attribute", "<a x=\"\" y=\"2\"/>", "<a x=[] y=[2]></>"},
        {"'>' and non-ASCII in a value", "<a x=\"a>b \xD0\x96\"/>", "<a x=[a>b \xD0\x96]></>"},
        {"comments, CDATA and text", "<!-- a <b> --><a>text &amp; <![CDATA[<b>]]><!--->--></a><!-- -- -->",
         "<a></>"},
        {"names with every kind of character", "<_:a.b-1 c:d.e-2_=\"1\"/>", "<_:a.b-1 c:d.e-2_=[1]></>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadBothWays(c.text);
        EXPECT_TRUE(reading.plain);
        ASSERT_TRUE(reading.parsed);
        EXPECT_EQ(reading.plainTags, c.tags);
        EXPECT_EQ(reading.parsedTags, c.tags);
    }
}

// Forms the library reads its own way (references, line breaks in values, other encodings,
// document types, instructions, non-ASCII names, text at the top) and wrong files are left to
// it: whether it takes them or not, the plain reading does not.
TEST(PdmsXmlTags, EveryOtherFormIsLeftToTheLibrary) {
    const struct {
        const char* name;
        std::string text;
        bool parsed;
    } cases[] = {
        {"reference in a value", "<a x=\"A&amp;B\"/>", true},
        {"character reference", "<a x=\"&#49;0\"/>", true},
        {"tab in a value", "<a x=\"\t1\"/>", true},
        {"line break in a value", "<a x=\"1\r\n2\"/>", true},
        {"'<' in a value", "<a x=\"<\"/>", true},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"\xE9\"/>", true},
        {"encoding named twice", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"latin1\"?><a/>", true},
        // read in UTF-8 alone: the import converts every other encoding before
        {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), false},
        {"document type", "<!DOCTYPE a [<!ENTITY x \"y\">]><a x=\"&x;\"/>", true},
        {"instruction", "<a><?pi data?></a>", true},
        {"declaration later", "<a/><?xml version=\"1.0\"?>", true},
        {"non-ASCII name", "<\xD0\x96/>", true},
        {"text at the top", "x<a/>", false},
        {"several elements at the top", "<a/>\n<b><c/></b>", false},
        {"no blank between attributes", "<a x=\"1\"y=\"2\"/>", false},
        {"unquoted value", "<a x=1/>", false},
        {"attribute without value", "<a x/>", false},
        {"blank in an empty tag's end", "<a/ >", false},
        {"wrong nesting", "<a><b></a></b>", false},
        {"longer end name", "<a></ab>", false},
        {"shorter end name", "<ab></a>", false},
        {"unclosed element", "<a><b/>", false},
        {"unclosed comment", "<a/><!-- x", false},
        {"unclosed CDATA", "<a><![CDATA[x</a>", false},
        {"stray end", "</a>", false},
        {"truncated tag", "<a x=\"1", false},
        {"'<' alone", "<a/><", false},
        {"nothing", "", false},
        {"only a comment", "<!-- x -->", false},
        {"'\\0' after the element", std::string("<a/>\0<<", 7), false},
        {"'\\0' inside", std::string("<a>\0</b></a>", 12), false},
        {"an attribute named twice", "<a x=\"1\" y=\"2\" x=\"3\"/>", false},
        {"an attribute named twice deep inside", "<a><b><c x=\"1\" x=\"1\"/></b></a>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = ReadBothWays(c.text);
        EXPECT_FALSE(reading.plain);
        EXPECT_EQ(reading.parsed, c.parsed);
    }
}

// Each file the import ships is plain, and so is each prefix of the small one cut at any byte
// (those the library takes included): every plainly read prefix gives the library's tags.
TEST(PdmsXmlTags, ShippedFilesAndTheirPrefixesReadAsTheLibraryReadsThem) {
    std::string small;
    for (const char* file : {"pdms_small.xml", "pdms_plant.xml"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(TRM_SOURCE_DIR) + "/data/examples/" + file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const Reading reading = ReadBothWays(text);
        EXPECT_TRUE(reading.plain);
        ASSERT_TRUE(reading.parsed);
        EXPECT_EQ(reading.plainTags, reading.parsedTags);
        if (small.empty())
            small = text;
    }
    for (size_t cut = 0; cut < small.size(); ++cut) {
        const Reading reading = ReadBothWays(small.substr(0, cut));
        if (!reading.plain)
            continue;
        ASSERT_TRUE(reading.parsed) << cut;
        ASSERT_EQ(reading.plainTags, reading.parsedTags) << cut;
    }
}

}  // namespace
