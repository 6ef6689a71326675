// The XML DOM of "Microsoft.xmldom": a document loaded from a file or a text, its nodes, node
// lists, attribute maps and the parse error of a failed load.
//
// Each interface has its raw calls (answering HRESULT: S_FALSE and null when a looked-for node
// is not there) and, beside them, the wrapper calls the plug-ins use, which return the result
// and raise _com_error with the server's source and description when the raw call fails.
//
// Queries are XPath 1.0 ("Pipe", "Branch/element", "../Specification/SpecificationStylesObject").
// A document type declaration is skipped: no DTD and no external entity is ever read. A file
// larger than the size limit, a file that is not well-formed and an encoding other than UTF-8,
// UTF-16 and Windows-1251 fail to load with a parse error.
#pragma once

#include "win/comdef.h"

struct IXMLDOMNode;
struct IXMLDOMElement;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMParseError;
struct IXMLDOMDocument;
using IXMLDOMNodePtr = _com_ptr_t<IXMLDOMNode>;
using IXMLDOMElementPtr = _com_ptr_t<IXMLDOMElement>;
using IXMLDOMNodeListPtr = _com_ptr_t<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = _com_ptr_t<IXMLDOMNamedNodeMap>;
using IXMLDOMParseErrorPtr = _com_ptr_t<IXMLDOMParseError>;
using IXMLDOMDocumentPtr = _com_ptr_t<IXMLDOMDocument>;

struct IXMLDOMNode : IUnknown {
    static constexpr IID iid{0x00000001, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    // "#document" and "#text" for those nodes; the element's or attribute's name otherwise.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    // All the text inside the node (an attribute's value).
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    // An element's attributes; S_FALSE and null for other nodes.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    // An invalid query fails with E_FAIL.
    virtual HRESULT raw_selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
    virtual HRESULT raw_selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;

    _bstr_t GetnodeName();
    _bstr_t Gettext();
    IXMLDOMNodePtr GetparentNode();
    IXMLDOMNodeListPtr GetchildNodes();
    IXMLDOMNamedNodeMapPtr Getattributes();
    IXMLDOMNodeListPtr selectNodes(const _bstr_t& query);
    IXMLDOMNodePtr selectSingleNode(const _bstr_t& query);

protected:
    ~IXMLDOMNode() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
    static constexpr IID iid{0x00000002, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    virtual HRESULT get_tagName(BSTR* name) = 0;
    // The value as VT_BSTR; S_FALSE and VT_NULL when the element has no such attribute.
    virtual HRESULT raw_getAttribute(BSTR name, VARIANT* value) = 0;

    _bstr_t GettagName();
    _variant_t getAttribute(const _bstr_t& name);

protected:
    ~IXMLDOMElement() = default;
};

struct IXMLDOMNodeList : IUnknown {
    static constexpr IID iid{0x00000003, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    virtual HRESULT get_length(LONG* length) = 0;
    // S_FALSE and null outside 0 .. length - 1.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

    LONG Getlength();
    IXMLDOMNodePtr Getitem(LONG index);

protected:
    ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
    static constexpr IID iid{0x00000004, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    // The attribute node of the name; S_FALSE and null when there is none.
    virtual HRESULT raw_getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

    IXMLDOMNodePtr getNamedItem(const _bstr_t& name);
    LONG Getlength();
    IXMLDOMNodePtr Getitem(LONG index);

protected:
    ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMParseError : IUnknown {
    static constexpr IID iid{0x00000005, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    // 0 after a good load; the failing HRESULT after a failed one.
    virtual HRESULT get_errorCode(LONG* code) = 0;
    virtual HRESULT get_reason(BSTR* reason) = 0;
    // The text of the line where the error was found.
    virtual HRESULT get_srcText(BSTR* text) = 0;
    // Line and column (from 1) of the error; 0 when it has no place in the text.
    virtual HRESULT get_line(LONG* line) = 0;
    virtual HRESULT get_linepos(LONG* column) = 0;

    LONG GeterrorCode();
    _bstr_t Getreason();
    _bstr_t GetsrcText();
    LONG Getline();
    LONG Getlinepos();

protected:
    ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
    static constexpr IID iid{0x00000006, 0x0F0C, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

    // Loads the file named by a text (a Windows path). A file that cannot be read or parsed
    // answers S_FALSE and VARIANT_FALSE, leaves the document empty and sets the parse error.
    virtual HRESULT raw_load(VARIANT source, VARIANT_BOOL* loaded) = 0;
    virtual HRESULT raw_loadXML(BSTR text, VARIANT_BOOL* loaded) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    // S_FALSE and null while the document is empty.
    virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;

    VARIANT_BOOL load(const _variant_t& source);
    VARIANT_BOOL loadXML(const _bstr_t& text);
    IXMLDOMParseErrorPtr GetparseError();
    IXMLDOMElementPtr GetdocumentElement();

protected:
    ~IXMLDOMDocument() = default;
};
