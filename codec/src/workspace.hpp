// The packers' working memory: one block, handed out in pieces during a pack
// and taken back whole at its end.
//
// A pack needs a dozen tables whose sizes follow from the input's length.
// Taken one by one from the C library's allocator, the large ones are mapped
// fresh from the kernel and unmapped again on every call, and a caller pays a
// page fault for every 4 KiB the tables touch. One block per pack, reused by
// every table of the pack, costs one allocation; the allocator keeps a block
// it handed out once and hands it out again, and a compressor object keeps
// its block from one pack to the next.
//
// Pieces are uninitialised: every table is written before it is read, or
// filled by its owner where it must start out cleared. A piece that does not
// fit the block comes from an extra block of its own, freed when the pack
// ends; the next reserve() then makes the block large enough for all of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace kolvanelz {

class Workspace {
  public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace() {
        release();
        ::operator delete(block_);
    }

    // Makes the block hold at least `bytes` and all that any pack before
    // took, between packs. Throws std::bad_alloc.
    void reserve(std::size_t bytes) {
        bytes = std::max(bytes + slack, high_water_);
        if (bytes <= capacity_) return;
        ::operator delete(block_);
        block_ = nullptr;
        capacity_ = 0;
        block_ = static_cast<std::byte*>(::operator new(bytes));
        capacity_ = bytes;
    }

    // `count` objects of type T, uninitialised, aligned for T and to a cache
    // line. Throws std::bad_alloc.
    template <typename T>
    T* take(std::size_t count) {
        // Objects of trivially copyable types begin their lifetime in storage
        // the allocator handed out; the pieces need no construction.
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        return static_cast<T*>(take_bytes(count * sizeof(T)));
    }

    // Pieces taken after mark() are given back by rewind(mark) (the block's
    // part of them; extra blocks stay until release()).
    std::size_t mark() const { return used_; }
    void rewind(std::size_t mark) { used_ = mark; }

    // Ends a pack: every piece is given back, extra blocks are freed.
    void release() {
        used_ = 0;
        extra_bytes_ = 0;
        while (extra_ != nullptr) {
            Extra* next = extra_->next;
            ::operator delete(extra_);
            extra_ = next;
        }
    }

  private:
    static constexpr std::size_t alignment = 64;
    // Room for the alignment of a few dozen pieces.
    static constexpr std::size_t slack = 32 * alignment;

    struct Extra {
        Extra* next;
    };

    static std::size_t aligned(std::size_t bytes) { return (bytes + alignment - 1) / alignment * alignment; }

    void* take_bytes(std::size_t bytes) {
        // The block itself is aligned for any type but not to a cache line:
        // pieces start at offsets that make them so.
        const auto base = reinterpret_cast<std::uintptr_t>(block_);
        const std::size_t start = aligned(base + used_) - base;
        if (block_ != nullptr && start + bytes <= capacity_) {
            used_ = start + bytes;
            high_water_ = std::max(high_water_, used_ + extra_bytes_ + slack);
            return block_ + start;
        }
        auto* extra = static_cast<std::byte*>(::operator new(sizeof(Extra) + bytes + alignment));
        extra_ = new (extra) Extra{extra_};
        extra_bytes_ += aligned(bytes);
        high_water_ = std::max(high_water_, used_ + extra_bytes_ + slack);
        const auto after_header = reinterpret_cast<std::uintptr_t>(extra + sizeof(Extra));
        return extra + (aligned(after_header) - reinterpret_cast<std::uintptr_t>(extra));
    }

    std::byte* block_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t high_water_ = 0;
    Extra* extra_ = nullptr;
    std::size_t extra_bytes_ = 0;
};

}  // namespace kolvanelz
