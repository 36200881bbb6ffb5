"""Fixtures shared by the test files. Oracles, generators and tolerance
checks are in the plain module oracles.py, build plumbing in plumbing.py."""

import ctypes
import hashlib
import os
import shutil

# One BLAS thread per process, set before NumPy loads OpenBLAS: `make test`
# runs a worker per core, and OpenBLAS's own threads only spin against the
# other workers (NumPy's eigenvalues of a 400 x 400 matrix took 8 s of a
# loaded run instead of 0.1 s).
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import pytest  # noqa: E402

from plumbing import KEPT, ROOT, load_script  # noqa: E402


@pytest.fixture(scope="session")
def queries():
    """tests/queries.cpp built with the module's flags, for the queries of the
    library's internal choices (where roots() splits, which route a transform
    length takes) that the tests ask instead of copying the constants behind
    them. Kept in the build tree per version of the headers, the source and
    its flags (bench/harness.py), so that only the first run after a change
    compiles it."""
    harness = load_script("bench/harness.py", "serix_bench_harness")
    source = ROOT / "tests" / "queries.cpp"
    sources = sorted((ROOT / "include").rglob("*")) + [source, ROOT / "bench" / "harness.py"]
    digest = hashlib.sha256()
    for path in sources:
        if path.is_file():
            digest.update(str(path.relative_to(ROOT)).encode() + path.read_bytes())
    directory = KEPT / "queries" / digest.hexdigest()[:16]
    library = directory / "serix_queries.so"
    if not library.exists():
        # Built in a folder of this process's own and renamed into place: the
        # workers of a parallel run may build it at the same time, and none may
        # load another's half-written library.
        scratch = directory / f"building-{os.getpid()}"
        scratch.mkdir(parents=True, exist_ok=True)
        error = harness.compile_library(source, scratch / library.name)
        if error:
            pytest.fail(f"tests/queries.cpp did not build: {error}")
        os.replace(scratch / library.name, library)
        shutil.rmtree(scratch, ignore_errors=True)
    queries = ctypes.CDLL(str(library))
    queries.serix_split_candidates.restype = ctypes.c_long
    queries.serix_split_candidates.argtypes = [ctypes.c_void_p, ctypes.c_long]
    queries.serix_fft_route.restype = ctypes.c_int
    queries.serix_fft_route.argtypes = [ctypes.c_long]
    queries.serix_even_fft_route.restype = ctypes.c_int
    queries.serix_even_fft_route.argtypes = [ctypes.c_long]
    return queries


@pytest.fixture(scope="session")
def split_candidates(queries):
    """The points where roots() may split a piece [-1, 1], in the order tried."""
    count = queries.serix_split_candidates(None, 0)
    out = np.empty(count)
    queries.serix_split_candidates(out.ctypes.data_as(ctypes.c_void_p), count)
    return out
