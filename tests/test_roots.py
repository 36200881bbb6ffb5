"""Colleague matrix, roots and extrema of Chebyshev series."""

import numpy as np
import mpmath
import numpy.polynomial.chebyshev as C
import pytest
import scipy.optimize
import scipy.special

from serix import ComplexFunction, RealFunction
from oracles import EPS, assert_within, series


def assert_points(found, expected, atol, optional=()):
    """found holds the expected points in any order; points of `optional` (end
    points, which rounding may push just outside the interval) may also appear."""
    found = np.sort(found)
    extra = [x for x in optional if np.min(np.abs(found - x), initial=np.inf) <= atol]
    want = np.sort(np.concatenate([np.asarray(expected, dtype=float), extra]))
    assert found.shape == want.shape, f"found {found}, expected {want}"
    np.testing.assert_allclose(found, want, rtol=0, atol=atol)


def assert_same_multiset(a, b, atol):
    """Each value of a lies within atol of a distinct value of b."""
    assert len(a) == len(b)
    nearest = np.argmin(np.abs(np.subtract.outer(a, b)), axis=1)
    assert sorted(nearest) == list(range(len(b)))
    np.testing.assert_allclose(a, b[nearest], rtol=0, atol=atol)


both_classes = pytest.mark.parametrize("cls", [RealFunction, ComplexFunction], ids=["real", "complex"])


class TestColleague:
    @pytest.mark.parametrize(
        "coef, expected",
        [
            pytest.param([3.0, -2.0], [[1.5]], id="linear"),
            pytest.param([1.0, 2.0, 4.0], [[0.0, 1.0], [0.375, -0.25]], id="quadratic"),
            pytest.param([0.0, 0.0, 1.0], [[0.0, 1.0], [0.5, 0.0]], id="T2"),
            pytest.param(
                [1.0, 2.0, 3.0, 4.0],
                [[0.0, 1.0, 0.0], [0.5, 0.0, 0.5], [-0.125, 0.25, -0.375]],
                id="cubic",
            ),
        ],
    )
    @both_classes
    def test_small_exact_cases(self, cls, coef, expected):
        # Quotients by 2 c_{n-1} with powers of two: every entry is exact.
        m = series(coef, -1.0, 1.0, cls).colleague()
        assert m.dtype == (np.complex128 if cls is ComplexFunction else np.float64)
        assert m.flags.f_contiguous
        np.testing.assert_array_equal(m, expected)

    def test_complex_linear(self):
        m = ComplexFunction(0.0, 1.0, np.array([1 + 1j, 2.0])).colleague()
        np.testing.assert_array_equal(m, [[-0.5 - 0.5j]])

    @pytest.mark.parametrize("coef", [[], [4.0]], ids=["empty", "constant"])
    @both_classes
    def test_fewer_than_two_coefficients_give_empty_matrix(self, cls, coef):
        assert series(coef, 0.0, 1.0, cls).colleague().shape == (0, 0)

    @both_classes
    def test_zero_leading_coefficient_is_used_as_given(self, cls):
        # No trimming: the last row divides by 2 c_2 = 0.
        m = series([1.0, 2.0, 0.0], -1.0, 1.0, cls).colleague()
        assert m.shape == (2, 2)
        np.testing.assert_array_equal(m[0], [0.0, 1.0])
        assert not np.any(np.isfinite(m[1]))

    @pytest.mark.parametrize(
        "roots, scale",
        [
            pytest.param([-1.3, -0.4, 0.5, 1.2, 0.1 + 0.6j, 0.1 - 0.6j], 2.5, id="mixed"),
            pytest.param([-0.9, -0.3, 0.2, 0.7, 2.0, -0.5 + 1j, -0.5 - 1j], 1e-3, id="small-leading"),
        ],
    )
    @both_classes
    def test_eigenvalues_are_the_roots_in_t(self, cls, roots, scale):
        # Real zeros and a conjugate pair, well separated, some outside [-1, 1].
        roots = np.array(roots)
        coef = C.chebfromroots(roots).real * scale
        eig = np.linalg.eigvals(series(coef, 2.0, 3.0, cls).colleague())
        # Separated zeros of a low degree: eigenvalues within a few tens of eps.
        assert_same_multiset(eig, roots, atol=64 * EPS)


