// Entry points that bench.py loads with ctypes, for the parts of the library
// that Python cannot time on their own: the evaluation kernel without the
// binding around it and the limit of the arithmetic it does, the sampling
// transform, and the stages of root finding.
// Built by bench.py with the module's flags.
#include <serix/function>

#include <Eigen/Eigenvalues>

#include <chrono>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
