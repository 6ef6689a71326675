// The PDMS file's XML as a stream of tags: an element's start with its attributes, then its end.
// The files are mostly plain XML (UTF-8, elements and quoted attributes, no entities), which is
// read straight from the text; anything else goes through the XML library's parse, which gives
// the same tags from its tree, or the reason and place it refuses the file for.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

// The views stay valid until the text (or the parsed tree) goes; a value is followed by a
// character that is no digit, so that a number can be read up to its end without a copy.
class XmlTagSink {
public:
    virtual void Open(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    virtual void Close() = 0;

protected:
    ~XmlTagSink() = default;
};

// The tags of plain XML: one element, blanks, comments, CDATA, text without '<' in
// elements, attributes without references or line breaks, an XML declaration at the start
// naming UTF-8 if anything, a UTF-8 byte order mark. False for anything else, right or wrong,
// after some of the tags may have been given. Whatever is read here the library reads too, to
// the same tags.
bool ScanPlainXml(const std::string& text, XmlTagSink& sink);

// Why a file is refused, for the reader's own texts; the library's reason is kept beside it.
enum class XmlFault {
    kSyntax,        // the library's refusal
    kTagsMismatch,  // an end tag that is not the open element's
    kNoRoot,        // no element at all
    kSecondRoot,    // an element or text after the document's element
    kZeroByte,      // a 0 byte in a text of bytes
    kCutShort,      // the text ends while an element is open
    kAttributeTwice,  // one element naming an attribute twice (`element` of the failure names it)
};

struct XmlFailure {
    XmlFault fault = XmlFault::kSyntax;
    std::string reason;         // the library's words, when it refused the file
    std::ptrdiff_t offset = 0;  // in the text
    // For a text cut short: the innermost element left open and where its start tag is.
    std::string element;
    std::ptrdiff_t elementOffset = 0;
};

// The tags of well-formed XML in UTF-8 the library takes (no document type is read, so no entity
// it declares is expanded): one document element, nothing after it but comments and blanks, no
// attribute named twice in an element;
// false with the reason and place of a refusal, before any tag is given.
bool ParseXmlTags(const std::string& text, XmlTagSink& sink, XmlFailure& failure);

enum class XmlEncodingResult { kKept, kConverted, kUnknown, kBadBytes, kMarkConflict, kFormConflict, kDoubleMark };

// The text in UTF-8, as the reading takes it, from the encoding its bytes and its XML declaration
// name: a text of UTF-16 or UTF-32 units (told by its byte order mark or its first '<') and one
// whose declaration names an encoding the library does not read (windows-1251, KOI8-R,
// ISO-8859-5, Latin-1, ...) are converted, the declaration then naming UTF-8; a text in UTF-8 is
// kept. `encoding` gets the name declared. Refused: an encoding the conversion does not know, or
// a name no encoding is spelled with (kUnknown); bytes that are no text of the encoding, UTF-8
// among them, `encoding` naming it (kBadBytes); a text with the byte order mark of UTF-8 whose
// declaration names another encoding (kMarkConflict); a text of UTF-16 or UTF-32 whose
// declaration names another encoding, and a text in UTF-8 with letters outside ASCII whose
// declaration names an encoding to convert from (kFormConflict, `written` the form the bytes
// are in);
// one that starts with the mark of UTF-8 twice (kDoubleMark).
XmlEncodingResult ConvertDeclaredEncoding(std::string& text, std::string& encoding, std::string& written);