class TestRoots:
    @pytest.mark.parametrize(
        "start, end, coef, expected",
        [
            pytest.param(-1.0, 1.0, [0.0, 1.0], [0.0], id="t"),
            pytest.param(-1.0, 1.0, [1.0, 1.0], [-1.0], id="start-included"),
            pytest.param(-1.0, 1.0, [-1.0, 1.0], [1.0], id="end-included"),
            pytest.param(2.0, 4.0, [0.0, 1.0], [3.0], id="midpoint"),
            pytest.param(4.0, 2.0, [1.0, 2.0], [3.5], id="backward"),
            pytest.param(-1.0, 1.0, [3.0, 1.0], [], id="outside"),
            pytest.param(-1.0, 1.0, [-1.0 - 2 * EPS, 1.0], [1.0], id="just-past-end-clamped"),
            pytest.param(-1.0, 1.0, [1.0 + 2 * EPS, 1.0], [-1.0], id="just-before-start-clamped"),
            pytest.param(0.1, 0.3, [-1.0 - 2 * EPS, 1.0], [0.3], id="clamped-to-end-exactly"),
            pytest.param(-1.0, 1.0, [-1.0 - 1e-12, 1.0], [], id="past-end-beyond-rounding"),
        ],
    )
    @both_classes
    def test_linear_exact(self, cls, start, end, coef, expected):
        np.testing.assert_array_equal(series(coef, start, end, cls).roots(), expected)

    @pytest.mark.parametrize("start, end", [(-1.0, 1.0), (0.0, 2.0), (5.0, 1.0)])
    @both_classes
    def test_T2(self, cls, start, end):
        t = np.array([-1, 1]) / np.sqrt(2)
        x = (t + 1) / 2 * (end - start) + start
        assert_points(series([0.0, 0.0, 1.0], start, end, cls).roots(), x, atol=8 * EPS * abs(end - start))

    @both_classes
    def test_T5(self, cls):
        expected = np.cos((2 * np.arange(1, 6) - 1) * np.pi / 10)
        # Chebyshev points are perfectly conditioned roots of T_5.
        assert_points(series([0, 0, 0, 0, 0, 1], -1.0, 1.0, cls).roots(), expected, atol=8 * EPS)

    @pytest.mark.parametrize(
        "roots, start, end",
        [
            pytest.param([-0.5, 0.25, 0.9], -1.0, 1.0, id="reference"),
            pytest.param([-0.99, -0.2, 0.3, 0.31, 0.7], 1.0, 4.0, id="close-pair"),
        ],
    )
    @both_classes
    def test_complex_and_outside_zeros_are_dropped(self, cls, roots, start, end):
        # Two zeros outside [-1, 1] and a conjugate pair besides the wanted ones.
        coef = C.chebfromroots(roots + [-1.4, 1.7, 0.1 + 0.3j, 0.1 - 0.3j]).real
        x = (np.array(roots) + 1) / 2 * (end - start) + start
        # A pair 0.01 apart is conditioned about 100 times worse than the rest.
        assert_points(series(coef, start, end, cls).roots(), x, atol=1e3 * EPS * (end - start))

    def test_sampled_sine(self):
        f = RealFunction(np.sin, 0.0, 10.0)
        # The roots in t carry a few eps; mapping to x multiplies by L/2 = 5.
        assert_points(f.roots(), np.pi * np.arange(1, 4), atol=64 * EPS * 10.0, optional=[0.0])

    @pytest.mark.parametrize("n_zeros", [0, 1, 2, 4], ids=lambda k: f"{k}-zeros")
    @both_classes
    def test_exact_trailing_zeros_lower_the_degree(self, cls, n_zeros):
        coef = [0.0, -3.0, 0.0, 1.0] + [0.0] * n_zeros
        # T_3 - 3 T_1 = 4 t^3 - 6 t has the roots 0 and +-sqrt(3/2), only 0 inside.
        np.testing.assert_allclose(series(coef, -1.0, 1.0, cls).roots(), [0.0], rtol=0, atol=4 * EPS)

    @pytest.mark.parametrize(
        "coef",
        [[], [2.0], [2.0, 0.0], [0.0, 0.0], [0.0, 0.0, 0.0]],
        ids=["empty", "constant", "constant-padded", "zero-linear", "zero-quadratic"],
    )
    @both_classes
    def test_constants_have_no_roots(self, cls, coef):
        assert series(coef, -1.0, 1.0, cls).roots().shape == (0,)

    @pytest.mark.parametrize(
        "coef",
        [
            pytest.param([1.0, np.inf, 1.0], id="inf"),
            pytest.param([np.nan, 1.0, 1.0], id="nan"),
            pytest.param([1.0, 1.0, np.nan], id="nan-leading"),
        ],
    )
    @both_classes
    def test_non_finite_colleague_raises(self, cls, coef):
        with pytest.raises(ValueError, match=r"non-finite.*trim\(\)"):
            series(coef, -1.0, 1.0, cls).roots()

    @both_classes
    @pytest.mark.parametrize("method", ["roots", "extrema"])
    @pytest.mark.parametrize("coef", [[], [0.0, 0.0, 0.0, 1.0]], ids=["none", "some"])
    def test_result_is_a_float64_vector(self, cls, method, coef):
        r = getattr(series(coef, -1.0, 1.0, cls), method)()
        assert r.dtype == np.float64
        assert r.ndim == 1
        assert r.flags.c_contiguous


