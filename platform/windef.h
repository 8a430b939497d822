// Basic types of the platform layer: integer names, handles, geometry and the
// structures that cross the graphics and window calls.
//
// Handles are 32-bit values from the platform's handle tables, never pointers.
// Each kind is its own type so that a bitmap cannot be passed where a context is
// expected; every GDI object kind converts to HGDIOBJ implicitly and back only
// explicitly, as the platform's C casts do.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BOOL = int;
using LPCSTR = const char*;
using LPSTR = char*;
using COLORREF = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using ULONGLONG = std::uint64_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Handle of any GDI object (bitmap, brush, pen, font, palette).
struct HGDIOBJ {
    std::uint32_t Value = 0;
    constexpr HGDIOBJ() = default;
    constexpr HGDIOBJ(std::nullptr_t) {}
    constexpr explicit HGDIOBJ(std::uint32_t v) : Value(v) {}
    constexpr explicit operator bool() const { return Value != 0; }
    friend constexpr bool operator==(HGDIOBJ, HGDIOBJ) = default;
};

#define TESSEL_GDI_HANDLE(Name)                                            \
    struct Name {                                                          \
        std::uint32_t Value = 0;                                           \
        constexpr Name() = default;                                        \
        constexpr Name(std::nullptr_t) {}                                  \
        constexpr explicit Name(std::uint32_t v) : Value(v) {}             \
        constexpr explicit Name(HGDIOBJ h) : Value(h.Value) {}             \
        constexpr operator HGDIOBJ() const { return HGDIOBJ(Value); }      \
        constexpr explicit operator bool() const { return Value != 0; }    \
        friend constexpr bool operator==(Name, Name) = default;            \
    }

#define TESSEL_HANDLE(Name)                                                \
    struct Name {                                                          \
        std::uint32_t Value = 0;                                           \
        constexpr Name() = default;                                        \
        constexpr Name(std::nullptr_t) {}                                  \
        constexpr explicit Name(std::uint32_t v) : Value(v) {}             \
        constexpr explicit operator bool() const { return Value != 0; }    \
        friend constexpr bool operator==(Name, Name) = default;            \
    }

TESSEL_GDI_HANDLE(HBITMAP);
TESSEL_GDI_HANDLE(HBRUSH);
TESSEL_GDI_HANDLE(HPEN);
TESSEL_GDI_HANDLE(HFONT);
TESSEL_GDI_HANDLE(HPALETTE);
TESSEL_HANDLE(HDC);
TESSEL_HANDLE(HWND);
TESSEL_HANDLE(HINSTANCE);
TESSEL_HANDLE(HGLOBAL);
TESSEL_HANDLE(HICON);
TESSEL_HANDLE(HMENU);
using HMODULE = HINSTANCE;

#undef TESSEL_GDI_HANDLE
#undef TESSEL_HANDLE

// Rectangles are half-open: right and bottom lie outside.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    friend constexpr bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend constexpr bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend constexpr bool operator==(const SIZE&, const SIZE&) = default;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return LPARAM(std::uint32_t(WORD(lo)) | (std::uint32_t(WORD(hi)) << 16));
}
// Signed client coordinates packed in a mouse message's LPARAM.
constexpr int GET_X_LPARAM(LPARAM lp) { return SHORT(LOWORD(std::uintptr_t(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return SHORT(HIWORD(std::uintptr_t(lp))); }

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
