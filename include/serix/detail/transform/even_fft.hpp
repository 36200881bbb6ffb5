// The spectrum of an even sequence, z_(n-m) = z_m, at about half the cost of
// a full transform, and with it the spectrum of the even extension of real
// samples: the cosine transform between values at Chebyshev points and
// coefficients.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "fft.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

namespace serix::detail {

/// The ways even_fft can take an odd length: decimation by its smallest
/// prime factor, or at a prime length (and 1) Rader's algorithm folded to half
/// length or the full complex transform, whichever is cheaper.
enum class even_fft_route { decimation, folded_rader, complex };

/// The route of length n, whose smallest prime factor is p (1 for n = 1,
/// as smallest_prime_factor gives it).
inline even_fft_route even_route(Eigen::Index n, Eigen::Index p) {
    if (p != n)
        return even_fft_route::decimation;
    return n > 3 && rader_fft<true>::cost(n) < complex_fft_cost(n) ? even_fft_route::folded_rader
                                                                   : even_fft_route::complex;
}

inline even_fft_route even_route(Eigen::Index n) {
    return even_route(n, smallest_prime_factor(n));
}

/// The terms of the decimation of even_fft for the outputs k .. k + lanes - 1
/// (k >= 1, all of them at most half = (n - 1) / 2), from S_r, with the roots
/// at `at` (r k mod n for each k): with w^(r k) = c - i s,
/// w^(r k) u + w^(-r k) v = c (u + v) - i s (u - v), real factors only; the
/// cosine terms are added to Z_k and the sine terms subtracted from Z_(n-k).
/// `plus` is k mod M, and for more than one lane 1 <= plus <= M - lanes, so
/// that the S_r(k) lie in order and the S_r(-k) = S_r(M - k mod M) in reverse.
template <class Lane>
SERIX_INLINE_INTO_EACH_VERSION void decimation_terms(const fft_complex *Sr, Eigen::Index M, Eigen::Index plus,
                                                     const fft_complex *root, const Eigen::Index *at, fft_complex *Z,
                                                     Eigen::Index n, Eigen::Index k) {
    SERIX_NO_CONTRACTION
    constexpr Eigen::Index last = lane_width<Lane> - 1;
    Lane u, v, w, c, s;
    load_lane<true>(u, Sr + plus, 1);
    load_lane<true>(v, Sr + (plus == 0 ? 0 : M - plus - last), 1);
    v = reversed(v);
    gather_lane(w, root, at);
    load_lane<true>(c, Z + k, 1);
    load_lane<true>(s, Z + n - k - last, 1);
    c = c + times_real_part(w, u + v);
    s = reversed(s) - times_imaginary_part(w, u - v);
    store_lane<true>(c, Z + k, 1);
    store_lane<true>(reversed(s), Z + n - k - last, 1);
}

/// The sums over r = 1 .. h of even_fft's decimation for k = 1 .. (n - 1) / 2,
/// r by r for all k (each k's terms in the same order). The k run in
/// stretches over which neither r k mod n nor k mod M wraps around, so that
/// the roots' indices and the S_r(k) step evenly: lanes of consecutive k
/// within a stretch, one k at a time where a stretch ends short of a lane
/// and where k mod M = 0.
template <int bytes>
struct decimation_sums {
    SERIX_INLINE_INTO_EACH_VERSION static void run(const fft_complex *S, Eigen::Index M, Eigen::Index h,
                                                   const fft_complex *root, Eigen::Index n, fft_complex *Z) {
        using Lane = complex_lane<bytes>;
        constexpr Eigen::Index width = lane_width<Lane>;
        const Eigen::Index half = n / 2;
        for (Eigen::Index r = 1; r <= h; ++r) {
            const fft_complex *const Sr = S + r * M;
            Eigen::Index k = 1, turn = r, plus = 1 % M; // turn = r k mod n, plus = k mod M
            Eigen::Index at[width];
            while (k <= half) {
                if (plus == 0) {
                    at[0] = turn;
                    decimation_terms<fft_complex>(Sr, M, 0, root, at, Z, n, k);
                    ++k;
                    turn = turn + r >= n ? turn + r - n : turn + r;
                    plus = 1 % M;
                    continue;
                }
                const Eigen::Index steps = std::min({(n - 1 - turn) / r + 1, M - plus, half - k + 1});
                Eigen::Index j = 0;
                for (; j + width <= steps && width > 1; j += width) {
                    for (Eigen::Index l = 0; l < width; ++l)
                        at[l] = turn + r * (j + l);
                    decimation_terms<Lane>(Sr, M, plus + j, root, at, Z, n, k + j);
                }
                for (; j < steps; ++j) {
                    at[0] = turn + r * j;
                    decimation_terms<fft_complex>(Sr, M, plus + j, root, at, Z, n, k + j);
                }
                k += steps;
                turn += r * steps;
                if (turn >= n)
                    turn -= n;
                plus += steps;
                if (plus == M)
                    plus = 0;
            }
        }
    }
};

/// Z (length n) = the transform of the even z of odd length n, with buffer
/// (2n entries) as scratch. Decimation in time by the smallest prime factor
/// p of n, M = n / p: the subsequences s_r(m) = z_(p m + r) have transforms
/// S_r of length M, and as z is even, s_0 is even and s_(p-r)(m) =
/// s_r(-m - 1), so S_(p-r)(k) = exp(2 pi i k / M) S_r(-k). With
/// w = exp(-2 pi i / n),
///   Z_k = S_0(k) + sum_(r = 1 .. (p-1)/2) (w^(r k) S_r(k) + w^(-r k) S_r(-k))
/// (arguments of S modulo M): one even transform of length M and (p - 1) / 2
/// full ones instead of p, and Z_(n-k) = Z_k. A prime length goes to Rader's
/// algorithm where that is cheaper.
inline void even_fft(const fft_complex *z, Eigen::Index n, fft_complex *Z, fft_complex *buffer) {
    const Eigen::Index p = smallest_prime_factor(n);
    switch (even_route(n, p)) {
    case even_fft_route::folded_rader:
        (*cached_plan<rader_fft<true>>(n))(z, Z, buffer);
        return;
    case even_fft_route::complex:
        complex_fft(z, n, Z);
        return;
    case even_fft_route::decimation:
        break;
    }
    const Eigen::Index M = n / p, h = p / 2;
    fft_complex *part = buffer, *S = buffer + M, *rest = S + (h + 1) * M; // (h + 2) M <= n, rest 2M
    for (Eigen::Index m = 0; m < M; ++m)
        part[m] = z[p * m];
    even_fft(part, M, S, rest);
    for (Eigen::Index r = 1; r <= h; ++r) {
        for (Eigen::Index m = 0; m < M; ++m)
            part[m] = z[p * m + r];
        complex_fft(part, M, S + r * M);
    }
    const std::shared_ptr<const unit_root_table> roots = cached_plan<unit_root_table>(n);
    const fft_complex *const root = roots->root.data();
    // The sums over r of w^(r k) S_r(k) + w^(-r k) S_r(-k): the cosine terms
    // in Z_k and the sine terms in Z_(n-k), k = 1 .. (n - 1) / 2, and those of
    // k = 0 apart.
    const Eigen::Index half = n / 2;
    fft_complex cosine0 = 0.0, sine0 = 0.0;
    for (Eigen::Index r = 1; r <= h; ++r) {
        const fft_complex u = S[r * M];
        cosine0 += root[0].real() * (u + u);
        sine0 -= root[0].imag() * (u - u);
    }
    std::fill(Z + 1, Z + n, fft_complex(0.0));
    kernel_version<decimation_sums, const fft_complex *, Eigen::Index, Eigen::Index, const fft_complex *, Eigen::Index,
                   fft_complex *>()(S, M, h, root, n, Z);
    const auto finish = [&](Eigen::Index plus, fft_complex cos_sum, fft_complex sin_sum) {
        const fft_complex turned = cos_sum + times_minus_i(sin_sum);
        return fft_complex(S[plus].real() + turned.real(), S[plus].imag() + turned.imag());
    };
    Z[0] = finish(0, cosine0, sine0);
    for (Eigen::Index k = 1, plus = 1 % M; k <= half; ++k, plus = plus + 1 == M ? 0 : plus + 1) {
        const fft_complex value = finish(plus, Z[k], Z[n - k]);
        Z[k] = value;
        Z[n - k] = value;
    }
}

/// The real parts of E_k + exp(-i pi k / N) O_k and E_k - exp(-i pi k / N) O_k
/// from a = Z_k, b = Z_(N-k) and w = exp(-i pi k / N), in real arithmetic:
/// E_k = ((a_r + b_r) / 2, (a_i - b_i) / 2) and O_k = ((a_i + b_i) / 2,
/// -(a_r - b_r) / 2). V is a double or a pack of them.
template <class V>
SERIX_INLINE_INTO_EACH_VERSION void even_odd_parts(const V &a_re, const V &a_im, const V &b_re, const V &b_im,
                                                   const V &w_re, const V &w_im, V &sum, V &difference) {
    SERIX_NO_CONTRACTION
    const V even = 0.5 * (a_re + b_re);
    const V odd_re = 0.5 * (a_im + b_im), odd_im = 0.5 * -(a_re - b_re);
    const V turned = w_re * odd_re - w_im * odd_im;
    sum = even + turned;
    difference = even - turned;
}

/// X_k = Re(E_k + exp(-i pi k / N) O_k), k = 0 .. N - 1, and X_N =
/// Re(E_0 - O_0), from Z (the transform of the packed samples) and the half
/// turn roots: the last step of even_extension_spectrum for even N, packs of
/// k side by side (Z_k and the roots split into real and imaginary parts,
/// Z_(N-k) read backwards).
template <int bytes>
struct even_odd_combination {
    SERIX_INLINE_INTO_EACH_VERSION static void run(const fft_complex *Z, const fft_complex *root, Eigen::Index N,
                                                   double *X) {
        double first, last, unused;
        scalar(Z, root, N, 0, first, last);
        Eigen::Index k = 1;
#if defined(__GNUC__)
        for (; k + lanes <= N; k += lanes) {
            P a_re, a_im, b_re, b_im, w_re, w_im;
            part<0, false>(Z + k, a_re);
            part<1, false>(Z + k, a_im);
            part<0, true>(Z + N - k - (lanes - 1), b_re);
            part<1, true>(Z + N - k - (lanes - 1), b_im);
            part<0, false>(root + k, w_re);
            part<1, false>(root + k, w_im);
            P sum, difference;
            even_odd_parts(a_re, a_im, b_re, b_im, w_re, w_im, sum, difference);
            std::memcpy(X + k, &sum, bytes);
        }
#endif
        for (; k < N; ++k)
            scalar(Z, root, N, k, X[k], unused);
        X[0] = first;
        X[N] = last;
    }

private:
    using P = pack<double, bytes>;
    static constexpr int lanes = bytes / sizeof(double);

