// Loops on Chebyshev coefficient vectors shared by the series operations: the
// negligible-tail rule of trimming, products and the automatic order; the
// product by T_i T_j = (T_{i+j} + T_{|i-j|}) / 2; sums and differences of
// vectors of different lengths; and the binary digits of an exponent.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "types.hpp"

#include <algorithm>
#include <cmath>

namespace serix::detail {

/// A series counts as resolved when at least this many trailing coefficients
/// are negligible: one small coefficient can be an accident of the function
/// (the even terms of an odd one), eight in a row mean the decay has ended.
inline constexpr Eigen::Index resolved_tail = 8;

/// Trailing entries of c with |c_k| <= threshold, never counting c_0.
/// A not-a-number magnitude fails the comparison and ends the scan.
template <class Vec>
Eigen::Index tail_length_below(const Vec &c, double threshold) {
    const Eigen::Index n = c.size();
    if (n == 0)
        return 0;
    Eigen::Index i = n - 1;
    while (std::abs(c[i]) <= threshold) {
        if (i == 0)
            break;
        --i;
    }
    return (n - 1) - i;
}

/// Largest |c_k|, 0 for an empty vector; a not-a-number entry is passed over.
template <class Vec>
double largest_magnitude(const Vec &c) {
    double largest = 0.0;
    for (Eigen::Index k = 0; k < c.size(); ++k)
        largest = std::max(largest, static_cast<double>(std::abs(c[k])));
    return largest;
}

/// Trailing entries of c with |c_k| <= tol * max |c_j|, never counting c_0.
template <class Vec>
Eigen::Index tail_length(const Vec &c, double tol) {
    return tail_length_below(c, largest_magnitude(c) * tol);
}

/// Chebyshev product of two coefficient vectors, halved, untrimmed: n + m
/// entries (the last always zero). Mixed real/complex products multiply both
/// parts of the complex factor by the real one.
template <class R, class A, class B>
Vector<R> chebyshev_product(const Vector<A> &a, const Vector<B> &b) {
    const Eigen::Index n = a.size(), m = b.size();
    Vector<R> r = Vector<R>::Zero(n + m);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < m; ++j) {
            const R p = a[i] * b[j];
            r[i + j] += p;
            r[i > j ? i - j : j - i] += p;
        }
    }
    for (Eigen::Index k = 0; k < r.size(); ++k)
        r[k] = r[k] / 2.0;
    return r;
}

template <class V>
void drop_tail(V &c, double tol) {
    const Eigen::Index r = tail_length(c, tol);
    if (r > 0)
        c.conservativeResize(c.size() - r);
}

/// r[k] = both(a[k], b[k]) where both operands have an entry, a[k] where only
/// a has one and only_b(b[k]) where only b has one: the loop of add and
/// subtract, the shorter operand padded with zeros (a missing entry leaves the
/// other as it is, so no zero's sign is rounded in).
template <class R, class A, class B, class Both, class OnlyB>
Vector<R> combine_by_index(const Vector<A> &a, const Vector<B> &b, Both both, OnlyB only_b) {
    const Eigen::Index n = a.size(), m = b.size();
    Vector<R> r(std::max(n, m));
    for (Eigen::Index k = 0; k < std::min(n, m); ++k)
        r[k] = both(a[k], b[k]);
    for (Eigen::Index k = m; k < n; ++k)
        r[k] = R(a[k]);
    for (Eigen::Index k = n; k < m; ++k)
        r[k] = R(only_b(b[k]));
    return r;
}

/// r = a + b by index.
template <class R, class A, class B>
Vector<R> add(const Vector<A> &a, const Vector<B> &b) {
    return combine_by_index<R>(
        a, b, [](const A &x, const B &y) { return x + y; }, [](const B &y) { return y; });
}

/// r = a - b by index.
template <class R, class A, class B>
Vector<R> subtract(const Vector<A> &a, const Vector<B> &b) {
    return combine_by_index<R>(
        a, b, [](const A &x, const B &y) { return x - y; }, [](const B &y) { return -y; });
}

/// Coefficients of the product of a and b, trimmed at relative tolerance tol.
template <class T>
Vector<T> multiply(const Vector<T> &a, const Vector<T> &b, double tol) {
    Vector<T> r = detail::chebyshev_product<T>(a, b);
    detail::drop_tail(r, tol);
    return r;
}

/// floor(log2 n) for n >= 1: the position of the highest set bit.
template <class I>
int highest_bit(I n) {
    int d = 0;
    while (n >>= 1)
        ++d;
    return d;
}

} // namespace serix::detail
