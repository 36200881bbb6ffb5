// The registration of the bound classes, one function per class family, each
// defined in a translation unit of its own (basis.cpp, real_function.cpp,
// complex_function.cpp) so that they compile in parallel; module.cpp calls
// them in the order Python lists the classes.
#pragma once

#include <serix/function>

#include <nanobind/nanobind.h>

#include <complex>

namespace serix::python {

namespace nb = nanobind;

using Real = double;
using Complex = std::complex<double>;
using RealFunction = Function<Real>;
using ComplexFunction = Function<Complex>;
using Basis1D = Basis<double, double, unsigned long>;

void register_basis(nb::module_ &m);
void register_real_function(nb::module_ &m);
void register_complex_function(nb::module_ &m);

} // namespace serix::python
