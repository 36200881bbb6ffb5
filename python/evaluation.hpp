// Evaluation as Python calls it: the points are read where NumPy holds them
// (no copy into a vector first) and the values are written straight into a
// NumPy array that is returned as it is.
#pragma once

#include <serix/function>

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstring>

namespace serix::python {

namespace nb = nanobind;

/// The array type nanobind's Eigen caster uses for a Vector<T>: the points
/// accepted, their conversions and the annotations stay those of a
/// Vector<double> argument and a Vector<T> result.
template <class T>
using ContiguousArray = nb::ndarray<T, nb::numpy, nb::shape<-1>, nb::c_contig>;

/// The points of an evaluation: m doubles, contiguous, valid during the call.
struct Points {
    const double *data = nullptr;
    std::size_t size = 0;
};

/// The values of an evaluation: a NumPy array of T.
template <class T>
struct Values {
    nb::object array;
};

/// numpy.empty(m, dtype of T), filled by `fill(pointer)`. NumPy's allocator
/// advises large buffers for huge pages, so that a million fresh values fault
/// a few times rather than once per 4 KiB page; and an array born in NumPy
/// needs none of the export of a foreign buffer, which costs microseconds.
template <class T, class Fill>
Values<T> empty_values(std::size_t m, Fill fill) {
    // Looked up once and kept for the life of the process (never released:
    // the interpreter may be gone by the time static objects are destroyed).
    static PyObject *const empty = nb::object(nb::module_::import_("numpy").attr("empty")).release().ptr();
    static PyObject *const dtype =
        nb::object(nb::module_::import_("numpy").attr(detail::is_complex_v<T> ? "complex128" : "float64"))
            .release()
            .ptr();
    nb::object size = nb::int_(m);
    PyObject *args[] = {size.ptr(), dtype};
    nb::object array = nb::steal(PyObject_Vectorcall(empty, args, 2, nullptr));
    if (!array.is_valid())
        nb::raise_python_error();
    Py_buffer view;
    if (PyObject_GetBuffer(array.ptr(), &view, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) != 0)
        nb::raise_python_error();
    try {
        fill(static_cast<T *>(view.buf));
    } catch (...) {
        PyBuffer_Release(&view);
        throw;
    }
    PyBuffer_Release(&view);
    return {std::move(array)};
}

/// f(x) for a series f and a vector of points.
template <class T>
Values<T> evaluate(const Function<T> &f, Points x) {
    return empty_values<T>(x.size, [&](T *out) { f.evaluate(x.data, static_cast<Eigen::Index>(x.size), out); });
}

} // namespace serix::python

namespace nanobind::detail {

/// Points from a float64 C-contiguous NumPy array through the buffer protocol
/// (about a tenth of the cost of a DLPack import); anything else goes through
/// the ndarray caster and its conversions, as a Vector<double> argument would.
template <>
struct type_caster<serix::python::Points> {
    using Fallback = make_caster<serix::python::ContiguousArray<const double>>;
    NB_TYPE_CASTER(serix::python::Points, make_caster<serix::python::ContiguousArray<double>>::Name)

    Fallback fallback;
    Py_buffer view{};
    bool viewing = false;

    type_caster() = default;
    type_caster(const type_caster &) = delete;
    type_caster &operator=(const type_caster &) = delete;
    ~type_caster() {
        if (viewing)
            PyBuffer_Release(&view);
    }

    bool from_python(handle src, uint32_t flags, cleanup_list *cleanup) noexcept {
        static PyObject *const ndarray_type = object(module_::import_("numpy").attr("ndarray")).release().ptr();
        if (Py_TYPE(src.ptr()) == reinterpret_cast<PyTypeObject *>(ndarray_type) &&
            PyObject_GetBuffer(src.ptr(), &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
            if (view.ndim == 1 && view.format && std::strcmp(view.format, "d") == 0) {
                viewing = true;
                value = {static_cast<const double *>(view.buf), static_cast<std::size_t>(view.shape[0])};
                return true;
            }
            PyBuffer_Release(&view);
        }
        PyErr_Clear();
        if (!fallback.from_python(src, flags, cleanup))
            return false;
        value = {fallback.value.data(), fallback.value.shape(0)};
        return true;
    }
};

/// Values are returned as the NumPy array they already are.
template <class T>
struct type_caster<serix::python::Values<T>> {
    NB_TYPE_CASTER(serix::python::Values<T>, make_caster<serix::python::ContiguousArray<T>>::Name)

    static handle from_cpp(serix::python::Values<T> &&v, rv_policy, cleanup_list *) noexcept {
        return v.array.release();
    }
};

} // namespace nanobind::detail
