/*
 * Allocates blocks from the memory tracker, a TrmPlex header followed by room for the nodes, and
 * links each one at the front of a list that FreeDataChain later frees whole.
 */
#include "utb/trmplex.h"

#include <limits>

#include "utb/memtracker.h"

TrmPlex* TrmPlex::Create(TrmPlex*& head, std::uint64_t nodeCount, std::uint64_t nodeSize) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Dividing avoids a product that could wrap; a node size of 0 must skip the division.
    if (nodeSize != 0 && nodeCount > (kMax - sizeof(TrmPlex)) / nodeSize)
        throw static_cast<HRESULT>(E_OUTOFMEMORY);
    void* memory = TrmMemTracker::Instance().Alloc(sizeof(TrmPlex) + nodeCount * nodeSize, __FILE__, __LINE__, 0);
    if (!memory)
        throw static_cast<HRESULT>(E_OUTOFMEMORY);
    auto* block = static_cast<TrmPlex*>(memory);
    block->pNext = head;
    head = block;
    return block;
}

void TrmPlex::FreeDataChain(TrmPlex* head) {
    while (head) {
        // The link lies inside the block, so it is read before the block is freed.
        TrmPlex* next = head->pNext;
        TrmMemTracker::Instance().Free(head, __FILE__, __LINE__, 0);
        head = next;
    }
}
