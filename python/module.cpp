// The extension module `serix`: registration only, one block per class in the
// order Python lists them. The arithmetic lives in include/serix.
#include <serix/function>

#include "coef_view.hpp"
#include "construction.hpp"
#include "docstrings.hpp"
#include "evaluation.hpp"
#include "interrupt.hpp"
#include "single_interpreter.hpp"

#include <nanobind/eigen/dense.h>
#include <nanobind/nanobind.h>
#include <nanobind/stl/complex.h>
#include <nanobind/stl/function.h>
#include <nanobind/stl/vector.h>

#include <complex>
#include <cstdint>

namespace nb = nanobind;
using namespace nb::literals;

namespace serix::python {

using Real = double;
using Complex = std::complex<double>;
using RealFunction = Function<Real>;
using ComplexFunction = Function<Complex>;
using Basis1D = Basis<double, double, unsigned long>;

/// Both constructors and the evaluation of a series class.
template <class T>
void bind_construction(nb::class_<Function<T>> &cls) {
    using F = Function<T>;
    cls.def(
           "__init__",
           [](nb::pointer_and_handle<F> self, const typename F::Sampler &f, double start, double end, int order) {
               place(self, F(f, start, end, order));
           },
           "f"_a, "start"_a, "end"_a, "order"_a = -1, doc::init_sampling)
        .def(
            "__init__",
            [](nb::pointer_and_handle<F> self, double start, double end, const Vector<T> &coef) {
                place(self, F(start, end, coef));
            },
            "start"_a, "end"_a, "coef"_a, doc::init_coef)
        .def("__call__", &evaluate<T>, "x"_a, doc::call);
}

/// The members that both series classes share, from `start` on.
template <class T>
void bind_members(nb::class_<Function<T>> &cls, const char *real_doc, const char *imag_doc, const char *conj_doc) {
    using F = Function<T>;
    cls.def_ro("start", &F::start, doc::start)
        .def_ro("end", &F::end, doc::end)
        .def_prop_ro("coef", &coef_view<T>, nb::rv_policy::reference, doc::coef)
        .def("basis", &F::basis, doc::basis)
        .def("tail_length", &F::tail_length, doc::tail_length)
        .def("trim", &trim_keeping_views<T>, doc::trim)
        .def("derivative", &F::derivative, doc::derivative)
        .def("primitive", &F::primitive, doc::primitive)
        .def("integral", nb::overload_cast<>(&F::integral, nb::const_), doc::integral)
        .def("integral", nb::overload_cast<double, double>(&F::integral, nb::const_), doc::integral_sub)
        .def("real", &F::real, real_doc)
        .def("imag", &F::imag, imag_doc)
        .def("conj", &F::conj, conj_doc)
        .def("norm_L2", &F::norm_L2, doc::norm_L2)
        .def("norm_H1", &F::norm_H1, "alpha"_a = 1.0, doc::norm_H1)
        .def("colleague", &F::colleague, doc::colleague)
        .def("roots", &F::roots, doc::roots)
        .def("extrema", &F::extrema, doc::extrema)
        .def("pow", &F::pow, "n"_a, doc::pow)
        .def("__pow__", &F::pow, "n"_a, doc::pow_operator)
        .def("monomials", &F::monomials, doc::monomials);
    if constexpr (!detail::is_complex_v<T>)
        cls.def("inverse", &F::inverse, "N"_a, doc::inverse);
    cls.def("product_matrix", &F::product_matrix, "order"_a, "rows"_a = -1, doc::product_matrix);
}

} // namespace serix::python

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

    nb::class_<Basis1D>(m, "Basis1D", doc::basis_class)
        .def(
            "__init__",
            [](nb::pointer_and_handle<Basis1D> self, std::int32_t order, double start, double end) {
                // A signed order is widened with its sign: -1 becomes 2^64 - 1.
                place(self, Basis1D(static_cast<unsigned long>(static_cast<std::int64_t>(order)), start, end));
            },
            "order"_a, "start"_a = -1.0, "end"_a = 1.0, doc::basis_init)
        .def_ro("order", &Basis1D::order, doc::order)
        .def_ro("start", &Basis1D::start, doc::start)
        .def_ro("end", &Basis1D::end, doc::end)
        .def("points1", &Basis1D::points1, "num_points"_a = -1, doc::points1)
        .def("points2", &Basis1D::points2, "num_points"_a = -1, doc::points2)
        .def("eval", &Basis1D::eval, "x"_a, doc::eval)
        .def("derivatives", &Basis1D::derivatives, "x"_a, "D"_a, doc::derivatives)
        .def("dirichlet", &Basis1D::dirichlet, doc::dirichlet)
        .def("neumann", &Basis1D::neumann, doc::neumann)
        .def("diff_matrix", &Basis1D::diff_matrix, doc::diff_matrix)
        .def("projection_matrix", &Basis1D::projection_matrix, doc::projection_matrix)
        .def("monomial_matrix", &Basis1D::monomial_matrix, doc::monomial_matrix);

    nb::class_<RealFunction> real(m, "RealFunction", doc::real_function_class);
    bind_construction(real);
    real.def(
            "__add__", [](const RealFunction &a, const RealFunction &b) { return a + b; }, doc::add)
        .def(
            "__add__", [](const RealFunction &a, const ComplexFunction &b) { return a + b; }, doc::add_real_complex)
        .def(
            "__sub__", [](const RealFunction &a, const RealFunction &b) { return a - b; }, doc::sub)
        .def(
            "__sub__", [](const RealFunction &a, const ComplexFunction &b) { return a - b; }, doc::sub_real_complex)
        .def(
            "__mul__", [](const RealFunction &a, const RealFunction &b) { return a * b; }, doc::mul)
        .def(
            "__mul__", [](const RealFunction &a, const ComplexFunction &b) { return a * b; }, doc::mul_real_complex);
    bind_members(real, doc::real_real, doc::imag_real, doc::conj_real);

    nb::class_<ComplexFunction> complex(m, "ComplexFunction", doc::complex_function_class);
    bind_construction(complex);
    complex
        .def(
            "__add__", [](const ComplexFunction &a, const RealFunction &b) { return a + b; }, doc::add_complex_real)
        .def(
            "__add__", [](const ComplexFunction &a, const ComplexFunction &b) { return a + b; }, doc::add)
        .def(
            "__sub__", [](const ComplexFunction &a, const RealFunction &b) { return a - b; }, doc::sub_complex_real)
        .def(
            "__sub__", [](const ComplexFunction &a, const ComplexFunction &b) { return a - b; }, doc::sub)
        .def(
            "__mul__", [](const ComplexFunction &a, const ComplexFunction &b) { return a * b; }, doc::mul)
        .def(
            "__mul__", [](const ComplexFunction &a, const RealFunction &b) { return a * b; }, doc::mul_complex_real);
    bind_members(complex, doc::real_complex, doc::imag_complex, doc::conj_complex);
}
#undef PyInit_serix

extern "C" NB_EXPORT PyObject *PyInit_serix(void) {
    return serix::python::guard_exec(nanobind_PyInit_serix());
}
