// Integer, text and handle types of the Windows stand-in, with their Windows widths.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using SHORT = std::int16_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;

using CHAR = char;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;

#ifndef TRUE
// BOOL is a 32-bit integer, so a non-zero value other than 1 also counts as true; test against
// zero rather than comparing with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque pointers to distinct incomplete types.
#define TRM_DECLARE_HANDLE(name) \
    struct name##__;             \
    using name = name##__*
// Each use makes its own struct type, so passing an HDC where an HWND is wanted fails to compile.
TRM_DECLARE_HANDLE(HWND);
TRM_DECLARE_HANDLE(HINSTANCE);
TRM_DECLARE_HANDLE(HRSRC);
TRM_DECLARE_HANDLE(HMENU);
TRM_DECLARE_HANDLE(HICON);
TRM_DECLARE_HANDLE(HBITMAP);
TRM_DECLARE_HANDLE(HDC);
TRM_DECLARE_HANDLE(HFONT);
TRM_DECLARE_HANDLE(HBRUSH);
TRM_DECLARE_HANDLE(HPEN);
TRM_DECLARE_HANDLE(HIMAGELIST);
TRM_DECLARE_HANDLE(HHOOK);
TRM_DECLARE_HANDLE(HCURSOR);
TRM_DECLARE_HANDLE(HTREEITEM);
using HMODULE = HINSTANCE;
// Any GDI object (pen, brush, font, bitmap) passes where an HGDIOBJ is taken, as on Windows.
using HGDIOBJ = void*;
using HGLOBAL = void*;
using HANDLE = void*;
using FARPROC = LONG_PTR (*)();
// The cast through LONG_PTR sets every bit at the full pointer width. The value is not null, so a
// null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// Both halves are cut to a byte before joining: MAKEWORD(0x134, 0x12) gives 0x1234.
#define MAKEWORD(lo, hi) (static_cast<WORD>((static_cast<BYTE>(lo)) | (static_cast<WORD>(static_cast<BYTE>(hi)) << 8)))
// The high half is widened to DWORD before the shift, which keeps it out of the sign bit of int.
// The result can still be negative: MAKELONG(1, 0x8000) is -2147483647.
#define MAKELONG(lo, hi) (static_cast<LONG>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 and drops anything above them. The result is unsigned, so a packed -5 reads
// as 65531 until it is cast to SHORT.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The id itself becomes the pointer value, cut to 16 bits, so the result must not be dereferenced.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// Holds for null as well, since only the bits above the low 16 are tested. Check it before reading
// a name as text.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Status codes.
#define S_OK (static_cast<HRESULT>(0))
// Positive, so SUCCEEDED accepts it; only a comparison with S_OK tells the two apart.
#define S_FALSE (static_cast<HRESULT>(1))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002))
#define E_POINTER (static_cast<HRESULT>(0x80004003))
#define E_ABORT (static_cast<HRESULT>(0x80004004))
#define E_FAIL (static_cast<HRESULT>(0x80004005))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFF))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000E))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057))
// The cast restores the sign of a code kept in an unsigned type: 0x80004005 becomes -2147467259
// and fails, while unsigned it would pass as non-negative.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Exports of a plug-in: visible, C linkage where the platform looks them up by name.
#define TRM_EXPORT __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
