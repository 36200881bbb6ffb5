"""Hostile input: every call a Python caller can make either returns the
natural result or raises a clear Python exception. Each table row is a call
and what it must give; run under `make sanitize` the same rows also prove
that nothing reads or writes outside a buffer on the way."""

import array
import gc
import re
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

from serix import Basis1D, ComplexConstant, ComplexFunction, RealConstant, RealFunction


def asan_loaded():
    with open("/proc/self/maps") as maps:
        return "libasan" in maps.read()


# Under ASan an operator new that cannot be honoured aborts the process
# instead of throwing std::bad_alloc (Eigen's malloc still returns NULL with
# allocator_may_return_null=1, so only std::vector allocations are affected).
plain_operator_new = pytest.mark.skipif(
    asan_loaded(), reason="ASan aborts on an impossible operator new instead of throwing")

# More than any machine can hold, so the allocation fails outright instead of
# being overcommitted and touched.
IMPOSSIBLE_COUNT = 10**17
EPS = np.finfo(float).eps

real = RealFunction(0.0, 1.0, np.array([1.0, 2.0, 3.0]))
cplx = ComplexFunction(0.0, 1.0, np.array([1.0 + 1j, 2.0, 3.0j]))
empty = RealFunction(0.0, 1.0, np.array([]))
x = np.array([0.0, 0.25, 1.0])


