"""The series record: evaluation by Clenshaw's recurrence, the negligible-tail
rule with trim(), and the constant series."""

import os
import subprocess
import sys

import numpy as np
import numpy.polynomial.chebyshev as cheb
import pytest

import serix
from serix import ComplexConstant, ComplexFunction, RealConstant, RealFunction
from oracles import EPS, series

NAN, INF = float("nan"), float("inf")

CLASSES = [
    pytest.param(RealFunction, np.float64, id="real"),
    pytest.param(ComplexFunction, np.complex128, id="complex"),
]


def clenshaw_reference(coef, start, end, x):
    """One point at a time, the recurrence with the rounding order the library
    promises: t = ((x - start) / (end - start)) * 2 - 1,
    b_k = ((2 t) b_{k+1} - b_{k+2}) + c_k, f = (t b_1 - b_2) + c_0."""
    c = [np.float64(v) for v in coef]
    n = len(c)
    start, end = np.float64(start), np.float64(end)
    out = np.empty(len(x))
    with np.errstate(all="ignore"):  # degenerate intervals divide by zero
        length = end - start
        for i, xi in enumerate(x):
            if n == 0:
                out[i] = 0.0
                continue
            if n == 1:
                out[i] = c[0]
                continue
            t = ((np.float64(xi) - start) / length) * 2.0 - 1.0
            if n == 2:
                out[i] = t * c[1] + c[0]
                continue
            b1, b2 = c[n - 1], np.float64(0.0)
            for k in range(n - 2, 0, -1):
                b = ((2.0 * t) * b1 - b2) + c[k]
                if k > 1:
                    b2, b1 = b1, b
            out[i] = (t * b - b1) + c[0]
    return out


def points(rng, start, end, m):
    """m points spread a quarter of the interval beyond each end, so that both
    interpolation and extrapolation are exercised."""
    lo, hi = min(start, end), max(start, end)
    pad = 0.25 * (hi - lo)
    return rng.uniform(lo - pad, hi + pad, m)


# Series of 16 coefficients or more take the points in groups of twelve
# vector registers (24, 48 or 96 points of 2, 4 or 8 lanes), then groups of
# six (12, 24 or 48), the rest as one padded group of three or six: sizes
# around each boundary of each instruction set.
POINT_COUNTS = [0, 1, 3, 5, 6, 7, 11, 12, 13, 23, 24, 25, 47, 48, 49, 95, 96, 97, 257, 1000]
# Both parities of n, on both sides of 16: the recurrence may pair its steps.
LENGTHS = [0, 1, 2, 3, 4, 5, 15, 16, 17]


class TestClenshawBitExact:
    @pytest.mark.parametrize("m", POINT_COUNTS)
    @pytest.mark.parametrize("n", LENGTHS)
    def test_real_matches_reference_recurrence(self, n, m):
        rng = np.random.default_rng(1000 * n + m)
        coef = rng.standard_normal(n)
        x = points(rng, -0.5, 2.0, m)
        got = RealFunction(-0.5, 2.0, coef)(x)
        np.testing.assert_array_equal(got, clenshaw_reference(coef, -0.5, 2.0, x))

    @pytest.mark.parametrize("m", POINT_COUNTS)
    @pytest.mark.parametrize("n", LENGTHS)
    def test_complex_is_real_and_imaginary_parts_evaluated_separately(self, n, m):
        rng = np.random.default_rng(7000 + 1000 * n + m)
        coef = rng.standard_normal(n) + 1j * rng.standard_normal(n)
        x = points(rng, 3.0, 1.0, m)
        got = ComplexFunction(3.0, 1.0, coef)(x)
        np.testing.assert_array_equal(got.real, clenshaw_reference(coef.real, 3.0, 1.0, x))
        np.testing.assert_array_equal(got.imag, clenshaw_reference(coef.imag, 3.0, 1.0, x))
        np.testing.assert_array_equal(got.real, RealFunction(3.0, 1.0, coef.real)(x))
        np.testing.assert_array_equal(got.imag, RealFunction(3.0, 1.0, coef.imag)(x))

    @pytest.mark.parametrize(
        "start, end",
        [pytest.param(0.0, 1.0, id="forward"), pytest.param(5.0, -3.0, id="reversed")],
    )
    def test_blocks_do_not_change_the_arithmetic(self, start, end):
        # Each point evaluated alone must agree with the same point in a long call.
        rng = np.random.default_rng(11)
        coef = rng.standard_normal(9)
        x = points(rng, start, end, 600)
        f = RealFunction(start, end, coef)
        alone = np.concatenate([f(x[i : i + 1]) for i in range(len(x))])
        np.testing.assert_array_equal(f(x), alone)


