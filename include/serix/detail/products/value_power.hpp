// Integer powers in value space: the series sampled once at enough Chebyshev
// points for the whole power, each value raised to the power, one transform
// back; and the rule choosing it over repeated squaring of coefficients.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "value_product.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace serix::detail {

/// v^k for k >= 1 by binary powering from the lowest bit up, with the
/// product given (plain, or one that keeps an exponent apart).
template <class V, class I, class Multiply>
V power_by_squaring(V v, I k, Multiply multiply) {
    V result = v;
    bool started = false;
    for (V square = v;; square = multiply(square, square)) {
        if (k & 1) {
            result = started ? multiply(result, square) : square;
            started = true;
        }
        k >>= 1;
        if (k == 0)
            return result;
    }
}

/// v^n for n >= 2 in the order of a table of squares: s_0 = v, s_j =
/// square(s_(j-1)) up to the highest set bit d of n, then acc = s_d and, for
/// each further set bit j from d - 1 down, acc = multiply(acc, s_j), the
/// accumulated power on the left. The order of a series' power, whose
/// rounding it fixes; run with lengths and a counting product, it prices
/// that power (prefer_value_power). The number powers (power_by_squaring above,
/// power_of_value) keep their own order (lowest bit up, no table), to which
/// their results are bound.
template <class V, class I, class Square, class Multiply>
V power_from_squares(V v, I n, Square square, Multiply multiply) {
    const int d = highest_bit(n);
    std::vector<V> squares;
    squares.reserve(d + 1);
    squares.push_back(std::move(v));
    for (int j = 1; j <= d; ++j)
        squares.push_back(square(squares[j - 1]));
    V acc = squares[d];
    for (int j = d - 1; j >= 0; --j)
        if ((n >> j) & 1)
            acc = multiply(acc, squares[j]);
    return acc;
}

/// v^k for k >= 1 in plain products.
template <class T, class I>
T power_of_value(T v, I k) {
    return power_by_squaring(v, k, std::multiplies<T>());
}

/// c^k (k >= 2, n >= 2 finite coefficients) in one pass: the power has degree
/// D = k (n - 1), so N + 1 >= D + 1 values determine it; the coefficients
/// above D, zero up to rounding, are dropped and the rest trimmed at tol. The
/// values are those of c 2^-e, the result scaled back by 2^(k e).
template <class T, class I>
Vector<T> value_power(const Vector<T> &c, I k, double tol) {
    const Eigen::Index D = static_cast<Eigen::Index>(k) * (c.size() - 1);
    const Eigen::Index N = transform_points(D);
    const int e = largest_exponent(c) + 1; // c 2^-e at most 1 in magnitude, at least 1/2 at its largest
    Vector<T> values = values_at_points(times_power_of_two(c, -e), N);
    for (Eigen::Index j = 0; j <= N; ++j)
        values[j] = power_of_value(values[j], k);
    Vector<T> r = chebyshev_coefficients(std::move(values));
    r = times_power_of_two(Vector<T>(r.head(D + 1)), static_cast<int>(k) * e);
    drop_tail(r, tol);
    return r;
}

/// The largest degree and exponent taken in one pass. Above them repeated
/// squaring with trimmed products (in value space where large) is used: its
/// trimming keeps a short result short (x^k needs about 8 sqrt(k)
/// coefficients, not k), while a pass costs the full degree however much of
/// it is negligible (a two-coefficient series has a pass of its own at a
/// length bounded by that decay, linear_power.hpp). Beyond two coefficients
/// the values come from a transform whose rounding, a few eps of the largest
/// value, becomes k eps in the power at every point: spread over all
/// coefficients, it would lie above the trimming level of a long power, whose
/// largest coefficient is far below its largest value (about k^-1/2 of it for x^k).
/// With k <= 64 the values of c 2^-e (at most n <= 2^18 / k in magnitude,
/// and at least about 1/8 at their largest, since |c_j| <= 2 max |f|) keep
/// their k-th powers between 2^-192 and 2^768.
inline constexpr Eigen::Index max_value_power_degree = Eigen::Index(1) << 18;
inline constexpr int max_value_power_exponent = 64;

/// Powers whose squaring costs under this many pair updates (a few
/// microseconds, where the pass gains nothing) keep it.
inline constexpr double value_power_least_work = 8192.0;

/// A pass pays two of a product's three transforms (there and back).
inline constexpr double value_power_transform_share = 2.0 / 3.0;

/// Whether c^k (n coefficients) is cheaper in one pass than by repeated
/// squaring, the squaring's products counted at their untrimmed lengths by the
/// cheaper route each; the pass pays two of a product's three transforms.
/// Measured (thread CPU time, random coefficients, so nothing trims;
/// squaring / pass; `bench/tuning_cases.py --only powers`):
///
///   n      k = 2           k = 3           k = 7            k = 16
///   real
///   16     1.0 / 1.9 us    2.0 / 2.7       8.9 / 5.5        31.5 / 9.8
///   32     2.4 / 3.1       6.2 / 4.8      31.3 / 9.8         119 / 19.8
///   64     7.0 / 5.6      19.7 / 7.9       115 / 19.7        479 / 43
///   128   24.6 / 9.4      72.1 / 14.9      441 / 37.6       1913 / 83
///   1024  1446 / 79       4321 / 127     27821 / 439      126051 / 887
///   complex
///   8      1.0 / 1.6       2.1 / 2.0       7.5 / 4.6        22.3 / 7.4
///   16     2.1 / 2.4       4.8 / 3.8      25.6 / 8.2        89.3 / 16.1
///   32     6.0 / 4.6      16.8 / 6.3      90.6 / 15.9        357 / 32.3
///   128   72.9 / 16.1      216 / 25.0     1325 / 80.5       5727 / 137
template <class T, class I>
bool prefer_value_power(Eigen::Index n, I k) {
    if (n < 2 || k < 2 || k > static_cast<I>(max_value_power_exponent) ||
        k > static_cast<I>(max_value_power_degree / (n - 1)))
        return false;
    // The products of Function::pow at their untrimmed lengths, each priced
    // at the cheaper route.
    double squaring = 0.0;
    const auto counted_product = [&squaring](Eigen::Index a, Eigen::Index b) {
        const double direct = static_cast<double>(a) * static_cast<double>(b);
        squaring += prefer_value_product<T, T>(a, b) ? value_route_work<T, T>(transform_points(a + b - 2)) : direct;
        return a + b - 1;
    };
    power_from_squares(
        n, k, [&](Eigen::Index a) { return counted_product(a, a); }, counted_product);
    const Eigen::Index D = static_cast<Eigen::Index>(k) * (n - 1);
    return squaring >= value_power_least_work &&
           squaring > value_power_transform_share * value_route_work<T, T>(transform_points(D));
}

} // namespace serix::detail
