// Real roots in [start, end] from the eigenvalues of the balanced colleague
// matrix (the Chebyshev analogue of the companion matrix), and the extrema as
// the roots of the derivative. A long series is first split into pieces by
// recursive subdivision (Boyd), each piece solved by its own small eigenproblem.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "calculus.hpp"
#include "../detail/subdivision.hpp"

namespace serix {

/// Colleague matrix of sum c_k T_k(t): rows t T_0 = T_1, t T_i = (T_{i-1} +
/// T_{i+1}) / 2, and a last row from the coefficients. Empty below two coefficients.
template <class T, class X, class I>
Matrix<T> Function<T, X, I>::colleague() const {
    const Eigen::Index n = coef.size();
    if (n < 2)
        return Matrix<T>(0, 0);
    const Eigen::Index m = n - 1;
    Matrix<T> M = Matrix<T>::Zero(m, m);
    if (m == 1) {
        M(0, 0) = -coef[0] / coef[1];
        return M;
    }
    M(0, 1) = T(1.0);
    for (Eigen::Index i = 1; i <= m - 2; ++i) {
        M(i, i - 1) = T(0.5);
        M(i, i + 1) = T(0.5);
    }
    // Doubling is exact: c + c and c 2 give the same bits for both value types.
    const T twice_leading = coef[n - 1] + coef[n - 1];
    for (Eigen::Index j = 0; j < m; ++j)
        M(m - 1, j) = (-coef[j]) / twice_leading;
    M(m - 1, m - 2) = M(m - 1, m - 2) + 0.5;
    return M;
}

template <class T, class X, class I>
Vector<X> Function<T, X, I>::roots() const {
    // Exactly-zero trailing coefficients only lower the degree; left in, they
    // would divide the last row of the colleague matrix by zero.
    Eigen::Index n = coef.size();
    while (n > 0 && coef[n - 1] == T(0))
        --n;
    if (n < 2)
        return Vector<X>();
    detail::piece_roots<X> found;
    if (n <= detail::subdivision_threshold) {
        found.add(detail::colleague_eigenvalues(Function(-1.0, 1.0, coef.head(n))), start, end);
    } else {
        if (!detail::all_finite(coef.head(n)))
            detail::throw_not_finite();
        // Pieces where the function is small are not resolved down to their own
        // rounding: a coefficient of a piece is negligible against the whole
        // series' largest, or when it is no larger than the series' noise.
        const Coefficients c = coef.head(n);
        const double threshold = std::max(relative_tolerance * detail::largest_magnitude(c), detail::noise_level(c));
        const Eigen::Index kept = n - detail::tail_length_below(c, threshold);
        detail::subdivide<Function>(Coefficients(c.head(kept)), start, end, true, true, threshold, 0, found);
    }
    // The roots come piece by piece from start to end, each piece's in its
    // solver's order; nothing is sorted.
    return Eigen::Map<const Vector<X>>(found.x.data(), static_cast<Eigen::Index>(found.x.size()));
}

template <class T, class X, class I>
Vector<X> Function<T, X, I>::extrema() const {
    return derivative().roots();
}

} // namespace serix
