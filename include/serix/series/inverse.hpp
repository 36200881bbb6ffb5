// The functional inverse of a monotonic real series: h(f(x)) = x, found as one
// least-squares problem in coefficient space. With g the series normalised to
// [-1, 1] at the ends, h(y) = sum d_j T_j(g) must reproduce t.
#pragma once

#include "powers.hpp"
#include "../basis"

#include <Eigen/QR>

namespace serix {

template <class T, class X, class I>
Function<X, X, I> Function<T, X, I>::inverse(I N) const {
    static_assert(!detail::is_complex_v<T>, "inverse() is defined for real series only");
    Vector<X> ends(2);
    ends << start, end;
    const Vector<T> values = (*this)(ends);
    const double ya = values[0], yb = values[1];
    if (N == 0)
        return {ya, yb, Vector<X>::Constant(1, (start + end) * 0.5)};
    if (coef.size() < 2)
        throw std::invalid_argument("inverse(): the series needs at least two coefficients "
                                    "(a constant function has no inverse)");
    if (!(ya != yb))
        throw std::invalid_argument("inverse(): the function must take different values at the "
                                    "two ends of its interval, got f(start) = f(end) = " +
                                    std::to_string(ya));
    std::vector<Vector<double>> powers;
    if (N >= powers.max_size())
        throw std::length_error("cannot create std::vector larger than max_size()");
    powers.reserve(N + 1);

    // squares[i] = g^(2^i), g = (2 f - ya - yb) / (yb - ya).
    const int K = detail::highest_bit(N) + 1;
    std::vector<Vector<double>> squares;
    squares.reserve(K);
    squares.push_back(coef);
    squares[0][0] = squares[0][0] - (ya + yb) * 0.5;
    const double scale = 2.0 / (yb - ya);
    for (Eigen::Index k = 0; k < squares[0].size(); ++k)
        squares[0][k] = squares[0][k] * scale;
    for (int i = 1; i < K; ++i)
        squares.push_back(multiply(squares[i - 1], squares[i - 1], relative_tolerance));

    // powers[k] = g^k, each built afresh from the squares by the binary digits of k.
    powers.push_back(Vector<double>::Constant(1, 1.0));
    powers.push_back(squares[0]);
    if (N >= 2)
        powers.push_back(squares[1]);
    for (I k = 3; k <= N; ++k) {
        const int b = detail::highest_bit(k);
        Vector<double> v = squares[b];
        for (int j = b - 1; j >= 0; --j)
            if ((k >> j) & 1)
                v = multiply(v, squares[j], relative_tolerance);
        powers.push_back(std::move(v));
    }

    Eigen::Index o = 0;
    for (const auto &p : powers)
        o = std::max(o, p.size());
    const Eigen::Index columns = static_cast<Eigen::Index>(N) + 1;
    Matrix<double> A = Matrix<double>::Zero(o, columns);
    for (Eigen::Index k = 0; k < columns; ++k)
        A.col(k).head(powers[k].size()) = powers[k];

    // Column j of A S: the Chebyshev coefficients of T_j(g).
    const Matrix<double> P = A * Basis<double, X, I>(N, -1.0, 1.0).monomial_matrix();
    Vector<double> r = Vector<double>::Zero(o);
    r[1] = 1.0;
    Vector<double> d = P.completeOrthogonalDecomposition().solve(r);

    // d expresses t; turn it into x.
    for (Eigen::Index j = 0; j < d.size(); ++j)
        d[j] = d[j] * ((end - start) * 0.5);
    d[0] = d[0] + (start + end) * 0.5;
    return {ya, yb, std::move(d)};
}

} // namespace serix