REFUSED = [
    # Arrays of the wrong shape or kind never match.
    pytest.param(lambda: real(0.5), TypeError, "incompatible", id="scalar-points"),
    pytest.param(lambda: real(np.array(0.5)), TypeError, "incompatible", id="0d-points"),
    pytest.param(lambda: real(np.ones((2, 2))), TypeError, "incompatible", id="2d-points"),
    pytest.param(lambda: real([0.5]), TypeError, "incompatible", id="list-points"),
    pytest.param(lambda: real(np.array([0.5], dtype=object)), TypeError, "incompatible", id="object-points"),
    pytest.param(lambda: real(np.array(["0.5"])), TypeError, "incompatible", id="string-points"),
    pytest.param(lambda: real(np.array([b"0.5"])), TypeError, "incompatible", id="bytes-array-points"),
    pytest.param(lambda: real(np.array([0.5 + 1j])), TypeError, "incompatible", id="complex-points"),
    pytest.param(lambda: real(x.astype(">f8")), TypeError, "incompatible", id="byte-swapped-points"),
    pytest.param(lambda: real(x.astype(np.longdouble)), TypeError, "incompatible", id="long-double-points"),
    pytest.param(lambda: real(np.array(["2020-01-01"], dtype="datetime64[D]")), TypeError, "incompatible",
                 id="datetime-points"),
    pytest.param(lambda: real(np.zeros(2, dtype=[("a", "f8")])), TypeError, "incompatible", id="structured-points"),
    pytest.param(lambda: real(b"\0" * 8), TypeError, "incompatible", id="bytes-points"),
    pytest.param(lambda: real(memoryview(np.ones((2, 2)))), TypeError, "incompatible", id="2d-memoryview-points"),
    pytest.param(lambda: Basis1D(3).eval(np.ones((1, 3))), TypeError, "incompatible", id="2d-basis-points"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array(1.0)), TypeError, "incompatible", id="0d-coef"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.ones((2, 1))), TypeError, "incompatible", id="2d-coef"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array(["1"])), TypeError, "incompatible", id="string-coef"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0], dtype=object)), TypeError, "incompatible",
                 id="object-coef"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0 + 1j])), TypeError, "incompatible",
                 id="complex-coef-for-real"),
    pytest.param(lambda: ComplexFunction(0.0, 1.0, np.array(["1j"])), TypeError, "incompatible",
                 id="string-complex-coef"),
    # Scalars and callables of the wrong kind.
    pytest.param(lambda: RealFunction(1.5, 0.0, 1.0), TypeError, "incompatible", id="float-as-callable"),
    pytest.param(lambda: RealFunction(np.sin, "0", 1.0), TypeError, "incompatible", id="string-start"),
    pytest.param(lambda: RealFunction(np.sin, 0.0, 1.0, 2.0), TypeError, "incompatible", id="float-order"),
    pytest.param(lambda: RealConstant(0.0, 1.0, 1j), TypeError, "incompatible", id="complex-real-constant"),
    # int -> float overflows: the failed conversion is a mismatch, not a pending OverflowError.
    pytest.param(lambda: RealConstant(0.0, 1.0, 10**400), TypeError, "incompatible", id="int-past-double"),
    pytest.param(lambda: ComplexConstant(0.0, 10**400, 1j), TypeError, "incompatible", id="int-past-double-end"),
    pytest.param(lambda: ComplexConstant(0.0, 1.0, "1j"), TypeError, "incompatible", id="string-constant"),
    pytest.param(lambda: real.integral(a=0.0, b=1.0), TypeError, "incompatible", id="integral-keywords"),
    pytest.param(lambda: real + 1.0, TypeError, "incompatible", id="series-plus-number"),
    pytest.param(lambda: 1.0 * real, TypeError, "unsupported", id="number-times-series"),
    pytest.param(lambda: real - np.ones(3), TypeError, "incompatible", id="series-minus-array"),
    pytest.param(lambda: pow(real, 2, 3), TypeError, "incompatible", id="three-argument-pow"),
    pytest.param(lambda: real ** 2.0, TypeError, "incompatible", id="float-power"),
    # Integers out of their range never match.
    pytest.param(lambda: RealFunction(np.sin, 0.0, 1.0, 2**31), TypeError, "incompatible", id="order-past-int32"),
    pytest.param(lambda: Basis1D(2**31), TypeError, "incompatible", id="basis-order-past-int32"),
    pytest.param(lambda: Basis1D(-(2**31) - 1), TypeError, "incompatible", id="basis-order-below-int32"),
    pytest.param(lambda: Basis1D(3).points1(2**31), TypeError, "incompatible", id="num-points-past-int32"),
    pytest.param(lambda: real.pow(-1), TypeError, "incompatible", id="negative-power"),
    pytest.param(lambda: real.pow(2**64), TypeError, "incompatible", id="power-past-uint64"),
    pytest.param(lambda: real.inverse(-1), TypeError, "incompatible", id="negative-inverse-order"),
    pytest.param(lambda: real.product_matrix(-1), TypeError, "incompatible", id="negative-product-order"),
    pytest.param(lambda: real.product_matrix(2, 2**31), TypeError, "incompatible", id="rows-past-int32"),
    pytest.param(lambda: Basis1D(3).derivatives(x, -1), TypeError, "incompatible", id="negative-derivative-order"),
    pytest.param(lambda: Basis1D(3).derivatives(x, 2**64), TypeError, "incompatible", id="derivative-order-past-uint64"),
    # Counts the library cannot serve.
    pytest.param(lambda: RealFunction(np.sin, 0.0, 1.0, 2**30), ValueError, r"2\*order.*32-bit",
                 id="transform-length-past-int32"),
    pytest.param(lambda: ComplexFunction(np.exp, 0.0, 1.0, 2**31 - 1), ValueError, r"2\*order.*32-bit",
                 id="largest-int32-order"),
    pytest.param(lambda: real.product_matrix(2, -2), ValueError, "rows", id="rows-below-minus-one"),
    pytest.param(lambda: cplx.product_matrix(0, -(2**31)), ValueError, "rows", id="most-negative-rows"),
    pytest.param(lambda: real.product_matrix(2**64 - 1), ValueError, "too large", id="product-order-overflows-size"),
    pytest.param(lambda: real.product_matrix(2**62), MemoryError, "bad_alloc", id="impossible-product-matrix"),
    pytest.param(lambda: real.product_matrix(2**29, 2**31 - 1), MemoryError, "bad_alloc", id="impossible-product-rows"),
    pytest.param(lambda: cplx.product_matrix(2**29, 2**31 - 1), MemoryError, "bad_alloc", id="product-bytes-overflow"),
    pytest.param(lambda: Basis1D(3).derivatives(x, 2**64 - 1), ValueError, "max_size",
                 id="derivative-count-past-max-size"),
    pytest.param(lambda: Basis1D(3).derivatives(x, IMPOSSIBLE_COUNT), MemoryError, "bad_alloc",
                 id="impossible-derivative-count", marks=plain_operator_new),
    pytest.param(lambda: real.inverse(2**62), ValueError, "max_size", id="inverse-count-past-max-size"),
    pytest.param(lambda: real.inverse(IMPOSSIBLE_COUNT), MemoryError, "bad_alloc", id="impossible-inverse-count",
                 marks=plain_operator_new),
    # Orders whose basis has no valid size.
    pytest.param(lambda: Basis1D(0).dirichlet(), ValueError, "order at least 1", id="dirichlet-order-0"),
    pytest.param(lambda: Basis1D(0).neumann(), ValueError, "order at least 2", id="neumann-order-0"),
    pytest.param(lambda: Basis1D(1).neumann(), ValueError, "order at least 2", id="neumann-order-1"),
    # Inverse of what has none.
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([2.0])).inverse(3), ValueError, "two coefficients",
                 id="inverse-of-constant"),
    pytest.param(lambda: empty.inverse(1), ValueError, "two coefficients", id="inverse-of-empty"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([0.0, 0.0, 1.0])).inverse(4), ValueError,
                 "different values", id="inverse-of-even-series"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([np.inf, 1.0])).inverse(2), ValueError,
                 "different values", id="inverse-with-infinite-ends"),
    # Roots of series whose colleague matrix is not finite.
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, np.nan, 1.0])).roots(), ValueError, "non-finite",
                 id="roots-nan"),
    pytest.param(lambda: ComplexFunction(0.0, 1.0, np.array([1.0, np.inf, 1.0j])).roots(), ValueError,
                 "non-finite", id="roots-inf"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, 1.0, 1e-300])).roots(), ValueError, "non-finite",
                 id="roots-negligible-leading"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1e300, 1e300, 1.0])).roots(), ValueError, "non-finite",
                 id="roots-overflowing-norm"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, 1.0, 5e-324])).roots(), ValueError, "non-finite",
                 id="roots-subnormal-leading"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([0.0, 1.0, np.nan, 1.0])).extrema(), ValueError,
                 "non-finite", id="extrema-nan"),
]


