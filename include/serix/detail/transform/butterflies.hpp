// The stages of the mixed-radix transform (radix 2, 3, 4 and any odd prime),
// written once for a lane type and compiled for each instruction set: a lane
// is one std::complex, or a pack of complex numbers side by side as (re, im)
// pairs. Every complex number takes the same operations in the same order
// whatever its lane, so every version gives the same bits. The lanes'
// arithmetic, loads and stores serve the even-sequence transform too.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../types.hpp"
#include "../vector_packs.hpp"

#include <complex>
#include <cstring>
#include <utility>

namespace serix::detail {

using fft_complex = std::complex<double>;

/// The plain complex product (no recovery of infinities as in C99 Annex G,
/// which costs a test per product and means nothing inside a transform).
SERIX_INLINE_INTO_EACH_VERSION fft_complex mul(fft_complex a, fft_complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

SERIX_INLINE_INTO_EACH_VERSION fft_complex times_minus_i(fft_complex z) {
    return {z.imag(), -z.real()};
}

/// Complex numbers per lane, and the lane's loads and stores: `stride`
/// complex numbers from one to the next, or side by side when `contiguous`
/// (a stride of 0 puts one number in every place).
template <class Lane>
inline constexpr int lane_width = 1;

template <bool contiguous>
SERIX_INLINE_INTO_EACH_VERSION void load_lane(fft_complex &lane, const fft_complex *z, Eigen::Index) {
    lane = *z;
}

template <bool contiguous>
SERIX_INLINE_INTO_EACH_VERSION void store_lane(const fft_complex &lane, fft_complex *z, Eigen::Index) {
    *z = lane;
}

/// The complex numbers z[at[0]], z[at[1]], ... as a lane.
SERIX_INLINE_INTO_EACH_VERSION void gather_lane(fft_complex &lane, const fft_complex *z, const Eigen::Index *at) {
    lane = z[at[0]];
}

/// The lane's complex numbers in reverse order.
SERIX_INLINE_INTO_EACH_VERSION fft_complex reversed(fft_complex z) {
    return z;
}

/// Each complex number of z times the real part (times_real_part) or the
/// imaginary part (times_imaginary_part) of its counterpart in w.
SERIX_INLINE_INTO_EACH_VERSION fft_complex times_real_part(fft_complex w, fft_complex z) {
    return w.real() * z;
}
SERIX_INLINE_INTO_EACH_VERSION fft_complex times_imaginary_part(fft_complex w, fft_complex z) {
    return w.imag() * z;
}

#if defined(__GNUC__)
/// `bytes / 16` complex numbers side by side, each as its real and imaginary
/// part; the arithmetic of each is that of the std::complex functions above.
template <int bytes>
struct complex_pack {
    using parts = pack<double, bytes>;
    static constexpr int lanes = bytes / sizeof(double);

    /// Lane l of the result is lane source(l) of (a, b), lanes of b numbered from `lanes`.
    template <class Source, int... L>
    SERIX_INLINE_INTO_EACH_VERSION static complex_pack shuffle(const parts &a, const parts &b,
                                                               std::integer_sequence<int, L...>) {
        return {__builtin_shufflevector(a, b, Source::source(L)...)};
    }
    template <class Source>
    SERIX_INLINE_INTO_EACH_VERSION static complex_pack shuffle(const parts &a, const parts &b) {
        return shuffle<Source>(a, b, std::make_integer_sequence<int, lanes>{});
    }
    /// The pack of two half packs, and the lower or upper half of a pack.
    template <int... L>
    SERIX_INLINE_INTO_EACH_VERSION static complex_pack
    join(const complex_pack<bytes / 2> &low, const complex_pack<bytes / 2> &high, std::integer_sequence<int, L...>) {
        return {__builtin_shufflevector(low.v, high.v, L...)};
    }
    template <bool upper, int... L>
    SERIX_INLINE_INTO_EACH_VERSION static complex_pack<bytes / 2> half(const complex_pack &z,
                                                                       std::integer_sequence<int, L...>) {
        return {__builtin_shufflevector(z.v, z.v, (upper ? L + lanes / 2 : L)...)};
    }
    struct real_parts {
        static constexpr int source(int l) { return l & ~1; }
    };
    struct imaginary_parts {
        static constexpr int source(int l) { return l | 1; }
    };
    struct swapped_parts {
        static constexpr int source(int l) { return l ^ 1; }
    };
    struct real_of_a_imaginary_of_b {
        static constexpr int source(int l) { return l % 2 == 0 ? l : lanes + l; }
    };
    struct reversed_numbers {
        static constexpr int source(int l) { return lanes - 2 - (l & ~1) + (l & 1); }
    };

    parts v;
};

template <int bytes>
inline constexpr int lane_width<complex_pack<bytes>> = bytes / 16;

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator+(const complex_pack<bytes> &a,
                                                             const complex_pack<bytes> &b) {
    return {a.v + b.v};
}
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator-(const complex_pack<bytes> &a,
                                                             const complex_pack<bytes> &b) {
    return {a.v - b.v};
}
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator*(double s, const complex_pack<bytes> &a) {
    return {s * a.v};
}

/// (a_r b_r - a_i b_i, a_r b_i + a_i b_r) for each complex number: the two
/// products per part, then the difference taken for the real parts and the
/// sum for the imaginary ones, each operand in its place in the formula (a
/// NaN keeps the sign and payload it has in the scalar product).
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> mul(const complex_pack<bytes> &a, const complex_pack<bytes> &b) {
    using C = complex_pack<bytes>;
    using parts = typename C::parts;
    const parts by_real = a.v * C::template shuffle<typename C::real_parts>(b.v, b.v).v;
    const parts by_imaginary = C::template shuffle<typename C::swapped_parts>(a.v, a.v).v *
                               C::template shuffle<typename C::imaginary_parts>(b.v, b.v).v;
    return C::template shuffle<typename C::real_of_a_imaginary_of_b>(by_real - by_imaginary, by_imaginary + by_real);
}

/// (z_i, -z_r) for each complex number.
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> times_minus_i(const complex_pack<bytes> &z) {
    using C = complex_pack<bytes>;
    const typename C::parts swapped = C::template shuffle<typename C::swapped_parts>(z.v, z.v).v;
    return C::template shuffle<typename C::real_of_a_imaginary_of_b>(swapped, -swapped);
}

/// The pack of the complex numbers at z, z + stride, ...: the halves
/// gathered and joined in registers (written to memory half by half and read
/// back whole, the pack would wait for each store to drain).
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> gathered(const fft_complex *z, Eigen::Index stride) {
    if constexpr (bytes == 16) {
        complex_pack<bytes> lane;
        std::memcpy(&lane.v, z, 16);
        return lane;
    } else {
        return complex_pack<bytes>::join(gathered<bytes / 2>(z, stride),
                                         gathered<bytes / 2>(z + bytes / 32 * stride, stride),
                                         std::make_integer_sequence<int, bytes / 8>{});
    }
}

/// The inverse of gathered.
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION void scatter(const complex_pack<bytes> &lane, fft_complex *z, Eigen::Index stride) {
    if constexpr (bytes == 16) {
        std::memcpy(static_cast<void *>(z), &lane.v, 16);
    } else {
        constexpr auto half = std::make_integer_sequence<int, bytes / 16>{};
        scatter(complex_pack<bytes>::template half<false>(lane, half), z, stride);
        scatter(complex_pack<bytes>::template half<true>(lane, half), z + bytes / 32 * stride, stride);
    }
}

template <bool contiguous, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void load_lane(complex_pack<bytes> &lane, const fft_complex *z, Eigen::Index stride) {
    if constexpr (contiguous)
        std::memcpy(&lane.v, z, bytes);
    else
        lane = gathered<bytes>(z, stride);
}

template <bool contiguous, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void store_lane(const complex_pack<bytes> &lane, fft_complex *z, Eigen::Index stride) {
    if constexpr (contiguous)
        std::memcpy(static_cast<void *>(z), &lane.v, bytes);
    else
        scatter(lane, z, stride);
}

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION void gather_lane(complex_pack<bytes> &lane, const fft_complex *z,
                                                const Eigen::Index *at) {
    if constexpr (bytes == 16) {
        std::memcpy(&lane.v, z + at[0], 16);
    } else {
        complex_pack<bytes / 2> low, high;
        gather_lane(low, z, at);
        gather_lane(high, z, at + bytes / 32);
        lane = complex_pack<bytes>::join(low, high, std::make_integer_sequence<int, bytes / 8>{});
    }
}

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> reversed(const complex_pack<bytes> &z) {
    using C = complex_pack<bytes>;
    return C::template shuffle<typename C::reversed_numbers>(z.v, z.v);
}

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> times_real_part(const complex_pack<bytes> &w,
                                                                   const complex_pack<bytes> &z) {
    using C = complex_pack<bytes>;
    return {C::template shuffle<typename C::real_parts>(w.v, w.v).v * z.v};
}

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> times_imaginary_part(const complex_pack<bytes> &w,
                                                                        const complex_pack<bytes> &z) {
    using C = complex_pack<bytes>;
    return {C::template shuffle<typename C::imaginary_parts>(w.v, w.v).v * z.v};
}

template <int bytes>
using complex_lane = complex_pack<bytes>;
#else
template <int bytes>
using complex_lane = fft_complex;
#endif

/// The butterfly of radix p on x_0 .. x_(p-1), in place, outputs untwisted:
/// radix 2 the sum and difference; radix 3 with s = sin(2 pi / 3); radix 4
/// through the sums and differences of the pairs 0, 2 and 1, 3.
template <int p, class Lane>
SERIX_INLINE_INTO_EACH_VERSION void butterfly(Lane (&x)[p], double s) {
    SERIX_NO_CONTRACTION
    if constexpr (p == 2) {
        const Lane sum = x[0] + x[1], difference = x[0] - x[1];
        x[0] = sum;
        x[1] = difference;
    } else if constexpr (p == 3) {
        const Lane sum = x[1] + x[2];
        const Lane half = x[0] - 0.5 * sum;
        const Lane quarter = times_minus_i(s * (x[1] - x[2]));
        x[0] = x[0] + sum;
        x[1] = half + quarter;
        x[2] = half - quarter;
    } else {
        const Lane t0 = x[0] + x[2], t1 = x[0] - x[2];
        const Lane t2 = x[1] + x[3];
        const Lane t3 = times_minus_i(x[1] - x[3]);
        x[0] = t0 + t2;
        x[1] = t1 + t3;
        x[2] = t0 - t2;
        x[3] = t1 - t3;
    }
}

/// A stage of the mixed-radix transform: radix p, blocks of p points ido
/// apart after l1 points of the output index are settled, and
/// turns[(q - 1) ido + i] = exp(-2 pi i q i l1 / n) turning output q at
/// position i; s = sin(2 pi / 3) for radix 3, and for an odd radix above 3
/// the real factors cos(2 pi j q / p), sin(2 pi j q / p), q, j = 1 .. (p - 1) / 2,
/// in the order the butterfly reads them (q, then j, cosine before sine).
struct butterfly_stage {
    int radix;
    Eigen::Index ido, l1;
    const fft_complex *turns;
    Eigen::Index turn_row; // from the roots of output q to those of q + 1
    double s;
    const double *factors;
};

/// Output q of a butterfly, turned by the root at turns + (q - 1) turn_row
/// (lanes `turn_stride` apart) unless there are no turns, stored at
/// out + q l1 ido.
template <bool contiguous, class Lane>
SERIX_INLINE_INTO_EACH_VERSION void turn_and_store(const Lane &y, Eigen::Index q, fft_complex *out,
                                                   Eigen::Index out_stride, const butterfly_stage &stage,
                                                   const fft_complex *turns, Eigen::Index turn_stride) {
    SERIX_NO_CONTRACTION
    if (q > 0 && turns != nullptr) {
        Lane turn;
        load_lane<contiguous>(turn, turns + (q - 1) * stage.turn_row, turn_stride);
        store_lane<contiguous>(mul(y, turn), out + q * stage.l1 * stage.ido, out_stride);
    } else {
        store_lane<contiguous>(y, out + q * stage.l1 * stage.ido, out_stride);
    }
}

/// The butterflies of a stage at lane_width<Lane> places side by side: input
/// j at in + j ido, output q at out + q l1 ido, the lanes `in_stride` and
/// `out_stride` apart (side by side when `contiguous`); output q > 0 turned by
/// the root at turns + (q - 1) ido (lanes `turn_stride` apart), or not at all
/// without turns. Radix p (Fixed, or the stage's when Fixed is 0).
/// An odd radix above 3 pairs inputs j and p - j: with a_j = x_j + x_{p-j}
/// and d_j = x_j - x_{p-j}, y_q, y_{p-q} = x_0 + sum_j a_j cos(2 pi j q / p)
/// -+ i sum_j d_j sin(2 pi j q / p), j, q = 1 .. (p - 1) / 2: real factors
/// only, a quarter of the products of the plain sum. The sums a_j and d_j are
/// formed again for each q rather than kept, so that any radix runs in
/// registers (the values are the same).
template <int Fixed, bool contiguous, class Lane>
SERIX_INLINE_INTO_EACH_VERSION void butterflies(const butterfly_stage &stage, const fft_complex *in,
                                                Eigen::Index in_stride, fft_complex *out, Eigen::Index out_stride,
                                                const fft_complex *turns, Eigen::Index turn_stride) {
    SERIX_NO_CONTRACTION
    const Eigen::Index gap = stage.ido;
    if constexpr (Fixed != 0 && Fixed <= 4) {
        Lane x[Fixed];
        SERIX_UNROLL
        for (int j = 0; j < Fixed; ++j)
            load_lane<contiguous>(x[j], in + j * gap, in_stride);
        butterfly<Fixed>(x, stage.s);
        SERIX_UNROLL
        for (int q = 0; q < Fixed; ++q)
            turn_and_store<contiguous>(x[q], q, out, out_stride, stage, turns, turn_stride);
    } else {
        const Eigen::Index p = Fixed != 0 ? Fixed : stage.radix, h = p / 2;
        Lane x0, x, mirror;
        load_lane<contiguous>(x0, in, in_stride);
        Lane y0 = x0;
        for (Eigen::Index j = 1; j <= h; ++j) {
            load_lane<contiguous>(x, in + j * gap, in_stride);
            load_lane<contiguous>(mirror, in + (p - j) * gap, in_stride);
            y0 = y0 + (x + mirror);
        }
        turn_and_store<contiguous>(y0, 0, out, out_stride, stage, turns, turn_stride);
        for (Eigen::Index q = 1; q <= h; ++q) {
            Lane c = x0, s{};
            const double *factor = stage.factors + 2 * h * (q - 1);
            for (Eigen::Index j = 0; j < h; ++j) {
                load_lane<contiguous>(x, in + (j + 1) * gap, in_stride);
                load_lane<contiguous>(mirror, in + (p - 1 - j) * gap, in_stride);
                c = c + factor[2 * j] * (x + mirror);
                s = s + factor[2 * j + 1] * (x - mirror);
            }
            turn_and_store<contiguous>(c + times_minus_i(s), q, out, out_stride, stage, turns, turn_stride);
            turn_and_store<contiguous>(c - times_minus_i(s), p - q, out, out_stride, stage, turns, turn_stride);
        }
    }
}

/// Stages whose blocks hold fewer than this many packs of positions run
/// their lanes across blocks: along a block, the first position (never
/// turned) and the last ones short of a pack would run one complex number
/// at a time.
inline constexpr Eigen::Index across_blocks = 4;

/// A stage of radix p (Fixed, or the stage's when 0), Stockham, decimation
/// in frequency: block k of p points ido apart in cc goes to outputs ido l1
/// apart in ch, output q at position i > 0 turned (position 0 is not turned
/// at all: a product by 1 would change the signs of zeros and make NaN of
/// infinities). Lanes run along i where the blocks are long enough, else
/// across blocks.
template <int Fixed, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void run_radix_stage(const butterfly_stage &stage, const fft_complex *cc,
                                                    fft_complex *ch) {
    using Lane = complex_lane<bytes>;
    constexpr Eigen::Index width = lane_width<Lane>;
    const Eigen::Index p = Fixed != 0 ? Fixed : stage.radix, ido = stage.ido, l1 = stage.l1;
    const fft_complex *const turns = stage.turns;
    Eigen::Index k = 0;
    if (ido < across_blocks * width)
        for (; k + width <= l1; k += width)
            for (Eigen::Index i = 0; i < ido; ++i)
                butterflies<Fixed, false, Lane>(stage, cc + p * ido * k + i, p * ido, ch + ido * k + i, ido,
                                                i == 0 ? nullptr : turns + i, 0);
    for (; k < l1; ++k) {
        const fft_complex *x = cc + p * ido * k;
        fft_complex *y = ch + ido * k;
        butterflies<Fixed, true, fft_complex>(stage, x, 1, y, 1, nullptr, 1);
        Eigen::Index i = 1;
        if (ido >= width)
            for (; i + width <= ido; i += width)
                butterflies<Fixed, true, Lane>(stage, x + i, 1, y + i, 1, turns + i, 1);
        for (; i < ido; ++i)
            butterflies<Fixed, true, fft_complex>(stage, x + i, 1, y + i, 1, turns + i, 1);
    }
}

/// run_radix_stage as a kernel compiled for each instruction set, the radix
/// known at compile time where it is small, so that the butterfly's loops
/// unroll.
template <int bytes>
struct stage_versions {
    SERIX_INLINE_INTO_EACH_VERSION static void run(const butterfly_stage &stage, const fft_complex *cc,
                                                   fft_complex *ch) {
        switch (stage.radix) {
        case 4:
            return run_radix_stage<4, bytes>(stage, cc, ch);
        case 2:
            return run_radix_stage<2, bytes>(stage, cc, ch);
        case 3:
            return run_radix_stage<3, bytes>(stage, cc, ch);
        case 5:
            return run_radix_stage<5, bytes>(stage, cc, ch);
        case 7:
            return run_radix_stage<7, bytes>(stage, cc, ch);
        default:
            return run_radix_stage<0, bytes>(stage, cc, ch);
        }
    }
};

} // namespace serix::detail
