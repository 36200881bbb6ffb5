// Values at the Chebyshev points of the second kind to Chebyshev coefficients:
// the discrete cosine transform, taken as the FFT of the even extension.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "fft.hpp"
#include "reference_interval.hpp"

#include <cmath>

namespace serix::detail {

/// The n >= 2 Chebyshev points of the second kind carried onto [start, end]:
/// x_j = ((cos(j pi / N) + 1) (end - start)) / 2 + start, j = 0 .. N = n - 1,
/// from end to start. Basis1D.points2 computes the same points with a step
/// rounded from extended precision, so the two may differ in the last place;
/// each keeps the rounding its results have always had.
inline ColumnArray<double> second_kind_points(Eigen::Index n, double start, double end) {
    const Eigen::Index N = n - 1;
    ColumnArray<double> points(n);
    for (Eigen::Index j = 0; j <= N; ++j) {
        const double theta = j == N ? pi : j * (pi / N);
        points[j] = from_reference(std::cos(theta), start, end);
    }
    return points;
}

/// Coefficients c_0 .. c_N of the interpolant of values v_j at t_j = cos(j pi / N),
/// j = 0 .. N (from t = 1 down to t = -1), N >= 1:
/// c_k = (1 / N) sum_j'' v_j cos(j k pi / N), the end terms and c_0, c_N halved,
/// from the transform of the even extension V_j = v_j, V_{2N-j} = v_j.
template <class T>
Vector<T> chebyshev_coefficients(const Vector<T> &values) {
    const Eigen::Index N = values.size() - 1;
    Vector<T> extended(2 * N);
    for (Eigen::Index j = 0; j <= N; ++j)
        extended[j] = values[j];
    for (Eigen::Index j = 1; j < N; ++j)
        extended[2 * N - j] = values[j];
    const Vector<std::complex<double>> spectrum = forward_fft(extended);

    Vector<T> coef(N + 1);
    for (Eigen::Index k = 0; k <= N; ++k) {
        if constexpr (is_complex_v<T>)
            coef[k] = spectrum[k] / static_cast<double>(N);
        else
            coef[k] = spectrum[k].real() / static_cast<double>(N);
    }
    coef[0] = coef[0] * 0.5;
    coef[N] = coef[N] * 0.5;
    return coef;
}

} // namespace serix::detail
