// Block-bounded views of the workspace: n elements of one type, numbered 1..n,
// that lie inside one reserved block.
//
//   auto x = ws.view_r8(FAC.FAANIDX[3], p * m);   // 64-bit reals, 8-byte units
//   x(1) = 0.5;                                   // element 1 .. x.size()
//   x[0] = 0.5;                                   // the same element, from 0
//   kernel(x.data(), x.size()) or kernel(x.span());
//
// Making a view checks (when the workspace is checked) that its whole range
// lies inside one live block; every element access x(i) then checks i against
// 1..n.  An element outside is a host diagnostic (in the program the access
// then reaches a scratch element, never the neighbouring block).  Without
// checking a view is a pointer and a bound, and x(i) is one load: kernels that
// want no test at all take x.span() or x.data().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace quav {

// Reports an element outside a view (a host diagnostic).
void view_out_of_range(std::int64_t i, std::int64_t n);

template <class T>
class View {
public:
    View() = default;
    View(T* data, std::int64_t n, bool checked) : data_(data), n_(n), checked_(checked) {}
    // A view of writable elements passes where a read-only one is taken.
    template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
    View(const View<U>& v) : data_(v.data()), n_(v.size()), checked_(v.checked()) {}

    // Element i, 1-based.
    T& operator()(std::int64_t i) const {
        if (checked_ && (i < 1 || i > n_)) return sink(i);
        return data_[i - 1];
    }
    // Element k counted from 0 (k = 0 .. n-1), for code written over arrays
    // from 0: a routine that took `double* a` and read a[k] can take a view
    // unchanged, and its reads are then checked.
    T& operator[](std::int64_t k) const {
        if (checked_ && (k < 0 || k >= n_)) return sink(k + 1);
        return data_[k];
    }
    // Element (i, j) of a rows x cols matrix held by column.
    T& operator()(std::int64_t i, std::int64_t j, std::int64_t rows) const {
        if (checked_ && (i < 1 || i > rows)) return sink(i);
        return (*this)((j - 1) * rows + i);
    }

    std::int64_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    bool checked() const { return checked_; }
    T* data() const { return data_; }
    std::span<T> span() const { return std::span<T>(data_, static_cast<std::size_t>(n_ < 0 ? 0 : n_)); }

    // Elements first..first+count-1 as a view of their own (1..count).
    View sub(std::int64_t first, std::int64_t count) const {
        if (checked_ && (first < 1 || count < 0 || first + count - 1 > n_)) {
            view_out_of_range(first < 1 ? first : first + count - 1, n_);
            return View();
        }
        return View(data_ + (first - 1), count, checked_);
    }
    // Column j of a matrix of rows rows held by column.
    View column(std::int64_t j, std::int64_t rows) const { return sub((j - 1) * rows + 1, rows); }

private:
    static T& sink(std::int64_t i, std::int64_t n) {
        view_out_of_range(i, n);
        static std::remove_const_t<T> scratch{};
        scratch = {};
        return scratch;
    }
    T& sink(std::int64_t i) const { return sink(i, n_); }

    T* data_ = nullptr;
    std::int64_t n_ = 0;
    bool checked_ = false;
};

}  // namespace quav