    SERIX_INLINE_INTO_EACH_VERSION static void scalar(const fft_complex *Z, const fft_complex *root, Eigen::Index N,
                                                      Eigen::Index k, double &sum, double &difference) {
        const fft_complex a = Z[k], b = Z[k == 0 ? 0 : N - k], w = root[k];
        even_odd_parts(a.real(), a.imag(), b.real(), b.imag(), w.real(), w.imag(), sum, difference);
    }

#if defined(__GNUC__)
    /// The real (Part 0) or imaginary (Part 1) parts of the `lanes` complex
    /// numbers from z, in order or reversed.
    template <int Part, bool reversed>
    SERIX_INLINE_INTO_EACH_VERSION static void part(const fft_complex *z, P &out) {
        P low, high;
        std::memcpy(&low, z, bytes);
        std::memcpy(&high, z + lanes / 2, bytes);
        select<Part, reversed>(low, high, out, std::make_integer_sequence<int, lanes>{});
    }
    template <int Part, bool reversed, int... L>
    SERIX_INLINE_INTO_EACH_VERSION static void select(const P &low, const P &high, P &out,
                                                      std::integer_sequence<int, L...>) {
        out = __builtin_shufflevector(low, high, (2 * (reversed ? lanes - 1 - L : L) + Part)...);
    }
#endif
};

/// X_k = sum_(m < 2N) x_m exp(-i pi k m / N), k = 0 .. N, of the even
/// extension x_(2N - m) = x_m of the real x_0 .. x_N (N >= 1): the spectrum
/// of a real even sequence, real itself. X may be x: every x_m is read
/// before the first X_k is written.
inline void even_extension_spectrum(const double *x, Eigen::Index N, double *X) {
    const scratch packed(scratch_role::packed, N), spectrum(scratch_role::spectrum, N);
    fft_complex *z = packed.data(), *Z = spectrum.data();
    if (N % 2 == 1) {
        // Good's mapping, 2N = 2 N with N odd: the index m = (N p + 2 q) mod 2N
        // (p < 2, q < N) and k taken modulo 2 and modulo N give
        // exp(-2 pi i k m / 2N) = (-1)^(p k) exp(-2 pi i (k mod N) q / N), two
        // transforms of length N and one of length 2 with no turns between.
        // Both rows a_q = x_(2q), b_q = x_(N + 2q) (indices mod 2N) are real
        // and even in q, as x is, so their transforms A and B are real and one
        // even transform of a + i b yields both: X_k = A_(k mod N) + (-1)^k B_(k mod N).
        // For 2q < N the indices 2q and N + 2q are x_(2q) and x_(N - 2q), and
        // z is even: z_(N - q) = z_q.
        z[0] = fft_complex(x[0], x[N]);
        for (Eigen::Index q = 1; 2 * q < N; ++q) {
            const fft_complex pair(x[2 * q], x[N - 2 * q]);
            z[q] = pair;
            z[N - q] = pair;
        }
        const scratch parts(scratch_role::even_parts, 2 * N);
        even_fft(z, N, Z, parts.data());
        for (Eigen::Index k = 0; k < N; k += 2)
            X[k] = Z[k].real() + Z[k].imag();
        for (Eigen::Index k = 1; k < N; k += 2)
            X[k] = Z[k].real() - Z[k].imag();
        X[N] = Z[0].real() - Z[0].imag();
        return;
    }
    // Even N: the real sequence as N complex points z_m = x_(2m) + i x_(2m+1).
    // With Z = fft(z), the spectra of the even and odd samples are
    // E_k = (Z_k + conj Z_(N-k)) / 2 and O_k = (Z_k - conj Z_(N-k)) / 2i, and
    // X_k = E_k + exp(-i pi k / N) O_k, X_N = E_0 - O_0. The first half of z
    // is x_0 .. x_(N-1) as they lie; the second runs back through the mirror
    // image x_(2N - m) = x_m.
    std::memcpy(static_cast<void *>(z), x, sizeof(double) * static_cast<std::size_t>(N));
    for (Eigen::Index m = N / 2; m < N; ++m)
        z[m] = fft_complex(x[2 * N - 2 * m], x[2 * N - 2 * m - 1]);
    complex_fft_overwriting(z, N, Z);
    const std::shared_ptr<const half_turn_roots> roots = cached_plan<half_turn_roots>(N);
    kernel_version<even_odd_combination, const fft_complex *, const fft_complex *, Eigen::Index, double *>()(
        Z, roots->root.data(), N, X);
}

} // namespace serix::detail
