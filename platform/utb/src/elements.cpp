/*
 * Constructs, copies and destroys runs of elements in storage that the caller provides and keeps.
 * Numbers are zero-filled and need no destruction, while strings get real constructor and
 * destructor calls. Copying assigns, so destination strings must already be constructed.
 */
#include "utb/elements.h"

#include <cstring>
#include <new>

namespace {

// The guard keeps a negative count from becoming a huge size_t.
template <class T>
void ZeroFill(T* elements, std::int64_t count) {
    if (count > 0)
        std::memset(static_cast<void*>(elements), 0, static_cast<std::size_t>(count) * sizeof(T));
}

// Element by element, first to last: overlapping runs copy as the containers expect.
template <class T>
void CopyForward(T* destination, const T* source, std::int64_t count) {
    // Copying two elements of {1, 2, 3} from index 1 to index 0 gives {2, 3, 3}: each source is
    // read before it is overwritten.
    for (std::int64_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

}  // namespace

#define TRM_NUMBER_ELEMENTS(T)                                                                     \
    void TrmConstructElements(T* elements, std::int64_t count) { ZeroFill(elements, count); }      \
    void TrmCopyElements(T* destination, const T* source, std::int64_t count) {                    \
        CopyForward(destination, source, count);                                                   \
    }                                                                                              \
    void TrmDestructElements(T*, std::int64_t) {}

TRM_NUMBER_ELEMENTS(double)
TRM_NUMBER_ELEMENTS(int)
TRM_NUMBER_ELEMENTS(long)
TRM_NUMBER_ELEMENTS(long long)
TRM_NUMBER_ELEMENTS(unsigned char)

void TrmConstructElements(TrmStringW* elements, std::int64_t count) {
    // Zeroing must come first; after the constructors it would wipe the strings they made.
    ZeroFill(elements, count);
    for (std::int64_t i = 0; i < count; ++i)
        new (elements + i) TrmStringW();
}

void TrmCopyElements(TrmStringW* destination, const TrmStringW* source, std::int64_t count) {
    CopyForward(destination, source, count);
}

void TrmDestructElements(TrmStringW* elements, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        elements[i].~TrmStringW();
}
