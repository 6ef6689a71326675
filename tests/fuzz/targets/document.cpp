// The document file: whatever loads saves, and the saved document loads and saves the same bytes.
#include "../fuzztarget.h"

#include "tmtyp/document.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/placement.h"

namespace {

// A failed save aborts, so both the target and the seeds can use the bytes without a further
// check.
trm::fuzz::Bytes Save(ITmDocument* document) {
    TObjPtr<ITrmStream> stream = trm::fuzz::NewStream();
    TRM_FUZZ_CHECK(SUCCEEDED(document->save(stream)));
    return trm::fuzz::BytesOf(stream);
}

}  // namespace

// The input is not compared with the first save; only the first and second saves must match. A
// refusal is accepted for the input alone: once it has loaded, failing to load its own save breaks
// the rule.
TRM_FUZZ_TARGET(document) {
    trm::fuzz::EnsurePlatform();
    TComPtr<ITmDocument> loaded;
    if (FAILED(ITmDocument::load(trm::fuzz::StreamOf(data, size), loaded)))
        return trm::fuzz::Refused();
    TRM_FUZZ_CHECK(loaded.Get() != nullptr);
    const trm::fuzz::Bytes saved = Save(loaded.Get());
    TComPtr<ITmDocument> again;
    TRM_FUZZ_CHECK(SUCCEEDED(ITmDocument::load(trm::fuzz::StreamOf(saved.data(), saved.size()), again)));
    TRM_FUZZ_CHECK(Save(again.Get()) == saved);
    return trm::fuzz::Took();
}

TRM_FUZZ_SEEDS(document) {
    trm::fuzz::EnsurePlatform();
    ITmDocument* previous = gpTmDocManager->getActiveDocument();
    ITmDocument* document = gpTmDocManager->newDocument();
    // Taken before anything is added, so one document gives both the empty and the filled seed.
    const trm::fuzz::Bytes empty = Save(document);
    for (int i = 0; i < 2; ++i) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        TRM_FUZZ_CHECK(object.Get() && gpTmObjManager->appendObject(object.Get()) >= 0);
    }
    TObjPtr<ITrmStream> item = trm::fuzz::NewStream();
    item->writeInt(1234);
    document->writeItem(u"TRMSpecification", item, 1);
    document->setProperty(u"Designation", TRMVariant(u"AB.001"));
    document->getParams()->setValue(5066, TRMVariant(true));
    const trm::fuzz::Bytes full = Save(document);
    gpTmDocManager->closeDocument(document);
    // Puts back the document that was active before, so that whatever runs next in this process
    // does not meet the closed one.
    gpTmDocManager->setActiveDocument(previous);
    return {{"empty", empty}, {"objects-items-values", full}};
}