@pytest.mark.parametrize("call, error, message", REFUSED)
def test_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


def all_nan(values):
    return np.all(np.isnan(values))


NATURAL = [
    # Empty arrays and series.
    pytest.param(lambda: real(np.array([])), lambda r: r.dtype == float and r.shape == (0,), id="no-points"),
    pytest.param(lambda: cplx(np.array([])), lambda r: r.dtype == complex and r.shape == (0,), id="no-points-complex"),
    pytest.param(lambda: Basis1D(4).eval(np.array([])), lambda r: r.shape == (0, 5), id="basis-no-points"),
    pytest.param(lambda: Basis1D(2).derivatives(np.array([]), 3),
                 lambda r: [m.shape for m in r] == [(0, 3)] * 4, id="derivatives-no-points"),
    pytest.param(lambda: empty(x), lambda r: np.array_equal(r, np.zeros(3)), id="empty-series-values"),
    pytest.param(lambda: empty.roots(), lambda r: r.shape == (0,), id="empty-series-roots"),
    pytest.param(lambda: empty.extrema(), lambda r: r.shape == (0,), id="empty-series-extrema"),
    pytest.param(lambda: empty.colleague(), lambda r: r.shape == (0, 0), id="empty-series-colleague"),
    pytest.param(lambda: RealConstant(0.0, 1.0, 2.0).colleague(), lambda r: r.shape == (0, 0),
                 id="constant-colleague"),
    pytest.param(lambda: empty.pow(3).coef, lambda r: r.shape == (0,), id="empty-series-cubed"),
    pytest.param(lambda: empty.pow(0).coef, lambda r: np.array_equal(r, [1.0]), id="empty-series-to-zero"),
    pytest.param(lambda: empty.product_matrix(2), lambda r: np.array_equal(r, np.zeros((3, 3))),
                 id="empty-series-product-matrix"),
    pytest.param(lambda: real.product_matrix(3, 0), lambda r: r.shape == (0, 4), id="product-matrix-no-rows"),
    pytest.param(lambda: (empty.norm_L2(), empty.norm_H1(), empty.integral(), empty.integral(0.0, 1.0)),
                 lambda r: r == (0.0, 0.0, 0.0, 0.0), id="empty-series-measures"),
    pytest.param(lambda: (lambda h: (list(h.coef), h.start, h.end))(empty.inverse(0)),
                 lambda r: r == ([0.5], 0.0, 0.0), id="empty-series-inverse-0"),
    # Exactly-zero leading coefficients lower the degree of the root problem.
    pytest.param(lambda: RealFunction(-1.0, 1.0, np.array([0.0, 1.0, 0.0, 0.0])).roots(),
                 lambda r: np.array_equal(r, [0.0]), id="roots-zero-leading"),
    pytest.param(lambda: RealFunction(-1.0, 1.0, np.array([1.0, 0.0])).colleague(),
                 lambda r: r.shape == (1, 1) and np.isinf(r[0, 0]), id="colleague-zero-leading"),
    # Non-finite points and coefficients run through the arithmetic.
    pytest.param(lambda: real(np.array([np.nan, np.inf, -np.inf])),
                 lambda r: np.isnan(r[0]) and np.all(np.isinf(r[1:])), id="non-finite-points"),
    pytest.param(lambda: RealConstant(0.0, 1.0, 4.0)(np.array([np.nan, np.inf])),
                 lambda r: np.array_equal(r, [4.0, 4.0]), id="constant-at-non-finite-points"),
    pytest.param(lambda: Basis1D(3).eval(np.array([np.nan])), lambda r: r[0, 0] == 1.0 and all_nan(r[0, 1:]),
                 id="basis-at-nan"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, np.nan]))(x), all_nan, id="nan-coefficient"),
    # c_0 = NaN reaches the entries of index 0 +- j; 1 * 3 T_1 T_2 alone makes entry 3.
    pytest.param(lambda: (RealFunction(0.0, 1.0, np.array([np.nan, 1.0])) * real).coef,
                 lambda r: np.array_equal(r, [np.nan, np.nan, np.nan, 1.5], equal_nan=True), id="nan-product"),
    # Against an infinite maximum every other coefficient is negligible.
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([np.inf, 1.0])).pow(5).coef,
                 lambda r: np.array_equal(r, [np.inf]), id="inf-power"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1e200, 1e200])).norm_L2(), np.isinf,
                 id="overflowing-norm"),
    pytest.param(lambda: real.norm_H1(alpha=np.nan), np.isnan, id="nan-weight"),
    pytest.param(lambda: real.integral(np.nan, 1.0), np.isnan, id="nan-integral-bound"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, np.inf])).tail_length(), lambda r: r == 1,
                 id="infinite-tail-is-negligible-against-itself"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, 2.0, np.nan])).tail_length(), lambda r: r == 0,
                 id="nan-ends-the-tail-scan"),
    # Degenerate, reversed and non-finite intervals.
    pytest.param(lambda: RealFunction(2.0, 2.0, np.array([1.0, 1.0]))(np.array([2.0, 3.0])),
                 lambda r: np.isnan(r[0]) and r[1] == np.inf, id="degenerate-interval-values"),
    pytest.param(lambda: RealFunction(2.0, 2.0, np.array([1.0, 1.0])).derivative().coef,
                 lambda r: np.all(~np.isfinite(r)), id="degenerate-interval-derivative"),
    # f(start) and f(end) are NaN: so is the inverse's interval, and every value on it.
    pytest.param(lambda: (lambda h: h(np.array([0.0, 3.0])))(RealFunction(3.0, 3.0, np.array([0.0, 1.0])).inverse(2)),
                 all_nan, id="inverse-on-degenerate-interval"),
    pytest.param(lambda: (lambda h: h(np.array([0.0, 1.0])))(RealFunction(0.0, 1.0, np.array([1.0, np.nan])).inverse(3)),
                 all_nan, id="inverse-with-nan-ends"),
    pytest.param(lambda: (lambda f: (f.integral(), f.norm_L2()))(RealFunction(2.0, 2.0, np.array([1.0, 1.0]))),
                 lambda r: r == (0.0, 0.0), id="degenerate-interval-measures"),
    pytest.param(lambda: Basis1D(3, 1.0, 1.0).diff_matrix(), lambda r: np.all(~np.isfinite(r[0, 1::2])),
                 id="degenerate-basis-diff-matrix"),
    pytest.param(lambda: RealFunction(1.0, 0.0, np.array([1.0])).integral(), lambda r: r == -1.0,
                 id="reversed-interval-integral"),
    pytest.param(lambda: RealFunction(1.0, 0.0, np.array([1.0])).norm_L2(), np.isnan,
                 id="reversed-interval-norm"),
    pytest.param(lambda: Basis1D(3, 1.0, 0.0).points2(), lambda r: np.allclose(r, [1.0, 0.75, 0.25, 0.0]),
                 id="reversed-basis-points"),
    pytest.param(lambda: RealFunction(np.sin, np.inf, 1.0, 3).coef, all_nan, id="sampling-infinite-interval"),
    pytest.param(lambda: Basis1D(3, np.nan, 1.0).points1(), all_nan, id="basis-nan-interval"),
    # Extreme but valid integers.
    pytest.param(lambda: RealConstant(0.0, 1.0, 1.0).pow(2**64 - 1).coef, lambda r: np.array_equal(r, [1.0]),
                 id="largest-power-of-one"),
    pytest.param(lambda: RealConstant(0.0, 1.0, 2.0).pow(2**11).coef, lambda r: np.array_equal(r, [np.inf]),
                 id="power-overflows-to-inf"),
    pytest.param(lambda: Basis1D(2).points1(-(2**31)), lambda r: r.shape == (3,), id="most-negative-num-points"),
    pytest.param(lambda: Basis1D(0).derivatives(x, 2**16), lambda r: len(r) == 2**16 + 1 and not r[-1].any(),
                 id="many-derivative-orders"),
    pytest.param(lambda: RealFunction(np.sin, 0.0, 1.0, -(2**31)).coef, lambda r: 8 < r.size < 20,
                 id="most-negative-order-is-automatic"),
    pytest.param(lambda: real.pow(True).coef, lambda r: np.array_equal(r, real.coef), id="bool-power"),
]


