// The view of a document: zoom requests recorded under the source "view".
#include <string>

#include "tmtyp/document.h"
#include "win/eventlog.h"
#include "win/text.h"

namespace {

// Keeps the last zoom request made on a document. The document creates its view on the first
// getActiveView call and hands out the same one afterwards.
class TmDocumentView final : public ITmView {
public:
    explicit TmDocumentView(ITmDocument& document) : m_document(document) {}

    HRESULT zoomToObject(const trmWorkID& id, double factor) override {
        trm::LogEvent("view", "zoomToObject " + trm::ToUtf8(trm::View(id.ToString().GetString())) + " " +
                                  std::to_string(factor));
        m_zoomed = id;
        m_factor = factor;
        // The lookup comes after recording, so an id the document lacks still replaces the zoomed
        // object and factor, though the answer is E_INVALIDARG.
        return m_document.findObject(id) ? S_OK : E_INVALIDARG;
    }

    trmWorkID zoomedObject() override { return m_zoomed; }
    double zoomFactor() override { return m_factor; }

private:
    ITmDocument& m_document;
    trmWorkID m_zoomed;
    double m_factor = 0.0;
};

}  // namespace

ITmView* ITmDocument::getActiveView() {
    if (!m_view)
        m_view = std::make_unique<TmDocumentView>(*this);
    return m_view.get();
}
