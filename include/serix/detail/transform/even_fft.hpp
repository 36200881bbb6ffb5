// The spectrum of an even sequence, z_(n-m) = z_m, at about half the cost of
// a full transform, and with it the spectrum of the even extension of real
// samples: the cosine transform between values at Chebyshev points and
// coefficients.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "fft.hpp"

#include <algorithm>
#include <cstring>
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
    const std::vector<fft_complex> &root = roots->root;
    // With w^(r k) = c - i s: w^(r k) u + w^(-r k) v = c (u + v) - i s (u - v),
    // real factors only.
    for (Eigen::Index k = 0, plus = 0; 2 * k < n; ++k, plus = plus + 1 == M ? 0 : plus + 1) {
        const Eigen::Index minus = plus == 0 ? 0 : M - plus; // k and -k modulo M
        fft_complex cosines = 0.0, sines = 0.0;
        Eigen::Index turn = 0; // r k mod n
        for (Eigen::Index r = 1; r <= h; ++r) {
            turn += k;
            if (turn >= n)
                turn -= n;
            const fft_complex u = S[r * M + plus], v = S[r * M + minus];
            cosines += root[turn].real() * (u + v);
            sines -= root[turn].imag() * (u - v);
        }
        const fft_complex turned = cosines + times_minus_i(sines);
        const double re = S[plus].real() + turned.real(), im = S[plus].imag() + turned.imag();
        Z[k] = fft_complex(re, im);
        if (k > 0)
            Z[n - k] = fft_complex(re, im);
    }
}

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
        for (Eigen::Index q = 1; 2 * q < N; ++q)
            z[q] = z[N - q] = fft_complex(x[2 * q], x[N - 2 * q]);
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
    const fft_complex *const root = roots->root.data();
    // Only the real parts of E_k and of the turned O_k, in real arithmetic:
    // with a = Z_k and b = Z_(N-k), E_k = ((a_r + b_r) / 2, (a_i - b_i) / 2)
    // and O_k = ((a_i + b_i) / 2, -(a_r - b_r) / 2).
    const auto spectrum_at = [Z, root, N](Eigen::Index k, double &sum, double &difference) {
        const fft_complex a = Z[k], b = Z[k == 0 ? 0 : N - k], w = root[k];
        const double even = 0.5 * (a.real() + b.real());
        const double odd_re = 0.5 * (a.imag() + b.imag()), odd_im = 0.5 * -(a.real() - b.real());
        const double turned = w.real() * odd_re - w.imag() * odd_im;
        sum = even + turned;
        difference = even - turned;
    };
    double first, last;
    spectrum_at(0, first, last);
    for (Eigen::Index k = 1; k < N; ++k) {
        double unused;
        spectrum_at(k, X[k], unused);
    }
    X[0] = first;
    X[N] = last;
}

} // namespace serix::detail
