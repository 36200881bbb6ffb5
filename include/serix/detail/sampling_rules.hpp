// The rules of construction from samples: the largest order a transform can
// take, the attempts of the automatic order, the length a callable must
// return, the test off the sampling grid that catches aliasing, and the
// plateau of rounding noise cut from the end of a series.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "coefficients.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace serix::detail {

/// The transform length 2 * order must fit a signed 32-bit integer.
inline constexpr int max_sampling_order = std::numeric_limits<std::int32_t>::max() / 2;

/// The automatic order samples at 2^p points for p = 4, ..., 13: 16 points
/// resolve a polynomial of degree 7 at once, and 8192 bound the cost of a
/// function that never resolves (a kink, noise).
inline constexpr int first_attempt_exponent = 4;
inline constexpr int last_attempt_exponent = 13;

/// Where an accepted attempt is tested, as fractions of the interval: {k phi}
/// for k = 1, ..., 5 with phi = (sqrt(5) - 1) / 2, spread over the interval and
/// off the Chebyshev points of every attempt (in angle at least a hundredth of
/// the spacing pi / (2^p - 1) away).
inline constexpr double off_grid_fractions[] = {0.6180339887498949, 0.2360679774997898, 0.8541019662496847,
                                                0.4721359549995796, 0.09016994374947451};

/// How far the series may miss the callable at those points, relative to the
/// largest sample magnitude. Rounding noise that still passes the tail test
/// stays below about 1e-12 there (slow algebraic decay below 1e-11), so
/// resolved functions never reach it; an aliased component of relative size
/// above it does.
inline constexpr double off_grid_tolerance = 1e-9;

/// A series of a function whose energy is spread over many coefficients has
/// its largest coefficient at a few hundredths of the samples' size, so the
/// samples' rounding noise (about 2e-15 of their size, flat in k) lies above
/// the negligible level relative_tolerance * max |c_k| and trimming keeps it,
/// up to thousands of coefficients. A noise plateau is a trailing run of
/// coefficients all at most plateau_ceiling times the largest sample
/// magnitude (noise plateaus peak near 20 eps), at least plateau_min_length
/// long and a quarter of the series, and flat: the root mean square of its
/// first half at most plateau_flatness times that of its second half, where a
/// decaying tail would have fallen by more (a mean, not a maximum, so that
/// the last coefficients of the function's own decay at the plateau's start
/// do not count). The decay of a resolved function passes the ceiling within
/// a few coefficients, and its series is kept whole.
inline constexpr double plateau_ceiling = 64 * std::numeric_limits<double>::epsilon();
inline constexpr Eigen::Index plateau_min_length = 32;
inline constexpr double plateau_flatness = 2.0;

/// The length of the noise plateau that ends c, for samples of largest
/// magnitude scale; 0 when c does not end in one.
template <class Vec>
Eigen::Index noise_plateau_length(const Vec &c, double scale) {
    const Eigen::Index length = tail_length_below(c, plateau_ceiling * scale);
    if (length < std::max(plateau_min_length, c.size() / 4))
        return 0;
    const Eigen::Index half = length / 2;
    const double first_half = c.segment(c.size() - length, half).squaredNorm() / static_cast<double>(half);
    const double second_half = c.tail(length - half).squaredNorm() / static_cast<double>(length - half);
    return first_half <= (plateau_flatness * plateau_flatness) * second_half ? length : 0;
}

template <class T>
void check_sample_count(const ColumnArray<T> &values, Eigen::Index n) {
    if (values.size() != n)
        throw std::invalid_argument("the sampled function must return one value per point: expected " +
                                    std::to_string(n) + " values, got " + std::to_string(values.size()));
}

/// Whether the series reproduces f at the off-grid points within the tolerance
/// times scale. At the n points of an attempt T_m with m = 2k(n - 1) +/- j takes
/// the values of T_j, so a function can pass the tail test with the wrong
/// coefficients; between the points the two differ. A not-a-number difference
/// is no evidence of aliasing and passes.
template <class F>
bool agrees_off_grid(const F &series, const typename F::Sampler &f, double scale) {
    using X = typename F::Points::Scalar;
    constexpr Eigen::Index m = std::size(off_grid_fractions);
    typename F::Points points(m);
    for (Eigen::Index i = 0; i < m; ++i)
        points[i] = series.start + off_grid_fractions[i] * (series.end - series.start);
    // Evaluated first: the callable owns its argument and may overwrite it.
    const auto expected = series(points);
    const auto values = f(ColumnArray<X>(points.array()));
    check_sample_count(values, m);
    for (Eigen::Index i = 0; i < m; ++i)
        if (std::abs(values[i] - expected[i]) > off_grid_tolerance * scale)
            return false;
    return true;
}

} // namespace serix::detail
