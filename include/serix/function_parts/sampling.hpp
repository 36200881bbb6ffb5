// Construction from samples: interpolation at the Chebyshev points of the
// second kind by a discrete cosine transform (the FFT of the even extension),
// with a fixed order or with the order doubled until the tail is negligible
// and the series agrees with the callable at a few points off the grid.
#pragma once

#include "record.hpp"
#include "../detail/chebyshev_transform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

namespace serix {

namespace detail {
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
} // namespace detail

template <class T, class X, class I>
Function<T, X, I>::Function(const Sampler &f, X start, X end, int order) : start(start), end(end) {
    if (order >= 0) {
        if (order > detail::max_sampling_order)
            throw std::invalid_argument("order must be at most " + std::to_string(detail::max_sampling_order) +
                                        " (the transform length 2*order must fit a 32-bit integer), got " +
                                        std::to_string(order));
        interpolate(f, order + 1, start, end);
        return;
    }
    // Automatic order: 16, 32, ..., 8192 samples until the tail is resolved
    // and the series agrees with f off the grid; the last attempt stands
    // either way, so it is not tested off the grid.
    for (int p = detail::first_attempt_exponent; p <= detail::last_attempt_exponent; ++p) {
        const int n = static_cast<int>(std::pow(2.0, p));
        const double scale = interpolate(f, n, start, end);
        if (static_cast<Eigen::Index>(tail_length()) >= detail::resolved_tail &&
            (p == detail::last_attempt_exponent || detail::agrees_off_grid(*this, f, scale)))
            break;
    }
    trim();
}

template <class T, class X, class I>
double Function<T, X, I>::interpolate(Sampler f, int n, X start, X end) {
    if (n < 1)
        throw std::invalid_argument("interpolation needs at least one point, got " + std::to_string(n));
    if (n == 1) {
        ColumnArray<X> midpoint(1);
        midpoint[0] = detail::from_reference(0.0, start, end);
        ColumnArray<T> values = f(std::move(midpoint));
        detail::check_sample_count(values, n);
        coef = values.matrix();
        return detail::largest_magnitude(values);
    }

    ColumnArray<X> points = detail::second_kind_points(n, start, end);
    ColumnArray<T> values = f(std::move(points));
    detail::check_sample_count(values, n);

    coef = detail::chebyshev_coefficients(Vector<T>(values.matrix()));
    return detail::largest_magnitude(values);
}

} // namespace serix
