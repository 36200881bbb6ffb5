// Sums, differences and products of series (any pairing of real and complex),
// the coefficient-level product `multiply`, and the real part, imaginary part
// and conjugate. Products use T_i T_j = (T_{i+j} + T_{|i-j|}) / 2.
#pragma once

#include "record.hpp"

namespace serix {

namespace detail {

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

template <class V> void drop_tail(V &c, double tol) {
    const Eigen::Index r = tail_length(c, tol);
    if (r > 0)
        c.conservativeResize(c.size() - r);
}

/// r = a +/- b by index, the shorter operand padded with zeros.
template <bool Subtract, class R, class A, class B>
Vector<R> combine(const Vector<A> &a, const Vector<B> &b) {
    const Eigen::Index n = a.size(), m = b.size();
    Vector<R> r(std::max(n, m));
    for (Eigen::Index k = 0; k < std::min(n, m); ++k) {
        if constexpr (Subtract)
            r[k] = a[k] - b[k];
        else
            r[k] = a[k] + b[k];
    }
    for (Eigen::Index k = m; k < n; ++k)
        r[k] = R(a[k]);
    for (Eigen::Index k = n; k < m; ++k) {
        if constexpr (Subtract)
            r[k] = R(-b[k]);
        else
            r[k] = R(b[k]);
    }
    return r;
}

} // namespace detail

/// Coefficients of the product of a and b, trimmed at relative tolerance tol.
template <class T>
Vector<T> multiply(const Vector<T> &a, const Vector<T> &b, double tol) {
    Vector<T> r = detail::chebyshev_product<T>(a, b);
    detail::drop_tail(r, tol);
    return r;
}

template <class A, class B, class X, class I>
Function<detail::promote_t<A, B>, X, I> operator+(const Function<A, X, I> &a, const Function<B, X, I> &b) {
    Function<detail::promote_t<A, B>, X, I> r(a.start, a.end,
                                              detail::combine<false, detail::promote_t<A, B>>(a.coef, b.coef));
    r.trim();
    return r;
}

template <class A, class B, class X, class I>
Function<detail::promote_t<A, B>, X, I> operator-(const Function<A, X, I> &a, const Function<B, X, I> &b) {
    Function<detail::promote_t<A, B>, X, I> r(a.start, a.end,
                                              detail::combine<true, detail::promote_t<A, B>>(a.coef, b.coef));
    r.trim();
    return r;
}

template <class A, class B, class X, class I>
Function<detail::promote_t<A, B>, X, I> operator*(const Function<A, X, I> &a, const Function<B, X, I> &b) {
    Function<detail::promote_t<A, B>, X, I> r(a.start, a.end,
                                              detail::chebyshev_product<detail::promote_t<A, B>>(a.coef, b.coef));
    r.trim();
    return r;
}

template <class T, class X, class I>
Function<X, X, I> Function<T, X, I>::real() const {
    if constexpr (detail::is_complex_v<T>)
        return {start, end, Vector<X>(coef.real())};
    else
        return *this;
}

template <class T, class X, class I>
Function<X, X, I> Function<T, X, I>::imag() const {
    if constexpr (detail::is_complex_v<T>)
        return {start, end, Vector<X>(coef.imag())};
    else
        return {start, end, Vector<X>::Zero(coef.size())};
}

template <class T, class X, class I>
Function<T, X, I> Function<T, X, I>::conj() const {
    if constexpr (detail::is_complex_v<T>) {
        Vector<T> c(coef.size());
        for (Eigen::Index k = 0; k < c.size(); ++k)
            c[k] = T(coef[k].real(), -coef[k].imag());
        return {start, end, std::move(c)};
    } else {
        return *this;
    }
}

} // namespace serix
