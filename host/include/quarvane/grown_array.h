#pragma once

// An array of plain values that grows in place: a large one is memory the system maps,
// which std::realloc extends without copying it, so that filling it one value at a
// time never holds an old array beside a new one (as std::vector's growth does). Only
// the pages its values fill are taken; its room to spare costs address space alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace quarvane {

template <class T>
class GrownArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    GrownArray() = default;
    GrownArray(const GrownArray& other) { *this = other; }
    GrownArray(GrownArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrownArray& operator=(const GrownArray& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_ != 0) {
                std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            }
            size_ = other.size_;
        }
        return *this;
    }
    GrownArray& operator=(GrownArray&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~GrownArray() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t at) { return data_[at]; }
    const T& operator[](std::size_t at) const { return data_[at]; }
    T& back() { return data_[size_ - 1]; }

    void clear() { size_ = 0; }
    // Room for `count` values in all, made at once.
    void reserve(std::size_t count) {
        if (count > capacity_) {
            Regrow(count);
        }
    }
    // Adds `count` values, left as they are, and gives the first.
    T* Append(std::size_t count) {
        if (count > capacity_ - size_) {
            Regrow(std::max(size_ + count, capacity_ == 0 ? kFirst : 2 * capacity_));
        }
        T* added = data_ + size_;
        size_ += count;
        return added;
    }
    // Keeps the first `count` values.
    void Shorten(std::size_t count) { size_ = std::min(size_, count); }

  private:
    static constexpr std::size_t kFirst = 16;

    void Regrow(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* grown = std::realloc(data_, count * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(grown);
        capacity_ = count;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace quarvane
