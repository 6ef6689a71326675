/*
 * Loads a string resource through a stack buffer; a missing or empty text leaves the string empty,
 * and LoadString returns false.
 */
#include "utb/trmstring.h"
#include "win/resource.h"

namespace {

// The longest text a string table holds.
constexpr int kMaxResourceString = 4097;

}  // namespace

TrmStringW::TrmStringW(UINT id, HINSTANCE module) {
    LoadString(id, module);
}

bool TrmStringW::LoadString(UINT id, HINSTANCE module) {
    WCHAR buffer[kMaxResourceString + 1];
    const int length = LoadStringW(module, id, buffer, kMaxResourceString + 1);
    Assign(buffer, length > 0 ? length : 0);
    return length > 0;
}
