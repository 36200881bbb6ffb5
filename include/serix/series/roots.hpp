// Real roots in [start, end] from the eigenvalues of the balanced colleague
// matrix (the Chebyshev analogue of the companion matrix), and the extrema as
// the roots of the derivative.
#pragma once

#include "calculus.hpp"
#include "../detail/balance.hpp"

#include <Eigen/Eigenvalues>

namespace serix {

/// Colleague matrix of sum c_k T_k(t): rows t T_0 = T_1, t T_i = (T_{i-1} +
/// T_{i+1}) / 2, and a last row from the coefficients. Empty below two coefficients.
template <class T, class X, class I>
Matrix<T> Function<T, X, I>::colleague() const {
    const Eigen::Index n = coef.size();
    if (n < 2)
        return Matrix<T>(0, 0);
    const Eigen::Index m = n - 1;
    Matrix<T> M = Matrix<T>::Zero(m, m);
    if (m == 1) {
        M(0, 0) = -coef[0] / coef[1];
        return M;
    }
    M(0, 1) = T(1.0);
    for (Eigen::Index i = 1; i <= m - 2; ++i) {
        M(i, i - 1) = T(0.5);
        M(i, i + 1) = T(0.5);
    }
    T twice_leading;
    if constexpr (detail::is_complex_v<T>)
        twice_leading = coef[n - 1] * 2.0;
    else
        twice_leading = coef[n - 1] + coef[n - 1];
    for (Eigen::Index j = 0; j < m; ++j)
        M(m - 1, j) = (-coef[j]) / twice_leading;
    M(m - 1, m - 2) = M(m - 1, m - 2) + 0.5;
    return M;
}

template <class T, class X, class I>
Vector<X> Function<T, X, I>::roots() const {
    // Exactly-zero trailing coefficients only lower the degree; left in, they
    // would divide the last row of the colleague matrix by zero.
    Eigen::Index n = coef.size();
    while (n > 0 && coef[n - 1] == T(0))
        --n;
    if (n < 2)
        return Vector<X>();
    const Function reduced(start, end, Vector<T>(coef.head(n)));
    const Matrix<T> M = reduced.colleague();

    Matrix<T> B = M;
    if (!detail::all_finite(M) || !detail::balance(B))
        throw std::invalid_argument(
            "roots(): the series has non-finite or overflowing coefficients (its leading "
            "coefficient may be negligible against the others); trim() the series first");
    // The tolerance on the imaginary part is taken from the balanced matrix: the
    // unbalanced norm grows like 1 / |c_{n-1}| and would admit spurious roots.
    const double tol = std::max(1.0, detail::frobenius_norm(B)) * 1e-14;

    using Solver = std::conditional_t<detail::is_complex_v<T>, Eigen::ComplexEigenSolver<Matrix<T>>,
                                      Eigen::EigenSolver<Matrix<T>>>;
    const Solver solver(B, /*computeEigenvectors=*/false);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("roots(): the eigenvalue solver did not converge");
    const auto &lambda = solver.eigenvalues();

    // The real solver returns a simple real root as an exactly real eigenvalue;
    // the complex one leaves an imaginary part of rounding size, eps ||B|| times
    // the condition of the root, which the fixed tolerance can reject. For a
    // complex series an eigenvalue is therefore also kept when its imaginary
    // part is within the displacement that a perturbation of the coefficients
    // by 4 n eps sum |c_k| (the solver's backward error, with a margin) causes
    // at a simple root: |Im lambda| |f'(lambda)| <= 4 n eps sum |c_k|.
    Vector<T> slope;
    double noise = 0.0;
    if constexpr (detail::is_complex_v<T>) {
        slope = Function(-1.0, 1.0, reduced.coef).derivative().coef;
        noise = 4.0 * n * std::numeric_limits<double>::epsilon() * reduced.coef.cwiseAbs().sum();
    }

    Vector<X> result(lambda.size());
    Eigen::Index count = 0;
    for (Eigen::Index i = 0; i < lambda.size(); ++i) {
        const double re = lambda[i].real(), im = lambda[i].imag();
        bool real_root = std::abs(im) <= tol;
        if constexpr (detail::is_complex_v<T>)
            real_root = real_root || std::abs(im) * std::abs(detail::clenshaw_at(slope, lambda[i])) <= noise;
        if (re >= -1.0 && re <= 1.0 && real_root)
            result[count++] = ((re + 1) * 0.5) * (end - start) + start;
    }
    result.conservativeResize(count);
    return result;
}

template <class T, class X, class I>
Vector<X> Function<T, X, I>::extrema() const {
    return derivative().roots();
}

} // namespace serix
