// Occurrences of parts in the host's assembly: made for a part in its document, found again
// through the part's dependents, saved and read with the document.
#include "tmtyp/occurrence.h"

#include <string_view>

#include "blockread.h"
#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/stream.h"

namespace {

constexpr WORD kOccurrenceVersion = 1;

ITmObject* FindInDocuments(const trmWorkID& id) {
    ITmDocument* document = gpTmDocManager && !id.IsNull() ? gpTmDocManager->getDocumentOf(id) : nullptr;
    return document ? document->findObject(id) : nullptr;
}

class TmOccurrence final : public ITmOccurrence {
public:
    explicit TmOccurrence(const trmWorkID& part = trmWorkID()) : m_part(part) {
        addInterface(IID_ITmOccurrence, static_cast<ITmOccurrence*>(this));
    }

    const CLSID* getClassID() override { return &CLSID_TmOccurrence; }
    trmWorkID getPart() override { return m_part; }

    HRESULT Save(ITrmStream* stream) override {
        HRESULT result = stream->beginBlock(kOccurrenceVersion, 0, 0);
        if (SUCCEEDED(result))
            result = stream->writeWorkID(m_part);
        return SUCCEEDED(result) ? stream->endBlock() : result;
    }

    // The occurrence is in its document while it reads itself, and its part, appended before
    // it, is there already.
    HRESULT Load(ITrmStream* stream) override {
        trmWorkID part;
        const HRESULT result =
            trm::detail::ReadVersionBlock(stream, kOccurrenceVersion, [&] { return stream->readWorkID(part); });
        if (FAILED(result))
            return result;
        m_part = part;
        HearPart();
        return S_OK;
    }

    HRESULT GetPropertyNames(TrmArray<TrmStringW>& names) override {
        names.RemoveAll();
        names.Add(u"Name");
        return S_OK;
    }

    HRESULT GetProperty(LPCWSTR property, TRMVariant& value) override {
        value.SetEmpty();
        if (!property || std::u16string_view(property) != u"Name")
            return E_INVALIDARG;
        auto* named = dynamic_cast<ITmNamedObject*>(PartObject());
        TrmStringW name;
        if (!named || FAILED(named->getName(name)))
            return E_FAIL;
        value.SetText(name);
        return S_OK;
    }

    // The part is leaving its document: the occurrence goes with it, and having forgotten the
    // part, it does not take the part out a second time.
    HRESULT OnLinkedObjectEvent(ITmObject* object, INT kind) override {
        if (kind != kLinkedObjectErased || !object || m_part.IsNull() || object->getWorkID() != m_part)
            return S_OK;
        m_part = trmWorkID();
        return gpTmObjManager->removeObject(getWorkID());
    }

    // The occurrence becomes a dependent of its part, to hear of the part's erasure.
    void HearPart() {
        ITmObject* part = PartObject();
        if (part && part->platformPart())
            part->platformPart()->addDependent(getWorkID(), 1);
    }

private:
    ITmObject* PartObject() const {
        ITmDocument* document = platformPart() ? platformPart()->getDocument() : nullptr;
        return document ? document->findObject(m_part) : nullptr;
    }

    trmWorkID m_part;
};

HRESULT CreateOccurrence(ITmObject** out) {
    *out = new TmOccurrence;
    return S_OK;
}

const bool gRegistered =
    (trm::RegisterPlatformClass(CLSID_TmOccurrence, &CreateOccurrence, u"Occurrence"), true);

}  // namespace

namespace trm {

trmWorkID OccurrenceOf(const trmWorkID& partId) {
    ITmObject* part = FindInDocuments(partId);
    if (!part)
        return trmWorkID();
    const trmWorkIDArray& dependents = part->platformPart()->dependents();
    for (INT i = 0; i < dependents.GetSize(); ++i) {
        if (PartOfOccurrence(dependents.GetAt(i)) == partId)
            return dependents.GetAt(i);
    }
    auto* made = new TmOccurrence(partId);
    TComPtr<ITmObject> occurrence(made);
    made->Release();
    if (FAILED(part->platformPart()->getDocument()->addObject(occurrence.Get())))
        return trmWorkID();
    made->HearPart();
    return occurrence->getWorkID();
}

trmWorkID PartOfOccurrence(const trmWorkID& occurrenceId) {
    auto* occurrence = dynamic_cast<ITmOccurrence*>(FindInDocuments(occurrenceId));
    return occurrence ? occurrence->getPart() : trmWorkID();
}

}  // namespace trm
