// Text, path and flat-buffer helpers of the specification library: number and word readers on
// wide texts, standard-part designations (GOST, OST, DIN, ISO), record file paths relative to
// the document, and the bounded readers of the flat buffers of stored styles and old documents.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "specvalues.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/types.h"

// Moves `position` over blanks (' ' only).
void SkipSpaces(LPCWSTR text, INT* position);
// From `start` (0 or more) to the next digit or the end; the index reached, also into
// `position` when given. A negative start does nothing and gives the start.
INT SkipToDigit(LPCWSTR text, INT start, INT* position);
// The number at `start` (blanks first when `start` is a blank; ',' reads as '.'); `end` gets
// the index after it. 0, `end` untouched, for a null text or a start outside the text.
double ParseNumberAt(LPCWSTR text, INT start, INT* end);
// Blanks, then digits with at most one '.' or ','; true when a character was taken.
bool ReadNumberToken(LPCWSTR text, INT* position);
// Blanks, then the characters up to the next blank.
TrmStringW NextWord(LPCWSTR text, INT* position);
bool IsDigitsOrSpaces(LPCWSTR text);
void TrimTrailingSpaces(TrmStringW& text);
// The designation without its assembly-drawing ending " СБ" and the blanks after it; any other
// text, 'С' and 'Б' included, stays as it is.
TrmStringW WithoutAssemblySuffix(const TrmStringW& designation);
// The first standard designation in the text (also inside a word): indexes of its first and
// last characters.
bool FindStandardDesignation(LPCWSTR text, INT* start, INT* end);
// A standard-part name taken apart; all four empty when it holds no designation.
void SplitStandardDesignation(LPCWSTR text, TrmStringW& name, TrmStringW& size, TrmStringW& standard,
                              TrmStringW& remainder);

// The pieces between the separators, empty ones included.
std::vector<TrmStringW> SplitAt(LPCWSTR text, WCHAR separator);

// The path up to and including its last '\' (else its last '/'); empty without either.
TrmStringW FolderOfPath(LPCWSTR path);

// Readers of flat buffers of `size` bytes: the bytes consumed, or -1 when the buffer is too
// short for what it claims to hold; nothing is read beyond `size`.
INT ReadIntFromBuffer(INT* destination, const BYTE* buffer, INT size);
// A zero-ended text in the ANSI code page; the bytes including the zero.
INT ReadStringFromBuffer(TrmStringW& destination, const BYTE* buffer, INT size);
// A 32-bit length n and n bytes, of which at most `capacity` are copied (all of them for a
// negative capacity); n + 4.
INT ReadBytesFromBuffer(void* destination, INT capacity, const BYTE* buffer, INT size);

// The parts of a path between its '\' and '/' separators, empty ones included; a last part only
// when it is not empty.
TrmArray<TrmStringW> SplitPathParts(LPCWSTR path);
// The path cut to at most `length` characters for a message: middle folders give way to "...\"
// first, then the file name itself is cut and ends in "...".
TrmStringW ShortenPath(LPCWSTR path, INT length);
// The text without any of its `removed` characters.
TrmStringW RemoveChar(LPCWSTR text, WCHAR removed);
// The characters of `text` that a file's code page has no place for (`kept` tells whether the
// conversion gives a character back), each once, in their order; a character beyond 16 bits is
// taken whole (both halves of its pair).
std::u16string CharactersLost(std::u16string_view text, const std::function<bool(std::u16string_view)>& kept);