@pytest.mark.parametrize("call, check", NATURAL)
def test_natural_result(call, check):
    with np.errstate(all="ignore"):
        assert check(call())


# Array-likes that convert: each evaluates as its float64 copy.
CONVERTED_POINTS = [
    pytest.param(lambda: x[::-1], id="reversed-view"),
    pytest.param(lambda: np.broadcast_to(0.5, (3,)), id="zero-stride"),
    pytest.param(lambda: memoryview(x), id="memoryview"),
    pytest.param(lambda: array.array("d", x), id="array-module"),
    pytest.param(lambda: x.astype(np.float16), id="float16"),
    pytest.param(lambda: np.array([2**64 - 1, 0], dtype=np.uint64), id="largest-uint64"),
    pytest.param(lambda: np.asfortranarray(x), id="fortran-order"),
]


@pytest.mark.parametrize("make", CONVERTED_POINTS)
@pytest.mark.parametrize("kind", ["real", "complex"])
def test_converted_points(kind, make):
    series = {"real": real, "complex": cplx}[kind]
    points = make()
    np.testing.assert_array_equal(series(points), series(np.array(points, dtype=float)))
    np.testing.assert_array_equal(Basis1D(3).eval(points), Basis1D(3).eval(np.array(points, dtype=float)))


def raising_sampler(points):
    raise ZeroDivisionError("sampler failed")


