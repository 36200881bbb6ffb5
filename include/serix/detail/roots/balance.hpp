// Diagonal similarity scaling by powers of two (radix-2 balancing with
// Euclidean norms), so that rows and columns of a matrix have comparable
// norms before its eigenvalues are computed; the eigenvalues are unchanged.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../magnitudes.hpp"

#include <cmath>

namespace serix::detail {

/// A row and column are rescaled only when that lowers the sum of their
/// squared norms by more than 5%, which ends the sweeps (the factor of
/// Parlett and Reinsch's balancing and of LAPACK's xGEBAL).
inline constexpr double balance_threshold = 0.95;

/// Balances b in place. Returns false when a row or
/// column norm overflows (the caller reports it); b is then partly scaled.
template <class T>
bool balance(Matrix<T> &b) {
    const Eigen::Index m = b.rows();
    bool changed = true;
    while (changed) {
        changed = false;
        for (Eigen::Index i = 0; i < m; ++i) {
            double cn = frobenius_norm(b.col(i)), rn = frobenius_norm(b.row(i));
            const double s = rn * rn + cn * cn;
            if (!std::isfinite(s))
                return false;
            // A zero column cannot be balanced against its row: scaling it
            // would halve the row norm into underflow. Leave it as it is.
            if (cn == 0.0)
                continue;
            double g = 1.0;
            while (0.5 * rn > cn) {
                cn = cn + cn;
                g = g + g;
                rn = 0.5 * rn;
            }
            while (cn >= rn + rn && rn > 0.0) {
                cn = 0.5 * cn;
                rn = rn + rn;
                g = 0.5 * g;
            }
            if (balance_threshold * s > cn * cn + rn * rn) {
                // By the real g: a complex scalar would take the complex
                // product and quotient (libgcc's __divdc3), slower and
                // no different for a divisor on the real axis.
                b.col(i) = b.col(i) * g;
                b.row(i) = b.row(i) / g;
                changed = true;
            }
        }
    }
    return true;
}

} // namespace serix::detail
