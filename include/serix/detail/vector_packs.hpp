// Vector registers as packs of numbers for the kernels that are compiled once
// per instruction set and chosen at run time (evaluation, the transform).
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "instruction_set.hpp"

// The kernels are written once and compiled for several instruction sets
// (baseline, AVX2, AVX-512): each lane of a vector register performs the
// scalar sequence of one element, so every version gives the same bits. Fused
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
#define SERIX_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define SERIX_NO_CONTRACTION
#define SERIX_TARGET(isa) __attribute__((target(isa), optimize("fp-contract=off")))
#define SERIX_UNROLL _Pragma("GCC unroll 16")
#else
#define SERIX_NO_CONTRACTION
#define SERIX_UNROLL
#endif

namespace serix::detail {

/// `bytes / sizeof(R)` elements side by side in one vector register; its
/// arithmetic acts lane by lane with the rounding of the scalar operation.
/// Without the compilers' vector extension a pack is one element.
#if defined(__GNUC__)
template <class R, int bytes>
struct pack_of {
    typedef R type __attribute__((vector_size(bytes)));
};
template <class R, int bytes>
using pack = typename pack_of<R, bytes>::type;
#else
template <class R, int bytes>
using pack = R;
#endif

/// A kernel written once as Kernel<bytes>::run(args...), forced inline, with
/// `bytes` the width of its packs, compiled here for each instruction set.
template <template <int> class Kernel, class... Args>
void run_baseline(Args... args) {
    Kernel<16>::run(args...);
}

#if defined(__GNUC__) && defined(__x86_64__)
template <template <int> class Kernel, class... Args>
SERIX_TARGET("avx2")
void run_avx2(Args... args) {
    Kernel<32>::run(args...);
}

template <template <int> class Kernel, class... Args>
SERIX_TARGET("avx512f")
void run_avx512(Args... args) {
    Kernel<64>::run(args...);
}
#endif

/// The version of Kernel for this process's instruction set.
template <template <int> class Kernel, class... Args>
auto kernel_version() {
    using Version = void (*)(Args...);
    static const Version version = []() -> Version {
        switch (kernel_instruction_set()) {
#if defined(__GNUC__) && defined(__x86_64__)
        case InstructionSet::avx512:
            return &run_avx512<Kernel, Args...>;
        case InstructionSet::avx2:
            return &run_avx2<Kernel, Args...>;
#endif
        default:
            return &run_baseline<Kernel, Args...>;
        }
    }();
    return version;
}

} // namespace serix::detail