def fails_on_call(number, error):
    """A sampler that works until its number-th call, then raises."""
    calls = []

    def sampler(points):
        calls.append(len(points))
        if len(calls) == number:
            raise error
        return np.cos(points)

    return sampler, calls


# Sampler results that are no vector of numbers.
BAD_RESULTS = [
    pytest.param(lambda p: list(p), id="list"),
    pytest.param(lambda p: None, id="none"),
    pytest.param(lambda p: 1.0, id="scalar"),
    pytest.param(lambda p: np.array(1.0), id="0d-array"),
    pytest.param(lambda p: np.ones((p.size, 1)), id="2d-column"),
    pytest.param(lambda p: np.ones((1, p.size)), id="2d-row"),
    pytest.param(lambda p: p.astype(str), id="string-array"),
    pytest.param(lambda p: p.astype(object), id="object-array"),
    pytest.param(lambda p: "values", id="string"),
    pytest.param(lambda p: bytes(8 * p.size), id="bytes"),
    pytest.param(lambda p: np.cos(p).astype(">f8"), id="byte-swapped"),
    pytest.param(lambda p: np.cos(p).astype(np.clongdouble), id="long-double"),
    pytest.param(lambda p: np.zeros(p.size, dtype=[("a", "f8")]), id="structured"),
    pytest.param(lambda p: np.zeros(p.size, dtype="datetime64[s]"), id="datetime"),
]


