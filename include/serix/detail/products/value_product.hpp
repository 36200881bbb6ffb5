// Products of coefficient vectors: the direct double loop for small operands
// and, where its n m work exceeds the transforms of the product's length, the
// product in value space (sample both, multiply, transform back).
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../transform/chebyshev_transform.hpp"
#include "../tail.hpp"
#include "../interrupt.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

namespace serix::detail {

/// The values of c at the N + 1 Chebyshev points, a pending interrupt taken
/// after them. Given a mantissa (scaling.hpp), the transforms neither
/// overflow nor round in the subnormal range; the result is scaled back once,
/// so a tiny or huge product rounds as its exact value does.
template <class T>
Vector<T> values_at_points(const Vector<T> &c, Eigen::Index N) {
    Vector<T> values = chebyshev_values(c, N);
    check_interrupt();
    return values;
}

/// The values of c at the N + 1 Chebyshev points, computed from its mantissa
/// (scaling.hpp), and its binary exponent; the mantissa is released at once.
template <class T>
std::pair<Vector<T>, int> scaled_values_at_points(const Vector<T> &c, Eigen::Index N) {
    const scaled_vector<T> scaled(c);
    return {values_at_points(scaled.mantissa, N), scaled.exponent};
}

/// The values a_j b_j, formed in place of the operand whose type the product
/// has (the complex one, if either is).
template <class A, class B>
auto values_product(Vector<A> a, Vector<B> b) {
    if constexpr (is_complex_v<A> || !is_complex_v<B>) {
        for (Eigen::Index j = 0; j < a.size(); ++j)
            a[j] = a[j] * b[j];
        return a;
    } else {
        for (Eigen::Index j = 0; j < a.size(); ++j)
            b[j] = a[j] * b[j];
        return b;
    }
}

/// The product of the finite series a (n coefficients) and b (m) in value
/// space: both evaluated at N + 1 >= n + m - 1 Chebyshev points, where the
/// product of degree n + m - 2 is interpolated exactly, the values multiplied
/// and transformed back. Returned as the direct product returns it: n + m
/// entries, the last zero, untrimmed; the coefficients above n + m - 2, zero
/// up to rounding, are dropped. Each coefficient is within about
/// 2 eps ||a||_1 ||b||_1 of the exact one (the direct product: within
/// eps min(n, m) ||a||_1 ||b||_1). A square evaluates its operand once.
/// Each buffer is as long as the product (a megabyte at 65536 coefficients
/// each), so each is released as soon as it is used.
template <class R, class A, class B>
Vector<R> value_product(const Vector<A> &a, const Vector<B> &b) {
    const Eigen::Index length = a.size() + b.size();
    const Eigen::Index N = transform_points(length - 2);
    auto [c, exponent] = [&]() -> std::pair<Vector<R>, int> {
        auto [a_values, ea] = scaled_values_at_points(a, N);
        if constexpr (std::is_same_v<A, B>)
            if (&a == &b) {
                for (Eigen::Index j = 0; j <= N; ++j)
                    a_values[j] = a_values[j] * a_values[j];
                return {chebyshev_coefficients(std::move(a_values)), 2 * ea};
            }
        auto [b_values, eb] = scaled_values_at_points(b, N);
        return {chebyshev_coefficients(values_product(std::move(a_values), std::move(b_values))), ea + eb};
    }();
    c.conservativeResize(length);
    c[length - 1] = R(0);
    return times_power_of_two(std::move(c), exponent);
}

/// Clenshaw-Curtis weights w_j, with sum_j w_j g(t_j) the integral over
/// [-1, 1] of the interpolant of g at t_j = cos(j pi / N), j = 0 .. N: exact
/// for degree N. With the coefficients g_k = (2 s_k / N) sum_j h_j g(t_j)
/// cos(j k pi / N) of the transform (s_k, h_j = 1/2 at the ends, else 1) and
/// the integrals I_k = 2 / (1 - k^2) of T_k (even k; 0 for odd k),
/// w_j = (2 h_j / N) sum_k s_k I_k cos(j k pi / N): the values of a series.
/// They depend on N alone and are built once per length.
struct clenshaw_curtis_weights {
    explicit clenshaw_curtis_weights(Eigen::Index N) {
        Vector<double> d = Vector<double>::Zero(N + 1);
        for (Eigen::Index k = 0; k <= N; k += 2)
            d[k] = 2.0 / (1.0 - static_cast<double>(k) * static_cast<double>(k));
        d[0] = d[0] * 0.5;
        d[N] = d[N] * 0.5;
        weight = chebyshev_values(d, N) * (2.0 / static_cast<double>(N));
        weight[0] = weight[0] * 0.5;
        weight[N] = weight[N] * 0.5;
    }
    std::size_t size() const { return static_cast<std::size_t>(weight.size()); }
    Vector<double> weight;
};

/// The integral over [-1, 1] of |c|^2 (n >= 1 finite coefficients, scaled
/// by the caller so that the squares stay in range): Clenshaw-Curtis
/// quadrature at N + 1 >= 2n - 1 points, exact for the degree 2n - 2 of
/// |f|^2, on the squared moduli of the values. The weights are positive, so
/// the sum adds positive terms.
template <class T>
double squared_modulus_integral(const Vector<T> &c) {
    const Eigen::Index N = transform_points(2 * c.size() - 2);
    const Vector<T> values = values_at_points(c, N);
    const std::shared_ptr<const clenshaw_curtis_weights> weights = cached_plan<clenshaw_curtis_weights>(N);
    double sum = 0.0;
    for (Eigen::Index j = 0; j <= N; ++j) {
        double square;
        if constexpr (is_complex_v<T>)
            square = values[j].real() * values[j].real() + values[j].imag() * values[j].imag();
        else
            square = values[j] * values[j];
        sum += weights->weight[j] * square;
    }
    return sum;
}

/// The direct product costs n m pair updates, the value route the three
/// transforms of its length N, about mixed_radix_fft::cost(N); the value route
/// is taken when n m exceeds that cost times a factor measured per pairing
/// (thread CPU time, g++ -O3 on x86-64 without FMA, transforms' tables cached;
/// `bench/tuning_cases.py --only products` regenerates the table):
///
///   n x m        N      real: direct / value   mixed          complex
///   32 x 32      64      2.1 /  4.0 us      2.9 /  5.1     4.7 /  5.5
///   64 x 64      128     6.5 /  7.7         9.4 /  8.4    18.1 /  8.8
///   96 x 96      192    13.9 / 10.9        20.2 / 13.0    39.3 / 14.0
///   128 x 128    256    24.0 / 13.0        34.9 / 16.1    68.9 / 17.7
///   512 x 512    1024    365 / 51           537 / 78      1070 / 79
///   1024 x 1024  2048   1443 / 112         2151 / 159     4283 / 190
///   1024 x 32    1152   56.7 / 63.8                        135 / 91
///   1024 x 64    1152   97.8 / 63.9                        279 / 91
///   4096 x 64    4608    407 / 380                        1106 / 409
///   4096 x 128   4608    779 / 378                        2175 / 409
///
/// The routes break even where n m / cost(N) is about 0.9 for two real
/// operands, 0.8 for a real and a complex one and 0.4 for two complex ones
/// (a complex pair update costs three real ones, a complex transform barely
/// more than a packed real one).
template <class A, class B>
inline constexpr double value_route_factor = is_complex_v<A> &&is_complex_v<B>    ? 0.4
                                             : is_complex_v<A> || is_complex_v<B> ? 0.8
                                                                                  : 0.9;

/// The work of a value route whose transforms have N + 1 points, in pair updates.
template <class A, class B>
double value_route_work(Eigen::Index N) {
    return value_route_factor<A, B> * mixed_radix_fft::cost(N);
}

/// Below this many pair updates (a microsecond or so) the direct product or
/// integral always wins (the tables above: 32 x 32, 1024, is still direct),
/// and the search for a transform length is skipped.
inline constexpr double value_route_least_work = 1024.0;

/// A value-space integral of |f|^2 pays one of a product's three transforms.
inline constexpr double value_norm_transform_share = 1.0 / 3.0;

/// Whether the product of n by m coefficients is cheaper in value space.
template <class A, class B>
bool prefer_value_product(Eigen::Index n, Eigen::Index m) {
    const double direct = static_cast<double>(n) * static_cast<double>(m);
    return direct >= value_route_least_work && direct > value_route_work<A, B>(transform_points(n + m - 2));
}

/// Whether the integral of |f|^2 (n coefficients) is cheaper from the values:
/// the route pays one of a product's three transforms. Measured (thread CPU
/// time; the product f conj(f) with its integral / the values route;
/// `bench/tuning_cases.py --only norms`):
///
///   n       real             complex
///   24      1.7 /  1.8 us    4.4 /  2.1 us
///   32      2.8 /  2.0      10.8 /  2.5
///   64      8.2 /  3.5      19.0 /  3.8
///   128    20.8 /  5.6      37.7 /  7.4
///   1024    171 / 44.5       371 / 73.6
///   4096   1048 / 444       1728 / 306
template <class T>
bool prefer_value_norm(Eigen::Index n) {
    const double direct = static_cast<double>(n) * static_cast<double>(n);
    return direct >= value_route_least_work &&
           direct > value_norm_transform_share * value_route_work<T, T>(transform_points(2 * n - 2));
}

/// The untrimmed product (n + m entries, the last zero) by whichever route is
/// cheaper. Operands with an infinite or not-a-number coefficient keep the
/// direct product, where such a coefficient reaches only the entries it takes
/// part in (a transform would spread it over all of them); the direct product
/// is kept clear of spurious overflow (product_in_range), the value route
/// scales its operands itself.
template <class R, class A, class B>
Vector<R> product(const Vector<A> &a, const Vector<B> &b) {
    if (prefer_value_product<A, B>(a.size(), b.size()) && all_finite(a) && all_finite(b))
        return value_product<R>(a, b);
    return product_in_range<R>(a, b);
}

/// Coefficients of the product of a and b, trimmed at relative tolerance tol.
template <class T>
Vector<T> multiply(const Vector<T> &a, const Vector<T> &b, double tol) {
    Vector<T> r = product<T>(a, b);
    drop_tail(r, tol);
    return r;
}

} // namespace serix::detail
