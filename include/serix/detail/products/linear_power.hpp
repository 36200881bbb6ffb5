// Large powers of a two-coefficient series a + b T_1 in one pass: the number
// of points comes from a bound on the decay of the power's coefficients, far
// below the degree k when the power is short (x^k keeps about 8 sqrt(k)), and
// the k-th powers of the values are taken in logarithms measured from the
// larger end value, which keeps them accurate where they matter.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "double_double.hpp"
#include "value_power.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <new>
#include <utility>

namespace serix::detail {

/// The binary exponent of the larger part of x.
template <class T>
int number_exponent(T x) {
    return binary_exponent(std::max(std::abs(std::real(x)), std::abs(std::imag(x))));
}

/// A double-double number mantissa 2^exponent kept in two parts, so that
/// powers far outside the range of double can be formed and scaled back at
/// the end. The exponent is an integer held as a double-double too: the
/// exponents of a k-th power grow like k, past 2^53 for the largest k, and
/// the sums and differences taken of them must stay exact (a power near one
/// whose mantissa lies just below a power of two has exponents near k and
/// -k that cancel).
template <class E>
struct scaled_number {
    E mantissa;
    double_double exponent;
};

/// An integer of up to 64 bits as a double-double, exactly: the bits above
/// the lowest 11 (at most 53 of them) in one part, the lowest 11 in the other.
template <class I>
double_double exact_integer(I k) {
    const I low = k & I(2047);
    return {static_cast<double>(k - low), static_cast<double>(low)};
}

/// x y with the mantissa brought back to magnitude about one (an exact scaling).
template <class E>
scaled_number<E> scaled_product(const scaled_number<E> &x, const scaled_number<E> &y) {
    const E product = x.mantissa * y.mantissa;
    const int e = number_exponent(rounded(product));
    return {times_power_of_two(product, -e), x.exponent + y.exponent + double_double{static_cast<double>(e), 0.0}};
}

/// log(1 + z): for a real z the logarithm of |1 + z| with whether 1 + z is
/// negative (the sign kept apart, so that its k-th power stays exact), for a
/// complex z the complex logarithm. log1p keeps the relative accuracy of a
/// small z, where k log(1 + z) is large and its error is multiplied by k.
template <class T>
auto log_one_plus(T z) {
    if constexpr (is_complex_v<T>) {
        const double x = z.real(), y = z.imag();
        if (std::abs(z) >= 0.5)
            return std::log(T(1.0) + z);
        return T(0.5 * std::log1p(x * (2.0 + x) + y * y), std::atan2(y, 1.0 + x));
    } else {
        const double log_modulus = std::abs(z) < 0.5 ? std::log1p(z) : std::log(std::abs(1.0 + z));
        return std::make_pair(log_modulus, 1.0 + z < 0.0);
    }
}

/// A finite series a + b T_1 prepared for a large power: scaled by
/// 2^-exponent so that its larger coefficient lies in [1, 2), and reflected
/// (x -> -x, b -> -b) when |p(-1)| > |p(1)|, so that the end x = 1 has the
/// larger modulus m = |near|. With x = cos(theta), the values are
///   p = near (1 + z),  z = -q sin^2(theta / 2),  q = 2 b / near,  near = a + b,
/// on the half theta <= pi / 2 and, by the same identity from x = -1,
///   p = far (1 + z'),  z' = (2 b / far) sin^2((pi - theta) / 2),  far = a - b,
/// on the other half.
template <class T>
struct linear_power_operand {
    explicit linear_power_operand(const Vector<T> &c) {
        const scaled_vector<T> s(c);
        exponent = s.exponent;
        a = s.mantissa[0];
        b = s.mantissa[1];
        // |a - b| > |a + b| decided exactly: |a - b|^2 - |a + b|^2 =
        // -4 Re(a conj(b)), the sign of a sum of two exact products. The
        // rounded sums can tie (|b| below an ulp of a) where the exact ones
        // differ, and far^k / near^k would then overflow for a large k.
        reflected = rounded(two_product(std::real(a), std::real(b)) + two_product(std::imag(a), std::imag(b))) < 0.0;
        if (reflected)
            b = -b;
        near_exact = exact_sum(a, b);
        far_exact = exact_sum(a, T(-b));
        near = rounded(near_exact);
        far = rounded(far_exact);
    }
    int exponent;
    T a, b, near, far;
    double_double_of<T> near_exact, far_exact; // a + b and a - b without rounding
    bool reflected;
};

/// Any delta gives a valid N (see linear_power_points); the grid decides only
/// how near N comes to its least. 2^-40 to 2^4 brackets the best delta (about
/// sqrt(80 / k) for x^k) for every k up to 2^62, at sixteen steps per octave
/// (delta within 4.4% of the best).
inline constexpr int delta_steps_per_octave = 16;
inline constexpr int delta_octaves = 44;
inline constexpr int smallest_delta_exponent = -40;

/// The rounding of M and m, in eps per factor of M^k.
inline constexpr double bound_rounding_margin = 8.0;

/// Past 2^62 points no storage could hold the values, nor an index count them.
inline constexpr int largest_points_exponent = 62;

/// The number of points N (a transform length) for which the aliasing of the
/// (N + 1)-point interpolant of p^k stays below half the trimming
/// level; 0 when no N below the degree k is found (or p is zero), where the
/// squarings are the shorter route. Past 2^62 points (and below k) the power
/// is as long as the bound on either route, and no storage holds it:
/// std::bad_alloc at once, before any squaring runs towards it.
///
/// If |p| <= M on the Bernstein ellipse E_rho (rho = e^delta > 1), the
/// coefficients of p^k obey |c_j| <= 2 M^k rho^-j. Coefficient j <= N of the
/// interpolant gathers c_(2lN -+ j), l >= 1, and these sum to at most
/// 2 M^k rho^-N / (1 - rho^-N) <= B = 4 M^k rho^-N once rho^N >= 2; the
/// dropped c_j, j > N, are below B too. With m = max |p| on [-1, 1] (at an
/// end: |p|^2 is convex in x), the coefficients above J, the least index with
/// 2 M^k rho^-J / (rho - 1) <= m^k / 2, sum to at most m^k / 2 <= max |p^k| / 2,
/// so max |c_j| >= m^k / (2 (J + 1)), and B <= tol max |c_j| / 2 holds for
///   N >= (k log(M / m) + log(4) + log(4 (J + 1) / tol)) / delta.
/// N is minimised over delta on a grid (any delta gives a valid N). M is
/// |a| + |b| cosh(delta) (the maximum for real a, b), for complex ones also
/// max(|a + b cosh|, |a - b cosh|) + |b| sinh(delta), from
/// z = cosh(delta) cos(phi) + i sinh(delta) sin(phi) on E_rho; a margin of
/// 8 eps per factor of M^k covers the rounding of M and m.
///
/// Measured on x^k (wall time on a loaded machine; kept lengths against the
/// exact cut, where in the flat tail of a long power a rounding of a few
/// percent of the trimming level moves the cut by many coefficients in
/// either route; error: largest over the coefficients, in eps, against the
/// exact binomial ones; by squarings / in one pass; `bench/tuning_cases.py
/// --only linear-powers` regenerates all but the errors):
///
///   k       N           kept (exact)                 seconds          error
///   1000    288         253 / 253       (253)                         1.6 / 1.6
///   10^5    3072        2539 / 2539     (2539)                        40 / 0.22
///   2^20    10368       8221 / 8221     (8223)       0.005 / 0.001    143 / 0.07
///   2^30    331776      263103 / 263103 (263109)     0.35 / 0.05
///   2^36    2654208     2105431 / 2105197 (2104877)  4.3 / 0.57
///   2^40    10616832    8420947 / 8421841 (8419509) 21.6-24.0 / 2.4-3.0
template <class T, class I>
Eigen::Index linear_power_points(const linear_power_operand<T> &p, I k, double tol) {
    const double m = std::abs(p.near);
    if (m == 0.0)
        return 0;
    const double degree = static_cast<double>(k);
    const double margin = bound_rounding_margin * std::numeric_limits<double>::epsilon();
    const double abs_a = std::abs(p.a), abs_b = std::abs(p.b);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= delta_octaves * delta_steps_per_octave; ++i) {
        const double delta =
            std::ldexp(std::exp2(i / static_cast<double>(delta_steps_per_octave)), smallest_delta_exponent);
        const double cosh = std::cosh(delta), sinh = std::sinh(delta);
        double M = abs_a + abs_b * cosh;
        if constexpr (is_complex_v<T>)
            M = std::min(M, std::max(std::abs(p.a + p.b * cosh), std::abs(p.a - p.b * cosh)) + abs_b * sinh);
        const double growth = degree * ((std::log(M) - std::log(m)) + margin); // log (M / m)^k
        const double J =
            std::min(degree, std::max(0.0, std::ceil((growth + std::log(4.0 / std::expm1(delta))) / delta)));
        const double N = (growth + std::log(4.0) + std::log(4.0 * (J + 1.0) / tol)) / delta;
        best = std::min(best, std::max(N, std::log(2.0) / delta));
    }
    if (!(best < degree))
        return 0;
    if (!(best < std::ldexp(1.0, largest_points_exponent)))
        throw std::bad_alloc();
    return transform_points(static_cast<Eigen::Index>(std::ceil(std::max(best, 1.0))));
}

