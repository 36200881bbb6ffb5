// Entry points that bench.py loads with ctypes, for the parts of the library
// that Python cannot time on their own: the evaluation kernel without the
// binding around it and the limit of the arithmetic it does, the sampling
// transform, and the stages of root finding.
// Built by bench.py with the module's flags.
#include <serix/function>

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <chrono>
#include <complex>
#include <ctime>
#include <random>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double thread_seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/// Thread CPU seconds per call of fn, the best of three batches of `repeats` calls.
template <class Fn>
double best_time(long repeats, Fn fn) {
    double best = 0.0;
    for (int batch = 0; batch < 3; ++batch) {
        const double start = thread_seconds();
        for (long i = 0; i < repeats; ++i)
            fn();
        const double seconds = (thread_seconds() - start) / static_cast<double>(repeats);
        best = batch == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

/// n standard normal coefficients (seeded), real or complex.
template <class T>
serix::Vector<T> random_coefficients(long n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    serix::Vector<T> c(n);
    for (long k = 0; k < n; ++k) {
        if constexpr (serix::detail::is_complex_v<T>) {
            const double re = normal(rng);
            c[k] = T(re, normal(rng));
        } else {
            c[k] = normal(rng);
        }
    }
    return c;
}

using complex = std::complex<double>;

/// The product of n by m random coefficients by one route (0 direct, 1 in
/// value space), seconds per call.
template <class A, class B>
double product_seconds(int route, long n, long m, long repeats) {
    using R = serix::detail::promote_t<A, B>;
    const serix::Vector<A> a = random_coefficients<A>(n, 1);
    const serix::Vector<B> b = random_coefficients<B>(m, 2);
    return best_time(repeats, [&] {
        const serix::Vector<R> r =
            route == 0 ? serix::detail::product_in_range<R>(a, b) : serix::detail::value_product<R>(a, b);
        if (r.size() == 0)
            std::abort();
    });
}

/// The integral of |f|^2 of n random coefficients by one route (0 the product
/// f conj(f) and its integral, 1 quadrature of the values), seconds per call.
template <class T>
double norm_seconds(int route, long n, long repeats) {
    const serix::Vector<T> c = random_coefficients<T>(n, 3);
    volatile double sink = 0.0;
    const double seconds = best_time(repeats, [&] {
        if (route == 1) {
            sink = serix::detail::squared_modulus_integral(c);
        } else {
            const serix::Vector<T> conjugate = c.conjugate();
            const serix::Function<T> product(-1.0, 1.0, serix::detail::product_in_range<T>(c, conjugate));
            sink = std::real(product.integral());
        }
    });
    return seconds;
}

/// c^k of n random coefficients by one route (0 repeated squaring with
/// trimmed products by the cheaper route each, 1 one pass of values),
/// seconds per call.
template <class T>
double power_seconds(int route, long n, unsigned long k, long repeats) {
    const serix::Vector<T> c = random_coefficients<T>(n, 4);
    const auto multiply = [](const serix::Vector<T> &a, const serix::Vector<T> &b) {
        return serix::detail::multiply(a, b, serix::relative_tolerance);
    };
    return best_time(repeats, [&] {
        const serix::Vector<T> r = route == 0 ? serix::detail::power_by_squaring(c, k, multiply)
                                              : serix::detail::value_power(c, k, serix::relative_tolerance);
        if (r.size() == 0)
            std::abort();
    });
}

} // namespace

extern "C" {

/// The coefficients of the interpolant of the n values v at the Chebyshev
/// points of the second kind, as sampling computes them, written to out.
__attribute__((visibility("default"))) void serix_chebyshev_coefficients(const double *v, long n, double *out) {
    const serix::Vector<double> values = Eigen::Map<const serix::Vector<double>>(v, n);
    Eigen::Map<serix::Vector<double>>(out, n) = serix::detail::chebyshev_coefficients(values);
}

/// The evaluation kernel alone, out[i] = f(x[i]) for the real series c
/// (length n) on [start, end], on buffers that the caller owns.
__attribute__((visibility("default"))) void serix_clenshaw(const double *c, long n, double start, double end,
                                                           const double *x, long m, double *out) {
    serix::detail::clenshaw(c, n, start, end, x, m, out);
}

#if defined(__GNUC__) && defined(__x86_64__)
/// The limit of the evaluation kernel's arithmetic with AVX2: the same
/// operations per point and step as the recurrence, a product, a difference
/// and a sum without fusing, on `probe_chains` independent packs of 4 that
/// stay in registers, so that nothing but the floating-point units bounds
/// it (the sum and the difference share the two add pipes). Runs `steps`
/// steps of every chain, probe_chains * 4 * steps point-steps in all, and
/// returns a value of the result so that the work cannot be discarded.
constexpr int probe_chains = 12;

__attribute__((visibility("default"), target("avx2"), optimize("fp-contract=off"))) double
serix_add_pipe_probe(long steps, const double *coefficients) {
    typedef double pack __attribute__((vector_size(32)));
    const pack u = pack{} + 0.5, previous = pack{} + 0.25;
    pack chain[probe_chains];
    for (int j = 0; j < probe_chains; ++j)
        chain[j] = pack{} + 1e-3 * j;
    for (long k = 0; k < steps; ++k) {
        const double c = coefficients[k & 7];
#pragma GCC unroll 16
        for (int j = 0; j < probe_chains; ++j)
            chain[j] = ((u * chain[j]) - previous) + c;
    }
    double sink = 0.0;
    for (int j = 0; j < probe_chains; ++j)
        sink += chain[j][0];
    return sink;
}

__attribute__((visibility("default"))) int serix_add_pipe_probe_lanes() {
    return probe_chains * 4;
}
#endif

/// Thread CPU seconds per product: kinds 0 real by real, 1 real by complex,
/// 2 complex by complex; route 0 direct, 1 in value space.
__attribute__((visibility("default"))) double serix_time_product(int route, int kinds, long n, long m, long repeats) {
    if (kinds == 0)
        return product_seconds<double, double>(route, n, m, repeats);
    if (kinds == 1)
        return product_seconds<double, complex>(route, n, m, repeats);
    return product_seconds<complex, complex>(route, n, m, repeats);
}

/// Thread CPU seconds per integral of |f|^2: route 0 the product, 1 the values.
__attribute__((visibility("default"))) double serix_time_norm(int route, int is_complex, long n, long repeats) {
    return is_complex ? norm_seconds<complex>(route, n, repeats) : norm_seconds<double>(route, n, repeats);
}

/// Thread CPU seconds per power c^k: route 0 squaring, 1 one pass.
__attribute__((visibility("default"))) double serix_time_power(int route, int is_complex, long n, unsigned long k,
                                                               long repeats) {
    return is_complex ? power_seconds<complex>(route, n, k, repeats) : power_seconds<double>(route, n, k, repeats);
}

/// Wall seconds of the real roots of n random coefficients (seeded) on
/// [-1, 1], subdivided into pieces of at most `piece` coefficients; the best of `repeats`.
__attribute__((visibility("default"))) double serix_time_roots(int is_complex, long n, long piece, long repeats) {
    double best = 0.0;
    const auto run = [&](const auto &c) {
        for (long i = 0; i < repeats; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<double> roots = serix::detail::real_roots(c, -1.0, 1.0, 0.0, piece);
            const double seconds = seconds_since(start);
            best = i == 0 ? seconds : std::min(best, seconds);
            if (roots.size() > static_cast<std::size_t>(n))
                std::abort();
        }
    };
    if (is_complex)
        run(random_coefficients<complex>(n, 5));
    else
        run(random_coefficients<double>(n, 5));
    return best;
}

/// x^k on [-1, 1] by one route (0 repeated squaring with trimmed products, 1
/// the pass of linear_power.hpp): writes [seconds, points N of the pass
/// (0 for squaring), kept coefficients] to out.
__attribute__((visibility("default"))) void serix_linear_power(int route, unsigned long k, double *out) {
    serix::Vector<double> c(2);
    c << 0.0, 1.0;
    const auto start = std::chrono::steady_clock::now();
    serix::Vector<double> r;
    Eigen::Index N = 0;
    if (route == 0) {
        r = serix::detail::power_by_squaring(c, k, [](const serix::Vector<double> &a, const serix::Vector<double> &b) {
            return serix::detail::multiply(a, b, serix::relative_tolerance);
        });
    } else {
        const serix::detail::linear_power_operand<double> operand(c);
        N = serix::detail::linear_power_points(operand, k, serix::relative_tolerance);
        r = serix::detail::linear_power(operand, k, N, serix::relative_tolerance);
    }
    out[0] = seconds_since(start);
    out[1] = static_cast<double>(N);
    out[2] = static_cast<double>(r.size());
}

/// Seconds spent by roots() of the real series c (length n + 1) in its
/// stages: seconds[0] the colleague matrix, [1] balancing, [2] Hessenberg
/// reduction, [3] the real Schur form (eigenvalues only), as EigenSolver
/// runs them.
__attribute__((visibility("default"))) void serix_roots_stages(const double *c, long n, double *seconds) {
    using Matrix = serix::Matrix<double>;
    const serix::Function<double> f(-1.0, 1.0,
                                    serix::Vector<double>(Eigen::Map<const serix::Vector<double>>(c, n + 1)));
    auto start = std::chrono::steady_clock::now();
    Matrix B = f.colleague();
    seconds[0] = seconds_since(start);
    start = std::chrono::steady_clock::now();
    serix::detail::balance(B);
    seconds[1] = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const Eigen::HessenbergDecomposition<Matrix> hessenberg(B);
    const Matrix H = hessenberg.matrixH();
    seconds[2] = seconds_since(start);
    start = std::chrono::steady_clock::now();
    Eigen::RealSchur<Matrix> schur(B.rows());
    schur.computeFromHessenberg(H, Matrix::Identity(B.rows(), B.rows()), /*computeU=*/false);
    seconds[3] = seconds_since(start);
}

} // extern "C"
