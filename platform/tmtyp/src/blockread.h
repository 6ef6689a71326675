// Reading an object's version block: shared by the objects that persist themselves.
// Not part of the platform's interface.
#pragma once

#include "tmtyp/stream.h"

namespace trm::detail {

// A count read from a stream: a negative one is a damaged stream.
inline HRESULT ReadCount(ITrmStream* stream, INT& count) {
    const HRESULT result = stream->readInt(count);
    return SUCCEEDED(result) && count < 0 ? E_FAIL : result;
}

// Opens a block written at `version` or older, reads its body and moves past the block's end;
// a newer block is refused, for its layout is unknown here. The body reads into a fresh copy
// of the object, so that a damaged stream leaves the object as it was.
template <class ReadBody>
HRESULT ReadVersionBlock(ITrmStream* stream, WORD version, ReadBody&& readBody) {
    WORD major = 0;
    WORD minor = 0;
    WORD reserved = 0;
    HRESULT result = stream->readBlockHeader(major, minor, reserved);
    if (FAILED(result))
        return result;
    if (major > version)
        return E_FAIL;
    result = readBody();
    return SUCCEEDED(result) ? stream->seek(0, kTrmSeekBlockEnd) : result;
}

}  // namespace trm::detail
