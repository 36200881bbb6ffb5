// The pieces of root finding: the real eigenvalues of one balanced colleague
// matrix, and the recursive subdivision (Boyd) that splits a long series into
// pieces short enough for one eigenproblem each, re-interpolated from it.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "balance.hpp"
#include "chebyshev_transform.hpp"
#include "clenshaw.hpp"
#include "coefficients.hpp"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace serix::detail {

/// Series of at most this many coefficients (exactly-zero trailing ones not
/// counted) are solved by one eigenproblem; longer ones are subdivided. Below
/// it the O(n^3) eigenproblem is cheaper than the transforms of two halves.
inline constexpr Eigen::Index subdivision_threshold = 64;

/// A piece [-1, 1] is split at this point, slightly left of its centre and
/// no simple fraction, so that the centre of a symmetric function (often a
/// root) or a root at a round number lies inside a piece, not on an edge.
inline constexpr double split_point = -0.004849834917525;

/// A piece's length shrinks by about 1/sqrt(2) or more per split (see
/// restrict_series), so series of any length end within a few tens of levels;
/// the bound only guards against a series that rounding keeps from shrinking.
inline constexpr int subdivision_depth_limit = 64;

/// An eigenvalue counts as real when |Im lambda| <= this times
/// max(1, ||B||_F) of the balanced colleague matrix B: the backward error of
/// the QR algorithm, a small multiple of eps ||B||, with a margin.
inline constexpr double imaginary_tolerance = 1e-14;

/// An eigenvalue s (real part, in the piece's variable) that passed the
/// acceptance test, and the slack by which it may lie outside [-1, 1]: the
/// same rounding that the test allows on the imaginary part.
struct piece_root {
    double s;
    double slack;
};

[[noreturn]] inline void throw_not_finite() {
    throw std::invalid_argument("roots(): the series has non-finite or overflowing coefficients (its leading "
                                "coefficient may be negligible against the others); trim() the series first");
}

/// The eigenvalues of the balanced colleague matrix of `piece` (on [-1, 1],
/// last coefficient non-zero, at least two coefficients) that are real within
/// rounding and lie in [-1 - slack, 1 + slack], in the solver's order.
template <class F>
std::vector<piece_root> colleague_eigenvalues(const F &piece) {
    using T = typename F::value_type;
    const Eigen::Index n = piece.coef.size();
    const Matrix<T> M = piece.colleague();
    Matrix<T> B = M;
    if (!all_finite(M) || !balance(B))
        throw_not_finite();
    // The tolerance on the imaginary part is taken from the balanced matrix: the
    // unbalanced norm grows like 1 / |c_{n-1}| and would admit spurious roots.
    const double tol = std::max(1.0, frobenius_norm(B)) * imaginary_tolerance;

    using Solver =
        std::conditional_t<is_complex_v<T>, Eigen::ComplexEigenSolver<Matrix<T>>, Eigen::EigenSolver<Matrix<T>>>;
    const Solver solver(B, /*computeEigenvectors=*/false);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("roots(): the eigenvalue solver did not converge");
    const auto &lambda = solver.eigenvalues();

    // The real solver returns a simple real root as an exactly real eigenvalue;
    // the complex one leaves an imaginary part of rounding size, eps ||B|| times
    // the condition of the root, which the fixed tolerance can reject. For a
    // complex series an eigenvalue is therefore also kept when its imaginary
    // part is within the displacement that a perturbation of the coefficients
    // by 4 n eps sum |c_k| (the solver's backward error, with a margin) causes
    // at a simple root: |Im lambda| |f'(lambda)| <= 4 n eps sum |c_k|.
    Vector<T> slope;
    double noise = 0.0;
    if constexpr (is_complex_v<T>) {
        slope = piece.derivative().coef;
        noise = 4.0 * n * std::numeric_limits<double>::epsilon() * piece.coef.cwiseAbs().sum();
    }

    // A root at an end of [-1, 1] comes out as +-(1 + a few ulps) as often as
    // not; the real part is allowed outside by the rounding that the test
    // allows on the imaginary part (for a simple root the displacement by
    // rounding has no preferred direction).
    std::vector<piece_root> found;
    for (Eigen::Index i = 0; i < lambda.size(); ++i) {
        const double re = lambda[i].real(), im = lambda[i].imag();
        bool real_root = std::abs(im) <= tol;
        if constexpr (is_complex_v<T>)
            real_root = real_root || std::abs(im) * std::abs(clenshaw_at(slope, lambda[i])) <= noise;
        const double slack = std::max(tol, std::abs(im));
        if (real_root && re >= -1.0 - slack && re <= 1.0 + slack)
            found.push_back({re, slack});
    }
    return found;
}

/// The roots of the pieces, from start to end, in x. A root within rounding
/// of the edge that two neighbouring pieces share is seen by both: the copies
/// of the second piece are dropped, as many as the first piece has there (a
/// double root on the edge is listed twice, as inside a piece).
template <class X>
struct piece_roots {
    std::vector<X> x;
    std::size_t at_shared_edge = 0; // roots of the last piece within rounding of its right edge

