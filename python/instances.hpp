// The library's code for the two series classes, compiled once, at full
// optimisation, in instances_real.cpp and instances_complex.cpp: the
// registration files that include this header call it without compiling their
// own copies (each used to compile most of the library for both classes, the
// real eigenvalue solver twice over). A member that the registration starts
// to bind is found at link time only if its class's instances file lists it:
// instances_complex.cpp names each one, since inverse() does not compile for
// a complex series; the stub generation, which imports the module, fails on
// a missing one.
#pragma once

#include "registration.hpp"

// The sum, difference and product of a series of A and one of B; `prefix` is
// `extern` for the declaration, empty for the definition.
#define SERIX_OPERATORS(prefix, A, B)                                                                                  \
    prefix template Function<detail::promote_t<A, B>> operator+(const Function<A> &, const Function<B> &);             \
    prefix template Function<detail::promote_t<A, B>> operator-(const Function<A> &, const Function<B> &);             \
    prefix template Function<detail::promote_t<A, B>> operator*(const Function<A> &, const Function<B> &);

// Evaluation at many points, which a series' inline operator() calls.
#define SERIX_EVALUATION(prefix, T)                                                                                    \
    prefix template void detail::clenshaw<T, double>(const T *, Eigen::Index, double, double, const double *,          \
                                                     Eigen::Index, T *);

// The real roots of a real series, which a complex series' roots() also calls
// for coefficients on one axis: the real eigenvalue solver, once.
#define SERIX_REAL_ROOTS(prefix)                                                                                       \
    prefix template Vector<double> roots_of<Function<python::Real>, double>(const Vector<double> &, double, double,    \
                                                                            double);

// The kernels of the transform between values and coefficients, for each
// instruction set: both classes transform, and each instances file would
// compile its own copy.
#define SERIX_TRANSFORM_VERSION(prefix, version, Kernel, ...)                                                          \
    prefix template void detail::version<detail::Kernel, __VA_ARGS__>(__VA_ARGS__);
#if defined(__GNUC__) && defined(__x86_64__)
#define SERIX_TRANSFORM_VERSIONS(prefix, Kernel, ...)                                                                  \
    SERIX_TRANSFORM_VERSION(prefix, run_baseline, Kernel, __VA_ARGS__)                                                 \
    SERIX_TRANSFORM_VERSION(prefix, run_avx2, Kernel, __VA_ARGS__)                                                     \
    SERIX_TRANSFORM_VERSION(prefix, run_avx512, Kernel, __VA_ARGS__)
#else
#define SERIX_TRANSFORM_VERSIONS(prefix, Kernel, ...) SERIX_TRANSFORM_VERSION(prefix, run_baseline, Kernel, __VA_ARGS__)
#endif
#define SERIX_TRANSFORM_KERNELS(prefix)                                                                                \
    SERIX_TRANSFORM_VERSIONS(prefix, stage_versions, const detail::butterfly_stage &, const detail::fft_complex *,     \
                             detail::fft_complex *)                                                                    \
    SERIX_TRANSFORM_VERSIONS(prefix, decimation_sums, const detail::fft_complex *, Eigen::Index, Eigen::Index,         \
                             const detail::fft_complex *, Eigen::Index, detail::fft_complex *)                         \
    SERIX_TRANSFORM_VERSIONS(prefix, even_odd_combination, const detail::fft_complex *, const detail::fft_complex *,   \
                             Eigen::Index, double *)                                                                   \
    SERIX_TRANSFORM_VERSIONS(prefix, quotients, double *, Eigen::Index, double)

namespace serix {

extern template class Function<python::Real>;
extern template class Function<python::Complex>;
SERIX_OPERATORS(extern, python::Real, python::Real)
SERIX_OPERATORS(extern, python::Real, python::Complex)
SERIX_OPERATORS(extern, python::Complex, python::Real)
SERIX_OPERATORS(extern, python::Complex, python::Complex)
SERIX_EVALUATION(extern, python::Real)
SERIX_EVALUATION(extern, python::Complex)
SERIX_REAL_ROOTS(extern)
SERIX_TRANSFORM_KERNELS(extern)

} // namespace serix
