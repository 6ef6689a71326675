// Blocks of nodes for the hash containers: each block starts with the link to the block made
// before it, followed by the nodes. Nodes are never freed one by one; a container frees its
// whole chain at once.
#pragma once

#include <cstdint>

struct TrmPlex {
    TrmPlex* pNext;

    void* data() { return this + 1; }

    // Makes a block of `nodeCount` nodes of `nodeSize` bytes, links it in front of `head` and
    // returns it. Exhausted memory (or a size that does not fit) raises E_OUTOFMEMORY as a
    // 32-bit status, the way the containers raise it; `head` is then unchanged.
    static TrmPlex* Create(TrmPlex*& head, std::uint64_t nodeCount, std::uint64_t nodeSize);
    // Frees `head` and every block linked behind it; a null head does nothing.
    static void FreeDataChain(TrmPlex* head);
};

static_assert(sizeof(TrmPlex) == 8, "the block link is 8 bytes");
