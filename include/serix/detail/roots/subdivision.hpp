// The pieces of root finding: the real eigenvalues of one balanced colleague
// matrix, and the recursive subdivision (Boyd) that splits a long series into
// pieces short enough for one eigenproblem each, re-interpolated from it.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "balance.hpp"
#include "colleague.hpp"
#include "eigenvalues.hpp"
#include "../transform/chebyshev_transform.hpp"
#include "../clenshaw.hpp"
#include "../coefficients.hpp"
#include "../magnitudes.hpp"
#include "../tail.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace serix::detail {

/// Series of at most this many coefficients (exactly-zero trailing ones not
/// counted) are solved by one eigenproblem; longer ones are subdivided. Below
/// it the O(n^3) eigenproblem is cheaper than the transforms of two halves.
inline constexpr Eigen::Index subdivision_threshold = 64;

/// Inside a subdivision, pieces are split down to this length: a piece's
/// eigenproblem costs O(m^3), its share of the transforms of one more level
/// O(m log m). Timed on random series of 4096 coefficients (load 1.5 on two
/// cores, best of three, real / complex, seconds; `bench/tuning_cases.py
/// --only pieces`): pieces of 16: 0.217 / 0.314, 24: 0.169 / 0.249,
/// 32: 0.162 / 0.234, 48: 0.184 / 0.255, 64: 0.211 / 0.285.
inline constexpr Eigen::Index piece_length = 32;

/// Where a piece [-1, 1] may be split, in the order tried: slightly left of
/// its centre and no simple fraction, so that the centre of a symmetric
/// function (often a root) or a root at a round number lies inside a piece;
/// then points a few hundredths either side, for a function that vanishes
/// (or nearly) at the first.
inline constexpr double split_candidates[] = {-0.004849834917525, 0.018463307245101,  -0.029127510832218,
                                              0.040618443105707,  -0.052372971188359, 0.063948716220413,
                                              -0.075117029652231, 0.086790521834497};

/// A piece is split only where |f| exceeds this many times the uncertainty of
/// its values (piece_uncertainty): a root there lies that many times its own
/// error away from the split, so exactly one of the two halves sees it inside.
inline constexpr double split_margin = 64.0;

/// A piece's length shrinks by about 1/sqrt(2) or more per split (see
/// restrict_series), so series of any length end within a few tens of levels.
/// A piece that rounding keeps from shrinking is solved whole at this depth.
inline constexpr int subdivision_depth_limit = 64;

/// An eigenvalue counts as real when |Im lambda| <= this times
/// max(1, ||B||_F) of the balanced colleague matrix B: the backward error of
/// the QR algorithm, a small multiple of eps ||B||, with a margin.
inline constexpr double imaginary_tolerance = 1e-14;

/// A root at an end of the interval comes out of the solver displaced by its
/// error, value uncertainty / |f'|, as often outside as inside; an eigenvalue
/// this many times that error beyond the end is the end point.
inline constexpr double end_slack_factor = 8.0;

/// ... but never farther out than this, the displacement of a double root by
/// rounding: where f' vanishes at the end the error above has no bound.
inline const double end_slack_limit = std::sqrt(std::numeric_limits<double>::epsilon());

[[noreturn]] inline void throw_not_finite() {
    throw std::invalid_argument("roots(): the series has non-finite coefficients (or values that overflow); "
                                "trim() the series first or check how it was made");
}

/// How far the values of a piece c, trimmed at `threshold`, may be from the
/// series it stands for: the backward error of its eigenproblem and of its
/// evaluation (n eps ||c||_1) and the coefficients dropped at the threshold.
template <class Vec>
double piece_uncertainty(const Vec &c, double threshold) {
    const double n = static_cast<double>(c.size());
    return n * (std::numeric_limits<double>::epsilon() * l1_norm(c) + threshold);
}

/// |f'(t)| of sum c_k T_k at t = +-1: T_k'(1) = k^2, T_k'(-1) = (-1)^(k+1) k^2.
template <class Vec>
double slope_at_end(const Vec &c, bool right) {
    using T = typename Vec::Scalar;
    T sum = T(0);
    for (Eigen::Index k = 1; k < c.size(); ++k) {
        const double w = static_cast<double>(k) * static_cast<double>(k);
        sum += (right || k % 2 == 1 ? w : -w) * c[k];
    }
    return std::abs(sum);
}

/// Which ends of a piece are ends of the whole interval. Only there may a
/// root lie on the edge: splits are placed where the function is not small.
struct outer_ends {
    bool left;
    bool right;
};