class TestBalancingZeroColumn:
    """c_0 = c_2 makes the first column of the 2 x 2 colleague matrix zero: its
    index cannot be balanced against its row and must be left unscaled."""

    @pytest.mark.parametrize(
        "coef, expected, atol",
        [
            # x^2: a double root, perturbed like sqrt(eps).
            pytest.param([0.5, 0.0, 0.5], [0.0, 0.0], 4 * np.sqrt(EPS), id="x-squared"),
            # a (T_0 + T_2) + b T_1 = t (2 a t + b).
            pytest.param([1.0, 1.0, 1.0], [-0.5, 0.0], 8 * EPS, id="two-roots"),
            pytest.param([1.0, -3.0, 1.0], [0.0], 8 * EPS, id="one-inside"),
        ],
    )
    @both_classes
    def test_zero_column(self, cls, coef, expected, atol):
        assert_points(series(coef, -1.0, 1.0, cls).roots(), expected, atol=atol)


class TestComplexSeries:
    def test_real_coefficients_give_the_real_roots(self):
        coef = np.random.default_rng(6).standard_normal(20)
        real = RealFunction(0.0, 3.0, coef).roots()
        assert len(real) > 0
        # Two different eigensolvers on the same matrix: a few eps relative to L.
        assert_points(ComplexFunction(0.0, 3.0, coef.astype(complex)).roots(), real, atol=64 * EPS * 3.0)

    def test_rotating_the_coefficients_keeps_the_roots(self):
        coef = C.chebfromroots([-0.6, 0.1, 0.8]) * (1.0 + 0.5j)
        f = ComplexFunction(-1.0, 1.0, coef)
        g = ComplexFunction(-1.0, 1.0, coef * 1j)
        assert_points(g.roots(), f.roots(), atol=16 * EPS)
        assert_points(f.roots(), [-0.6, 0.1, 0.8], atol=16 * EPS)

    @pytest.mark.parametrize(
        "coef, expected",
        [
            pytest.param([1j, 1.0], [], id="t-plus-i"),
            pytest.param(C.chebfromroots([0.3, 0.2 + 0.5j]), [0.3], id="one-real-zero"),
            # Pieces of two and three coefficients, the smallest matrices the
            # complex QR sees (no iteration; one 2 x 2 block), with complex phases.
            pytest.param(np.array([-0.25, 1.0]) * np.exp(0.7j), [0.25], id="linear-rotated"),
            pytest.param(C.chebfromroots([-0.7, 0.3]) * (0.6 - 0.8j), [-0.7, 0.3], id="two-real-zeros-rotated"),
            pytest.param(C.chebfromroots([-1.0, 1.0]) * 1j, [-1.0, 1.0], id="zeros-at-both-ends"),
        ],
    )
    def test_only_zeros_on_the_real_segment(self, coef, expected):
        assert_points(ComplexFunction(-1.0, 1.0, np.array(coef)).roots(), expected, atol=16 * EPS)

    @pytest.mark.parametrize(
        "imag, expected",
        [
            pytest.param(1e-15, [0.0], id="below"),
            pytest.param(1e-14, [0.0], id="at-tolerance"),
            pytest.param(2e-14, [], id="above"),
        ],
    )
    def test_imaginary_part_tolerance(self, imag, expected):
        # t + i delta has the eigenvalue -i delta; the tolerance is 1e-14 for a
        # matrix of norm below one, with equality accepted.
        f = ComplexFunction(-1.0, 1.0, np.array([1j * imag, 1.0]))
        np.testing.assert_array_equal(f.roots(), expected)

    def test_sampled_complex_function(self):
        # exp(ix) sin(x) vanishes only where sin does.
        f = ComplexFunction(lambda x: np.exp(1j * x) * np.sin(x), 0.0, 10.0)
        assert_points(f.roots(), np.pi * np.arange(1, 4), atol=64 * EPS * 10.0, optional=[0.0])


class TestExtrema:
    @both_classes
    def test_T3_excludes_the_end_points(self, cls):
        # T_3' = 12 t^2 - 3 vanishes at +-1/2; |T_3| = 1 at +-1 is no root of T_3'.
        assert_points(series([0, 0, 0, 1], -1.0, 1.0, cls).extrema(), [-0.5, 0.5], atol=4 * EPS)

    @pytest.mark.parametrize("coef", [[], [1.0], [1.0, 2.0]], ids=["empty", "constant", "linear"])
    @both_classes
    def test_fewer_than_three_coefficients_have_none(self, cls, coef):
        assert series(coef, -1.0, 1.0, cls).extrema().shape == (0,)

    def test_sampled_cosine(self):
        f = RealFunction(np.cos, 0.0, 10.0)
        # Differentiation and root finding each lose a little: tens of eps times L.
        assert_points(f.extrema(), np.pi * np.arange(1, 4), atol=256 * EPS * 10.0, optional=[0.0])