class TestAgainstNumpy:
    @pytest.mark.parametrize(
        "start, end, n",
        [
            pytest.param(-1.0, 1.0, 5, id="reference-interval"),
            pytest.param(0.0, 10.0, 40, id="long"),
            pytest.param(2.0, -2.0, 25, id="reversed"),
            pytest.param(1e3, 1e3 + 1e-3, 12, id="narrow-far-from-origin"),
        ],
    )
    def test_chebval_on_mapped_points(self, start, end, n):
        rng = np.random.default_rng(n)
        coef = rng.standard_normal(n) / (1.0 + np.arange(n))
        x = np.linspace(start, end, 301)
        t = ((x - start) / (end - start)) * 2.0 - 1.0
        # Clenshaw's forward error for |t| <= 1 grows at most linearly with n.
        tol = 4 * n * EPS * np.abs(coef).sum()
        np.testing.assert_allclose(RealFunction(start, end, coef)(x), cheb.chebval(t, coef), rtol=0, atol=tol)


class TestExactValues:
    @pytest.mark.parametrize(
        "coef, start, end, x, expected",
        [
            pytest.param(
                [0.0, 0.0, 1.0],
                -1.0,
                1.0,
                [-1.0, -0.5, 0.0, 0.5, 1.0, 3.0],
                [1.0, -0.5, -1.0, -0.5, 1.0, 17.0],
                id="T2",
            ),
            pytest.param(
                [0.0, 0.0, 0.0, 1.0], -1.0, 1.0, [-1.0, 0.0, 0.5, 1.0, 2.0], [-1.0, 0.0, -1.0, 1.0, 26.0], id="T3"
            ),
            pytest.param([3.0, 2.0], -1.0, 1.0, [-1.0, 0.25, 1.0], [1.0, 3.5, 5.0], id="linear"),
            pytest.param([3.0, 2.0], 0.0, 2.0, [0.0, 1.0, 2.0], [1.0, 3.0, 5.0], id="linear-shifted"),
            pytest.param([1.0, 2.0, 3.0, 4.0], 0.0, 4.0, [0.0, 4.0], [-2.0, 10.0], id="ends-alternate-and-sum"),
            pytest.param([1.0, 2.0, 3.0, 4.0], 4.0, 0.0, [4.0, 0.0], [-2.0, 10.0], id="reversed-interval"),
            pytest.param([1.0, 2.0, 3.0], 0.0, 1.0, [-1.0, 2.0], [46.0, 58.0], id="extrapolated-not-clamped"),
        ],
    )
    def test_polynomial_values(self, coef, start, end, x, expected):
        # Small integers throughout, so every intermediate is exact.
        got = RealFunction(start, end, np.array(coef))(np.array(x))
        np.testing.assert_array_equal(got, expected)

    def test_complex_linear(self):
        f = ComplexFunction(0.0, 1.0, np.array([1 + 2j, 3 - 1j]))
        np.testing.assert_array_equal(f(np.array([0.0, 1.0])), [-2 + 3j, 4 + 1j])


