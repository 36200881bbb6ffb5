// The class ComplexFunction: its operators with either series class, then the
// shared members.
#include "function_members.hpp"

namespace serix::python {

void register_complex_function(nb::module_ &m) {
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

} // namespace serix::python
