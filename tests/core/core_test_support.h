// Shared helpers of the core tests: a view of a container's raw fields and the allocator's
// call recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trmtempl.h"
#include "trmtest/fixture.h"
#include "utb/memtracker.h"

namespace core_test {

// The documented layout of an array: data, size, capacity, step.
struct ArrayFields {
    void* data;
    INT size;
    INT capacity;
    INT growBy;
};

template <class A>
ArrayFields FieldsOf(const A& array) {
    static_assert(sizeof(A) == 24);
    ArrayFields fields;
    std::memcpy(&fields, &array, sizeof fields);
    return fields;
}

template <class A>
INT Capacity(const A& array) {
    return FieldsOf(array).capacity;
}

inline TrmMemTracker& Mem() {
    return TrmMemTracker::Instance();
}

// The recorded calls of one kind made from the core's own headers.
inline std::vector<TrmMemCall> CallsFrom(const char* header, TrmMemOp op) {
    std::vector<TrmMemCall> found;
    for (const TrmMemCall& call : Mem().Calls()) {
        if (call.op == op && call.file.ends_with(header))
            found.push_back(call);
    }
    return found;
}

inline std::vector<INT> LinesOf(const std::vector<TrmMemCall>& calls) {
    std::vector<INT> lines;
    for (const TrmMemCall& call : calls)
        lines.push_back(call.line);
    return lines;
}

// A fresh platform per test, with the allocator's recorder on.
class CoreTest : public trm::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Mem().StartRecording();
    }
};

}  // namespace core_test
