// The eigenvalues of a balanced colleague matrix: for a complex series by the
// single-shift QR algorithm on the reversed matrix, which is already upper
// Hessenberg, for a real one by Eigen's EigenSolver.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../coefficients.hpp"
#include "../types.hpp"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace serix::detail {

/// QR iterations allowed per row, where Eigen's stop after 40 (real) or 30
/// (complex): the colleague matrix of a piece whose leading coefficient is
/// small against the rest can need more. The limit changes nothing for
/// matrices that converge within those.
inline constexpr Eigen::Index iterations_per_row = 400;

/// |re| + |im|: the cheap norm of the deflation test and of the scalings.
inline double norm1(std::complex<double> z) {
    return std::abs(z.real()) + std::abs(z.imag());
}

/// A plane rotation G = [c, -conj(s); s, c] (c real, c^2 + |s|^2 = 1) with
/// G [p; q] = [r; 0], from p and q scaled by the larger |.|_1 so that their
/// squares neither overflow nor lose all digits (Eigen's makeGivens, with
/// the complex division and the hypot left out).
struct rotation {
    double c;
    std::complex<double> s;

    rotation(std::complex<double> p, std::complex<double> q, std::complex<double> *r = nullptr) {
        if (q == 0.0) {
            c = 1.0;
            s = 0.0;
            if (r)
                *r = p;
            return;
        }
        const double scale = std::max(norm1(p), norm1(q));
        const std::complex<double> ps = p / scale, qs = q / scale;
        const double p2 = std::norm(ps), d = std::sqrt(p2 + std::norm(qs));
        if (p2 == 0.0) {
            c = 0.0;
            s = -qs / d;
            if (r)
                *r = d * scale;
            return;
        }
        const double a = std::sqrt(p2);
        c = a / d;
        s = -(qs * std::conj(ps)) / (a * d);
        if (r)
            *r = ps * (d / a * scale);
    }

    /// Rows i and i + 1 of H, columns from `first` to `last`, times G. Real
    /// arithmetic written out: std::complex's products check every result
    /// for NaN, which keeps the loop from running at the speed of its flops.
    void rows(Matrix<std::complex<double>> &H, Eigen::Index i, Eigen::Index first, Eigen::Index last) const {
        const double sr = s.real(), si = s.imag();
        for (Eigen::Index k = first; k <= last; ++k) {
            double *x = reinterpret_cast<double *>(&H(i, k)), *y = reinterpret_cast<double *>(&H(i + 1, k));
            const double xr = x[0], xi = x[1], yr = y[0], yi = y[1];
            x[0] = c * xr - (sr * yr + si * yi);
            x[1] = c * xi - (sr * yi - si * yr);
            y[0] = (sr * xr - si * xi) + c * yr;
            y[1] = (sr * xi + si * xr) + c * yi;
        }
    }

    /// Columns i and i + 1 of H, rows from `first` to `last`, times G^*.
    void columns(Matrix<std::complex<double>> &H, Eigen::Index i, Eigen::Index first, Eigen::Index last) const {
        const double sr = s.real(), si = s.imag();
        for (Eigen::Index k = first; k <= last; ++k) {
            double *x = reinterpret_cast<double *>(&H(k, i)), *y = reinterpret_cast<double *>(&H(k, i + 1));
            const double xr = x[0], xi = x[1], yr = y[0], yi = y[1];
            x[0] = c * xr - (sr * yr - si * yi);
            x[1] = c * xi - (sr * yi + si * yr);
            y[0] = (sr * xr + si * xi) + c * yr;
            y[1] = (sr * xi - si * xr) + c * yi;
        }
    }
};