class TestSpuriousRootsFromUnbalancedTolerance:
    """An imaginary-part tolerance taken from the unbalanced colleague matrix
    grows like 1 / |c_{n-1}| and lets complex eigenvalues of a long sampled
    series pass as roots."""

    def test_bessel_j0_zeros(self):
        f = RealFunction(scipy.special.j0, 0.0, 100.0)
        # Roots in t to tens of eps, times L/2 = 50, divided by |J0'| >= 0.08.
        assert_points(f.roots(), scipy.special.jn_zeros(0, 32), atol=100 * EPS * 100.0)

    def test_extrema_of_sin_x_plus_sin_x_squared(self):
        f = RealFunction(lambda x: np.sin(x) + np.sin(x * x), 0.0, 10.0)

        def slope(x):
            return 2 * x * np.cos(x * x) + np.cos(x)

        grid = np.linspace(0.0, 10.0, 20001)
        values = slope(grid)
        assert values[0] > 0 and values[-1] > 0  # no zero of the slope at the end points
        brackets = np.nonzero(np.sign(values[:-1]) != np.sign(values[1:]))[0]
        zeros = [scipy.optimize.brentq(slope, grid[i], grid[i + 1], xtol=1e-15) for i in brackets]
        assert len(zeros) == 32
        # Differentiating 118 coefficients costs about two decimal digits more.
        assert_points(f.extrema(), zeros, atol=100 * EPS * 10.0)


# Series whose colleague matrix is not finite, on [0, 1]: a clear refusal.
NON_FINITE_COLLEAGUES = [
    pytest.param(RealFunction, "roots", [1.0, np.nan, 1.0], id="roots-nan"),
    pytest.param(ComplexFunction, "roots", [1.0, np.inf, 1.0j], id="roots-inf"),
    pytest.param(RealFunction, "extrema", [0.0, 1.0, np.nan, 1.0], id="extrema-nan"),
]


@pytest.mark.parametrize("cls, method, coef", NON_FINITE_COLLEAGUES)
def test_non_finite_colleague_is_refused(cls, method, coef):
    with pytest.raises(ValueError, match="non-finite"):
        getattr(series(coef, 0.0, 1.0, cls), method)()


# Finite series whose single colleague matrix is not finite (its last row
# divides by a leading coefficient negligible against the others): the
# negligible tail is trimmed instead, and 1 + t is left, with its root at -1.
NEGLIGIBLE_LEADING = [
    pytest.param([1.0, 1.0, 1e-300], id="negligible"),
    pytest.param([1e300, 1e300, 1.0], id="overflowing-norm"),
    pytest.param([1.0, 1.0, 1e-310], id="subnormal"),
    pytest.param([1.0, 1.0, 5e-324], id="smallest-subnormal"),
]


@pytest.mark.parametrize("coef", NEGLIGIBLE_LEADING)
@both_classes
def test_negligible_leading_coefficient_is_trimmed_not_refused(cls, coef):
    # The root of 1 + t + eps (2 t^2 - 1) lies beyond -1 by far less than its
    # error: it is the start point.
    np.testing.assert_array_equal(series(coef, 0.0, 1.0, cls).roots(), [0.0])


def test_linear_colleague_with_zero_leading_coefficient_is_infinite():
    # -c_0 / c_1 with c_1 = 0: used as given, never trimmed.
    with np.errstate(all="ignore"):
        m = RealFunction(-1.0, 1.0, np.array([1.0, 0.0])).colleague()
    assert m.shape == (1, 1) and np.isinf(m[0, 0]), f"colleague matrix {m}"


# Above 64 coefficients the roots come from pieces of the interval; [-1, 1] is
# split first at the first of the library's split candidates (the fixture
# split_candidates asks it), a piece's own split points by the same rule.
# The points of the first two levels tried first, from that candidate s:
SPLIT_LEVELS = {
    "top": lambda s: s,
    "second-left": lambda s: ((s + 1) / 2) * (s + 1) - 1,
    "second-right": lambda s: s + ((s + 1) / 2) * (1 - s),
}


def colleague_roots(f):
    """The real roots in [start, end] of one eigenproblem on the whole colleague
    matrix (LAPACK's, balanced), as the subdivision's reference."""
    lam = np.linalg.eigvals(f.colleague())
    t = np.sort(lam.real[(np.abs(lam.imag) <= 1e-10) & (np.abs(lam.real) <= 1.0)])
    return (t + 1) / 2 * (f.end - f.start) + f.start


def sampled(cls, fn, start, end, order=-1):
    """fn sampled by either class (the complex one is given complex values)."""
    dtype = complex if cls is ComplexFunction else float
    return cls(lambda x: np.asarray(fn(x), dtype=dtype), start, end, order)


def exp_decaying(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) * np.exp(-5.0 * np.arange(n) / n)


