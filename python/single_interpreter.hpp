// The module is loaded in one interpreter per process only.
//
// nanobind keeps its type records in one place per process. A legacy
// (shared-GIL) subinterpreter ignores the module's declaration that it
// supports a single interpreter; the module's exec step would attach those
// records to that interpreter, and destroying it would leave the first
// interpreter's types dangling. So the exec step refuses every interpreter
// but the first that ran it, before nanobind's own exec step touches
// anything. CPython runs PyInit_* in the main interpreter whoever imports, so
// the check cannot live there: it goes in front of the exec slot of the module
// definition that NB_MODULE's entry point returns.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>

namespace serix::python {

/// The exec step of nanobind's module definition, behind a check of the
/// interpreter that runs it.
struct FirstInterpreter {
    static inline int (*nanobind_exec)(PyObject *) = nullptr;
    // Interpreter ids are never reused, unlike the addresses of their states.
    static inline std::atomic<std::int64_t> id{-1};

    static int exec(PyObject *module) {
        const std::int64_t here = PyInterpreterState_GetID(PyInterpreterState_Get());
        std::int64_t loaded_by = -1;
        if (!id.compare_exchange_strong(loaded_by, here) && loaded_by != here) {
            PyErr_Format(PyExc_ImportError,
                         "serix is loaded in interpreter %lld of this process already and cannot be loaded "
                         "in interpreter %lld too: it does not support subinterpreters beside the first "
                         "interpreter that imported it; use it from that one",
                         static_cast<long long>(loaded_by), static_cast<long long>(here));
            return -1;
        }
        return nanobind_exec(module);
    }
};

/// The module definition with the interpreter check in front of its exec step.
inline PyObject *guard_first_interpreter(PyObject *definition) {
    if (definition && !FirstInterpreter::nanobind_exec)
        for (PyModuleDef_Slot *slot = reinterpret_cast<PyModuleDef *>(definition)->m_slots; slot->slot; ++slot)
            if (slot->slot == Py_mod_exec) {
                FirstInterpreter::nanobind_exec = reinterpret_cast<int (*)(PyObject *)>(slot->value);
                slot->value = reinterpret_cast<void *>(&FirstInterpreter::exec);
            }
    return definition;
}

} // namespace serix::python
