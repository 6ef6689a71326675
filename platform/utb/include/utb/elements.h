// Element helpers of the runtime for the containers of the core library: construct, copy
// and destroy `count` elements at an address. Numbers are zero-filled on construction, copied
// by value in increasing order, and need no destruction. 64-bit integers are served under both
// of their spellings (long and long long). The helpers of `trmWorkID` come with the object
// library.
#pragma once

#include <cstdint>

#include "utb/trmstring.h"

void TrmConstructElements(double* elements, std::int64_t count);
void TrmCopyElements(double* destination, const double* source, std::int64_t count);
void TrmDestructElements(double* elements, std::int64_t count);

void TrmConstructElements(int* elements, std::int64_t count);
void TrmCopyElements(int* destination, const int* source, std::int64_t count);
void TrmDestructElements(int* elements, std::int64_t count);

void TrmConstructElements(long* elements, std::int64_t count);
void TrmCopyElements(long* destination, const long* source, std::int64_t count);
void TrmDestructElements(long* elements, std::int64_t count);

void TrmConstructElements(long long* elements, std::int64_t count);
void TrmCopyElements(long long* destination, const long long* source, std::int64_t count);
void TrmDestructElements(long long* elements, std::int64_t count);

void TrmConstructElements(unsigned char* elements, std::int64_t count);
void TrmCopyElements(unsigned char* destination, const unsigned char* source, std::int64_t count);
void TrmDestructElements(unsigned char* elements, std::int64_t count);

void TrmConstructElements(TrmStringW* elements, std::int64_t count);
void TrmCopyElements(TrmStringW* destination, const TrmStringW* source, std::int64_t count);
void TrmDestructElements(TrmStringW* elements, std::int64_t count);
