/*
 * Builds, copies and ends arrays of points and vectors: overloads for the two types pass
 * construction and copying on to shared templates, while the destruct functions do nothing.
 */
#include "tmgel/elements.h"

#include <cstring>
#include <new>

#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

namespace {

template <class T>
void Construct(T* elements, std::int64_t count) {
    // Must come before the cast below, where a negative count would turn into a huge size.
    if (count < 1)
        return;
    std::memset(static_cast<void*>(elements), 0, static_cast<std::size_t>(count) * sizeof(T));
    for (std::int64_t i = 0; i < count; ++i)
        new (elements + i) T();
}

template <class T>
void Copy(T* destination, const T* source, std::int64_t count) {
    // Runs upwards, so ranges may overlap only if destination does not start inside source past
    // its first element: copied one place up, the first element would repeat.
    for (std::int64_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

}  // namespace

// Points and vectors hold three doubles and nothing to release.
void TrmConstructElements(TmGePoint3d* elements, std::int64_t count) { Construct(elements, count); }
void TrmCopyElements(TmGePoint3d* destination, const TmGePoint3d* source, std::int64_t count) {
    Copy(destination, source, count);
}
void TrmDestructElements(TmGePoint3d*, std::int64_t) {}

void TrmConstructElements(TmGeVector3d* elements, std::int64_t count) { Construct(elements, count); }
void TrmCopyElements(TmGeVector3d* destination, const TmGeVector3d* source, std::int64_t count) {
    Copy(destination, source, count);
}
void TrmDestructElements(TmGeVector3d*, std::int64_t) {}
