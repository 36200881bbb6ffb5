// The library's code for ComplexFunction (see instances.hpp), member by
// member: those defined in the class too (a build that does not inline them
// calls them), and the private ones that others call; inverse() is for real
// series only. The mixed sums and products return complex series and are
// compiled here too.
#include "instances.hpp"

namespace serix {

using C = python::Complex;
using I = unsigned long;

template Function<C>::Function(double, double, const Function<C>::Coefficients &);
template Function<C>::Function(double, double, Function<C>::Coefficients &&);
template Function<C>::Function(const Function<C>::Sampler &, double, double, int);
template Function<C>::Coefficients Function<C>::operator()(const Function<C>::Points &) const;
template void Function<C>::evaluate(const double *, Eigen::Index, C *) const;
template double Function<C>::interpolate(Function<C>::Sampler, int, double, double);
template I Function<C>::tail_length() const;
template void Function<C>::trim();
template Basis<double, double, I> Function<C>::basis() const;
template Function<C> Function<C>::derivative() const;
template Function<C> Function<C>::primitive() const;
template C Function<C>::integral() const;
template C Function<C>::integral(double, double) const;
template Function<double> Function<C>::real() const;
template Function<double> Function<C>::imag() const;
template Function<C> Function<C>::conj() const;
template double Function<C>::norm_L2() const;
template double Function<C>::norm_H1(double) const;
template Matrix<C> Function<C>::colleague() const;
template Vector<double> Function<C>::roots() const;
template Vector<double> Function<C>::extrema() const;
template Function<C> Function<C>::pow(I) const;
template Vector<C> Function<C>::monomials() const;
template Matrix<C> Function<C>::product_matrix(I, int) const;
SERIX_OPERATORS(, python::Real, python::Complex)
SERIX_OPERATORS(, python::Complex, python::Real)
SERIX_OPERATORS(, python::Complex, python::Complex)
SERIX_EVALUATION(, python::Complex)
SERIX_TRANSFORM_KERNELS()

} // namespace serix