/// The real parts of the real eigenvalues, in the solver's order, of the
/// balanced colleague matrix of the piece c (on [-1, 1], last coefficient
/// non-zero, at least two coefficients) that lie in [-1, 1] or, beyond an outer end,
/// within the error of a root at the end. `uncertainty` is that of its values
/// (piece_uncertainty). Returns false, with no roots, when the matrix is not
/// finite or the solver does not converge.
template <class T>
bool colleague_roots(const Vector<T> &c, double uncertainty, outer_ends ends, std::vector<double> &found) {
    const Eigen::Index n = c.size();
    const Matrix<T> M = colleague_matrix(c);
    Matrix<T> B = M;
    if (!all_finite(M) || !balance(B))
        return false;
    // The tolerance on the imaginary part is taken from the balanced matrix: the
    // unbalanced norm grows like 1 / |c_{n-1}| and would admit spurious roots.
    const double tol = std::max(1.0, frobenius_norm(B)) * imaginary_tolerance;

    Vector<std::complex<double>> lambda;
    if (!colleague_eigenvalues(B, lambda))
        return false;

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
        slope = derivative_coefficients(c, 2.0); // 4 / L on [-1, 1]
        noise = 4.0 * n * std::numeric_limits<double>::epsilon() * l1_norm(c);
    }

    // Beyond an outer end, an eigenvalue is the end point when it lies within
    // the error of a root there: the rounding that the test allows on the
    // imaginary part, or the uncertainty of the values over the slope (the
    // root's condition). Splits are never roots, so inner edges allow nothing.
    // The slopes at the ends are taken once per piece, not per eigenvalue.
    const double left_by_condition = ends.left ? end_slack_factor * uncertainty / slope_at_end(c, false) : 0.0;
    const double right_by_condition = ends.right ? end_slack_factor * uncertainty / slope_at_end(c, true) : 0.0;
    const auto end_slack = [&](double by_condition, double im) {
        return std::min(end_slack_limit, std::max({tol, std::abs(im), by_condition}));
    };
    for (Eigen::Index i = 0; i < lambda.size(); ++i) {
        const double re = lambda[i].real(), im = lambda[i].imag();
        bool real_root = std::abs(im) <= tol;
        if constexpr (is_complex_v<T>)
            real_root = real_root || std::abs(im) * std::abs(clenshaw_at(slope, lambda[i])) <= noise;
        if (!real_root || !(re >= -1.0 - (ends.left ? end_slack(left_by_condition, im) : 0.0)) ||
            !(re <= 1.0 + (ends.right ? end_slack(right_by_condition, im) : 0.0)))
            continue;
        found.push_back(re);
    }
    return true;
}

/// Solves the piece c of the series on [a, b] in x by one eigenproblem and
/// appends its roots to `out`: s beyond an end is that end exactly, s in
/// [-1, 1] is mapped by root_from_reference (the published rounding of the
/// roots). Returns false, appending nothing, where colleague_roots does.
template <class T, class X>
bool solve_piece(const Vector<T> &c, X a, X b, double uncertainty, outer_ends ends, std::vector<X> &out) {
    std::vector<double> found;
    if (!colleague_roots(c, uncertainty, ends, found))
        return false;
    for (const double s : found)
        out.push_back(s < -1.0 ? a : s > 1.0 ? b : root_from_reference(s, a, b));
    return true;
}

/// The series c (on [-1, 1]) restricted to [a, b] and carried onto [-1, 1]:
/// c evaluated by Clenshaw's recurrence at the Chebyshev points of [a, b],
/// then transformed, and trimmed at `threshold`. The piece is first sampled
/// at `first` points (see subdivide); when fewer than eight trailing
/// coefficients are negligible there, at the parent's full length, which
/// represents it exactly. The evaluation and the transform leave a floor of
/// rounding, at most n eps ||c||_1 (measured: a few to a few hundred eps
/// ||c||_1 for n up to thousands); where the last eighth of the full-length
/// piece lies below that bound it is that floor, and four times it becomes
/// the threshold of this piece and its own pieces, without which a piece would
/// stay as long as the noise reaches. The bound keeps a piece whose last
/// eighth still carries the function (T_n, flat spectra) from being trimmed
/// at a fraction of its own signal.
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
        if (m == n) {
            const double rounding = n * std::numeric_limits<double>::epsilon() * l1_norm(c);
            threshold = std::max(threshold, restriction_floor(piece, rounding));
        }
        const Eigen::Index negligible = tail_length_below(piece, threshold);
        if (negligible >= resolved_tail || m == n) {
            piece.conservativeResize(m - negligible);
            return piece;
        }
    }
}

/// The first of split_candidates where |f| >= split_margin times the
/// uncertainty of the values; where none is (the function is below its own
/// noise around the centre), the one where |f| is largest.
template <class T>
double choose_split(const Vector<T> &c, double uncertainty) {
    double best = split_candidates[0], largest = -1.0;
    for (const double s : split_candidates) {
        const double value = std::abs(clenshaw_at(c, s));
        if (value >= split_margin * uncertainty)
            return s;
        if (value > largest) {
            largest = value;
            best = s;
        }
    }
    return best;
}

