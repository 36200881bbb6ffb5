"""Helpers shared by the test files: machine epsilon, the intervals the
topic tests run on, a series builder, the map onto [-1, 1], a tolerance check
that names the entry it fails on, what the tests of result lifetimes and
of the sanitized build need, the project's root with the place where tests
keep build products between runs, and a loader for the project's scripts.

Series are built inside the tests, never at import: an object made at
collection time is shared by every test of its module and lives until
interpreter exit, where nanobind reports the instances still alive."""

import types
from pathlib import Path

import numpy as np
import pytest

from serix import ComplexFunction, RealFunction

EPS = np.finfo(float).eps

# The reference interval, a unit one, a shifted one and a backward one (start > end).
INTERVALS = [
    pytest.param(-1.0, 1.0, id="reference"),
    pytest.param(0.0, 1.0, id="unit"),
    pytest.param(2.0, 7.5, id="shifted"),
    pytest.param(3.0, -1.0, id="backward"),
]

# Forward intervals of three lengths, for what a backward one turns into NaN
# (every integral carries the sign of end - start, and norms take its root).
FORWARD_INTERVALS = [
    pytest.param(-1.0, 1.0, id="reference"),
    pytest.param(0.0, 0.25, id="short"),
    pytest.param(-3.0, 7.0, id="long"),
]


def series(coef, start=-1.0, end=1.0, cls=None):
    """A series with these coefficients on [start, end]: of class cls, the
    coefficients converted to its dtype, or without cls a ComplexFunction for
    complex coefficients and a RealFunction for any others."""
    if cls is None:
        cls = ComplexFunction if np.iscomplexobj(coef) else RealFunction
    return cls(start, end, np.asarray(coef, dtype=complex if cls is ComplexFunction else float))


def mapped(x, start, end):
    """The reference variable t in [-1, 1] of the points x, rounded as the
    library rounds it, ((x - start) / (end - start)) * 2 - 1, so that an oracle
    fed with t differs from the library only by its own arithmetic."""
    return ((x - start) / (end - start)) * 2.0 - 1.0


def assert_within(actual, expected, tol):
    """|actual - expected| <= tol entry by entry, the three broadcast against
    each other; a NaN anywhere fails. The message names how many entries
    failed and the worst of them: its index, value, expected value and tolerance."""
    actual, expected, tol = np.broadcast_arrays(*(np.asarray(v) for v in (actual, expected, tol)))
    error = np.abs(actual - expected)
    failed = ~(error <= tol)
    if failed.any():
        excess = np.where(failed, np.nan_to_num(error - tol, nan=np.inf), -np.inf)
        i = tuple(int(j) for j in np.unravel_index(np.argmax(excess), excess.shape))
        raise AssertionError(
            f"{failed.sum()} of {failed.size} entries beyond the tolerance; worst at {i}: "
            f"got {actual[i].item()!r}, expected {expected[i].item()!r}, error {error[i]:.3g} > {tol[i]:.3g}"
        )


def churn_heap(length, count=200):
    """Allocates many coefficient buffers of one length, so that storage freed
    too early would be handed out again and overwritten."""
    return [RealFunction(0.0, 1.0, np.full(length, -123.0)) for _ in range(count)]


def asan_loaded():
    with open("/proc/self/maps") as maps:
        return "libasan" in maps.read()


ROOT = Path(__file__).resolve().parent.parent

# What tests keep from one run to the next (mypy's caches, the C++ package's
# build trees), in the git-ignored build tree that `make clean` removes.
KEPT = ROOT / "build" / "tests"


def load_script(relative_path, name):
    """The script at ROOT / relative_path run as a fresh module called `name`
    (not listed in sys.modules: a caller whose functions must be found by
    pickle adds it there)."""
    path = ROOT / relative_path
    module = types.ModuleType(name)
    module.__file__ = str(path)
    exec(compile(path.read_text(), path, "exec"), module.__dict__)
    return module
