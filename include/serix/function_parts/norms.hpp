// L2 and H1 norms: the integral of f conj(f), formed as a product of series and
// integrated in closed form, or for long series by Clenshaw-Curtis quadrature
// of the squared moduli of its values, exact for its degree
// (detail/value_product.hpp).
#pragma once

#include "arithmetic.hpp"
#include "calculus.hpp"

#include <cmath>

namespace serix {

template <class T, class X, class I>
double Function<T, X, I>::norm_L2() const {
    if (detail::prefer_value_norm<T>(coef.size()) && detail::all_finite(coef)) {
        // ||f|| = 2^e ||f 2^-e||: the squares neither overflow nor underflow.
        const int e = detail::binary_exponent(coef);
        return std::ldexp(std::sqrt(detail::squared_modulus_integral(coef, e) * ((end - start) * 0.5)), e);
    }
    const Function product = *this * conj();
    // f conj(f) is real: a complex series integrates its real part as a real
    // series (real divisions), not the real part of its complex integral.
    if constexpr (detail::is_complex_v<T>)
        return std::sqrt(product.real().integral());
    else
        return std::sqrt(product.integral());
}

template <class T, class X, class I>
double Function<T, X, I>::norm_H1(double alpha) const {
    const double a = norm_L2();
    const double b = derivative().norm_L2();
    return std::sqrt(((alpha * b) * b) + (a * a));
}

} // namespace serix
