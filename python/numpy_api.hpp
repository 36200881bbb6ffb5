// NumPy's C API, through which evaluation reads its points and makes its
// result: one function table for the whole module, filled when the module is
// initialised (module.cpp defines SERIX_IMPORT_NUMPY_API and imports it).
#pragma once

#define NPY_NO_DEPRECATED_API NPY_2_0_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL serix_numpy_api
#ifndef SERIX_IMPORT_NUMPY_API
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>
