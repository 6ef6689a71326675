// "Microsoft.xmldom" over pugixml: documents, nodes, node lists, attribute maps and the parse
// error, with the raw calls of the interfaces. The raising wrappers are in xmlwrappers.cpp.
#include "xmldom.h"

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "comobject.h"
#include "win/text.h"

namespace trm::office {
namespace {

// Serves a parsed XML document through COM interfaces whose objects are thin views over pugixml
// handles. A document object holds a shared pointer to the pugixml tree, and each node, list and
// map made from it copies that pointer, because the pugixml handles inside them own nothing.
// Loading parses into a fresh tree and swaps it in; navigation and XPath queries then wrap their
// results through MakeNode. S_OK means a result and S_FALSE means nothing found or a failed parse,
// so callers that need a result must test for S_OK rather than use FAILED.
constexpr std::u16string_view kSource = u"msxml";

using DocumentHandle = std::shared_ptr<pugi::xml_document>;

// Every text inside a node, in document order.
void CollectText(const pugi::xml_node& node, std::string& text) {
    // Comments and processing instructions match neither type and have no children, so they add
    // nothing: <a>x<!--c--><b>y</b></a> gives "xy".
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        text += node.value();
        return;
    }
    for (const pugi::xml_node& child : node.children())
        CollectText(child, text);
}

std::u16string NodeName(const pugi::xpath_node& node) {
    // The attribute test must come first: for an attribute, pugixml's xpath_node returns a null
    // node from node(), and the switch would yield an empty name.
    if (node.attribute())
        return FromUtf8(node.attribute().name());
    switch (node.node().type()) {
    case pugi::node_document: return u"#document";
    case pugi::node_pcdata: return u"#text";
    case pugi::node_cdata: return u"#cdata-section";
    case pugi::node_comment: return u"#comment";
    default: return FromUtf8(node.node().name());
    }
}

// Declared ahead because the list, the map and the node base create nodes, while the class
// MakeNode instantiates derives from that base.
HRESULT MakeNode(const DocumentHandle& document, const pugi::xpath_node& node, IXMLDOMNode** out);

// A fixed result list: the handles are gathered before construction, and a node object is made
// only when an item is asked for.
class XmlNodeList final : public ComObject<IXMLDOMNodeList> {
public:
    XmlNodeList(DocumentHandle document, std::vector<pugi::xpath_node> nodes)
        : m_document(std::move(document)), m_nodes(std::move(nodes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == IXMLDOMNodeList::iid, object);
    }
    HRESULT get_length(LONG* length) override {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }
    HRESULT get_item(LONG index, IXMLDOMNode** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        // The negative test precedes the cast, which would turn -1 into a huge unsigned value.
        // With three nodes, indexes 0 to 2 answer; 3 gives S_FALSE and a null node.
        if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size())
            return S_FALSE;
        // Each call makes a new object, so asking twice for the same index gives two different
        // pointers to one underlying node.
        return MakeNode(m_document, m_nodes[static_cast<std::size_t>(index)], node);
    }

private:
    // Keeps the tree alive for the handles in m_nodes, even after the document object has loaded
    // something else or been released.
    DocumentHandle m_document;
    std::vector<pugi::xpath_node> m_nodes;
};

// Reads the element's attributes on each call instead of copying them, so the handle to the
// element depends on the shared document staying alive.
class XmlAttributeMap final : public ComObject<IXMLDOMNamedNodeMap> {
public:
    XmlAttributeMap(DocumentHandle document, pugi::xml_node element)
        : m_document(std::move(document)), m_element(element) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == IXMLDOMNamedNodeMap::iid, object);
    }
    HRESULT raw_getNamedItem(BSTR name, IXMLDOMNode** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        if (!name)
            return E_INVALIDARG;
        const pugi::xml_attribute attribute = m_element.attribute(ToUtf8(View(name)).c_str());
        if (!attribute)
            return S_FALSE;
        // The element goes along as the attribute's parent, since an xpath_node for an attribute
        // is built from both.
        return MakeNode(m_document, pugi::xpath_node(attribute, m_element), node);
    }
    HRESULT get_length(LONG* length) override {
        if (!length)
            return E_POINTER;
        *length = static_cast<LONG>(std::distance(m_element.attributes_begin(), m_element.attributes_end()));
        return S_OK;
    }
    HRESULT get_item(LONG index, IXMLDOMNode** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        LONG at = 0;
        // pugixml attributes form a linked list, so the index is reached by counting. For a="1"
        // b="2" and index 1, the first pass compares 0 and the second compares 1 and returns b. A
        // negative or too large index matches nothing and ends in S_FALSE.
        for (const pugi::xml_attribute& attribute : m_element.attributes()) {
            if (at++ == index)
                return MakeNode(m_document, pugi::xpath_node(attribute, m_element), node);
        }
        return S_FALSE;
    }

private:
    DocumentHandle m_document;
    pugi::xml_node m_element;
};

