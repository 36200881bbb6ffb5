// Clenshaw's recurrence over many points, compiled for each instruction set
// the processor may offer and chosen once per process, and at one complex point.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "vector_packs.hpp"
#include "reference_interval.hpp"
#include "scaling.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace serix::detail {

/// Packs of points carried through the recurrence together. A step is a
/// product, a difference and a sum, each waiting for the one before; the
/// other packs' steps fill that latency. Their b_{k+1}, b_{k+2} stay in
/// registers as far as the set has them, so each point is loaded and stored
/// once, however long the series. Twelve packs fill the latency of the chain
/// on the processors measured, six do not: point-coefficients per ns at
/// n >= 64, m = 1e6, 6 / 12 packs: Zen 2 baseline 3.5 / 5.1, AVX2 7.1 / 8.4;
/// Ice Lake baseline 2.8 / 4.1, AVX2 6.0 / 7.8, AVX-512 10.4 / 14.1. On Zen 3
/// at n = 512 with 6, 8, 10, 12, 16, 20 packs: baseline 4.0, 4.8, 5.5, 5.8,
/// 5.7, 4.3; AVX2 7.8, 7.1, 8.6, 9.2, 9.3, 8.8 (past twelve, AVX2's sixteen
/// registers spill more than the extra packs hide). The same count holds for
/// every set, so the kernels share it.
inline constexpr int interleaved_packs = 12;