class TestSamplers:
    @pytest.mark.parametrize("cls", [RealFunction, ComplexFunction])
    @pytest.mark.parametrize("order", [-1, 0, 5])
    @pytest.mark.parametrize("make", BAD_RESULTS)
    def test_unconvertible_result(self, cls, order, make):
        with pytest.raises(RuntimeError, match="std::bad_cast"):
            cls(make, 0.0, 1.0, order)

    def test_complex_result_for_real_series(self):
        with pytest.raises(RuntimeError, match="std::bad_cast"):
            RealFunction(lambda p: p + 1j, 0.0, 1.0, 4)

    @pytest.mark.parametrize("order, expected", [(-1, 16), (0, 1), (7, 8), (200, 201)])
    @pytest.mark.parametrize("delta", [-1, 1, None])
    def test_wrong_length(self, order, expected, delta):
        if delta is None:
            got, make = 0, lambda p: np.zeros(0)
        else:
            got = expected + delta
            make = lambda p: np.ones(p.size + delta)  # noqa: E731
        if got < 0:
            pytest.skip("no array of negative length")
        message = f"expected {expected} values, got {got}"
        with pytest.raises(ValueError, match=re.escape(message)):
            RealFunction(make, 0.0, 1.0, order)
        with pytest.raises(ValueError, match=re.escape(message)):
            ComplexFunction(lambda p: make(p) * 1j, 0.0, 1.0, order)

    @pytest.mark.parametrize("number", [1, 2, 5])
    @pytest.mark.parametrize("error", [ZeroDivisionError("boom"), KeyError("k"), MemoryError(), SystemExit(3)],
                             ids=lambda e: type(e).__name__)
    def test_raising_passes_through_unchanged(self, number, error):
        sampler, calls = fails_on_call(number, error)
        # The automatic order needs more than five attempts for |x|^(1/2).
        with pytest.raises(type(error)) as caught:
            RealFunction(lambda p: sampler(p) + np.abs(p) ** 0.5, -1.0, 1.0)
        assert caught.value is error
        assert calls == [16 * 2**k for k in range(number)]

    @pytest.mark.parametrize("cls, dtype", [(RealFunction, np.int64), (RealFunction, np.float32),
                                            (ComplexFunction, np.float64), (ComplexFunction, np.complex64)])
    def test_convertible_dtypes(self, cls, dtype):
        # Order 1 samples at the ends, 2 and 0: 3x is exact in every dtype.
        s = cls(lambda p: (3 * p).astype(dtype), 0.0, 2.0, 1)
        np.testing.assert_array_equal(s.coef, [3.0, 3.0])

    def test_strided_and_readonly_results(self):
        def sampler(p):
            out = np.repeat(np.cos(p), 2)[::2]
            out.flags.writeable = False
            return out

        np.testing.assert_array_equal(RealFunction(sampler, 0.0, 1.0).coef, RealFunction(np.cos, 0.0, 1.0).coef)

    def test_masked_array_result(self):
        s = RealFunction(lambda p: np.ma.masked_array(2.0 * p, mask=False), 0.0, 1.0, 1)
        np.testing.assert_array_equal(s.coef, [1.0, 1.0])

    @pytest.mark.parametrize("order", [-1, 3, 300])
    def test_mutating_and_returning_the_points(self, order):
        def doubling(p):
            p *= 2.0
            return p

        s = RealFunction(doubling, 1.0, 3.0, order)
        # 2x on [1, 3] is 4 + 2t.
        np.testing.assert_allclose(s.coef[:2], [4.0, 2.0], rtol=0, atol=1e-14)
        assert np.all(np.abs(s.coef[2:]) <= 1e-14)

    @pytest.mark.parametrize("cls", [RealFunction, ComplexFunction])
    def test_kept_points_stay_valid(self, cls):
        kept = []

        def keeping(p):
            kept.append(p)
            return np.abs(p) ** 0.5  # never converges: every attempt is made

        cls(keeping, 1.0, -1.0)
        gc.collect()
        # 16 to 8192 points, each array owned by Python and intact: from end
        # to start, cos(j pi / N) mapped onto the interval.
        assert [p.size for p in kept] == [2**k for k in range(4, 14)]
        for p in kept:
            N = p.size - 1
            np.testing.assert_allclose(p, -np.cos(np.arange(N + 1) * (np.pi / N)), rtol=0, atol=1e-15)
            p[:] = 0.0  # still writable memory of its own

    def test_kept_results_are_copied(self):
        kept = []

        def keeping(p):
            kept.append(np.cos(p))
            return kept[-1]

        s = RealFunction(keeping, 0.0, 1.0, 20)
        before = s.coef.copy()
        kept[-1][:] = np.nan
        np.testing.assert_array_equal(s.coef, before)

    def test_sampler_building_series(self):
        def nested(p):
            inner = ComplexFunction(lambda q: np.exp(1j * q), 0.0, 1.0)
            assert inner.coef.size < 30
            return RealFunction(np.sin, 0.0, 1.0)(p) + inner.real()(p) * 0.0

        s = RealFunction(nested, 0.0, 1.0)
        t = np.linspace(0.0, 1.0, 7)
        np.testing.assert_allclose(s(t), np.sin(t), rtol=0, atol=1e-14)

    def test_sampler_failing_inside_nested_construction(self):
        def nested(p):
            return RealFunction(raising_sampler, 0.0, 1.0)(p)

        with pytest.raises(ZeroDivisionError, match="sampler failed"):
            RealFunction(nested, 0.0, 1.0)

    def test_series_as_sampler(self):
        g = RealFunction(-2.0, 5.0, np.array([0.5, -1.0, 0.25, 2.0]))
        s = RealFunction(g, -2.0, 5.0, 3)
        np.testing.assert_allclose(s.coef, g.coef, rtol=0, atol=1e-14)
        # A complex series returns complex values: no real series from it.
        with pytest.raises(RuntimeError, match="std::bad_cast"):
            RealFunction(ComplexConstant(0.0, 1.0, 1j), 0.0, 1.0, 2)

    def test_sampler_collecting_garbage_and_dropping_series(self):
        pool = [RealFunction(0.0, 1.0, np.arange(50.0)) for _ in range(20)]
        views = [g.coef for g in pool]
        calls = []

        def churning(p):
            calls.append(p.size)
            pool.clear()
            views.pop()
            gc.collect()
            return np.cos(p)

        RealFunction(churning, 0.0, 1.0)
        assert not pool and len(views) == 20 - len(calls)
        for v in views:
            np.testing.assert_array_equal(v, np.arange(50.0))

    def test_non_finite_samples_use_every_attempt(self):
        calls = []

        def nans(p):
            calls.append(p.size)
            return np.full(p.size, np.nan)

        s = RealFunction(nans, 0.0, 1.0)
        assert calls == [2**k for k in range(4, 14)]
        assert s.coef.size == 8192 and all_nan(s.coef)


