// Clenshaw's recurrence over many points, and the negligible-tail rule shared
// by trimming, products and the automatic order of sampling.
#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <complex>

namespace serix::detail {

/// Number of points evaluated together: the mapped points and the three work
/// vectors of a block stay in the L1 cache however many points there are.
inline constexpr Eigen::Index clenshaw_block = 256;

/// out[i] = sum_k c[k] T_k(t_i), t_i = ((x_i - start) / (end - start)) * 2 - 1.
/// The points are processed in blocks; the arithmetic of each point is the
/// plain recurrence b = ((2 t) b1 - b2) + c_k, the same whatever the blocking.
template <class T, class X>
void clenshaw(const T *c, Eigen::Index n, X start, X end, const X *x, Eigen::Index m, T *out) {
    if (n == 0) {
        std::fill(out, out + m, T(0));
        return;
    }
    if (n == 1) {
        std::fill(out, out + m, c[0]);
        return;
    }
    const X length = end - start;
    X t[clenshaw_block];
    T work[3][clenshaw_block];
    for (Eigen::Index first = 0; first < m; first += clenshaw_block) {
        const Eigen::Index len = std::min(clenshaw_block, m - first);
        T *result = out + first;
        for (Eigen::Index i = 0; i < len; ++i)
            t[i] = ((x[first + i] - start) / length) * 2.0 - 1.0;
        if (n == 2) {
            for (Eigen::Index i = 0; i < len; ++i)
                result[i] = t[i] * c[1] + c[0];
            continue;
        }
        T *b1 = work[0], *b2 = work[1], *b = work[2];
        std::fill(b1, b1 + len, c[n - 1]);
        std::fill(b2, b2 + len, T(0));
        for (Eigen::Index k = n - 2; k >= 1; --k) {
            const T ck = c[k];
            for (Eigen::Index i = 0; i < len; ++i)
                b[i] = ((2.0 * t[i]) * b1[i] - b2[i]) + ck;
            if (k > 1) { // b2 <- b1, b1 <- b; the oldest vector is reused for the next b
                T *oldest = b2;
                b2 = b1;
                b1 = b;
                b = oldest;
            }
        }
        for (Eigen::Index i = 0; i < len; ++i)
            result[i] = (t[i] * b[i] - b1[i]) + c[0];
    }
}

/// Trailing entries of c with |c_k| <= tol * max |c_j|, never counting c_0.
/// A not-a-number magnitude fails the comparison and ends the scan.
template <class Vec>
Eigen::Index tail_length(const Vec &c, double tol) {
    const Eigen::Index n = c.size();
    if (n == 0)
        return 0;
    double largest = 0.0;
    for (Eigen::Index k = 0; k < n; ++k)
        largest = std::max(largest, static_cast<double>(std::abs(c[k])));
    const double threshold = largest * tol;
    Eigen::Index i = n - 1;
    while (std::abs(c[i]) <= threshold) {
        if (i == 0)
            break;
        --i;
    }
    return (n - 1) - i;
}

} // namespace serix::detail