    /// Adds the roots of the piece [a, b] (in x); s < -1 and s > 1 are clamped
    /// to a and b exactly, s in [-1, 1] mapped as ((s + 1) 0.5) (b - a) + a (the
    /// published rounding of the roots; detail::from_reference places points
    /// with the division last).
    void add(const std::vector<piece_root> &found, X a, X b) {
        std::size_t copies = at_shared_edge;
        at_shared_edge = 0;
        for (const piece_root &r : found) {
            if (r.s <= -1.0 + r.slack && copies > 0) {
                --copies;
                continue;
            }
            if (r.s >= 1.0 - r.slack)
                ++at_shared_edge;
            x.push_back(r.s < -1.0 ? a : r.s > 1.0 ? b : ((r.s + 1) * 0.5) * (b - a) + a);
        }
    }

    /// A piece without roots between two others.
    void skip() { at_shared_edge = 0; }
};

/// The level of a plateau of rounding noise that ends c, 0 if there is none.
/// The tail is a plateau when the last quarter of c lies at most 1e-12 (a
/// hundred times the negligible level) below the largest coefficient and the
/// quarter before it is no more than four times larger: c has stopped
/// decaying. Such noise (from sampling, say) is spread over every coefficient,
/// and restricted to a piece it would need the whole length again, however
/// finely the series is split; coefficients up to four times the plateau's
/// top count as noise, which moves a simple root no more than the noise does.
template <class Vec>
double noise_level(const Vec &c) {
    const Eigen::Index quarter = c.size() / 4;
    const double last = largest_magnitude(c.tail(quarter));
    const double before = largest_magnitude(c.segment(c.size() - 2 * quarter, quarter));
    if (last > 100 * relative_tolerance * largest_magnitude(c) || before > 4.0 * last)
        return 0.0;
    return 4.0 * std::max(last, before);
}

/// The series c (on [-1, 1]) restricted to [a, b] and carried onto [-1, 1]:
/// c evaluated by Clenshaw's recurrence at the Chebyshev points of [a, b],
/// then transformed, and trimmed at `threshold`. The piece is first sampled
/// at `first` points (see subdivide); when fewer than eight trailing
/// coefficients are negligible there, at the parent's full length, which
/// represents it exactly. T_k needs at most about k / sqrt(2) coefficients
/// on a half (the half's angle turns t = cos(theta) at most that fast), so
/// the last eighth of the coefficients carries only the rounding of the
/// evaluation (Clenshaw's error grows like n^2 eps near +-1); four times
/// their largest becomes the threshold of this piece and of its own pieces,
/// without which a piece would stay as long as this noise reaches.
template <class T>
Vector<T> restrict_series(const Vector<T> &c, double a, double b, Eigen::Index first, double &threshold) {
    const Eigen::Index n = c.size();
    for (Eigen::Index m = std::min(n, first);; m = n) {
        const ColumnArray<double> t = second_kind_points(m, a, b);
        Vector<T> values(m);
        clenshaw(c.data(), n, -1.0, 1.0, t.data(), m, values.data());
        if (!all_finite(values))
            throw_not_finite();
        Vector<T> piece = chebyshev_coefficients(values);
        if (m == n)
            threshold = std::max(threshold, 4.0 * largest_magnitude(piece.tail(n / 8)));
        const Eigen::Index negligible = tail_length_below(piece, threshold);
        if (negligible >= resolved_tail || m == n) {
            piece.conservativeResize(m - negligible);
            return piece;
        }
    }
}

/// Recursive subdivision: the piece c of the series on [a, b] in x (c trimmed
/// at `threshold`) is solved when it is short enough, and split otherwise,
/// its left half first so that the roots come out from start to end.
/// `outer_left` and `outer_right` tell whether a and b are ends of the whole
/// interval.
template <class F, class X>
void subdivide(const typename F::Coefficients &c, X a, X b, bool outer_left, bool outer_right, double threshold,
               int depth, piece_roots<X> &out) {
    const Eigen::Index n = c.size();
    if (n < 2) {
        out.skip();
        return;
    }
    if (n <= subdivision_threshold) {
        out.add(colleague_eigenvalues(F(-1.0, 1.0, c)), a, b);
        return;
    }
    if (depth == subdivision_depth_limit)
        throw std::runtime_error("roots(): recursive subdivision did not shorten the series; "
                                 "trim() it or lower its order");
    // First sample count of a half: most of an oscillating series' content
    // needs half its length there, plus a margin. Where the Chebyshev
    // polynomials of the whole series crowd, at its ends, a series of full
    // bandwidth needs up to 1 / sqrt(2) of it; below the top level, where the
    // threshold already covers the evaluation's noise, 3/4 is tried there.
    const Eigen::Index inner = n / 2 + n / 16 + 8, outer = depth > 0 ? 3 * n / 4 + 8 : inner;
    const X middle = ((split_point + 1) * 0.5) * (b - a) + a;
    double left = threshold, right = threshold;
    subdivide<F>(restrict_series(c, -1.0, split_point, outer_left ? outer : inner, left), a, middle, outer_left, false,
                 left, depth + 1, out);
    subdivide<F>(restrict_series(c, split_point, 1.0, outer_right ? outer : inner, right), middle, b, false,
                 outer_right, right, depth + 1, out);
}

} // namespace serix::detail