class TestSubdivision:
    @pytest.mark.parametrize(
        "make",
        [
            pytest.param(
                lambda: RealFunction(lambda x: np.sin(20 * x) + 0.5 * np.cos(7 * x), -1.0, 1.0, 70), id="sine-70"
            ),
            pytest.param(lambda: RealFunction(-2.0, 3.0, exp_decaying(65, 1)), id="random-65"),
            pytest.param(lambda: RealFunction(-2.0, 3.0, exp_decaying(129, 2)), id="random-129"),
            pytest.param(lambda: RealFunction(lambda x: np.sin(x * x), 0.5, 12.0, 200), id="chirp-200"),
            pytest.param(lambda: RealFunction(5.0, 1.0, exp_decaying(400, 3)), id="random-400-backward"),
            pytest.param(lambda: RealFunction(np.cos, 0.5, 300.0), id="cosine-sampled"),
        ],
    )
    def test_agrees_with_one_eigenproblem(self, make):
        f = make()
        assert len(f.coef) > 64
        expected = colleague_roots(f)
        assert len(expected) > 3
        # Pieces carry the series to rounding (1e-14 of its largest coefficient),
        # which moves a root of slope ~1 by about that, relative to the interval.
        assert_points(f.roots(), expected, atol=1e-12 * abs(f.end - f.start))

    @pytest.mark.parametrize("delta", [0.0, 1e-12, -1e-12, 1e-15, -1e-15], ids=lambda d: f"offset={d:g}")
    @pytest.mark.parametrize("level", list(SPLIT_LEVELS))
    @both_classes
    def test_root_at_a_split_point_is_found_once(self, cls, level, delta, split_candidates):
        r = SPLIT_LEVELS[level](split_candidates[0]) + delta
        f = sampled(cls, lambda x: np.sin(60 * (x - r)), -1.0, 1.0, 150)
        expected = r + np.pi / 60 * np.arange(-40, 41)
        expected = expected[np.abs(expected) <= 1]
        # Roots of a slope-60 sine: rounding of the series over the slope, times a margin.
        assert_points(f.roots(), expected, atol=1e-13)

    def test_symmetric_function_root_at_the_centre(self):
        f = RealFunction(lambda x: x * np.cos(40 * x), -1.0, 1.0, 160)
        expected = np.concatenate([[0.0], (np.arange(-13, 13) + 0.5) * np.pi / 40])
        assert_points(f.roots(), expected, atol=1e-13)
        assert np.count_nonzero(np.abs(f.roots()) < 1e-10) == 1

    @both_classes
    def test_roots_1e9_apart_across_a_split_stay_two(self, cls, split_candidates):
        # The interval is small enough for the pair to be well conditioned:
        # 1e-9 apart in x is 1% of the interval.
        centre = split_candidates[0] * 1e-7
        f = sampled(cls, lambda x: np.sin(np.pi * 1e9 * (x - centre + 5e-10)), -1e-7, 1e-7, 500)
        found = np.sort(f.roots())
        expected = centre - 5e-10 + 1e-9 * np.arange(-99, 101)
        expected = expected[np.abs(expected) <= 1e-7]
        # Roots in t to ~1e-13 (slope 314), times the half-length 1e-7.
        np.testing.assert_allclose(found, expected, rtol=0, atol=1e-20)
        assert np.count_nonzero(np.abs(found - centre) < 1e-9) == 2

    @pytest.mark.parametrize("k", [1, 2, 3, 7, 20, 60, 150])
    @pytest.mark.parametrize("backward", [False, True], ids=["forward", "backward"])
    @both_classes
    def test_sine_end_point_roots(self, cls, k, backward):
        start, end = (k * np.pi, 0.0) if backward else (0.0, k * np.pi)
        found = sampled(cls, np.sin, start, end).roots()
        # Roots in t to a few hundred eps, times the half-length k pi / 2.
        assert_points(found, np.pi * np.arange(k + 1), atol=300 * EPS * k * np.pi)
        # No root beyond the interval: the end points are clamped, not exceeded.
        assert found.min() >= 0.0 and found.max() <= k * np.pi

    @pytest.mark.parametrize("start, end", [(-1.0, 1.0), (1.0, -1.0)], ids=["forward", "backward"])
    @both_classes
    def test_x_squared_minus_one_keeps_both_ends(self, cls, start, end):
        f = sampled(cls, lambda x: x * x - 1, start, end)
        np.testing.assert_allclose(np.sort(f.roots()), [-1.0, 1.0], rtol=0, atol=4 * EPS)

    def test_sampling_noise_plateau(self):
        # The interpolant at 8192 points, trimmed at the tolerance only: 8188
        # coefficients, from about 1100 on a plateau of rounding near 1e-13 of
        # the largest (the automatic order cuts such a plateau itself).
        f = RealFunction(lambda x: np.sin(1000 * x), -1.0, 1.0, 8191)
        f.trim()
        assert len(f.coef) > 8000
        expected = np.pi / 1000 * np.arange(-318, 319)
        # Slope 1000: the sampled values' rounding moves a root by ~1e-16.
        assert_points(f.roots(), expected, atol=1e-14)

    @pytest.mark.parametrize("level", [1e-13, 1e-15], ids=["1e-13", "1e-15"])
    def test_appended_noise_plateau(self, level):
        # A series with its roots, followed by 4000 coefficients of noise.
        rng = np.random.default_rng(5)
        clean = RealFunction(lambda x: np.sin(25 * x) + 0.3, -1.0, 1.0, 100)
        noisy = RealFunction(-1.0, 1.0, np.concatenate([clean.coef, level * rng.standard_normal(4000)]))
        # The noise moves a root of slope >= 20 by at most its sum over the slope.
        assert_points(noisy.roots(), colleague_roots(clean), atol=4000 * level / 20)

    def test_sin_pi_x_on_a_long_interval(self):
        f = RealFunction(lambda x: np.sin(np.pi * x), 0.0, 1000.0)
        # Roots in t to ~1e-15, times the half-length 500, with a margin.
        assert_points(f.roots(), np.arange(1001.0), atol=1e-10)

    def test_complex_sampled(self):
        f = ComplexFunction(lambda x: np.exp(1j * x) * np.sin(x), 0.0, 100.0)
        assert len(f.coef) > 64
        assert_points(f.roots(), np.pi * np.arange(32), atol=1e-12)

    @pytest.mark.parametrize("unit", [1.0, 1j], ids=["real-axis", "imaginary-axis"])
    @pytest.mark.parametrize("n", [64, 65, 400])
    def test_complex_class_with_coefficients_on_an_axis(self, n, unit):
        # The roots of i c are those of c. Above one eigenproblem the real
        # solver finds them: the same bits as the real class.
        coef = exp_decaying(n, n)
        real = RealFunction(-1.0, 2.0, coef).roots()
        found = ComplexFunction(-1.0, 2.0, coef * unit).roots()
        if n > 64:
            np.testing.assert_array_equal(found, real)
        else:
            assert_points(found, real, atol=64 * EPS * 3.0)

    def test_complex_zeros_off_the_segment(self):
        # sin(x) + 0.5i has no real zeros at all.
        f = ComplexFunction(lambda x: np.sin(x) + 0.5j, 0.0, 100.0)
        assert len(f.coef) > 64
        assert f.roots().shape == (0,)

    def test_extrema_of_cosine_include_the_start(self):
        # -sin vanishes at 0, the start: an end point that is a root of the derivative.
        f = RealFunction(np.cos, 0.0, 100.0)
        assert_points(f.extrema(), np.pi * np.arange(32), atol=1e-11)

    def test_bessel_j0_zeros_on_a_long_interval(self):
        f = RealFunction(scipy.special.j0, 0.0, 1000.0)
        expected = scipy.special.jn_zeros(0, 320)
        expected = expected[expected <= 1000.0]
        # |J0'| >= 0.025 at its zeros below 1000; roots in t to ~1e-14 times 500.
        assert_points(f.roots(), expected, atol=1e-9)

    def test_roots_come_piece_by_piece_from_start_to_end(self):
        # Piece order is interval order; only inside a piece may the solver's order show.
        f = RealFunction(lambda x: np.sin(np.pi * x), 0.0, 100.0)
        found = f.roots()
        assert found[0] < 30 and found[-1] > 70
        backward = RealFunction(lambda x: np.sin(np.pi * x), 100.0, 0.0).roots()
        assert backward[0] > 70 and backward[-1] < 30

    @pytest.mark.parametrize(
        "coef",
        [
            pytest.param(np.r_[np.ones(80), np.inf], id="inf"),
            pytest.param(np.r_[np.nan, np.ones(80)], id="nan"),
        ],
    )
    @both_classes
    def test_non_finite_long_series_raises(self, cls, coef):
        f = cls(-1.0, 1.0, coef.astype(complex if cls is ComplexFunction else float))
        with pytest.raises(ValueError, match=r"non-finite.*trim\(\)"):
            f.roots()


