// The transforms swept over every length 1 .. 300 and the lengths automatic
// sampling uses, against a naive discrete Fourier transform in long double:
// the complex transform (every route it takes), the transform of an even
// sequence, and the spectrum of the even extension of real samples.
#include <serix/function>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using serix::detail::fft_complex;
using wide = std::complex<long double>;

int failures = 0;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr Eigen::Index swept = 300;

/// exp(-2 pi i r / n) for r < n in long double.
std::vector<wide> wide_roots(Eigen::Index n) {
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<wide> root(static_cast<std::size_t>(n));
    for (Eigen::Index r = 0; r < n; ++r) {
        const long double angle = (2.0L * pi * static_cast<long double>(r)) / static_cast<long double>(n);
        root[r] = wide(std::cos(angle), -std::sin(angle));
    }
    return root;
}

/// The transform of x by its definition, every product and sum in long double.
std::vector<wide> naive_dft(const std::vector<fft_complex> &x) {
    const auto n = static_cast<Eigen::Index>(x.size());
    const std::vector<wide> root = wide_roots(n);
    std::vector<wide> X(x.size());
    for (Eigen::Index k = 0; k < n; ++k) {
        // The products written out: std::complex's operator* calls the C
        // library's inf-and-NaN-careful routine for every term, which took
        // most of the sweep's time; for finite terms the two are equal.
        long double re = 0.0L, im = 0.0L;
        for (Eigen::Index m = 0; m < n; ++m) {
            const long double a = x[m].real(), b = x[m].imag();
            const wide &w = root[(k * m) % n];
            re += a * w.real() - b * w.imag();
            im += a * w.imag() + b * w.real();
        }
        X[k] = wide(re, im);
    }
    return X;
}

double l2_norm(const std::vector<fft_complex> &x) {
    double sum = 0.0;
    for (const fft_complex &v : x)
        sum += std::norm(v);
    return std::sqrt(sum);
}

/// A transform's error bound: a few eps per level of its log2(n) levels,
/// times ||x||_2 (each output's error is a rounded inner product with unit
/// roots); Rader's and Bluestein's convolutions nest two or three transforms
/// and roots formed by one product, hence the factor 8 (the sweep's worst is
/// about a fifth of this bound).
double bound(Eigen::Index n, double norm) {
    return 8.0 * eps * (std::log2(static_cast<double>(n)) + 2.0) * norm;
}

void compare(const char *what, Eigen::Index n, const std::vector<fft_complex> &x, const fft_complex *got) {
    const std::vector<wide> exact = naive_dft(x);
    const double tolerance = bound(n, l2_norm(x));
    double worst = 0.0;
    for (Eigen::Index k = 0; k < n; ++k)
        worst = std::max(worst, static_cast<double>(std::abs(wide(got[k].real(), got[k].imag()) - exact[k])));
    if (!(worst <= tolerance)) {
        std::printf("FAILED %s at length %ld: error %.3g beyond %.3g\n", what, static_cast<long>(n), worst, tolerance);
        ++failures;
    }
}

std::vector<fft_complex> random_complex(Eigen::Index n, std::mt19937_64 &rng) {
    std::normal_distribution<double> normal;
    std::vector<fft_complex> x(static_cast<std::size_t>(n));
    for (fft_complex &v : x)
        v = fft_complex(normal(rng), normal(rng));
    return x;
}

void check_complex_fft(Eigen::Index n, std::mt19937_64 &rng) {
    const std::vector<fft_complex> x = random_complex(n, rng);
    std::vector<fft_complex> out(x.size());
    serix::detail::complex_fft(x.data(), n, out.data());
    compare("complex_fft", n, x, out.data());
}

/// An even sequence of odd length n, z_(n-m) = z_m.
void check_even_fft(Eigen::Index n, std::mt19937_64 &rng) {
    std::vector<fft_complex> z = random_complex(n, rng);
    for (Eigen::Index m = 1; 2 * m < n; ++m)
        z[n - m] = z[m];
    std::vector<fft_complex> out(z.size()), buffer(2 * z.size());
    serix::detail::even_fft(z.data(), n, out.data(), buffer.data());
    compare("even_fft", n, z, out.data());
}

/// The spectrum of the even extension of N + 1 real samples, a transform of length 2N.
void check_even_extension(Eigen::Index N, std::mt19937_64 &rng) {
    std::normal_distribution<double> normal;
    std::vector<double> x(static_cast<std::size_t>(N + 1)), X(x.size());
    for (double &v : x)
        v = normal(rng);
    std::vector<fft_complex> extension(static_cast<std::size_t>(2 * N));
    for (Eigen::Index m = 0; m < 2 * N; ++m)
        extension[m] = x[m <= N ? m : 2 * N - m];
    serix::detail::even_extension_spectrum(x.data(), N, X.data());
    std::vector<fft_complex> full(extension.size());
    for (Eigen::Index k = 0; k < 2 * N; ++k)
        full[k] = X[k <= N ? k : 2 * N - k]; // the spectrum is even too
    compare("even_extension_spectrum", 2 * N, extension, full.data());
}

} // namespace

/// With --swept-only, the lengths 1 .. 300 alone: the long lengths' oracle
/// costs a few seconds, and their kernels are those the sweep has checked
/// already with the other instruction set (the Python suite compares the sets'
/// bits there).
int main(int argc, char **argv) {
    using serix::detail::fft_route;
    const bool swept_only = argc > 1 && std::string(argv[1]) == "--swept-only";
    std::mt19937_64 rng(20261217);
    bool seen[3] = {false, false, false};
    for (Eigen::Index n = 1; n <= swept; ++n) {
        seen[static_cast<int>(serix::detail::cheapest_route(n).route)] = true;
        check_complex_fft(n, rng);
        if (n % 2 == 1)
            check_even_fft(n, rng);
        check_even_extension(n, rng);
    }
    if (swept_only)
        return failures == 0 ? 0 : 1;
    // A route that no length of the sweep takes (Bluestein's, where the cost
    // model sends only a few long prime lengths) is checked at the first three
    // lengths beyond it that take it, found by asking the cost model.
    const char *names[] = {"mixed radix", "Bluestein", "Rader"};
    constexpr Eigen::Index search_limit = Eigen::Index(1) << 14;
    for (int route = 0; route < 3; ++route) {
        int found = 0;
        for (Eigen::Index n = swept + 1; !seen[route] && found < 3 && n <= search_limit; ++n)
            if (static_cast<int>(serix::detail::cheapest_route(n).route) == route) {
                check_complex_fft(n, rng);
                ++found;
            }
        if (!seen[route] && found == 0) {
            std::printf("FAILED: no length up to %ld takes the %s route\n", static_cast<long>(search_limit),
                        names[route]);
            ++failures;
        }
    }
    // Automatic sampling: 2^p points, N = 2^p - 1 (an even transform of that
    // odd length), and the lengths transform_points picks for products.
    for (int p = 4; p <= 13; ++p) {
        const Eigen::Index N = (Eigen::Index(1) << p) - 1;
        check_even_fft(N, rng);
        check_even_extension(N, rng);
    }
    for (const Eigen::Index needed : {301, 500, 1000, 2047, 3000})
        check_even_extension(serix::detail::transform_points(needed), rng);
    if (failures == 0)
        std::printf("every transform within its bound\n");
    return failures == 0 ? 0 : 1;
}
