// The functional inverse of a monotonic real series: h(f(x)) = x, found as one
// least-squares problem in coefficient space. With g the series normalised to
// [-1, 1] at the ends, h(y) = sum d_j T_j(g) must reproduce t.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "arithmetic.hpp"

#include <Eigen/QR>

#include <vector>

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
    std::vector<Vector<double>> columns;
    if (N >= columns.max_size())
        throw std::length_error("cannot create std::vector larger than max_size()");
    columns.reserve(N + 1);

    // g = (2 f - ya - yb) / (yb - ya).
    Vector<double> g = coef;
    g[0] = g[0] - (ya + yb) * 0.5;
    const double scale = 2.0 / (yb - ya);
    for (Eigen::Index k = 0; k < g.size(); ++k)
        g[k] = g[k] * scale;

    // columns[j] = the Chebyshev coefficients of T_j(g), by the three-term
    // recurrence T_{j+1}(g) = 2 g T_j(g) - T_{j-1}(g): the product of 2 g with
    // T_j by `multiply`, trimmed at the relative tolerance (doubling g is exact,
    // so this is twice the product with g to the bit), minus T_{j-1} entry by
    // entry, the difference trimmed again. |T_j(g)| <= 1 wherever |g| <= 1, so
    // no coefficient grows with j; through the powers g^k the conversion to
    // T_j(g) has entries of size about 2^j and cancels catastrophically.
    columns.push_back(Vector<double>::Constant(1, 1.0));
    columns.push_back(g);
    const Vector<double> twice_g = 2.0 * g;
    for (I j = 1; j < N; ++j) {
        Vector<double> next =
            detail::subtract<double>(detail::multiply(twice_g, columns[j], relative_tolerance), columns[j - 1]);
        detail::drop_tail(next, relative_tolerance);
        columns.push_back(std::move(next));
    }

    Eigen::Index o = 0;
    for (const auto &c : columns)
        o = std::max(o, c.size());
    const Eigen::Index width = static_cast<Eigen::Index>(N) + 1;
    Matrix<double> P = Matrix<double>::Zero(o, width);
    for (Eigen::Index j = 0; j < width; ++j)
        P.col(j).head(columns[j].size()) = columns[j];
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
