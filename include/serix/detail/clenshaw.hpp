// Clenshaw's recurrence over many points, compiled for each instruction set
// the processor may offer and chosen once per process, and at one complex point.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "instruction_set.hpp"
#include "reference_interval.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <complex>
#include <type_traits>

namespace serix::detail {

/// Number of points evaluated together: the mapped points and the work vectors
/// of a block stay in the L1 cache however many points there are.
inline constexpr Eigen::Index clenshaw_block = 256;

// The loops below are written once and compiled for several instruction sets
// (baseline, AVX2, AVX-512): each lane of a vector register performs the
// scalar sequence of one point, so every version gives the same bits. Fused
// multiply-adds would round differently, hence no "fma" in the target strings
// and contraction switched off in the code itself, whatever the flags of the
// translation unit (AVX-512 brings fused instructions of its own). The loops
// are forced inline into each version so that they are compiled for its set.
#if defined(__GNUC__)
#define SERIX_INLINE_INTO_EACH_VERSION __attribute__((always_inline)) inline
#else
#define SERIX_INLINE_INTO_EACH_VERSION inline
#endif
#if defined(__clang__)
#define SERIX_NO_CONTRACTION _Pragma("clang fp contract(off)")
#define SERIX_TARGET(isa) __attribute__((target(isa)))
#else
#define SERIX_NO_CONTRACTION
#define SERIX_TARGET(isa) __attribute__((target(isa), optimize("fp-contract=off")))
#endif

/// The recurrence for one block of points and one real component of the
/// coefficients (c[k * stride], n >= 3), writing out[i * stride]; u = 2 t.
/// Two steps share each pass over the block, b_k = ((2 t) b_{k+1} - b_{k+2}) + c_k
/// and then b_{k-1} from it, which halves the loads and stores per step
/// without touching the arithmetic of a point.
template <Eigen::Index stride, class R>
SERIX_INLINE_INTO_EACH_VERSION void clenshaw_component(const R *c, Eigen::Index n, const R *t, const R *u,
                                                       Eigen::Index len, R *out) {
    SERIX_NO_CONTRACTION
    R b1[clenshaw_block], b2[clenshaw_block]; // b_{k+1} and b_{k+2}
    std::fill(b1, b1 + len, c[(n - 1) * stride]);
    std::fill(b2, b2 + len, R(0));
    Eigen::Index k = n - 2;
    for (; k >= 2; k -= 2) {
        const R ck = c[k * stride], ck1 = c[(k - 1) * stride];
        for (Eigen::Index i = 0; i < len; ++i) {
            const R bk = ((u[i] * b1[i]) - b2[i]) + ck;
            const R bk1 = ((u[i] * bk) - b1[i]) + ck1;
            b2[i] = bk;
            b1[i] = bk1;
        }
    }
    // The result (t b_1 - b_2) + c_0 needs b_1 and b_2; with k = 1 left, b_1 is one step away.
    const R c0 = c[0];
    if (k == 1) {
        const R c1 = c[stride];
        for (Eigen::Index i = 0; i < len; ++i) {
            const R bk = ((u[i] * b1[i]) - b2[i]) + c1;
            out[i * stride] = (t[i] * bk - b1[i]) + c0;
        }
    } else {
        for (Eigen::Index i = 0; i < len; ++i)
            out[i * stride] = (t[i] * b1[i] - b2[i]) + c0;
    }
}

/// out = the series at m points for n >= 2, block by block, with `parts` real
/// components interleaved in c and out (2 for a complex series: a real factor
/// times a complex number scales both parts, so the real recurrence runs on
/// each). The points are mapped onto [-1, 1] per block, in the pass that
/// consumes them.
template <Eigen::Index parts, class R>
SERIX_INLINE_INTO_EACH_VERSION void clenshaw_blocks(const R *c, Eigen::Index n, R start, R end, const R *x,
                                                    Eigen::Index m, R *out) {
    SERIX_NO_CONTRACTION
    const R length = end - start;
    R t[clenshaw_block], u[clenshaw_block];
    for (Eigen::Index first = 0; first < m; first += clenshaw_block) {
        const Eigen::Index len = std::min(clenshaw_block, m - first);
        for (Eigen::Index i = 0; i < len; ++i) {
            t[i] = to_reference(x[first + i], start, length);
            u[i] = 2.0 * t[i];
        }
        for (Eigen::Index part = 0; part < parts; ++part) {
            const R *cp = c + part;
            R *result = out + first * parts + part;
            if (n == 2) {
                for (Eigen::Index i = 0; i < len; ++i)
                    result[i * parts] = t[i] * cp[parts] + cp[0];
            } else {
                clenshaw_component<parts>(cp, n, t, u, len, result);
            }
        }
    }
}

template <Eigen::Index parts, class R>
void clenshaw_baseline(const R *c, Eigen::Index n, R start, R end, const R *x, Eigen::Index m, R *out) {
    clenshaw_blocks<parts>(c, n, start, end, x, m, out);
}

#if defined(__GNUC__) && defined(__x86_64__)
template <Eigen::Index parts, class R>
SERIX_TARGET("avx2")
void clenshaw_avx2(const R *c, Eigen::Index n, R start, R end, const R *x, Eigen::Index m, R *out) {
    clenshaw_blocks<parts>(c, n, start, end, x, m, out);
}

template <Eigen::Index parts, class R>
SERIX_TARGET("avx512f")
void clenshaw_avx512(const R *c, Eigen::Index n, R start, R end, const R *x, Eigen::Index m, R *out) {
    clenshaw_blocks<parts>(c, n, start, end, x, m, out);
}
#endif

/// The version of clenshaw_blocks for this process's instruction set.
template <Eigen::Index parts, class R>
auto clenshaw_kernel() {
    using Kernel = void (*)(const R *, Eigen::Index, R, R, const R *, Eigen::Index, R *);
    static const Kernel kernel = []() -> Kernel {
        switch (evaluation_instruction_set()) {
#if defined(__GNUC__) && defined(__x86_64__)
        case InstructionSet::avx512:
            return &clenshaw_avx512<parts, R>;
        case InstructionSet::avx2:
            return &clenshaw_avx2<parts, R>;
#endif
        default:
            return &clenshaw_baseline<parts, R>;
        }
    }();
    return kernel;
}

/// out[i] = sum_k c[k] T_k(t_i), t_i = ((x_i - start) / (end - start)) * 2 - 1.
/// The points are processed in blocks; the arithmetic of each point is the
/// plain recurrence b = ((2 t) b1 - b2) + c_k, the same whatever the blocking
/// and whatever the instruction set.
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
    clenshaw_kernel<parts, R>()(reinterpret_cast<const R *>(c), n, start, end, x, m, reinterpret_cast<R *>(out));
}

#undef SERIX_INLINE_INTO_EACH_VERSION
#undef SERIX_NO_CONTRACTION
#undef SERIX_TARGET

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
