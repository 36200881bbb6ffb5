// The module lives in the main interpreter only, and its types are registered
// once per process however often it is imported there.
//
// nanobind keeps its type records in one place per process. A legacy
// (shared-GIL) subinterpreter ignores the module's declaration that it
// supports a single interpreter; the module's exec step would attach those
// records to that interpreter, and destroying it would leave the main
// interpreter's types dangling. So the exec step refuses every interpreter but
// the main one, whichever imports first, before nanobind's own exec step
// touches anything. CPython runs PyInit_* in the main interpreter whoever
// imports, so the check cannot live there: it goes in front of the exec slot
// of the module definition that NB_MODULE's entry point returns.
//
// An import after the module was removed from sys.modules (test runners and
// notebook reloaders do it) makes a fresh module object and runs the exec
// step again; registering the types a second time would fail and leave that
// module without its classes. Instead it receives what the first exec step
// put into the first module: the same classes and functions, so that objects
// made through either module are interchangeable.
#pragma once

#include <Python.h>

namespace serix::python {

/// The exec step of nanobind's module definition, admitting the main
/// interpreter only and registering the types at the first import only.
struct MainInterpreterOnce {
    static inline int (*nanobind_exec)(PyObject *) = nullptr;
    // Kept for the life of the process, never released (the interpreter may be
    // gone by the time static objects are destroyed): the first module, whose
    // module-level functions refer to it without owning a reference, and the
    // names the first exec step bound in it, handed to every later module.
    static inline PyObject *first_module = nullptr;
    static inline PyObject *contents = nullptr;

    static int exec(PyObject *module) {
        PyInterpreterState *here = PyInterpreterState_Get();
        if (here != PyInterpreterState_Main()) {
            PyErr_Format(PyExc_ImportError,
                         "serix cannot be loaded in subinterpreter %lld: it supports the main interpreter "
                         "of the process only; import it there",
                         static_cast<long long>(PyInterpreterState_GetID(here)));
            return -1;
        }
        PyObject *names = PyModule_GetDict(module);
        if (contents)
            return PyDict_Update(names, contents);
        PyObject *before = PyDict_Copy(names);
        if (!before || nanobind_exec(module) != 0) {
            Py_XDECREF(before);
            return -1;
        }
        contents = bound_since(names, before);
        Py_DECREF(before);
        if (!contents)
            return -1;
        first_module = Py_NewRef(module);
        return 0;
    }

    /// The entries of `names` that are new or rebound since the copy `before`:
    /// what the exec step put there, without the import system's own entries
    /// (__name__, __spec__, __file__, ...), which a later module has already.
    static PyObject *bound_since(PyObject *names, PyObject *before) {
        PyObject *bound = PyDict_New();
        if (!bound)
            return nullptr;
        Py_ssize_t position = 0;
        PyObject *key, *value;
        while (PyDict_Next(names, &position, &key, &value)) {
            PyObject *previous = nullptr;
            const int found = PyDict_GetItemRef(before, key, &previous);
            const bool unchanged = found == 1 && previous == value;
            Py_XDECREF(previous);
            if (found < 0 || (!unchanged && PyDict_SetItem(bound, key, value) != 0)) {
                Py_DECREF(bound);
                return nullptr;
            }
        }
        return bound;
    }
};

/// The module definition with the interpreter check and the single
/// registration in front of its exec step.
inline PyObject *guard_exec(PyObject *definition) {
    if (definition && !MainInterpreterOnce::nanobind_exec)
        for (PyModuleDef_Slot *slot = reinterpret_cast<PyModuleDef *>(definition)->m_slots; slot->slot; ++slot)
            if (slot->slot == Py_mod_exec) {
                MainInterpreterOnce::nanobind_exec = reinterpret_cast<int (*)(PyObject *)>(slot->value);
                slot->value = reinterpret_cast<void *>(&MainInterpreterOnce::exec);
            }
    return definition;
}

} // namespace serix::python