class TestShortSeries:
    @pytest.mark.parametrize("cls, dtype", CLASSES)
    def test_empty_series_is_zero_everywhere(self, cls, dtype):
        f = cls(0.0, 1.0, np.array([], dtype=dtype))
        got = f(np.array([0.5, -1e300, NAN, INF, -INF]))
        assert got.dtype == dtype
        np.testing.assert_array_equal(got, np.zeros(5))

    @pytest.mark.parametrize("cls, dtype", CLASSES)
    def test_no_points_gives_empty_result(self, cls, dtype):
        got = cls(0.0, 1.0, np.array([1.0, 2.0, 3.0], dtype=dtype))(np.array([]))
        assert got.dtype == dtype
        assert got.shape == (0,)

    @pytest.mark.parametrize(
        "cls, c",
        [pytest.param(RealFunction, -2.5, id="real"), pytest.param(ComplexFunction, 1.5 - 4j, id="complex")],
    )
    def test_one_coefficient_is_constant_even_at_non_finite_points(self, cls, c):
        # A single coefficient skips the mapping, so nothing can turn into NaN.
        f = cls(2.0, 2.0, np.array([c]))
        got = f(np.array([2.0, 1e308, -1e308, NAN, INF, -INF]))
        np.testing.assert_array_equal(got, np.full(6, c))

    @pytest.mark.parametrize(
        "coef, expected",
        [
            pytest.param([5.0], [5.0, 5.0, 5.0], id="constant"),
            pytest.param([1.0, 2.0], [-INF, NAN, INF], id="linear"),
            pytest.param([1.0, 2.0, 3.0], [INF, NAN, INF], id="quadratic"),
            pytest.param([1.0, 2.0, 3.0, 4.0], [NAN, NAN, NAN], id="cubic-inf-minus-inf"),
        ],
    )
    def test_degenerate_interval_follows_floating_point(self, coef, expected):
        # end == start: t = +-inf away from the point and 0/0 = NaN at it.
        x = np.array([0.0, 0.5, 1.0])
        got = RealFunction(0.5, 0.5, np.array(coef))(x)
        np.testing.assert_array_equal(got, expected)
        np.testing.assert_array_equal(got, clenshaw_reference(coef, 0.5, 0.5, x))


TAIL_CASES = [
    pytest.param([1.0, 1e-15, 0.0], 2, [1.0], id="below-tolerance"),
    pytest.param([1.0, 1e-14, 0.0], 2, [1.0], id="equal-to-tolerance-is-negligible"),
    pytest.param([1.0, 2e-14, 0.0], 1, [1.0, 2e-14], id="above-tolerance"),
    pytest.param([0.0, 0.0, 0.0], 2, [0.0], id="all-zero-keeps-first"),
    pytest.param([1e-200, 1e-210], 0, [1e-200, 1e-210], id="relative-not-absolute"),
    pytest.param([1e-20, 1.0, 1e-15], 1, [1e-20, 1.0], id="small-first-kept"),
    pytest.param([1.0, 1e-16, 1e-3, 1e-16, 0.0], 2, [1.0, 1e-16, 1e-3], id="scan-stops-at-first-kept"),
    pytest.param([-4.0, 3e-14, -4e-14], 2, [-4.0], id="magnitudes-of-negatives"),
    pytest.param([1.0, 0.0, NAN], 0, [1.0, 0.0, NAN], id="nan-ends-scan"),
    pytest.param([7.0], 0, [7.0], id="single"),
    pytest.param([0.0], 0, [0.0], id="single-zero"),
    pytest.param([], 0, [], id="empty"),
    pytest.param([3 + 4j, 5e-14j], 1, [3 + 4j], id="complex-modulus"),
    pytest.param([1j, 1e-14, 1e-14j, 2e-14], 0, [1j, 1e-14, 1e-14j, 2e-14], id="complex-last-kept"),
    pytest.param([1.0, 6e-15 + 6e-15j], 1, [1.0], id="complex-modulus-not-sum-of-parts"),
    pytest.param([1.0, 8e-15 + 8e-15j], 0, [1.0, 8e-15 + 8e-15j], id="complex-modulus-not-largest-part"),
    # Against an infinite or NaN scale only exact zeros are negligible: tol * inf
    # once called every finite coefficient negligible and trimmed an overflow away.
    pytest.param([1.0, 1e308, INF], 0, [1.0, 1e308, INF], id="infinite-scale-keeps-the-series"),
    pytest.param([1.0, INF], 0, [1.0, INF], id="infinite-last-coefficient-kept"),
    pytest.param([INF, 1.0, 1e-300, 0.0, 0.0], 2, [INF, 1.0, 1e-300], id="infinite-scale-drops-only-zeros"),
    pytest.param([1.0, -INF, 1e-20], 0, [1.0, -INF, 1e-20], id="negative-infinity"),
    pytest.param([NAN, 1e-20, 0.0], 1, [NAN, 1e-20], id="nan-scale-drops-only-zeros"),
    pytest.param([1.0, NAN, 1e-20], 0, [1.0, NAN, 1e-20], id="nan-scale-keeps-a-finite-tail"),
    pytest.param([1.0, complex(INF, 0.0), 1e-20j], 0, [1.0, complex(INF, 0.0), 1e-20j], id="complex-infinite-part"),
    pytest.param([complex(1.0, NAN), 1e-20, 0j], 1, [complex(1.0, NAN), 1e-20], id="complex-nan-part"),
    # |1e308 + 1e308j| overflows, but the scale is finite: 1e295 is not negligible.
    pytest.param([1e308 + 1e308j, 1e295, 1e290], 1, [1e308 + 1e308j, 1e295], id="complex-modulus-overflow"),
]


