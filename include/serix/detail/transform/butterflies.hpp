// The stages of radix 2, 3 and 4 of the mixed-radix transform, written once
// for a lane type and compiled for each instruction set: a lane is one
// std::complex, or a pack of complex numbers side by side as (re, im) pairs.
// Every complex number takes the same operations in the same order whatever
// its lane, so every version gives the same bits.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../instruction_set.hpp"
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

#if defined(__GNUC__)
/// `bytes / 16` complex numbers side by side, each as its real and imaginary
/// part; the arithmetic of each is that of the std::complex functions above.
template <int bytes>
struct complex_pack {
    using parts = pack<double, bytes>;
    static constexpr int lanes = bytes / sizeof(double);

    /// Lane l of the result is lane source(l) of (a, b), lanes of b numbered from `lanes`.
    template <class Source, int... L>
    SERIX_INLINE_INTO_EACH_VERSION static parts shuffle(parts a, parts b, std::integer_sequence<int, L...>) {
        return __builtin_shufflevector(a, b, Source::source(L)...);
    }
    template <class Source>
    SERIX_INLINE_INTO_EACH_VERSION static parts shuffle(parts a, parts b) {
        return shuffle<Source>(a, b, std::make_integer_sequence<int, lanes>{});
    }
    /// The pack of two half packs, and a half of a pack (`first` its first lane).
    template <int... L>
    SERIX_INLINE_INTO_EACH_VERSION static parts join(pack<double, bytes / 2> low, pack<double, bytes / 2> high,
                                                     std::integer_sequence<int, L...>) {
        return __builtin_shufflevector(low, high, L...);
    }
    template <int... L>
    SERIX_INLINE_INTO_EACH_VERSION static pack<double, bytes / 2> part(parts v, std::integer_sequence<int, L...>,
                                                                     int first) {
        return first == 0 ? __builtin_shufflevector(v, v, L...) : __builtin_shufflevector(v, v, (L + lanes / 2)...);
    }
    struct real_parts { static constexpr int source(int l) { return l & ~1; } };
    struct imaginary_parts { static constexpr int source(int l) { return l | 1; } };
    struct swapped_parts { static constexpr int source(int l) { return l ^ 1; } };
    struct real_of_a_imaginary_of_b { static constexpr int source(int l) { return l % 2 == 0 ? l : lanes + l; } };

    parts v;
};

template <int bytes>
inline constexpr int lane_width<complex_pack<bytes>> = bytes / 16;

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator+(complex_pack<bytes> a, complex_pack<bytes> b) {
    return {a.v + b.v};
}
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator-(complex_pack<bytes> a, complex_pack<bytes> b) {
    return {a.v - b.v};
}
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> operator*(double s, complex_pack<bytes> a) {
    return {s * a.v};
}

/// (a_r b_r - a_i b_i, a_r b_i + a_i b_r) for each complex number: the two
/// products per part, then the difference taken for the real parts and the
/// sum for the imaginary ones, each operand in its place in the formula (a
/// NaN keeps the sign and payload it has in the scalar product).
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> mul(complex_pack<bytes> a, complex_pack<bytes> b) {
    using C = complex_pack<bytes>;
    using parts = typename C::parts;
    const parts by_real = a.v * C::template shuffle<typename C::real_parts>(b.v, b.v);
    const parts by_imaginary =
        C::template shuffle<typename C::swapped_parts>(a.v, a.v) * C::template shuffle<typename C::imaginary_parts>(b.v, b.v);
    return {C::template shuffle<typename C::real_of_a_imaginary_of_b>(by_real - by_imaginary, by_imaginary + by_real)};
}

/// (z_i, -z_r) for each complex number.
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION complex_pack<bytes> times_minus_i(complex_pack<bytes> z) {
    using C = complex_pack<bytes>;
    const typename C::parts swapped = C::template shuffle<typename C::swapped_parts>(z.v, z.v);
    return {C::template shuffle<typename C::real_of_a_imaginary_of_b>(swapped, -swapped)};
}

/// The pack of the complex numbers at z, z + stride, ...: the halves
/// gathered and joined in registers (written to memory half by half and read
/// back whole, the pack would wait for each store to drain).
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION typename complex_pack<bytes>::parts gather_parts(const fft_complex *z,
                                                                             Eigen::Index stride) {
    typename complex_pack<bytes>::parts v;
    if constexpr (bytes == 16) {
        std::memcpy(&v, z, 16);
    } else {
        const auto low = gather_parts<bytes / 2>(z, stride), high = gather_parts<bytes / 2>(z + bytes / 32 * stride, stride);
        v = complex_pack<bytes>::join(low, high, std::make_integer_sequence<int, bytes / 8>{});
    }
    return v;
}

/// The inverse of gather_parts.
template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION void scatter_parts(typename complex_pack<bytes>::parts v, fft_complex *z,
                                                  Eigen::Index stride) {
    if constexpr (bytes == 16) {
        std::memcpy(z, &v, 16);
    } else {
        constexpr int half = bytes / 16;
        scatter_parts<bytes / 2>(complex_pack<bytes>::part(v, std::make_integer_sequence<int, half>{}, 0), z, stride);
        scatter_parts<bytes / 2>(complex_pack<bytes>::part(v, std::make_integer_sequence<int, half>{}, half),
                                 z + bytes / 32 * stride, stride);
    }
}

template <bool contiguous, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void load_lane(complex_pack<bytes> &lane, const fft_complex *z, Eigen::Index stride) {
    if constexpr (contiguous)
        std::memcpy(&lane.v, z, bytes);
    else
        lane.v = gather_parts<bytes>(z, stride);
}

