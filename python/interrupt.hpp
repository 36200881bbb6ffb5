// The library's long operations ask between their stages whether Python has a
// signal pending; its handler runs there, and the exception it raises (a
// KeyboardInterrupt for SIGINT) abandons the operation.
#pragma once

#include <serix/function>

#include <nanobind/nanobind.h>

namespace serix::python {

/// Runs pending signal handlers; only a thread holding the GIL may (others
/// are never asked: they cannot have been interrupted from Python).
inline void raise_pending_signal() {
    if (PyGILState_Check() && PyErr_CheckSignals() != 0)
        throw nanobind::python_error();
}

inline void install_interrupt_check() {
    set_interrupt_check(&raise_pending_signal);
}

} // namespace serix::python
