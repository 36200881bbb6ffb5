// Construction of a bound object into the storage of its Python instance.
// Python code runs while a series or basis is built (the sampler, an
// argument's __index__ or __float__), and it may call __init__ on the very
// instance being built; so the object is built in full first and placed last.
#pragma once

#include <nanobind/nanobind.h>

#include <string>
#include <utility>

namespace serix::python {

namespace nb = nanobind;

/// Moves `built` into the instance, unless the instance was initialised while
/// `built` was being made: that object is live (its buffers may be viewed by
/// arrays), so it is kept and `built` is dropped with a TypeError.
template <class T>
void place(nb::pointer_and_handle<T> self, T &&built) {
    if (nb::inst_ready(self.h))
        throw nb::type_error((std::string(nb::type_name(self.h.type()).c_str()) +
                              " was initialised while it was being constructed (a callback called __init__ on the "
                              "same object); it keeps the state that the inner call gave it")
                                 .c_str());
    new (self.p) T(std::move(built));
}

} // namespace serix::python
