/*
 * Looks for a sheet format with a signature field in three steps: the start format, the formats
 * after it, then the whole list of the document. HasSignatureFields is the test in each step, and
 * the helpers pass plain pointers until GetMainFormat adds the caller's reference.
 */
#include "mainformat.h"

namespace {

constexpr const WCHAR* kSignatureFields[] = {u"Author", u"Control", u"TechControl", u"NormControl", u"Approve"};

ITmFormat* Referenced(ITmFormat* format) {
    if (format)
        format->AddRef();
    return format;
}

// The result carries no reference; GetMainFormat adds it.
ITmFormat* FirstSignedOfAll(ITmDocument* document) {
    TrmArray<ITmFormat*> formats;
    if (FAILED(gpTmFormatManager->getAllFormats(formats, document, 0, TmFormatListOptions())))
        return nullptr;
    for (INT i = 0; i < formats.GetSize(); ++i) {
        if (HasSignatureFields(formats.GetAt(i)))
            return formats.GetAt(i);
    }
    return nullptr;
}

}  // namespace

bool HasSignatureFields(ITmFormat* format) {
    TrmArray<TrmStringW> names;
    if (!format || FAILED(format->getFieldNames(names)))
        return false;
    for (INT i = 0; i < names.GetSize(); ++i) {
        for (LPCWSTR signature : kSignatureFields) {
            // The whole name has to match, case included.
            if (names.GetAt(i) == signature)
                return true;
        }
    }
    return false;
}

ITmFormat* GetMainFormat(ITmDocument* document, ITmFormat* start) {
    if (start && HasSignatureFields(start))
        return Referenced(start);
    if (!gpTmFormatManager)
        return Referenced(start);
    ITmFormat* current = start;
    // Each step moves `current` on.
    while (gpTmFormatManager->getNextFormat(current, document, 0) == S_OK && current) {
        if (HasSignatureFields(current))
            return Referenced(current);
    }
    // Stepping began after `start`, so sheets before it are reached only through the full list.
    if (ITmFormat* signedFormat = FirstSignedOfAll(document))
        return Referenced(signedFormat);
    return Referenced(current);
}
