// The class RealFunction: its operators with either series class, then the
// shared members.
#include "function_members.hpp"

namespace serix::python {

void register_real_function(nb::module_ &m) {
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
}

} // namespace serix::python
