// A document saved to a memory stream and read back into a new one, as a file round trip does.
#pragma once

#include "tmtyp/document.h"
#include "tmtyp/stream.h"

inline HRESULT ReloadDocument(ITmDocument* document, TComPtr<ITmDocument>& loaded) {
    ITrmStream* stream = nullptr;
    HRESULT result = trmCreateStream(&stream, 0);
    if (FAILED(result))
        return result;
    result = document->save(stream);
    if (SUCCEEDED(result)) {
        stream->seek(0, kTrmSeekStart);
        result = ITmDocument::load(stream, loaded);
    }
    stream->Release();
    return result;
}