class Shadow(RealFunction):
    """A subclass that carries its own state and wraps evaluation."""

    def __init__(self, *args, label="shadow"):
        super().__init__(*args)
        self.label = label

    def __call__(self, points):
        return 2.0 * super().__call__(points)


class Forgetful(ComplexFunction):
    def __init__(self):
        pass  # never builds the series


class OwnBasis(Basis1D):
    def order_plus_one(self):
        return self.order + 1


class TestSubclasses:
    def test_subclass_state_and_override(self):
        s = Shadow(0.0, 1.0, np.array([1.0, 1.0]), label="mine")
        assert s.label == "mine"
        np.testing.assert_array_equal(s(np.array([1.0])), [4.0])
        # Library results are of the bound class; the operand may be a subclass.
        for r in (s + real, real * s, s.derivative(), s.pow(2)):
            assert type(r) is RealFunction
        np.testing.assert_array_equal((real - s).coef, [0.0, 1.0, 3.0])

    def test_subclass_instance_as_its_own_sampler(self):
        s = Shadow(0.0, 1.0, np.array([1.0, 1.0]))
        # The override doubles the values the sampler sees.
        np.testing.assert_allclose(RealFunction(s, 0.0, 1.0, 1).coef, [2.0, 2.0], rtol=0, atol=1e-15)
        s.inner = RealFunction(s, 0.0, 1.0)
        np.testing.assert_allclose(s.inner.coef, [2.0, 2.0], rtol=0, atol=1e-15)

    def test_coef_view_keeps_subclass_alive(self):
        v = Shadow(0.0, 1.0, np.array([5.0, 6.0])).coef
        gc.collect()
        np.testing.assert_array_equal(v, [5.0, 6.0])

    def test_uninitialised_instance_is_refused(self):
        f = Forgetful()
        for use in (lambda: f(x), lambda: f.coef, lambda: f.trim(), lambda: real + f, lambda: f.roots()):
            with pytest.warns(RuntimeWarning, match="uninitialized"), pytest.raises(TypeError):
                use()

    def test_second_init_is_refused(self):
        s = Shadow(0.0, 1.0, np.array([1.0, 2.0]))
        view = s.coef
        with pytest.warns(RuntimeWarning, match="already-initialized"), pytest.raises(TypeError):
            RealFunction.__init__(s, 0.0, 1.0, np.array([9.0]))
        np.testing.assert_array_equal(view, [1.0, 2.0])
        b = OwnBasis(3)
        with pytest.warns(RuntimeWarning, match="already-initialized"), pytest.raises(TypeError):
            b.__init__(7)
        assert b.order_plus_one() == 4

    def test_basis_subclass(self):
        b = OwnBasis(3, 0.0, 2.0)
        assert b.order_plus_one() == 4
        np.testing.assert_allclose(b.points2(), [0.0, 0.5, 1.5, 2.0], rtol=0, atol=4e-16)


