// The raising wrappers of the XML DOM interfaces: each calls its raw call and raises the
// failure as a _com_error carrying the server's source and description.
#include "office/msxml.h"

namespace {

// Raises only for negative statuses: S_FALSE (1) passes as success, so a wrapper can return
// normally with a null or empty result.
void Check(HRESULT hr, IUnknown* object, REFIID iid) {
    if (FAILED(hr))
        _com_issue_errorex(hr, object, iid);
}

template <class I, class Call>
_com_ptr_t<I> Fetch(IUnknown* object, REFIID iid, Call call) {
    // Starts null, and stays null if the call succeeds without storing an object; callers must
    // test it before use.
    _com_ptr_t<I> result;
    // Taking the smart pointer's address lets the call store its reference straight in it, with no
    // extra AddRef. If Check raises, the destructor still releases whatever was stored.
    Check(call(&result), object, iid);
    return result;
}

template <class Call>
_bstr_t FetchText(IUnknown* object, REFIID iid, Call call) {
    BSTR text = nullptr;
    Check(call(&text), object, iid);
    // False hands over the BSTR without copying it, so the _bstr_t frees it; a copy here would
    // leak the original.
    return _bstr_t(text, false);
}

template <class Call>
LONG FetchNumber(IUnknown* object, REFIID iid, Call call) {
    // The number returned if a successful call stores nothing.
    LONG number = 0;
    Check(call(&number), object, iid);
    return number;
}

}  // namespace

_bstr_t IXMLDOMNode::GetnodeName() {
    return FetchText(this, iid, [this](BSTR* out) { return get_nodeName(out); });
}

_bstr_t IXMLDOMNode::Gettext() {
    return FetchText(this, iid, [this](BSTR* out) { return get_text(out); });
}

IXMLDOMNodePtr IXMLDOMNode::GetparentNode() {
    return Fetch<IXMLDOMNode>(this, iid, [this](IXMLDOMNode** out) { return get_parentNode(out); });
}

IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes() {
    return Fetch<IXMLDOMNodeList>(this, iid, [this](IXMLDOMNodeList** out) { return get_childNodes(out); });
}

IXMLDOMNamedNodeMapPtr IXMLDOMNode::Getattributes() {
    return Fetch<IXMLDOMNamedNodeMap>(this, iid, [this](IXMLDOMNamedNodeMap** out) { return get_attributes(out); });
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& query) {
    // Capturing by reference is enough because Fetch runs the lambda before it returns. GetBSTR
    // only lends the string; query still owns it.
    return Fetch<IXMLDOMNodeList>(this, iid,
                                  [&](IXMLDOMNodeList** out) { return raw_selectNodes(query.GetBSTR(), out); });
}

// No match is not a failure: the server answers S_FALSE and the result is a null pointer.
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& query) {
    return Fetch<IXMLDOMNode>(this, iid, [&](IXMLDOMNode** out) { return raw_selectSingleNode(query.GetBSTR(), out); });
}

_bstr_t IXMLDOMElement::GettagName() {
    return FetchText(this, iid, [this](BSTR* out) { return get_tagName(out); });
}

_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name) {
    VARIANT value;
    Check(raw_getAttribute(name.GetBSTR(), &value), this, iid);
    _variant_t result;
    // Moves the contents without copying, so the string or object inside has one owner; the plain
    // VARIANT has no destructor to clear it.
    result.Attach(value);
    return result;
}

LONG IXMLDOMNodeList::Getlength() {
    return FetchNumber(this, iid, [this](LONG* out) { return get_length(out); });
}

IXMLDOMNodePtr IXMLDOMNodeList::Getitem(LONG index) {
    return Fetch<IXMLDOMNode>(this, iid, [&](IXMLDOMNode** out) { return get_item(index, out); });
}

// A missing name gives a null pointer, not a _com_error.
IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name) {
    return Fetch<IXMLDOMNode>(this, iid, [&](IXMLDOMNode** out) { return raw_getNamedItem(name.GetBSTR(), out); });
}

LONG IXMLDOMNamedNodeMap::Getlength() {
    return FetchNumber(this, iid, [this](LONG* out) { return get_length(out); });
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::Getitem(LONG index) {
    return Fetch<IXMLDOMNode>(this, iid, [&](IXMLDOMNode** out) { return get_item(index, out); });
}

LONG IXMLDOMParseError::GeterrorCode() {
    return FetchNumber(this, iid, [this](LONG* out) { return get_errorCode(out); });
}

_bstr_t IXMLDOMParseError::Getreason() {
    return FetchText(this, iid, [this](BSTR* out) { return get_reason(out); });
}

_bstr_t IXMLDOMParseError::GetsrcText() {
    return FetchText(this, iid, [this](BSTR* out) { return get_srcText(out); });
}

LONG IXMLDOMParseError::Getline() {
    return FetchNumber(this, iid, [this](LONG* out) { return get_line(out); });
}

LONG IXMLDOMParseError::Getlinepos() {
    return FetchNumber(this, iid, [this](LONG* out) { return get_linepos(out); });
}

// Malformed XML is reported as S_FALSE, which Check lets through, so callers must test the result
// and then read GetparseError. Compare with VARIANT_FALSE: VARIANT_TRUE is -1, not 1.
VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& source) {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(raw_load(source, &loaded), this, iid);
    return loaded;
}

// Parse failures are reported as in load, by the returned flag.
VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& text) {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(raw_loadXML(text.GetBSTR(), &loaded), this, iid);
    return loaded;
}

IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError() {
    return Fetch<IXMLDOMParseError>(this, iid, [this](IXMLDOMParseError** out) { return get_parseError(out); });
}

// Null while the document has no root element, such as after a failed load.
IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement() {
    return Fetch<IXMLDOMElement>(this, iid, [this](IXMLDOMElement** out) { return get_documentElement(out); });
}