class TestTail:
    @pytest.mark.parametrize("coef, tail, kept", TAIL_CASES)
    def test_tail_length(self, coef, tail, kept):
        assert series(coef, -1.0, 3.0).tail_length() == tail

    @pytest.mark.parametrize("coef, tail, kept", TAIL_CASES)
    def test_trim_keeps_head_and_interval(self, coef, tail, kept):
        f = series(coef, -1.0, 3.0)
        f.trim()
        np.testing.assert_array_equal(f.coef, kept)
        assert (f.start, f.end) == (-1.0, 3.0)
        assert f.tail_length() == 0

    def test_trimming_zeros_does_not_change_the_values(self):
        # Trailing zeros only feed exact zeros into the recurrence, so the
        # trimmed series starts from the same state.
        rng = np.random.default_rng(3)
        coef = np.concatenate([rng.standard_normal(6), np.zeros(4)])
        f = RealFunction(0.0, 1.0, coef)
        x = rng.uniform(0.0, 1.0, 300)
        before = f(x)
        f.trim()
        assert len(f.coef) == 6
        np.testing.assert_array_equal(f(x), before)

    def test_trim_twice_is_trim_once(self):
        f = RealFunction(0.0, 1.0, np.array([1.0, 0.5, 1e-15, 0.0]))
        f.trim()
        once = f.coef.copy()
        f.trim()
        np.testing.assert_array_equal(f.coef, once)


class TestConstants:
    def test_real_constant_record(self):
        f = RealConstant(0.0, 2.0, 3.5)
        np.testing.assert_array_equal(f.coef, [3.5])
        assert (f.start, f.end) == (0.0, 2.0)
        assert isinstance(f, RealFunction)

    def test_zero_constant_keeps_its_coefficient(self):
        f = RealConstant(-1.0, 1.0, 0.0)
        assert len(f.coef) == 1
        assert f.tail_length() == 0

    def test_complex_constant_everywhere(self):
        f = ComplexConstant(0.0, 1.0, 1j)
        assert isinstance(f, ComplexFunction)
        assert f.coef.dtype == np.complex128
        np.testing.assert_array_equal(f(np.array([0.0, 0.5, 1.0, -7.0, NAN])), np.full(5, 1j))


# Non-finite points and coefficients run through the arithmetic.
NON_FINITE_VALUES = [
    # 1 + 2 t + 3 T_2(t) grows to +inf at both ends; t = NaN gives NaN.
    pytest.param([1.0, 2.0, 3.0], [NAN, INF, -INF], [NAN, INF, INF], id="non-finite-points"),
    pytest.param([1.0, NAN], [0.0, 0.25, 1.0], [NAN, NAN, NAN], id="nan-coefficient"),
]


@pytest.mark.parametrize("coef, x, expected", NON_FINITE_VALUES)
def test_non_finite_values(coef, x, expected):
    with np.errstate(all="ignore"):
        got = RealFunction(0.0, 1.0, np.array(coef))(np.array(x))
    np.testing.assert_array_equal(got, expected)


