#pragma once

#include <cstddef>
#include <new>

// Storage that starts on a cache line. malloc hands large blocks out 16 bytes
// past a page boundary, where every other 32-byte store of a redraw
// straddles two lines: the redraw took about a fifth longer.
template <class T>
struct TCacheLineAllocator {
    using value_type = T;

    static constexpr std::size_t iCacheLine = 64;

    TCacheLineAllocator() = default;
    template <class U>
    constexpr TCacheLineAllocator(const TCacheLineAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t{iCacheLine}));
    }
    void deallocate(T *p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{iCacheLine}); }

    template <class U>
    bool operator==(const TCacheLineAllocator<U> &) const noexcept
    {
        return true;
    }
};
