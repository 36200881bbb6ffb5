// Construction from samples: interpolation at the Chebyshev points of the
// second kind by a discrete cosine transform (the FFT of the even extension),
// with a fixed order or with the order doubled until the tail is negligible.
#pragma once

#include "record.hpp"
#include "../detail/chebyshev_transform.hpp"

#include <cmath>
#include <cstdint>
#include <string>

namespace serix {

namespace detail {
/// The transform length 2 * order must fit a signed 32-bit integer.
inline constexpr int max_sampling_order = std::numeric_limits<std::int32_t>::max() / 2;
} // namespace detail

template <class T, class X, class I>
Function<T, X, I>::Function(const Sampler &f, X start, X end, int order) : start(start), end(end) {
    if (order >= 0) {
        if (order > detail::max_sampling_order)
            throw std::invalid_argument(
                "order must be at most " + std::to_string(detail::max_sampling_order) +
                " (the transform length 2*order must fit a 32-bit integer), got " +
                std::to_string(order));
        interpolate(f, order + 1, start, end);
        return;
    }
    // Automatic order: 16, 32, ..., 8192 samples until at least eight trailing
    // coefficients are negligible; the last attempt stands either way.
    for (int p = 4; p <= 13; ++p) {
        const int n = static_cast<int>(std::pow(2.0, p));
        interpolate(f, n, start, end);
        if (tail_length() > 7)
            break;
    }
    trim();
}

template <class T, class X, class I>
void Function<T, X, I>::interpolate(Sampler f, int n, X start, X end) {
    if (n < 1)
        throw std::invalid_argument("interpolation needs at least one point, got " +
                                    std::to_string(n));
    const auto check_length = [n](const ColumnArray<T> &values) {
        if (values.size() != n)
            throw std::invalid_argument(
                "the sampled function must return one value per point: expected " +
                std::to_string(n) + " values, got " + std::to_string(values.size()));
    };
    if (n == 1) {
        ColumnArray<X> midpoint(1);
        midpoint[0] = ((0 + 1.0) * (end - start)) / 2.0 + start;
        ColumnArray<T> values = f(std::move(midpoint));
        check_length(values);
        coef = values.matrix();
        return;
    }

    ColumnArray<X> points = detail::second_kind_points(n, start, end);
    ColumnArray<T> values = f(std::move(points));
    check_length(values);

    coef = detail::chebyshev_coefficients(Vector<T>(values.matrix()));
}

} // namespace serix
