// Owners of the Win32 resources the backend holds by hand otherwise: one reference of a COM
// interface (ComPtr), a block of movable global memory (GlobalMemory) and the lock on one
// (GlobalLocked). Each gives its resource back when it goes out of scope, so an early return
// never leaks. Only the Windows side includes it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <utility>

namespace quillara::desktop::win32 {

// Holds one reference of a COM interface (any type with AddRef and Release); copies add one.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over the reference `p` carries (as returned by a Create or Get call).
    explicit ComPtr(T* p) : m_p(p) {}
    ComPtr(const ComPtr& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Releases the reference held (if any).
    void reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    // Releases what it holds and hands out the slot for a call that returns a new reference.
    T** put() {
        reset();
        return &m_p;
    }
    // The same slot for the calls that return their interface as void** (QueryInterface,
    // CoCreateInstance, GetCurrentPatternAs).
    void** putVoid() { return reinterpret_cast<void**>(put()); }

private:
    T* m_p = nullptr;
};

// Owns a block of movable global memory until it is released to a new owner (the clipboard).
class GlobalMemory {
public:
    // Allocates `size` bytes (at least one); valid() is false when the system has no memory.
    explicit GlobalMemory(std::size_t size) : m_handle(GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {}
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;
    ~GlobalMemory() {
        if (m_handle) GlobalFree(m_handle);
    }

    bool valid() const { return m_handle != nullptr; }
    HGLOBAL get() const { return m_handle; }
    // Gives the block up (after SetClipboardData took it); the caller owns it from then on.
    HGLOBAL release() { return std::exchange(m_handle, nullptr); }

private:
    HGLOBAL m_handle;
};

// Locks a global memory block for reading or writing while it lives; the block stays its owner's.
class GlobalLocked {
public:
    explicit GlobalLocked(HGLOBAL handle) : m_handle(handle), m_data(handle ? GlobalLock(handle) : nullptr) {}
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    ~GlobalLocked() {
        if (m_data) GlobalUnlock(m_handle);
    }

    // The block's bytes, or null when it could not be locked (a discarded or foreign handle).
    template <class T = void>
    T* data() const {
        return static_cast<T*>(m_data);
    }
    // The block's size in bytes (at least what was asked for when it was allocated).
    std::size_t size() const { return GlobalSize(m_handle); }

private:
    HGLOBAL m_handle;
    void* m_data;
};

}  // namespace quillara::desktop::win32
