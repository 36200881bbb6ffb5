// The product matrix of a series (multiplication by the series as a linear map
// on coefficient vectors) and its coefficients in powers of t.
#pragma once

#include "record.hpp"

#include <string>
#include <utility>

namespace serix {

/// Column i: the coefficients of (series) T_i, filled term by term from
/// T_l T_i = (T_{l+i} + T_{|l-i|}) / 2, rows beyond R dropped.
template <class T, class X, class I>
Matrix<T> Function<T, X, I>::product_matrix(I order, int rows) const {
    if (rows < -1)
        throw std::invalid_argument("rows must be -1 (room for the whole product) or a count >= 0, got " +
                                    std::to_string(rows));
    const Eigen::Index n = coef.size();
    constexpr Eigen::Index largest = std::numeric_limits<Eigen::Index>::max();
    if (order >= static_cast<I>(largest - n))
        throw std::length_error("product_matrix(): order " + std::to_string(order) + " is too large");
    const Eigen::Index columns = static_cast<Eigen::Index>(order) + 1;
    const Eigen::Index R = rows == -1 ? n + columns : rows;
    Matrix<T> P = Matrix<T>::Zero(R, columns);
    // Nothing to fill: an empty series, or no rows (the columns may be countless).
    if (n == 0 || R == 0)
        return P;
    for (Eigen::Index i = 0; i < columns; ++i) {
        for (Eigen::Index l = 0; l < n; ++l) {
            const T half = coef[l] / 2.0;
            if (i + l < R)
                P(i + l, i) += half;
            const Eigen::Index d = l > i ? l - i : i - l;
            if (d < R)
                P(d, i) += half;
        }
    }
    return P;
}

/// Monomial coefficients accumulated term by term, with T_{i-2} and T_{i-1}
/// held in two rolling vectors (T_i = 2t T_{i-1} - T_{i-2}).
template <class T, class X, class I>
Vector<T> Function<T, X, I>::monomials() const {
    const Eigen::Index n = coef.size();
    if (n <= 1)
        return coef;
    Vector<T> P = Vector<T>::Zero(n), Q = Vector<T>::Zero(n), S = Vector<T>::Zero(n);
    P[0] = T(1.0);
    Q[1] = T(1.0);
    S[0] = coef[0];
    S[1] = coef[1];
    for (Eigen::Index i = 2; i < n; ++i) {
        for (Eigen::Index k = 0; k < i; ++k)
            P[k] = P[k] * T(-1.0);
        for (Eigen::Index k = 1; k <= i; ++k)
            P[k] = Q[k - 1] * 2.0 + P[k];
        for (Eigen::Index k = 0; k <= i; ++k)
            S[k] = P[k] * coef[i] + S[k];
        std::swap(P, Q);
    }
    return S;
}

} // namespace serix
