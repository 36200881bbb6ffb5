// L2 and H1 norms in coefficient space: the integral of f conj(f), formed as a
// product of series and integrated in closed form.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "arithmetic.hpp"
#include "calculus.hpp"

#include <cmath>

namespace serix {

template <class T, class X, class I>
double Function<T, X, I>::norm_L2() const {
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