class TestTopOfTheRange:
    """Coefficients near the top of the range: the recurrence's sums reach
    about n^2 times the largest coefficient and overflowed where the values do
    not; such series are evaluated scaled by a power of two."""

    @pytest.mark.parametrize("cls, dtype", CLASSES)
    def test_reported_large_sine(self, cls, dtype):
        f = lambda x: dtype(1.7e308) * np.sin(5 * x)  # noqa: E731
        s = cls(f, -1.0, 1.0)
        assert np.all(np.isfinite(s.coef))
        x = np.linspace(-1.0, 1.0, 1001)
        values = s(x)
        assert np.all(np.isfinite(values))
        # Interpolation of sin(5x) is good to a few eps of its size.
        assert np.abs(values / 1.7e308 - np.sin(5 * x)).max() <= 16 * EPS

    @pytest.mark.parametrize("cls, dtype", CLASSES)
    @pytest.mark.parametrize("n", [2, 3, 17, 300])
    def test_scaled_coefficients_give_scaled_values_to_the_bit(self, cls, dtype, n):
        # With the largest coefficient in [1, 2), 2^k c evaluates to 2^k times
        # the values of c exactly, whether the scaling is needed (large k:
        # both sides of the limit max / (2 n^2)) or not.
        rng = np.random.default_rng(n)
        c = rng.uniform(-1.0, 1.0, n).astype(dtype)
        if dtype is np.complex128:
            c += 1j * rng.uniform(-1.0, 1.0, n)
        c[0] = 1.5
        x = rng.uniform(-1.0, 1.0, 50)
        unit = cls(-1.0, 1.0, c)(x)
        limit = 1023 - int(np.ceil(np.log2(2.0 * n * n)))
        for k in [0, 500, limit - 2, limit - 1, limit, limit + 1, 1020, 1022]:
            scaled = cls(-1.0, 1.0, c * 2.0**k)(x)
            with np.errstate(over="ignore"):  # values past the range are left out
                expected = unit * 2.0**k
            finite = np.isfinite(expected)
            assert scaled[finite].tobytes() == expected[finite].tobytes(), k

    @pytest.mark.parametrize("cls, dtype", CLASSES)
    def test_nan_among_zeros_is_not_scaled(self, cls, dtype):
        # A NaN counts as large, but the largest magnitude passes over it: with
        # every other part zero there is no exponent to scale by (a fuzzer's
        # find: the exponent of 0 was negated).
        c = np.array([np.nan, 0.0, 0.0, 0.0], dtype=dtype)
        assert np.all(np.isnan(cls(-1.0, 1.0, c)(np.linspace(-1.0, 1.0, 5))))

    def test_values_that_overflow_stay_infinite(self):
        # 1.5e308 (T_0 + T_1) is 3e308 at t = 1: no scaling brings that into range.
        s = RealFunction(-1.0, 1.0, np.array([1.5e308, 1.5e308]))
        assert s(np.array([1.0]))[0] == INF
        s = RealFunction(-1.0, 1.0, np.array([1.5e308, 0.0, 1.5e308]))
        with np.errstate(all="ignore"):
            assert s(np.array([1.0, 0.0]))[0] == INF
        assert s(np.array([0.0]))[0] == 0.0


# --- every instruction set gives the same bits ---------------------------------------

# Run in a fresh interpreter, because the instruction set is chosen once per
# process: evaluates a table of series at a table of point sets and saves every
# result under its case name.
EVALUATE_TABLE = r"""
import sys
import numpy as np
import serix

rng = np.random.default_rng(2024)
base = rng.uniform(-1.5, 3.5, 10_003 + 5)
base[:6] = [-0.5, 2.0, 0.75, np.nan, np.inf, -np.inf]  # ends, middle, non-finite
point_sets = {f"m={m}": base[:m].copy() for m in (0, 1, 3, 5, 13, 25, 49, 255, 256, 257, 10_003)}
# Offsets of one and three doubles from NumPy's aligned start: no alignment assumed.
point_sets["slice[1:]"] = base[1:]
point_sets["slice[3:260]"] = base[3:260]
results = {}
for n in (1, 2, 3, 4, 5, 15, 16, 64, 513):
    coef = rng.standard_normal(n) * 2.0 ** rng.integers(-30, 30, n)
    for kind, f in (("real", serix.RealFunction(-0.5, 2.0, coef)),
                    ("complex", serix.ComplexFunction(-0.5, 2.0, coef + 1j * coef[::-1]))):
        for name, x in point_sets.items():
            results[f"{kind} n={n} {name}"] = f(x)
        results[f"{kind} n={n} integral"] = np.array([f.integral(-0.25, 1.5)])
np.savez(sys.argv[1], **results)
"""