@pytest.fixture
def fast_switching():
    """Switch threads as often as the interpreter allows, to interleave calls."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(interval)


class TestThreads:
    def test_shared_series_from_many_threads(self, fast_switching):
        f = RealFunction(np.cos, 0.0, 10.0)
        points = np.linspace(0.0, 10.0, 1000)
        values, roots, coef = f(points), np.sort(f.roots()), f.coef.copy()

        def sampler(p):
            time.sleep(0)  # give the interpreter lock away mid-construction
            return f(p)

        def work(i):
            for _ in range(20):
                np.testing.assert_array_equal(f(points), values)
                np.testing.assert_array_equal(np.sort(f.roots()), roots)
                np.testing.assert_array_equal(f.coef, coef)
                assert (f * f).coef.size > coef.size
                # Resampling a polynomial at as many points as it has terms
                # gives back its coefficients up to rounding.
                again = RealFunction(sampler, 0.0, 10.0, coef.size - 1).coef
                assert np.max(np.abs(again - coef)) <= 64 * coef.size * EPS * np.sum(np.abs(coef))
            return i

        with ThreadPoolExecutor(max_workers=6) as pool:
            assert sorted(pool.map(work, range(6))) == list(range(6))

    def test_trim_while_other_threads_hold_views(self, fast_switching):
        full = np.arange(1.0, 401.0)
        g = RealFunction(0.0, 1.0, full)
        stop = threading.Event()

        def trimmer():
            for length in range(400, 1, -1):
                g.coef[length - 1] = 0.0  # the view written, then the storage shrunk
                g.trim()
                assert g.coef.size == length - 1
            stop.set()

        def reader():
            seen = 0
            while not stop.is_set() or seen == 0:
                v = g.coef
                time.sleep(0)
                # Whatever storage a view saw, it still holds a prefix of the
                # coefficients followed by the zeros written before a trim
                # (copied element by element with the interpreter lock held).
                snapshot = np.array(v.tolist())
                k = np.count_nonzero(snapshot)
                np.testing.assert_array_equal(snapshot[:k], full[:k])
                assert not snapshot[k:].any()
                seen += 1
            return seen

        with ThreadPoolExecutor(max_workers=5) as pool:
            readers = [pool.submit(reader) for _ in range(4)]
            pool.submit(trimmer).result()
            assert all(r.result() > 0 for r in readers)
        np.testing.assert_array_equal(g.coef, [1.0])

    def test_independent_constructions_in_parallel(self, fast_switching):
        def build(k):
            def sampler(p):
                time.sleep(0)
                return np.cos(k * p)

            s = ComplexFunction(lambda p: sampler(p) + 0j, -1.0, 1.0)
            return s(np.array([0.5]))[0]

        with ThreadPoolExecutor(max_workers=4) as pool:
            got = list(pool.map(build, range(1, 13)))
        np.testing.assert_allclose(got, np.cos(np.arange(1, 13) * 0.5), rtol=0, atol=1e-13)


def test_product_matrix_without_rows_skips_its_columns():
    # An empty matrix of 2^40 + 1 columns is cheap to return, but the fill
    # walked every column (with the interpreter lock held, uninterruptibly)
    # although none receives anything.
    probe = ("import numpy as np, serix; "
             "print(serix.RealFunction(0.0, 1.0, np.array([1.0, 2.0, 3.0])).product_matrix(2**40, 0).shape)")
    result = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, timeout=30)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == f"(0, {2**40 + 1})"