// The node calls, shared by elements (and other nodes) and the document.
template <class I>
class XmlNodeBase : public ComObject<I> {
public:
    HRESULT get_nodeName(BSTR* name) override { return ToBstr(NodeName(m_node), name); }
    // An attribute gives its value; other nodes give the joined text of all their descendants, so
    // the document itself returns the text of the whole tree.
    HRESULT get_text(BSTR* text) override {
        std::string collected;
        if (m_node.attribute())
            collected = m_node.attribute().value();
        else
            CollectText(m_node.node(), collected);
        return ToBstr(FromUtf8(collected), text);
    }
    HRESULT get_parentNode(IXMLDOMNode** parent) override {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        // The document has no parent either, so it answers S_FALSE with a null pointer just as an
        // attribute does.
        const pugi::xml_node node = m_node.attribute() ? pugi::xml_node() : m_node.node().parent();
        return node ? MakeNode(m_document, pugi::xpath_node(node), parent) : S_FALSE;
    }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override {
        std::vector<pugi::xpath_node> nodes;
        // An attribute gets an empty list with S_OK, not S_FALSE, so callers can read the length
        // without a special case.
        if (!m_node.attribute()) {
            for (const pugi::xml_node& child : m_node.node().children())
                nodes.emplace_back(child);
        }
        return MakeList(std::move(nodes), children);
    }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
        if (!attributes)
            return E_POINTER;
        *attributes = nullptr;
        if (m_node.attribute() || m_node.node().type() != pugi::node_element)
            return S_FALSE;
        *attributes = new XmlAttributeMap(m_document, m_node.node());
        return S_OK;
    }
    HRESULT raw_selectNodes(BSTR query, IXMLDOMNodeList** nodes) override {
        if (!nodes)
            return E_POINTER;
        *nodes = nullptr;
        std::vector<pugi::xpath_node> found;
        const HRESULT hr = Select(query, found);
        // No match is still S_OK with an empty list here, unlike raw_selectSingleNode, which
        // reports S_FALSE.
        return FAILED(hr) ? hr : MakeList(std::move(found), nodes);
    }
    HRESULT raw_selectSingleNode(BSTR query, IXMLDOMNode** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        std::vector<pugi::xpath_node> found;
        const HRESULT hr = Select(query, found);
        if (FAILED(hr) || found.empty())
            return FAILED(hr) ? hr : S_FALSE;
        return MakeNode(m_document, found.front(), node);
    }

protected:
    XmlNodeBase(DocumentHandle document, pugi::xpath_node node) : m_document(std::move(document)), m_node(node) {}

    HRESULT MakeList(std::vector<pugi::xpath_node> nodes, IXMLDOMNodeList** list) {
        if (!list)
            return E_POINTER;
        *list = new XmlNodeList(m_document, std::move(nodes));
        return S_OK;
    }

    // Runs an XPath query with this node as context and fills found in document order. Both select
    // calls rely on it for their error codes.
    HRESULT Select(BSTR query, std::vector<pugi::xpath_node>& found) {
        if (!query)
            return E_INVALIDARG;
        const std::string text = ToUtf8(View(query));
        try {
            pugi::xpath_node_set set = m_node.node().select_nodes(text.c_str());
            // pugixml does not promise an order for a result set. Sorting makes found.front() the
            // first match in the document: b|a over <r><a/><b/></r>, asked from r, puts a first.
            set.sort();
            found.assign(set.begin(), set.end());
            return S_OK;
        } catch (const pugi::xpath_exception& error) {
            // Reached for a malformed query and also for one that yields no node set, such as
            // count(a). The exception is turned into an HRESULT here so that it does not cross the
            // COM call.
            return Fail(E_FAIL, kSource, u"Invalid query \"" + FromUtf8(text) + u"\": " + FromUtf8(error.what()));
        }
    }

    DocumentHandle m_document;
    pugi::xpath_node m_node;
};

// Wraps every kind of node MakeNode is given, including text, comments and attributes, and not
// just elements.
class XmlElement final : public XmlNodeBase<IXMLDOMElement> {
public:
    XmlElement(DocumentHandle document, pugi::xpath_node node) : XmlNodeBase(std::move(document), node) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // The element interface is granted only to real elements, so a caller holding a text or
        // attribute node is refused it at QueryInterface.
        const bool element = !m_node.attribute() && m_node.node().type() == pugi::node_element;
        return Answer(iid == IID_IUnknown || iid == IXMLDOMNode::iid || (element && iid == IXMLDOMElement::iid),
                      object);
    }
    HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }
    HRESULT raw_getAttribute(BSTR name, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        // VariantInit frees nothing, so the caller must pass a VARIANT that holds no value of its
        // own. VT_NULL is set at once and remains when the name is null or the attribute is
        // missing.
        VariantInit(value);
        value->vt = VT_NULL;
        if (!name)
            return E_INVALIDARG;
        const pugi::xml_attribute attribute = m_node.node().attribute(ToUtf8(View(name)).c_str());
        if (!attribute)
            return S_FALSE;
        value->vt = VT_BSTR;
        return ToBstr(FromUtf8(attribute.value()), &value->bstrVal);
    }
};

// The new object's first reference passes to the caller, who must release it.
HRESULT MakeNode(const DocumentHandle& document, const pugi::xpath_node& node, IXMLDOMNode** out) {
    if (!out)
        return E_POINTER;
    *out = new XmlElement(document, node);
    return S_OK;
}