# The same for the transform between values and coefficients and what goes
# through it: construction at given orders that take every route of the
# transform (powers of two and their neighbours, lengths of radix 3, 5, 7, 11
# and 13 and of larger primes, prime lengths), on flat and decaying spectra,
# T_n, scales near the ends of the exponent range, an interval far from the
# origin and complex samples; and products, powers and norms of series long
# enough to be formed from values.
TRANSFORM_TABLE = r"""
import sys
import numpy as np
import serix

R, C = serix.RealFunction, serix.ComplexFunction
rng = np.random.default_rng(2026)
orders = sorted(set(range(2, 70)) | {2**p + e for p in range(7, 15) for e in (-1, 0, 1)}
                | {3 * 2**7 + 1, 5 * 7 * 11 + 1, 13 * 27 + 1, 2 * 89 + 1, 23 * 89 + 1, 4096, 8191, 8192, 8193})
samplers = {
    "flat": lambda x: np.sin(1e4 * x + 0.3),
    "decaying": lambda x: 1.0 / (1.1 - x),
    "T_n": lambda x: np.cos(37 * np.arccos(np.clip(x, -1.0, 1.0))),
    "huge": lambda x: np.ldexp(np.exp(x), 1000),
    "tiny": lambda x: np.ldexp(np.exp(x), -1060),
}
results = {}
for n in orders:
    for name, g in samplers.items():
        results[f"{name} n={n}"] = R(g, -1.0, 1.0, n).coef
    results[f"far n={n}"] = R(np.log, 1e8, 1e8 + 1.0, n).coef
    results[f"complex n={n}"] = C(lambda x: np.exp(3j * x) / (1.2 - x), -1.0, 1.0, n).coef
for n in (300, 1500, 7000):
    a, b = rng.standard_normal(n), rng.standard_normal(n) / np.arange(1, n + 1)
    for kind, f, g in (("real", R(0.0, 1.0, a), R(0.0, 1.0, b)),
                       ("complex", C(0.0, 1.0, a + 1j * b), C(0.0, 1.0, b - 0.5j * a))):
        results[f"{kind} product n={n}"] = (f * g).coef
        results[f"{kind} pow n={n}"] = g.pow(5).coef
        results[f"{kind} norms n={n}"] = np.array([f.norm_L2(), f.norm_H1()])
np.savez(sys.argv[1], **results)
"""


# Each operation once under a refused SERIX_ISA; prints the names of those
# that raised the refusal, separated by semicolons.
EVALUATING_OPERATIONS = r"""
import numpy as np
import serix

R, C = serix.RealFunction, serix.ComplexFunction
f = R(0.0, 1.0, np.array([1.0, 2.0, 3.0]))
t99 = R(-1.0, 1.0, np.r_[np.zeros(99), 1.0])  # T_99: roots by subdivision
x = np.array([0.25, 0.5])
operations = {
    "f(x)": lambda: f(x),
    "complex f(x)": lambda: C(0.0, 1.0, np.array([1.0, 2.0j]))(x),
    "f(x) of a constant": lambda: R(0.0, 1.0, np.array([2.0]))(x),
    "integral(a, b)": lambda: f.integral(0.25, 0.5),
    "integral()": lambda: f.integral(),
    "automatic order": lambda: R(np.cos, 0.0, 1.0),
    "given order": lambda: R(np.cos, 0.0, 1.0, 16),
    "product of long series": lambda: R(0.0, 1.0, np.ones(2000)) * R(0.0, 1.0, np.ones(2000)),
    "roots() of 3 coefficients": lambda: f.roots(),
    "roots() of 100 coefficients": lambda: t99.roots(),
    "extrema() of 100 coefficients": lambda: t99.extrema(),
    "inverse(N)": lambda: R(0.0, 1.0, np.array([0.0, 1.0])).inverse(8),
    "calculus": lambda: (f.derivative(), f.primitive()),
    "norms": lambda: (f.norm_L2(), f.norm_H1()),
    "arithmetic": lambda: (f + f, f * f, f.pow(3)),
    "matrices": lambda: (f.product_matrix(3), f.colleague(), f.monomials()),
    "basis": lambda: (serix.Basis1D(4).eval(x), serix.Basis1D(4).derivatives(x, 2), serix.Basis1D(4).diff_matrix()),
}
raised = []
for name, call in operations.items():
    try:
        call()
    except ValueError as error:
        assert str(error).startswith("SERIX_ISA=no-such-set names no instruction set"), (name, error)
        raised.append(name)
print(";".join(raised))
"""


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def run_with_instruction_set(isa, script, *args):
    """`script` in a fresh interpreter that imports this serix, with SERIX_ISA=isa."""
    env = dict(os.environ, SERIX_ISA=isa)
    env["PYTHONPATH"] = os.pathsep.join([os.path.dirname(serix.__file__), env.get("PYTHONPATH", "")])
    return subprocess.run(
        [sys.executable, "-c", script, *map(str, args)], env=env, capture_output=True, text=True, timeout=120
    )