/// Below this many coefficients the recurrence is too short for the
/// latency to matter and the twelve packs' setup and spills cost more
/// (Zen 2, AVX2, n = 8: 5.5 with six packs, 5.0 with twelve): such series,
/// and the last points of every series, run in groups of `short_packs`.
inline constexpr Eigen::Index long_series = 16;
inline constexpr int short_packs = 6;

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the first stores into b1 for reads of it when it splits the
// arrays of AVX2 packs into registers, and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
/// The series at `count` packs of points x, for
/// n >= 2 coefficients with `parts` real components interleaved in c and out
/// (2 for a complex series: a real factor times a complex number scales both
/// parts, so the real recurrence runs on each). With t the point on [-1, 1]
/// and u = 2 t: b_k = ((u b_{k+1}) - b_{k+2}) + c_k down to k = 1, two steps per
/// pass, and the value (t b_1 - b_2) + c_0; for n = 2 the value t c_1 + c_0.
template <class P, int count, Eigen::Index parts, class R>
SERIX_INLINE_INTO_EACH_VERSION void clenshaw_packs(const R *c, Eigen::Index n, R start, R length, const R *x, R *out) {
    SERIX_NO_CONTRACTION
    constexpr int lanes = sizeof(P) / sizeof(R);
    R mapped[count * lanes];
    for (int i = 0; i < count * lanes; ++i)
        mapped[i] = to_reference(x[i], start, length);
    P t[count], u[count];
    std::memcpy(t, mapped, sizeof t);
    SERIX_UNROLL
    for (int j = 0; j < count; ++j)
        u[j] = R(2) * t[j];
    for (Eigen::Index part = 0; part < parts; ++part) {
        const R *cp = c + part;
        P value[count];
        if (n == 2) {
            SERIX_UNROLL
            for (int j = 0; j < count; ++j)
                value[j] = t[j] * cp[parts] + cp[0];
        } else {
            // v - P{} puts v in every lane: v - 0 is v exactly, -0 and NaN included.
            const P last = cp[(n - 1) * parts] - P{};
            P b1[count], b2[count]; // b_{k+1} and b_{k+2}
            SERIX_UNROLL
            for (int j = 0; j < count; ++j) {
                b1[j] = last;
                b2[j] = P{};
            }
            Eigen::Index k = n - 2;
            for (; k >= 2; k -= 2) {
                const R ck = cp[k * parts], ck1 = cp[(k - 1) * parts];
                SERIX_UNROLL
                for (int j = 0; j < count; ++j) {
                    const P bk = ((u[j] * b1[j]) - b2[j]) + ck;
                    b2[j] = bk;
                    b1[j] = ((u[j] * bk) - b1[j]) + ck1;
                }
            }
            // With k = 1 left, b_1 is one step away.
            if (k == 1) {
                SERIX_UNROLL
                for (int j = 0; j < count; ++j) {
                    const P bk = ((u[j] * b1[j]) - b2[j]) + cp[parts];
                    b2[j] = b1[j];
                    b1[j] = bk;
                }
            }
            SERIX_UNROLL
            for (int j = 0; j < count; ++j)
                value[j] = (t[j] * b1[j] - b2[j]) + cp[0];
        }
        R lane_values[count * lanes];
        std::memcpy(lane_values, value, sizeof value);
        for (int i = 0; i < count * lanes; ++i)
            out[i * parts + part] = lane_values[i];
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// out = the series at m points for n >= 2: interleaved_packs packs of
/// `bytes` at a time for long series, then groups of short_packs. The last
/// points, fewer than a short group, are evaluated as a group of half or all
/// of short_packs padded with zeros, whose lanes run side by side: single
/// packs one after another would each wait out the latency of every step
/// (three times as long for 10 points and n = 4096), and a padded group of
/// twelve would compute up to eleven packs of padding. Each point's
/// arithmetic is the same in every group.
template <int bytes, Eigen::Index parts, class R>
SERIX_INLINE_INTO_EACH_VERSION void clenshaw_points(const R *c, Eigen::Index n, R start, R end, const R *x,
                                                    Eigen::Index m, R *out) {
    using P = pack<R, bytes>;
    constexpr Eigen::Index lanes = sizeof(P) / sizeof(R);
    constexpr Eigen::Index wide = interleaved_packs * lanes, group = short_packs * lanes, narrow = group / 2;
    const R length = end - start;
    Eigen::Index i = 0;
    if (n >= long_series)
        for (; i + wide <= m; i += wide)
            clenshaw_packs<P, interleaved_packs, parts>(c, n, start, length, x + i, out + i * parts);
    for (; i + group <= m; i += group)
        clenshaw_packs<P, short_packs, parts>(c, n, start, length, x + i, out + i * parts);
    if (i < m) {
        R padded_x[group] = {}, padded_out[group * parts];
        std::copy(x + i, x + m, padded_x);
        if (m - i <= narrow)
            clenshaw_packs<P, short_packs / 2, parts>(c, n, start, length, padded_x, padded_out);
        else
            clenshaw_packs<P, short_packs, parts>(c, n, start, length, padded_x, padded_out);
        std::copy(padded_out, padded_out + (m - i) * parts, out + i * parts);
    }
}

/// clenshaw_points as a kernel compiled for each instruction set.
template <Eigen::Index parts, class R>
struct clenshaw_versions {
    template <int bytes>
    struct kernel {
        SERIX_INLINE_INTO_EACH_VERSION static void run(const R *c, Eigen::Index n, R start, R end, const R *x,
                                                       Eigen::Index m, R *out) {
            clenshaw_points<bytes, parts>(c, n, start, end, x, m, out);
        }
    };
};

/// out[i] = sum_k c[k] T_k(t_i), t_i = ((x_i - start) / (end - start)) * 2 - 1.
/// The points are processed in groups; the arithmetic of each point is the
/// plain recurrence b = ((2 t) b1 - b2) + c_k, the same whatever the blocking
/// and whatever the instruction set. Coefficients near the top of the range,
/// whose sums could overflow although the values do not, are scaled first.
template <class T, class X>
void clenshaw(const T *c, Eigen::Index n, X start, X end, const X *x, Eigen::Index m, T *out) {
    if (n == 0) {
        std::fill(out, out + m, T(0));
        return;
    }
    if (n == 1) {
        std::fill(out, out + m, c[0]);
        return;
    }
    using R = typename Eigen::NumTraits<T>::Real;
    static_assert(std::is_same_v<R, X>, "points and coefficients share one real type");
    constexpr Eigen::Index parts = Eigen::NumTraits<T>::IsComplex ? 2 : 1;
    // std::complex<R> is laid out as an array of its two parts.
    const R *a = reinterpret_cast<const R *>(c);
    R *values = reinterpret_cast<R *>(out);
    const auto kernel = kernel_version<clenshaw_versions<parts, R>::template kernel, const R *, Eigen::Index, R, R,
                                       const R *, Eigen::Index, R *>();
    // For |t| <= 1, |b_k| <= sum_{j>=k} (j - k + 1) |c_j| <= a n (n + 1) / 2
    // (|U_j| <= j + 1) and |2 t b_k| twice that, for parts of size at most a:
    // with a < 2^(1024 - s), 2^s > 2 n^2, nothing can overflow. The test reads
    // the binary exponent in the high 32 bits of each part (sign masked), a
    // pass of 32-bit integer comparisons that vectorises on every instruction
    // set, NaN and infinity counting as large; at or above that exponent the
    // parts are scaled into [1, 2) by a power of two and the values scaled
    // back, both exact.
    static_assert(std::is_same_v<R, double>, "the exponent test reads IEEE doubles");
    const int s = std::ilogb(R(2) * R(n) * R(n)) + 1;
    const std::int32_t limit = static_cast<std::int32_t>(1024 - s + 1023) << 20;
    std::int32_t large = 0;
    for (Eigen::Index i = 0; i < n * parts; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, a + i, sizeof bits);
        large |= static_cast<std::int32_t>((bits >> 32) & 0x7fffffffU) >= limit;
    }
    // binary_exponent is 0 for an infinite largest part, which has no scale,
    // and for parts that are zero but for a not-a-number one (which the test
    // counts as large and the largest magnitude passes over): they run as
    // they are.
    const int e = large ? binary_exponent(largest_magnitude(Eigen::Map<const Vector<R>>(a, n * parts))) : 0;
    if (e == 0) {
        kernel(a, n, start, end, x, m, values);
        return;
    }
    std::vector<R> scaled(static_cast<std::size_t>(n * parts));
    for (Eigen::Index i = 0; i < n * parts; ++i)
        scaled[static_cast<std::size_t>(i)] = std::ldexp(a[i], -e);
    kernel(scaled.data(), n, start, end, x, m, values);
    for (Eigen::Index i = 0; i < m * parts; ++i)
        values[i] = std::ldexp(values[i], e);
}

/// sum_k c[k] T_k(z) at one complex point z, by Clenshaw's recurrence.
template <class Vec>
std::complex<double> clenshaw_at(const Vec &c, std::complex<double> z) {
    std::complex<double> b1 = 0.0, b2 = 0.0;
    for (Eigen::Index k = c.size() - 1; k >= 1; --k) {
        const std::complex<double> b = (2.0 * z) * b1 - b2 + std::complex<double>(c[k]);
        b2 = b1;
        b1 = b;
    }
    return c.size() == 0 ? 0.0 : z * b1 - b2 + std::complex<double>(c[0]);
}

} // namespace serix::detail
