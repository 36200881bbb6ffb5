// The single-shift QR of complex colleague matrices (detail/roots/eigenvalues.hpp)
// on every size a piece gives it, 1 to 63, against Eigen's ComplexSchur in
// long double (64-bit mantissa): random Hessenberg matrices, reversed
// colleague matrices of random series, and the cyclic shift, on which the
// Wilkinson shift stalls until the exceptional one takes over.
#include "checks.hpp"

#include <serix/function>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace serix_checks;
using complex = std::complex<double>;
using Matrix = serix::Matrix<complex>;
using Values = serix::Vector<complex>;

/// The eigenvalues of the Hessenberg matrix H by Eigen's ComplexSchur (its
/// iteration on the whole of T), in the precision of S.
template <class S>
Eigen::Matrix<S, Eigen::Dynamic, 1> eigen_schur(const Matrix &H) {
    using M = Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic>;
    Eigen::ComplexSchur<M> schur(H.rows());
    schur.setMaxIterations(serix::detail::iterations_per_row * H.rows());
    schur.computeFromHessenberg(M(H.cast<S>()), M(), /*computeU=*/false);
    return schur.matrixT().diagonal();
}

/// The largest distance from an eigenvalue of `exact` to the nearest of
/// `found`, and whether every one of `found` is the nearest of a distinct
/// exact eigenvalue (none lost, none twice).
double largest_error(const Values &found, const Eigen::Matrix<std::complex<long double>, Eigen::Dynamic, 1> &exact,
                     bool &matched) {
    double worst = 0.0;
    std::vector<int> used(static_cast<std::size_t>(found.size()), 0);
    for (Eigen::Index i = 0; i < exact.size(); ++i) {
        Eigen::Index nearest = 0;
        long double best = std::numeric_limits<long double>::infinity();
        for (Eigen::Index j = 0; j < found.size(); ++j) {
            const long double d = std::abs(std::complex<long double>(found[j]) - exact[i]);
            if (d < best) {
                best = d;
                nearest = j;
            }
        }
        if (found.size() > 0)
            ++used[static_cast<std::size_t>(nearest)];
        worst = std::max(worst, static_cast<double>(best));
    }
    matched = found.size() == exact.size() && std::all_of(used.begin(), used.end(), [](int u) { return u == 1; });
    return worst;
}

/// The QR's eigenvalues of H (upper Hessenberg) against the long double ones:
/// no farther than 4 times those of Eigen's ComplexSchur in double, floored at
/// m eps ||H||_F (two orders of the same rounding; measured: at most 1.0
/// times the larger of the two on these matrices).
void against_eigen(const Matrix &H, const std::string &name) {
    const Eigen::Index m = H.rows();
    Values found;
    const bool converged = serix::detail::hessenberg_qr(H, found);
    const auto exact = eigen_schur<std::complex<long double>>(H);
    bool matched = false, eigen_matched = false;
    const double error = largest_error(found, exact, matched);
    const Values eigen = eigen_schur<complex>(H);
    const double eigen_error = largest_error(eigen, exact, eigen_matched);
    const double tolerance = 4.0 * std::max(eigen_error, static_cast<double>(m) * eps * H.norm());
    char what[200];
    std::snprintf(what, sizeof what, "%s, m = %ld: error %.3g, Eigen's %.3g", name.c_str(), static_cast<long>(m), error,
                  eigen_error);
    check(converged && matched && error <= tolerance, what);
}

/// A random upper Hessenberg matrix of order m, entries in the unit square.
Matrix random_hessenberg(Eigen::Index m, Noise &noise) {
    Matrix H = Matrix::Zero(m, m);
    for (Eigen::Index j = 0; j < m; ++j)
        for (Eigen::Index i = 0; i <= std::min(j + 1, m - 1); ++i)
            H(i, j) = complex(noise(), noise());
    return H;
}

/// The balanced colleague matrix of m + 1 random complex coefficients decaying
/// by e^-5, reversed into Hessenberg form as the roots' solver takes it.
Matrix reversed_colleague(Eigen::Index m, Noise &noise) {
    serix::Vector<complex> c(m + 1);
    for (Eigen::Index k = 0; k <= m; ++k)
        c[k] = complex(noise(), noise()) * std::exp(-5.0 * static_cast<double>(k) / static_cast<double>(m + 1));
    Matrix B = serix::detail::colleague_matrix(c);
    serix::detail::balance(B);
    return B.reverse();
}

/// The cyclic shift (ones below the diagonal and in the corner): its
/// eigenvalues are the m-th roots of unity, and the trailing 2 x 2 block
/// [0 0; 1 0] gives the Wilkinson shift 0, with which a QR step of this
/// orthogonal matrix changes nothing; only the exceptional shift moves it.
void cyclic_shift(Eigen::Index m) {
    Matrix H = Matrix::Zero(m, m);
    for (Eigen::Index i = 1; i < m; ++i)
        H(i, i - 1) = 1.0;
    H(0, m - 1) = 1.0;
    Values found;
    const bool converged = serix::detail::hessenberg_qr(H, found);
    Eigen::Matrix<std::complex<long double>, Eigen::Dynamic, 1> exact(m);
    const long double pi = std::acos(-1.0L);
    for (Eigen::Index k = 0; k < m; ++k)
        exact[k] = std::polar(1.0L, 2 * pi * static_cast<long double>(k) / static_cast<long double>(m));
    bool matched = false;
    const double error = largest_error(found, exact, matched);
    char what[120];
    // A normal matrix, its eigenvalues perfectly conditioned: measured at most
    // 0.9 m eps.
    std::snprintf(what, sizeof what, "cyclic shift, m = %ld: error %.3g", static_cast<long>(m), error);
    check(converged && matched && error <= 2.0 * static_cast<double>(m) * eps, what);
}

} // namespace

int main() {
    Noise noise{12345};
    for (Eigen::Index m = 1; m < serix::detail::subdivision_threshold; ++m) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            against_eigen(random_hessenberg(m, noise), "random Hessenberg");
            against_eigen(reversed_colleague(m, noise), "reversed colleague");
        }
        if (m >= 2)
            cyclic_shift(m);
    }
    if (failures == 0)
        std::printf("all eigenvalue facts hold\n");
    return failures == 0 ? 0 : 1;
}