template <bool contiguous, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void store_lane(const complex_pack<bytes> &lane, fft_complex *z, Eigen::Index stride) {
    if constexpr (contiguous)
        std::memcpy(z, &lane.v, bytes);
    else
        scatter_parts<bytes>(lane.v, z, stride);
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

/// The butterflies at lane_width<Lane> places side by side: input j at
/// in + j gap, output q at out + q l1 gap, the lanes `in_stride` and
/// `out_stride` apart (side by side when `contiguous`); output q > 0 turned by
/// the root at turns + (q - 1) gap (lanes `turn_stride` apart), or not at all
/// without turns.
template <int p, bool contiguous, class Lane>
SERIX_INLINE_INTO_EACH_VERSION void butterflies(const fft_complex *in, Eigen::Index in_stride, fft_complex *out,
                                                Eigen::Index out_stride, Eigen::Index gap, Eigen::Index l1,
                                                const fft_complex *turns, Eigen::Index turn_stride, double s) {
    SERIX_NO_CONTRACTION
    Lane x[p];
    SERIX_UNROLL
    for (int j = 0; j < p; ++j)
        load_lane<contiguous>(x[j], in + j * gap, in_stride);
    butterfly<p>(x, s);
    store_lane<contiguous>(x[0], out, out_stride);
    SERIX_UNROLL
    for (int q = 1; q < p; ++q) {
        if (turns != nullptr) {
            Lane turn;
            load_lane<contiguous>(turn, turns + (q - 1) * gap, turn_stride);
            x[q] = mul(x[q], turn);
        }
        store_lane<contiguous>(x[q], out + q * l1 * gap, out_stride);
    }
}

/// A stage of the mixed-radix transform: radix p, blocks of p points ido
/// apart after l1 points of the output index are settled, and
/// turns[(q - 1) ido + i] = exp(-2 pi i q i l1 / n) turning output q at
/// position i; s = sin(2 pi / 3) for radix 3.
struct butterfly_stage {
    int radix;
    Eigen::Index ido, l1;
    const fft_complex *turns;
    double s;
};

/// Stages whose blocks hold fewer than this many packs of positions run
/// their lanes across blocks: along a block, the first position (never
/// turned) and the last ones short of a pack would run one complex number
/// at a time.
inline constexpr Eigen::Index across_blocks = 4;

/// A stage of radix p in 2, 3, 4 (Stockham, decimation in frequency): block
/// k of p points ido apart in cc goes to outputs ido l1 apart in ch, output
/// q at position i > 0 turned (position 0 is not turned at all: a product by
/// 1 would change the signs of zeros and make NaN of infinities). Lanes run
/// along i where the blocks are long enough, else across blocks.
template <int p, int bytes>
SERIX_INLINE_INTO_EACH_VERSION void run_radix_stage(const butterfly_stage &stage, const fft_complex *cc,
                                                    fft_complex *ch) {
    using Lane = complex_lane<bytes>;
    constexpr Eigen::Index width = lane_width<Lane>;
    const Eigen::Index ido = stage.ido, l1 = stage.l1;
    const fft_complex *const turns = stage.turns;
    Eigen::Index k = 0;
    if (ido < across_blocks * width)
        for (; k + width <= l1; k += width)
            for (Eigen::Index i = 0; i < ido; ++i)
                butterflies<p, false, Lane>(cc + p * ido * k + i, p * ido, ch + ido * k + i, ido, ido, l1,
                                            i == 0 ? nullptr : turns + i, 0, stage.s);
    for (; k < l1; ++k) {
        const fft_complex *x = cc + p * ido * k;
        fft_complex *y = ch + ido * k;
        butterflies<p, true, fft_complex>(x, 1, y, 1, ido, l1, nullptr, 1, stage.s);
        Eigen::Index i = 1;
        if (ido >= width)
            for (; i + width <= ido; i += width)
                butterflies<p, true, Lane>(x + i, 1, y + i, 1, ido, l1, turns + i, 1, stage.s);
        for (; i < ido; ++i)
            butterflies<p, true, fft_complex>(x + i, 1, y + i, 1, ido, l1, turns + i, 1, stage.s);
    }
}

template <int bytes>
SERIX_INLINE_INTO_EACH_VERSION void run_stage(const butterfly_stage &stage, const fft_complex *cc, fft_complex *ch) {
    switch (stage.radix) {
    case 4:
        return run_radix_stage<4, bytes>(stage, cc, ch);
    case 2:
        return run_radix_stage<2, bytes>(stage, cc, ch);
    default:
        return run_radix_stage<3, bytes>(stage, cc, ch);
    }
}

inline void run_stage_baseline(const butterfly_stage &stage, const fft_complex *cc, fft_complex *ch) {
    run_stage<16>(stage, cc, ch);
}

#if defined(__GNUC__) && defined(__x86_64__)
SERIX_TARGET("avx2")
inline void run_stage_avx2(const butterfly_stage &stage, const fft_complex *cc, fft_complex *ch) {
    run_stage<32>(stage, cc, ch);
}

SERIX_TARGET("avx512f")
inline void run_stage_avx512(const butterfly_stage &stage, const fft_complex *cc, fft_complex *ch) {
    run_stage<64>(stage, cc, ch);
}
#endif

/// The version of run_stage for this process's instruction set.
inline auto stage_kernel() {
    using Kernel = void (*)(const butterfly_stage &, const fft_complex *, fft_complex *);
    static const Kernel kernel = []() -> Kernel {
        switch (kernel_instruction_set()) {
#if defined(__GNUC__) && defined(__x86_64__)
        case InstructionSet::avx512:
            return &run_stage_avx512;
        case InstructionSet::avx2:
            return &run_stage_avx2;
#endif
        default:
            return &run_stage_baseline;
        }
    }();
    return kernel;
}

} // namespace serix::detail