class TestInstructionSets:
    @pytest.mark.parametrize(
        "isa, flag", [pytest.param("avx2", "avx2", id="avx2"), pytest.param("avx512", "avx512f", id="avx512")]
    )
    @pytest.mark.parametrize("table", [EVALUATE_TABLE, TRANSFORM_TABLE], ids=["evaluation", "transform"])
    def test_same_bits_as_baseline(self, isa, flag, table, tmp_path):
        if flag not in cpu_flags():
            pytest.skip(f"this processor lacks {flag}, so the {isa} version cannot run here")
        results = {}
        for name in ("baseline", isa):
            run = run_with_instruction_set(name, table, tmp_path / f"{name}.npz")
            assert run.returncode == 0, run.stderr
            results[name] = np.load(tmp_path / f"{name}.npz")
        expected, got = results["baseline"], results[isa]
        assert sorted(got.files) == sorted(expected.files)
        differing = [case for case in expected.files if got[case].tobytes() != expected[case].tobytes()]
        assert not differing

    @pytest.mark.parametrize(
        "value, shown",
        [
            pytest.param("no-such-set", "no-such-set", id="unknown-name"),
            pytest.param("AVX2", "AVX2", id="wrong-case"),
            pytest.param("avx512", "avx512", id="avx512-where-absent"),
            # Every byte that is not printable ASCII is shown escaped, so that
            # the message stays text whatever the value's encoding.
            pytest.param(b"avx2\xff", r"avx2\xff", id="not-utf8"),
            pytest.param("avx2\u00e9", r"avx2\xc3\xa9", id="non-ascii-utf8"),
            pytest.param("a\\b\tc", r"a\x5cb\x09c", id="backslash-and-tab"),
        ],
    )
    def test_refuses_what_it_cannot_run(self, value, shown):
        # A comparison must never run another version than the one it names.
        if value == "avx512" and "avx512f" in cpu_flags():
            pytest.skip("this processor runs avx512")
        run = run_with_instruction_set(
            value, "import numpy as np, serix; serix.RealFunction(0.0, 1.0, np.ones(3))(np.ones(2))"
        )
        assert run.returncode != 0
        message = run.stderr.strip().splitlines()[-1]
        assert message.startswith(f"ValueError: SERIX_ISA={shown} names no instruction set this processor runs; "), (
            run.stderr
        )
        assert "use one of baseline" in message

    def test_refusal_reaches_exactly_the_operations_that_use_the_kernels(self):
        # The README names the operations that evaluate a series through the
        # kernels or transform between values and coefficients, and so raise
        # under a request that cannot run: every other operation works as usual.
        run = run_with_instruction_set("no-such-set", EVALUATING_OPERATIONS)
        assert run.returncode == 0, run.stderr
        raised = set(run.stdout.strip().split(";")) - {""}
        assert raised == {
            "f(x)",
            "complex f(x)",
            "integral(a, b)",
            "automatic order",
            "given order",
            "product of long series",
            "roots() of 100 coefficients",
            "extrema() of 100 coefficients",
            "inverse(N)",
        }