def chebyshev_points_of_the_first_kind(n):
    """The roots of T_n, exactly as far as double rounding goes."""
    return np.cos((2 * np.arange(1, n + 1) - 1) * np.pi / (2 * n))


def refined(coef, approx, digits=40):
    """The roots of sum c_k T_k(t) near `approx`, by Newton's method in mpmath
    at `digits` digits on the exact coefficients (Clenshaw for f and f').
    Newton stops after a step below 1e-20: it converges quadratically, so the
    root is then good to about 1e-40, past the working precision."""
    with mpmath.workdps(digits):
        c = [mpmath.mpf(float(v)) for v in coef]
        d = [mpmath.mpf(float(v)) for v in C.chebder(coef)]

        def clenshaw(a, t):
            b1 = b2 = mpmath.mpf(0)
            twice_t = 2 * t
            for ak in reversed(a[1:]):
                b1, b2 = twice_t * b1 - b2 + ak, b1
            return t * b1 - b2 + a[0]

        out = []
        for t0 in approx:
            t = mpmath.mpf(float(t0))
            for _ in range(8):
                step = clenshaw(c, t) / clenshaw(d, t)
                t -= step
                if abs(step) <= 1e-20:
                    break
            out.append(float(t))
    return np.array(out)


def chebroots_inside(coef):
    lam = C.chebroots(coef)
    return np.sort(lam.real[(np.abs(lam.imag) < 1e-8) & (np.abs(lam.real) <= 1.0)])


