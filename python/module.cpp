// The extension module `serix`: its entry point, the constants, and the
// registration of each class family (registration.hpp) in the order Python
// lists them. The arithmetic lives in include/serix.
// This translation unit holds NumPy's function table for the module.
#define SERIX_IMPORT_NUMPY_API
#include "numpy_api.hpp"

#include <serix/function>

#include "docstrings.hpp"
#include "interrupt.hpp"
#include "registration.hpp"
#include "single_interpreter.hpp"

#include <nanobind/eigen/dense.h>
#include <nanobind/nanobind.h>
#include <nanobind/stl/complex.h>

// The exported entry point is PyInit_serix at the end of this file, which
// puts the guard of single_interpreter.hpp (the main interpreter only, the
// types registered once) in front of the module's exec step; NB_MODULE's own
// entry point gets another name.
#define PyInit_serix nanobind_PyInit_serix
NB_MODULE(serix, m) {
    using namespace serix::python;
    using serix::Vector;

    m.doc() = doc::module;
    m.attr("__version__") = SERIX_VERSION;
    install_interrupt_check();
    if (PyArray_ImportNumPyAPI() < 0)
        throw nb::python_error();

    m.def(
        "RealConstant",
        [](double xmin, double xmax, double c) { return RealFunction(xmin, xmax, Vector<Real>::Constant(1, c)); },
        doc::real_constant);
    m.def(
        "ComplexConstant",
        [](double xmin, double xmax, Complex c) {
            return ComplexFunction(xmin, xmax, Vector<Complex>::Constant(1, c));
        },
        doc::complex_constant);

    register_basis(m);
    register_real_function(m);
    register_complex_function(m);
}
#undef PyInit_serix

extern "C" NB_EXPORT PyObject *PyInit_serix(void) {
    return serix::python::guard_exec(nanobind_PyInit_serix());
}