// Holds a copy of the failure, so an error object obtained earlier keeps its values when the
// document loads again.
class XmlParseError final : public ComObject<IXMLDOMParseError> {
public:
    explicit XmlParseError(const ParseFailure& failure) : m_failure(failure) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == IXMLDOMParseError::iid, object);
    }
    HRESULT get_errorCode(LONG* code) override { return Put(code, m_failure.code); }
    HRESULT get_reason(BSTR* reason) override { return ToBstr(m_failure.reason, reason); }
    HRESULT get_srcText(BSTR* text) override { return ToBstr(m_failure.sourceText, text); }
    HRESULT get_line(LONG* line) override { return Put(line, m_failure.line); }
    HRESULT get_linepos(LONG* column) override { return Put(column, m_failure.column); }

private:
    static HRESULT Put(LONG* slot, LONG value) {
        if (!slot)
            return E_POINTER;
        *slot = value;
        return S_OK;
    }

    ParseFailure m_failure;
};

class XmlDocument final : public XmlNodeBase<IXMLDOMDocument> {
public:
    // The base is built with an empty node because the tree it should point to exists only once
    // m_document is set; the body then points it there. Queries before a load therefore run on an
    // empty document.
    XmlDocument() : XmlNodeBase(std::make_shared<pugi::xml_document>(), pugi::xpath_node()) {
        m_node = pugi::xpath_node(*m_document);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return Answer(iid == IID_IUnknown || iid == IXMLDOMNode::iid || iid == IXMLDOMDocument::iid, object);
    }
    HRESULT raw_load(VARIANT source, VARIANT_BOOL* loaded) override {
        // A refusal returns before Adopt, leaving the current document, its parse error and
        // *loaded untouched.
        if (source.vt != VT_BSTR)
            return Fail(E_INVALIDARG, kSource, u"The document can be loaded only from a file name.");
        return Adopt(LoadXmlFile(View(source.bstrVal)), loaded);
    }
    HRESULT raw_loadXML(BSTR text, VARIANT_BOOL* loaded) override {
        return Adopt(ParseXmlText(ToUtf8(View(text))), loaded);
    }
    // Succeeds without a failure too; the error object then has code 0.
    HRESULT get_parseError(IXMLDOMParseError** error) override {
        if (!error)
            return E_POINTER;
        *error = new XmlParseError(m_failure);
        return S_OK;
    }
    HRESULT get_documentElement(IXMLDOMElement** element) override {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        const pugi::xml_node root = m_document->document_element();
        if (!root)
            return S_FALSE;
        *element = new XmlElement(m_document, pugi::xpath_node(root));
        return S_OK;
    }

private:
    // A failed load leaves an empty document; nodes handed out before keep the old one.
    HRESULT Adopt(ParsedXml parsed, VARIANT_BOOL* loaded) {
        m_failure = parsed.failure;
        m_document = parsed.document ? std::move(parsed.document) : std::make_shared<pugi::xml_document>();
        // Must follow the swap: the old handle points into the previous tree, which may just have
        // been freed.
        m_node = pugi::xpath_node(*m_document);
        const bool good = m_failure.code == 0;
        if (loaded)
            *loaded = good ? VARIANT_TRUE : VARIANT_FALSE;
        // A failed parse is S_FALSE, not an error code; the details are read from get_parseError.
        return good ? S_OK : S_FALSE;
    }

    ParseFailure m_failure;
};

}  // namespace

HRESULT CreateXmlDocument(REFIID iid, void** object) {
    auto* document = new XmlDocument();
    // QueryInterface adds the caller's reference and Release drops the creating one. If the
    // interface is refused, that Release destroys the object.
    const HRESULT hr = document->QueryInterface(iid, object);
    document->Release();
    return hr;
}

// The length is passed explicitly, so embedded null characters survive. Empty text still allocates
// a string, which leaves null to mean out of memory. The caller frees the result.
HRESULT ToBstr(std::u16string_view text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace trm::office

namespace trm {

HRESULT LoadXmlNode(std::string_view text, std::u16string_view query, IUnknown** node) {
    if (!node)
        return E_POINTER;
    *node = nullptr;
    IXMLDOMDocumentPtr document;
    if (FAILED(office::CreateXmlDocument(IXMLDOMDocument::iid, reinterpret_cast<void**>(&document))))
        return E_FAIL;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    _bstr_t xml(FromUtf8(text).c_str());
    // Compared with S_OK because a failed parse returns S_FALSE, which FAILED would let through;
    // the query below needs the same test for no match.
    if (document->raw_loadXML(xml.GetBSTR(), &loaded) != S_OK)
        return E_FAIL;
    IXMLDOMNodePtr found;
    _bstr_t path(std::u16string(query).c_str());
    if (document->raw_selectSingleNode(path.GetBSTR(), &found) != S_OK)
        return E_FAIL;
    *node = found.Detach();
    // The detached node outlives the local document object, since it holds its own share of the
    // tree.
    return S_OK;
}

}  // namespace trm
