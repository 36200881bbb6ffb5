// Values at the Chebyshev points of the second kind to Chebyshev coefficients
// and back: the discrete cosine transform, the spectrum of the even
// extension, and the choice of a cheap transform length.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../coefficients.hpp"
#include "even_fft.hpp"
#include "../reference_interval.hpp"
#include "../scaling.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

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

/// Samples whose largest magnitude has a binary exponent within +/- this are
/// transformed as they are: the transform's sums of 2N <= 2^32 terms cannot
/// overflow, and its rounding stays clear of the subnormal range.
inline constexpr int transform_safe_exponent = 960;

/// X_k = sum_(m < 2N) x_m exp(-i pi k m / N), k = 0 .. N, of the even
/// extension x_(2N - m) = x_m of x_0 .. x_N, N >= 1: the discrete cosine
/// transform of type I, both directions of which are this one up to scaling.
/// A complex x is transformed as its real and its imaginary part. Formed in
/// place of x, which the transform reads in full before it writes.
template <class T>
Vector<T> even_extension_spectrum(Vector<T> x) {
    const Eigen::Index N = x.size() - 1;
    if constexpr (is_complex_v<T>) {
        const Vector<double> re = even_extension_spectrum(Vector<double>(x.real()));
        const Vector<double> im = even_extension_spectrum(Vector<double>(x.imag()));
        for (Eigen::Index k = 0; k <= N; ++k)
            x[k] = T(re[k], im[k]);
    } else {
        even_extension_spectrum(x.data(), N, x.data());
    }
    return x;
}

/// x_k / d for k < count, in place, in packs: a division per entry (not a
/// product by 1 / d, which rounds differently), which the baseline's
/// two-wide divisions would make a tenth of a long transform's time.
template <int bytes>
struct quotients {
    SERIX_INLINE_INTO_EACH_VERSION static void run(double *x, Eigen::Index count, double d) {
        SERIX_NO_CONTRACTION
        for (Eigen::Index k = 0; k < count; ++k)
            x[k] = x[k] / d;
    }
};

/// Coefficients c_0 .. c_N of the interpolant of values v_j at t_j = cos(j pi / N),
/// j = 0 .. N (from t = 1 down to t = -1), N >= 1:
/// c_k = (1 / N) sum_j'' v_j cos(j k pi / N), the end terms and c_0, c_N halved,
/// from the transform of the even extension V_j = v_j, V_{2N-j} = v_j, formed
/// in place of the values (a caller done with them moves them in).
template <class T>
Vector<T> chebyshev_coefficients(Vector<T> values) {
    // Samples out of that range are transformed divided by 2^e, which brings
    // the largest into [1, 2), and the coefficients multiplied back.
    const int e = rescaling_exponent(largest_exponent(values), transform_safe_exponent);
    if (e != 0)
        return times_power_of_two(chebyshev_coefficients(times_power_of_two(std::move(values), -e)), e);

    const Eigen::Index N = values.size() - 1;
    Vector<T> coef = even_extension_spectrum(std::move(values));
    kernel_version<quotients, double *, Eigen::Index, double>()(
        reinterpret_cast<double *>(coef.data()), coef.size() * (is_complex_v<T> ? 2 : 1), static_cast<double>(N));
    coef[0] = coef[0] * 0.5;
    coef[N] = coef[N] * 0.5;
    return coef;
}

/// The inverse direction: values v_j = sum_k c_k cos(j k pi / N) of the series
/// c_0 .. c_{n-1} (n <= N + 1, missing ones zero) at t_j = cos(j pi / N),
/// j = 0 .. N, N >= 1: the transform of the even extension E_0 = c_0,
/// E_N = c_N, E_k = E_{2N-k} = c_k / 2, whose spectrum
/// F_j = sum_k E_k exp(-i pi j k / N) is v_j.
template <class T>
Vector<T> chebyshev_values(const Vector<T> &coef, Eigen::Index N) {
    const Eigen::Index n = coef.size();
    Vector<T> half = Vector<T>::Zero(N + 1);
    if (n > 0)
        half[0] = coef[0];
    for (Eigen::Index k = 1; k < std::min(n, N); ++k)
        half[k] = coef[k] * 0.5;
    if (n == N + 1)
        half[N] = coef[N];
    return even_extension_spectrum(std::move(half));
}

/// The smallest N >= needed (1 <= needed <= 2^62) whose transform is
/// cheapest among the lengths 2^a 3^b below 2 needed: a real transform of
/// length 2N costs one complex transform of length N. No step of the search
/// leaves the index range: 2 needed is never formed, and the next power of 3,
/// 3 three < 2 needed, is formed only once three < ceil(2 needed / 3) =
/// needed - floor(needed / 3) says it is below 2 needed.
inline Eigen::Index transform_points(Eigen::Index needed) {
    needed = std::max<Eigen::Index>(needed, 1);
    Eigen::Index best = 0;
    double best_cost = 0.0;
    for (Eigen::Index three = 1;; three *= 3) {
        Eigen::Index N = three;
        while (N < needed)
            N *= 2;
        const double cost = mixed_radix_fft::cost(N);
        if (best == 0 || cost < best_cost) {
            best = N;
            best_cost = cost;
        }
        if (three >= needed - needed / 3)
            return best;
    }
}

} // namespace serix::detail