/// Recursive subdivision: the roots of the piece c of the series on [a, b] in
/// x (c trimmed at `threshold`), from a to b, appended to `out`. A piece of
/// at most `piece` coefficients (piece_length) is solved, a longer one split, its left
/// half first; a short piece whose eigenvalue solver gives up is split too.
template <class T, class X>
void subdivide(const Vector<T> &c, X a, X b, outer_ends ends, double threshold, int depth, Eigen::Index piece,
               std::vector<X> &out) {
    const Eigen::Index n = c.size();
    if (n < 2)
        return;
    const double uncertainty = piece_uncertainty(c, threshold);
    if (n <= piece || depth == subdivision_depth_limit) {
        if (solve_piece(c, a, b, uncertainty, ends, out))
            return;
        if (depth == subdivision_depth_limit)
            throw std::runtime_error("roots(): the eigenvalue solver did not converge on a piece of the series");
    }
    // First sample count of a half: most of an oscillating series' content
    // needs half its length there, plus a margin. Where the Chebyshev
    // polynomials of the whole series crowd, at its ends, a series of full
    // bandwidth needs up to 1 / sqrt(2) of it; below the top level, where the
    // threshold already covers the evaluation's noise, 3/4 is tried there.
    const Eigen::Index inner = n / 2 + n / 16 + 8, outer = depth > 0 ? 3 * n / 4 + 8 : inner;
    const double split = choose_split(c, uncertainty);
    const X middle = root_from_reference(split, a, b);
    double left = threshold, right = threshold;
    subdivide(restrict_series(c, -1.0, split, ends.left ? outer : inner, left), a, middle, {ends.left, false}, left,
              depth + 1, piece, out);
    subdivide(restrict_series(c, split, 1.0, ends.right ? outer : inner, right), middle, b, {false, ends.right}, right,
              depth + 1, piece, out);
}

/// One Newton step on each root x of the series c on [start, end] (not on
/// the pieces, which are trimmed): x - Re(conj(f') f) / |f'|^2, Gauss-Newton
/// for a real root of a real or complex f. It carries a root from the error of
/// its piece to the series' own (its evaluation's rounding over its slope).
/// Roots at the ends stay there; a step longer than sqrt(eps) times the
/// interval (a double root, a root in noise) or leaving it is not taken.
template <class T, class X>
void polish_roots(const Vector<T> &c, X start, X end, std::vector<X> &roots) {
    const Eigen::Index m = static_cast<Eigen::Index>(roots.size());
    const Vector<T> slope = derivative_coefficients(c, X(4.0 / (end - start)));
    Vector<T> value(m), derivative(m);
    clenshaw(c.data(), c.size(), start, end, roots.data(), m, value.data());
    clenshaw(slope.data(), slope.size(), start, end, roots.data(), m, derivative.data());
    const X low = std::min(start, end), high = std::max(start, end), longest = end_slack_limit * (high - low);
    for (Eigen::Index i = 0; i < m; ++i) {
        X &x = roots[static_cast<std::size_t>(i)];
        const double step = std::real(std::conj(derivative[i]) * value[i]) / std::norm(derivative[i]);
        if (x != start && x != end && std::abs(step) <= longest && x - step >= low && x - step <= high)
            x -= step;
    }
}

/// The real roots in [start, end] of the series with coefficients c (exactly
/// zero trailing ones removed, at least two, all finite), from start to end
/// piece by piece. `noise` is a level below which coefficients are not known
/// (0: nothing beyond the series' own rounding). Up to subdivision_threshold
/// coefficients the series is one eigenproblem as given; a longer one, or one
/// whose single eigenproblem fails (a negligible leading coefficient), is
/// trimmed at its tolerance and subdivided into pieces of at most `piece`
/// coefficients (another length than piece_length only where bench/ times
/// the choice), and its roots polished on the whole series.
template <class T, class X>
std::vector<X> real_roots(const Vector<T> &coef, X start, X end, double noise, Eigen::Index piece = piece_length) {
    // Scaled by a power of two into [1, 2) first: exact (subnormals are scaled
    // up exactly, and what a scaling down rounds is far below any tolerance),
    // so 2^k c has the roots of c, bit for bit, at every scale.
    const scaled_vector<T> s(coef);
    const Vector<T> &c = s.mantissa;
    std::vector<X> out;
    const outer_ends both{true, true};
    if (c.size() <= subdivision_threshold && solve_piece(c, start, end, piece_uncertainty(c, 0.0), both, out))
        return out;
    // Pieces where the function is small are not resolved down to their own
    // rounding: a coefficient of a piece is negligible against the whole
    // series' largest, or when it is no larger than the series' noise.
    const double threshold = std::max(relative_tolerance * largest_magnitude(c), std::ldexp(noise, -s.exponent));
    const Eigen::Index kept = c.size() - tail_length_below(c, threshold);
    subdivide(Vector<T>(c.head(kept)), start, end, both, threshold, 0, piece, out);
    polish_roots(c, start, end, out);
    return out;
}

} // namespace serix::detail