# Above one eigenproblem the complex class hands coefficients on an axis to
# the real solver. Times t - z0 (z0 off the real line) they are genuinely
# complex, every piece goes through the complex QR, and the real roots are
# those of the real series.
OFF_AXIS_ZERO = 0.2 + 0.6j
SERIES_KINDS = {
    "real": lambda coef: RealFunction(-1.0, 1.0, coef),
    "complex": lambda coef: ComplexFunction(-1.0, 1.0, coef.astype(complex)),
    "complex-factor": lambda coef: ComplexFunction(-1.0, 1.0, C.chebmul(coef, [-OFF_AXIS_ZERO, 1.0])),
}


class TestAccuracyOnEveryFamily:
    """Pieces were trimmed at four times their own last eighth, which for a
    series that does not decay (T_n, flat spectra) is signal: roots of T_64 to
    T_80 came back 1e-12 to 4e-11 off where one eigenproblem gives 3e-15."""

    @pytest.mark.parametrize("low, high", [(2, 65), (65, 101), (101, 301)], ids=["single", "just-above", "long"])
    @pytest.mark.parametrize("kind", list(SERIES_KINDS))
    def test_chebyshev_polynomials(self, kind, low, high):
        for n in range(low, high):
            coef = np.zeros(n + 1)
            coef[n] = 1.0
            expected = np.sort(chebyshev_points_of_the_first_kind(n))
            found = np.sort(SERIES_KINDS[kind](coef).roots())
            assert found.shape == (n,), f"T_{n}: {found.size} roots"
            # No worse than ten times one LAPACK eigenproblem on the whole series;
            # above 100 that takes seconds and its error is above 4e-15 (measured),
            # so eight eps is the stricter bound.
            if n <= 100:
                reference = np.max(np.abs(np.sort(C.chebroots(coef).real) - expected))
                assert_within(found, expected, 10 * max(reference, EPS))
            else:
                assert_within(found, expected, 8 * EPS)

    @pytest.mark.parametrize("n", [65, 66, 70, 80, 90, 129, 257])
    @pytest.mark.parametrize("kind", ["real", "complex-factor"])
    def test_flat_random_coefficients(self, kind, n):
        coef = np.random.default_rng(n).standard_normal(n)
        expected = refined(coef, chebroots_inside(coef))
        found = np.sort(SERIES_KINDS[kind](coef).roots())
        assert found.shape == expected.shape
        reference = np.max(np.abs(chebroots_inside(coef) - expected))
        assert_within(found, expected, 10 * max(reference, EPS))


class TestRootOnASplitPoint:
    """The merge at a split counted the roots each side reported at the shared
    edge: a root on the split came back twice or not at all (95 of 708)."""

    @pytest.mark.parametrize("a", [1.5, -1.5, 2.0])
    @pytest.mark.parametrize("level", list(SPLIT_LEVELS))
    @both_classes
    def test_one_simple_root_on_the_split(self, cls, level, a, split_candidates):
        split = SPLIT_LEVELS[level](split_candidates[0])
        for k in range(64, 300, 1 if level == "top" else 7):
            # (t - s)(a + T_k): one zero, at s, with |f'(s)| >= 0.5.
            coef = C.chebmul([-split, 1.0], np.r_[a, np.zeros(k - 1), 1.0])
            found = series(coef, -1.0, 1.0, cls).roots()
            # Slope at least 0.5: a root to a few eps.
            assert found.shape == (1,) and abs(found[0] - split) <= 64 * EPS, f"k = {k}: {found}"


def growing(start, end, rate, cls):
    """(x - start) exp(rate (x - start)) on [start, end]: a root at the start
    whose condition max|f| / |f'(start)| is about (end - start) exp(rate (end - start))."""
    dtype = complex if cls is ComplexFunction else float
    return cls(lambda x: np.asarray((x - start) * np.exp(rate * (x - start)), dtype=dtype), start, end)


