// The `coef` property hands out arrays that view a series' own coefficient
// storage. trim() may replace that storage; while any such array still views
// the old buffer, the buffer is kept alive (and released with the last view),
// so an array never reads or writes freed memory. A view taken after trim()
// sees the trimmed storage.
#pragma once

#include <serix/function>

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <memory>
#include <unordered_map>

namespace serix::python {

namespace nb = nanobind;

/// Live views per coefficient buffer, and the buffers that trim() replaced
/// while views of them existed. Touched only with the interpreter lock held.
struct ViewRegistry {
    std::unordered_map<const void *, std::size_t> views;
    std::unordered_map<const void *, std::shared_ptr<void>> retired;

    static ViewRegistry &get() {
        static ViewRegistry registry;
        return registry;
    }

    void release(const void *buffer) {
        auto it = views.find(buffer);
        if (it != views.end() && --it->second == 0) {
            views.erase(it);
            retired.erase(buffer);
        }
    }
};

template <class T>
using CoefArray = nb::ndarray<nb::numpy, T, nb::ndim<1>, nb::c_contig>;

/// A writable array over f.coef whose owner keeps the Python object of f alive.
template <class T>
CoefArray<T> coef_view(Function<T> &f) {
    struct Owner {
        PyObject *self;
        const void *buffer;
    };
    const void *buffer = f.coef.data();
    if (buffer)
        ++ViewRegistry::get().views[buffer];
    auto *owner = new Owner{nb::find(&f).release().ptr(), buffer};
    nb::capsule capsule(owner, [](void *p) noexcept {
        auto *o = static_cast<Owner *>(p);
        if (o->buffer)
            ViewRegistry::get().release(o->buffer);
        Py_XDECREF(o->self);
        delete o;
    });
    const std::size_t shape[1] = {static_cast<std::size_t>(f.coef.size())};
    return CoefArray<T>(f.coef.data(), 1, shape, capsule);
}

/// trim() that retires a viewed buffer instead of releasing it.
template <class T>
void trim_keeping_views(Function<T> &f) {
    auto &registry = ViewRegistry::get();
    const void *buffer = f.coef.data();
    const auto tail = static_cast<Eigen::Index>(f.tail_length());
    if (tail == 0 || !registry.views.count(buffer)) {
        f.trim();
        return;
    }
    Vector<T> kept = f.coef.head(f.coef.size() - tail);
    registry.retired[buffer] = std::make_shared<Vector<T>>(std::move(f.coef));
    f.coef = std::move(kept);
}

} // namespace serix::python