/// Beyond 2^+-4096 every coefficient is infinite or zero whatever its
/// mantissa: exponents are clamped there before they become an int.
inline constexpr double saturating_exponent = 4096.0;

/// The squarings of a power keep their mantissas' exponent as an int, clamped
/// at this: past 2^+-2^20 every coefficient is infinite or zero whatever its
/// mantissa, and three such exponents add far from the int's range.
inline constexpr int squaring_saturating_exponent = 1 << 20;

/// x^k for k >= 1 in double-double, as mantissa and exponent: neither the
/// rounding of x nor that of the squarings grows k-fold.
template <class T, class I>
scaled_number<double_double_of<T>> exact_power(const double_double_of<T> &x, I k) {
    const int e = number_exponent(rounded(x));
    return power_by_squaring(
        scaled_number<double_double_of<T>>{times_power_of_two(x, -e), double_double{static_cast<double>(e), 0.0}}, k,
        scaled_product<double_double_of<T>>);
}

/// p^k from its values at the N + 1 Chebyshev points, N from
/// linear_power_points; trimmed at tol. The values are those of
/// (p / near)^k: exp(k log(1 + z)) on the near half and
/// (far / near)^k exp(k log(1 + z')) on the far one, at most one in modulus
/// and accurate to a few eps of that bound wherever they are not negligible:
/// z is formed from sin^2(theta / 2), not from a rounded cos(theta), and
/// k log(1 + z) carries the relative error of z, small where |1 + z|^k is
/// not; near^k and far^k are formed apart from the exact a + b and a - b.
/// A pending interrupt is taken between the stages.
template <class T, class I>
Vector<T> linear_power(const linear_power_operand<T> &p, I k, Eigen::Index N, double tol) {
    const T q = (2.0 * p.b) / p.near, q_far = p.far == T(0.0) ? T(0.0) : (2.0 * p.b) / p.far;
    // k rounded to a double (by at most 2^-54 of it, above 2^53) only
    // multiplies logarithms, a product that rounds by as much; the power of
    // two the result is scaled by takes k exactly (below).
    const double kd = static_cast<double>(k);
    const bool odd = (k & 1) != 0;
    const scaled_number<double_double_of<T>> near_power = exact_power<T>(p.near_exact, k);
    // (far / near)^k = ratio 2^e, zero where it underflows; |far| <= |near|.
    // Where it underflows, (1 + z')^k can overflow on the same points (their
    // product is at most one), and the far half's values are then formed as
    // ratio exp(k log(1 + z') + e log 2), without the zero factor.
    T far_factor(0.0), far_ratio(0.0);
    double far_scale_log = 0.0;
    if (p.far != T(0.0)) {
        const scaled_number<double_double_of<T>> far_power = exact_power<T>(p.far_exact, k);
        const double e = rounded(far_power.exponent - near_power.exponent);
        far_ratio = T(rounded(far_power.mantissa) / rounded(near_power.mantissa));
        far_factor = number_times_power_of_two(far_ratio, static_cast<int>(std::max(e, -saturating_exponent)));
        far_scale_log = e * std::log(2.0);
    }
    const bool far_underflows = p.far != T(0.0) && far_factor == T(0.0);
    const double log_far_factor =
        far_underflows ? std::log(std::abs(far_ratio)) + far_scale_log : std::log(std::abs(far_factor));

    // The value at point j and log |value| there. With far = 0 the far half
    // is (q sin^2)^k itself (near (1 - q) = far = 0).
    const double half_step = pi / (2.0 * static_cast<double>(N));
    const auto value = [&](Eigen::Index j) -> std::pair<T, double> {
        const bool near_half = 2 * j <= N;
        const double s = std::sin(static_cast<double>(near_half ? j : N - j) * half_step);
        const T z = near_half ? T(-q * (s * s)) : T(q_far * (s * s));
        const bool direct = !near_half && p.far == T(0.0);
        const T factor = near_half || direct ? T(1.0) : far_underflows ? far_ratio : far_factor;
        const double log_factor = near_half || direct ? 0.0 : log_far_factor;
        const double shift = near_half || direct || !far_underflows ? 0.0 : far_scale_log;
        if constexpr (is_complex_v<T>) {
            const T log_ratio = direct ? std::log(q * (s * s)) : log_one_plus(z);
            return {factor * std::exp(kd * log_ratio + shift), kd * log_ratio.real() + log_factor};
        } else {
            auto [log_modulus, negative] = log_one_plus(z);
            if (direct) {
                log_modulus = std::log(std::abs(q) * (s * s));
                negative = q < 0.0;
            }
            const double modulus = std::exp(kd * log_modulus + shift);
            return {factor * (negative && odd ? -modulus : modulus), kd * log_modulus + log_factor};
        }
    };
    // Each half is walked from its end inwards. |p|^2 is convex in x, so on
    // the points between one whose power underflows and the middle x = 0 the
    // power underflows too when it does at x = 0 (|p(0)| = |a|): the walk stops
    // there, leaving zeros, which for a large power is nearly every point.
    const double underflow = -746.0; // exp of less is zero
    const bool middle_underflows = kd * (std::log(std::abs(p.a)) - std::log(std::abs(p.near))) < underflow;
    Vector<T> values = Vector<T>::Zero(N + 1);
    const auto walk = [&](Eigen::Index from, Eigen::Index to, Eigen::Index step) {
        for (Eigen::Index j = from; j != to; j += step) {
            const auto [v, log_modulus] = value(j);
            values[j] = v;
            if (middle_underflows && log_modulus < underflow)
                return;
        }
    };
    walk(0, N / 2 + 1, 1);
    walk(N, N / 2, -1);
    check_interrupt();
    Vector<T> r = chebyshev_coefficients(std::move(values));
    check_interrupt();
    if (p.reflected)
        for (Eigen::Index j = 1; j <= N; j += 2)
            r[j] = -r[j];
    // k e is exact: two_product of the upper part of k (53 bits) and e (11
    // bits), and the lower part times e.
    const double_double k_exact = exact_integer(k);
    const double e = static_cast<double>(p.exponent);
    const double_double k_times_e = two_product(k_exact.hi, e) + double_double{k_exact.lo * e, 0.0};
    const double exponent =
        std::clamp(rounded(near_power.exponent + k_times_e), -saturating_exponent, saturating_exponent);
    r = times_power_of_two(Vector<T>(r * rounded(near_power.mantissa)), static_cast<int>(exponent));
    drop_tail(r, tol);
    return r;
}

} // namespace serix::detail