class TestRootsAtTheEnds:
    """The slack beyond an end was a fixed multiple of the matrix norm, not
    the root's condition: x e^x on [0, 4] (condition 218) gave no root."""

    @pytest.mark.parametrize(
        "make, expected",
        [
            pytest.param(lambda: RealFunction(lambda x: x * np.exp(x), 0.0, 4.0), [0.0], id="x-exp-x"),
            pytest.param(lambda: RealFunction(lambda x: np.exp(-2 * x) * (x - 1), -1.0, 1.0), [1.0], id="end"),
            pytest.param(
                lambda: ComplexFunction(lambda x: (x - 3) * np.exp((2 + 1j) * (x - 3)), 3.0, 7.0), [3.0], id="complex"
            ),
        ],
    )
    def test_reported_cases(self, make, expected):
        np.testing.assert_array_equal(make().roots(), expected)

    @pytest.mark.parametrize("rate", [0.0, 1.0, 2.0, 3.0, 3.1], ids=lambda r: f"condition~{4 * np.exp(4 * r):.0e}")
    @pytest.mark.parametrize("backward", [False, True], ids=["start", "end"])
    @both_classes
    def test_conditions_up_to_1e6(self, cls, rate, backward):
        # On a backward interval the root at `start` is the right end of [-1, 1].
        start, end = (4.0, 0.0) if backward else (0.0, 4.0)
        f = growing(start, end, -rate if backward else rate, cls)
        found = f.roots()
        assert found.shape == (1,)
        assert min(start, end) <= found[0] <= max(start, end)
        # Where the series' own root lies: its values carry a few tens of eps
        # of max|f|, which the slope 1 at the root turns into a displacement.
        condition = 4.0 * np.exp(4.0 * rate)
        assert abs(found[0] - start) <= 64 * EPS * condition * 4.0

    def test_long_series(self):
        # Above the single eigenproblem, both ends and 299 roots between.
        f = RealFunction(lambda x: np.sin(np.pi * x) * np.exp(0.01 * x), 0.0, 300.0)
        found = np.sort(f.roots())
        assert found.shape == (301,)
        assert_within(found, np.arange(301.0), 1e-11)


class TestExtremaAtTheEnds:
    def test_cosine_on_integer_lengths(self):
        # cos(pi x) on [0, L] has its extrema at 0, 1, ..., L; an end extremum
        # was lost for 10 of 99 lengths.
        for length in range(100, 200):
            f = RealFunction(lambda x: np.cos(np.pi * x), 0.0, float(length))
            found = np.sort(f.extrema())
            assert found.shape == (length + 1,), f"L = {length}: {found.size} extrema"
            # What the series determines: its derivative's error over the slope pi^2.
            true = np.arange(length + 1.0)
            assert_within(found, true, 4 * np.abs(f.derivative()(true)) / np.pi**2 + 1e-13)

    def test_bessel_j1_extrema_within_the_series_own_error(self):
        # The derivative's rising noise tail was taken for a plateau and
        # trimmed with the signal: 39 of 318 extrema beyond the series' bound.
        f = RealFunction(scipy.special.j1, 0.0, 1000.0)
        found = np.sort(f.extrema())
        slope = lambda x: scipy.special.jvp(1, x)  # noqa: E731
        true = np.array([scipy.optimize.brentq(slope, x - 0.3, x + 0.3, xtol=1e-15) for x in found])
        assert found.shape == (318,)
        # What the series determines: its derivative's error over the slope.
        bound = np.abs(f.derivative()(true)) / np.abs(scipy.special.jvp(1, true, 2))
        assert_within(found, true, 4 * bound + 1e-13)


class TestNoGiveUp:
    """Eigen's iteration stopped short on pieces with a small leading
    coefficient and roots() raised RuntimeError on benign series."""

    @pytest.mark.parametrize("k, a", [(8000, 1.5), (631, 2.0)])
    @both_classes
    def test_root_on_the_split_of_a_long_series(self, cls, k, a, split_candidates):
        split = split_candidates[0]
        coef = C.chebmul([-split, 1.0], np.r_[a, np.zeros(k - 1), 1.0])
        found = series(coef, -1.0, 1.0, cls).roots()
        assert found.shape == (1,) and abs(found[0] - split) <= 64 * EPS


class TestScale:
    """The roots of 2^e c are those of c, bit for bit: subnormal series lost
    their roots or moved them by 3e-7, near-overflowing ones raised."""

    @pytest.mark.parametrize("e", [-1074, -1060, -1022, -500, 500, 1010, 1022])
    @pytest.mark.parametrize("n", [40, 200])
    @both_classes
    def test_power_of_two_scalings(self, cls, n, e):
        coef = np.random.default_rng(n).choice([-1.0, 1.0], n)
        expected = series(coef, 0.0, 3.0, cls).roots()
        assert expected.size > 10
        np.testing.assert_array_equal(series(coef * 2.0**e, 0.0, 3.0, cls).roots(), expected)

    @pytest.mark.parametrize("e", [-1074, 1010])
    def test_long_series(self, e):
        coef = np.random.default_rng(8192).choice([-1.0, 1.0], 8192)
        expected = RealFunction(-1.0, 1.0, coef).roots()
        np.testing.assert_array_equal(RealFunction(-1.0, 1.0, coef * 2.0**e).roots(), expected)

    @both_classes
    def test_values_that_would_overflow(self, cls):
        # 2^1023 everywhere: finite coefficients whose sum overflows.
        expected = series(np.ones(100), -1.0, 1.0, cls).roots()
        np.testing.assert_array_equal(series(np.full(100, 2.0**1023), -1.0, 1.0, cls).roots(), expected)
