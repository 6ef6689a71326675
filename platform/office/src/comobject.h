// The reference counting shared by the office stand-ins' COM objects, and the error helper
// that leaves a server's words for the caller's _com_error.
#pragma once

#include <atomic>
#include <string_view>

#include "win/comdef.h"

namespace trm::office {

// An object of interface I (and its bases) that deletes itself on its last Release.
template <class I>
class ComObject : public I {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Hands out this object as `iid` when Matches says it is one of its interfaces.
    HRESULT Answer(bool matches, void** object) {
        if (!object)
            return E_POINTER;
        *object = matches ? static_cast<I*>(this) : nullptr;
        if (!matches)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Leaves the source and description for the caller and answers `hr`.
inline HRESULT Fail(HRESULT hr, std::u16string_view source, std::u16string_view description) {
    SetComErrorInfo(source, description);
    return hr;
}

// A new BSTR of the text in `*out`; E_POINTER for a null slot.
HRESULT ToBstr(std::u16string_view text, BSTR* out);

}  // namespace trm::office
