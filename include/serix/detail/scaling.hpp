// Exact rescaling by powers of two: an operation whose intermediate values
// would overflow (or whose small terms would underflow) runs on data divided
// by 2^e and its result is multiplied by 2^e again. Both scalings are exact
// in the normal range, so where nothing over- or underflows the result is
// the one of the unscaled operation, to the bit.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "magnitudes.hpp"
#include "types.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace serix::detail {

/// The binary exponent e of x, |x| = m 2^e with 1 <= m < 2; 0 for 0 and for
/// non-finite x, which no scaling can bring into range.
inline int binary_exponent(double x) {
    return x == 0.0 || !std::isfinite(x) ? 0 : std::ilogb(x);
}

/// The exponent to divide data by whose largest magnitude has binary exponent
/// e: 0 while |e| <= safe (the operation is accurate as it is, and stays
/// bit-identical), otherwise e, which brings the largest magnitude into [1, 2).
inline int rescaling_exponent(int e, int safe) {
    return std::abs(e) <= safe ? 0 : e;
}

/// The binary exponent of max |c_k|; 0 for an empty or zero c, 1 where an
/// entry is infinite (no scaling brings it into range), a not-a-number entry
/// passed over. The modulus of a complex entry with finite parts can overflow;
/// halved, it cannot.
template <class Vec>
int largest_exponent(const Vec &c) {
    const double largest = largest_magnitude(c);
    return std::isfinite(largest) ? binary_exponent(largest) : binary_exponent(largest_magnitude(c / 2.0)) + 1;
}

/// x times 2^e (both parts of a complex x), by ldexp.
template <class T>
T number_times_power_of_two(T x, int e) {
    if constexpr (is_complex_v<T>)
        return T(std::ldexp(x.real(), e), std::ldexp(x.imag(), e));
    else
        return std::ldexp(x, e);
}

/// c times 2^e, entry by entry. Where 2^e is itself a double (normal or
/// subnormal), a product by it is rounded once, as ldexp rounds, and gives
/// the same bits several times faster; beyond, ldexp.
template <class T>
Vector<T> times_power_of_two(Vector<T> c, int e) {
    if (e == 0)
        return c;
    if (e >= std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits &&
        e < std::numeric_limits<double>::max_exponent) {
        const double factor = std::ldexp(1.0, e);
        for (Eigen::Index k = 0; k < c.size(); ++k)
            c[k] = c[k] * factor;
        return c;
    }
    for (Eigen::Index k = 0; k < c.size(); ++k)
        c[k] = number_times_power_of_two(c[k], e);
    return c;
}

/// A vector as mantissa 2^exponent, the mantissa's largest magnitude in
/// [1, 2) (the exponent as largest_exponent gives it): the form in which an
/// operation whose values would over- or underflow is run, its result scaled
/// back once by value().
template <class T>
struct scaled_vector {
    explicit scaled_vector(Vector<T> c) : mantissa(std::move(c)), exponent(largest_exponent(mantissa)) {
        mantissa = times_power_of_two(std::move(mantissa), -exponent);
    }
    Vector<T> value() const { return times_power_of_two(mantissa, exponent); }

    /// value(), but a finite entry of at most `negligible` times the largest
    /// mantissa that overflows when scaled back is 0: it holds no more than
    /// the rounding of the work done on the mantissas (an exact zero among
    /// such entries), so it is not known to be large, and 0 is within that
    /// rounding where inf is not.
    Vector<T> value(double negligible) const {
        Vector<T> c = value();
        const double threshold = negligible * largest_magnitude(mantissa);
        for (Eigen::Index k = 0; k < c.size(); ++k) {
            const double m = std::abs(mantissa[k]);
            const bool overflowed = !std::isfinite(std::real(c[k])) || !std::isfinite(std::imag(c[k]));
            if (overflowed && std::isfinite(m) && m <= threshold)
                c[k] = T(0.0);
        }
        return c;
    }

    Vector<T> mantissa;
    int exponent;
};

} // namespace serix::detail
