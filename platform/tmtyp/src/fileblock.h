// The blocks that hold a file's bytes while a stream reads it and while nested streams share them.
// Not part of the platform's interface.
#pragma once

#include <cstddef>
#include <memory>

#include "win/types.h"

namespace trm::detail {

// `bytes` has room for the count asked for, to be filled before it is shared; the block goes back
// when the last holder of `keeper` lets go. Throws std::bad_alloc when no memory is left.
struct FileBlock {
    BYTE* bytes = nullptr;
    std::shared_ptr<const void> keeper;
};

FileBlock NewFileBlock(std::size_t count);

}  // namespace trm::detail