/// The complex case: the single-shift QR algorithm with Givens rotations as
/// Eigen's ComplexSchur runs it (its deflation test, its Wilkinson shift and
/// EISPACK's exceptional shifts at 10 and 20 iterations), but with each step
/// confined to the active block [il, iu], as LAPACK's zlahqr does when the
/// Schur form is not wanted: the eigenvalues of a block triangular matrix are
/// those of its diagonal blocks, so the rest of T never needs the rotations.
inline bool hessenberg_qr(Matrix<std::complex<double>> H, Vector<std::complex<double>> &lambda) {
    using complex = std::complex<double>;
    const Eigen::Index m = H.rows();
    const double eps = std::numeric_limits<double>::epsilon();
    // H(i + 1, i) is negligible against its diagonal neighbours.
    const auto negligible = [&](Eigen::Index i) {
        if (norm1(H(i + 1, i)) > eps * (norm1(H(i, i)) + norm1(H(i + 1, i + 1))))
            return false;
        H(i + 1, i) = 0.0;
        return true;
    };
    Eigen::Index iu = m - 1, iter = 0, total = 0;
    for (;;) {
        while (iu > 0 && negligible(iu - 1)) {
            iter = 0;
            --iu;
        }
        if (iu <= 0)
            break;
        ++iter;
        if (++total > iterations_per_row * m)
            return false;
        Eigen::Index il = iu - 1;
        while (il > 0 && !negligible(il - 1))
            --il;
        complex shift;
        if (iter == 10 || iter == 20) {
            shift = std::abs(H(iu, iu - 1).real()) + (iu - 1 > il ? std::abs(H(iu - 1, iu - 2).real()) : 0.0);
        } else {
            // The eigenvalue of the trailing 2 x 2 block nearer its last
            // diagonal entry (Wilkinson), the smaller one from the product of
            // both against cancellation; the block scaled against overflow.
            const double scale =
                norm1(H(iu - 1, iu - 1)) + norm1(H(iu - 1, iu)) + norm1(H(iu, iu - 1)) + norm1(H(iu, iu));
            const complex a = H(iu - 1, iu - 1) / scale, b = H(iu - 1, iu) / scale, c = H(iu, iu - 1) / scale,
                          d = H(iu, iu) / scale;
            const complex disc = std::sqrt((a - d) * (a - d) + 4.0 * b * c), det = a * d - b * c;
            complex e1 = 0.5 * (a + d + disc), e2 = 0.5 * (a + d - disc);
            if (norm1(e1) > norm1(e2))
                e2 = det / e1;
            else if (norm1(e2) != 0.0)
                e1 = det / e2;
            shift = scale * (norm1(e1 - d) < norm1(e2 - d) ? e1 : e2);
        }
        // The bulge created at (il + 2, il) by the first rotation is chased
        // down to the bottom of the active block.
        rotation g(H(il, il) - shift, H(il + 1, il));
        g.rows(H, il, il, iu);
        g.columns(H, il, il, std::min(il + 2, iu));
        for (Eigen::Index i = il + 1; i < iu; ++i) {
            g = rotation(H(i, i - 1), H(i + 1, i - 1), &H(i, i - 1));
            H(i + 1, i - 1) = 0.0;
            g.rows(H, i, i, iu);
            g.columns(H, i, il, std::min(i + 2, iu));
        }
    }
    lambda = H.diagonal();
    return true;
}

/// The eigenvalues of the balanced colleague matrix B, in the solver's
/// order. Returns false, with no eigenvalues, when the iteration does not
/// converge or an eigenvalue is not finite.
///
/// A complex B, reversed (rows and columns in the opposite order: the
/// coefficients in the first row, a tridiagonal rest), is already upper
/// Hessenberg, and the single-shift QR above runs on it directly, first
/// scaled by a power of two near its largest entry (exact) against overflow.
/// Against Eigen's ComplexEigenSolver on B (a Hessenberg reduction, then the
/// same iteration on the whole of T) it is 2.2, 2.7, 3.6 and 4.7 times faster
/// on 8, 16, 32 and 64 coefficients, and its eigenvalues are no less
/// accurate: over 400 series of each family (flat, decaying, nearly real,
/// random, T_n, close pairs, roots at both ends; real and rotated
/// coefficients; the eigenvalues in long double as the oracle), the mean
/// of log10 of each series' largest error fell by 0.03 to 0.25 (the errors
/// 0.94 to 0.56 times the old).
///
/// A real B keeps the Hessenberg reduction and Eigen's EigenSolver (Francis'
/// double-shift QR): the same QR on the unreduced matrix lost accuracy in
/// either orientation, 1.7 times the error on close pairs of roots (up to
/// 600 times on one series) with the coefficients in the last column, 1.5
/// times on T_n with them in the first row. The reduction is about 6% of a
/// real subdivision of 8192 coefficients.
template <class T>
bool colleague_eigenvalues(const Matrix<T> &B, Vector<std::complex<double>> &lambda) {
    if constexpr (is_complex_v<T>) {
        int exponent = 0;
        // The larger part of the largest entry: within sqrt(2) of its modulus,
        // without a hypot for each entry.
        std::frexp(std::max(B.real().cwiseAbs().maxCoeff(), B.imag().cwiseAbs().maxCoeff()), &exponent);
        if (!hessenberg_qr(Matrix<T>(B.reverse() * std::ldexp(1.0, -exponent)), lambda))
            return false;
        lambda *= std::ldexp(1.0, exponent);
        return all_finite(lambda);
    } else {
        Eigen::EigenSolver<Matrix<T>> solver;
        solver.setMaxIterations(iterations_per_row * B.rows());
        solver.compute(B, /*computeEigenvectors=*/false);
        if (solver.info() != Eigen::Success)
            return false;
        lambda = solver.eigenvalues();
        return true;
    }
}

} // namespace serix::detail
