"""L2 and H1 norms of Chebyshev series."""

import math

import mpmath
import numpy as np
import numpy.polynomial.chebyshev as C
import pytest
from numpy.polynomial import Chebyshev, Legendre

from serix import ComplexConstant, ComplexFunction, RealConstant, RealFunction
from conftest import EPS, FORWARD_INTERVALS, exact_square_integral, family_coefficients


def parseval_square(coef, start, end):
    """||f||^2 by Parseval in the Legendre basis: the integral of P_k^2 over
    [-1, 1] is 2 / (2k + 1) and distinct P_k are orthogonal."""
    if len(coef) == 0:
        return 0.0
    a = Chebyshev(coef).convert(kind=Legendre).coef
    k = np.arange(len(a))
    return (end - start) / 2 * np.sum(np.abs(a) ** 2 * 2 / (2 * k + 1))


def random_complex_coef(n, seed):
    rng = np.random.default_rng(seed)
    return rng.standard_normal(n) + 1j * rng.standard_normal(n)


class TestL2:
    @pytest.mark.parametrize("cls, dtype", [(RealFunction, float), (ComplexFunction, complex)], ids=["real", "complex"])
    def test_empty_series_has_zero_norms(self, cls, dtype):
        f = cls(0.0, 1.0, np.array([], dtype=dtype))
        assert f.norm_L2() == 0.0
        assert f.norm_H1() == 0.0

    # Series are built inside the tests, as everywhere (see conftest.py).
    @pytest.mark.parametrize(
        "make",
        [
            pytest.param(lambda: RealConstant(1.0, 5.0, -3.0), id="real"),
            pytest.param(lambda: ComplexConstant(1.0, 5.0, 1.8 - 2.4j), id="complex"),
        ],
    )
    @pytest.mark.parametrize("alpha", [1.0, 0.0, 2.5, -3.0])
    def test_constant(self, make, alpha):
        f = make()
        # |K| sqrt(L) = 3 * 2; the derivative is empty, so alpha never matters.
        assert f.norm_L2() == pytest.approx(6.0, rel=2 * EPS)
        assert f.norm_H1(alpha) == f.norm_L2()

    def test_identity_on_reference_interval(self):
        f = RealFunction(-1.0, 1.0, np.array([0.0, 1.0]))
        assert f.norm_L2() == pytest.approx(math.sqrt(2 / 3), rel=2 * EPS)
        assert f.norm_H1() == pytest.approx(math.sqrt(2 + 2 / 3), rel=2 * EPS)
        # sqrt(a * a) == a in IEEE arithmetic: a zero weight gives the L2 norm itself.
        assert f.norm_H1(0.0) == f.norm_L2()

    @pytest.mark.parametrize("start, end", FORWARD_INTERVALS)
    @pytest.mark.parametrize("n", range(1, 16))
    def test_random_series_by_legendre_parseval(self, start, end, n):
        c = np.random.default_rng(n).standard_normal(n)
        f = RealFunction(start, end, c)
        # The product and the closed-form integral sum O(n) terms of size |c|^2.
        assert f.norm_L2() == pytest.approx(math.sqrt(parseval_square(c, start, end)), rel=2 * n * EPS)

    @pytest.mark.parametrize(
        "func, start, end, exact",
        [
            pytest.param(np.exp, 0.0, 1.0, math.sqrt(math.expm1(2.0) / 2), id="exp"),
            pytest.param(np.sin, 0.0, math.pi, math.sqrt(math.pi / 2), id="sin"),
            pytest.param(lambda x: x * x, 0.0, 3.0, math.sqrt(3.0**5 / 5), id="square"),
        ],
    )
    def test_sampled_functions_against_closed_forms(self, func, start, end, exact):
        # Sampling, product and integral each leave about one eps relative.
        assert RealFunction(func, start, end).norm_L2() == pytest.approx(exact, rel=4 * EPS)

    def test_runge_function_against_mpmath_quadrature(self):
        f = RealFunction(lambda x: 1 / (1 + 25 * x * x), -1.0, 1.0)
        with mpmath.workdps(30):
            exact = mpmath.sqrt(mpmath.quad(lambda x: 1 / (1 + 25 * x * x) ** 2, [-1, 0, 1]))
        # Coefficients decay fast, so the long sums of the product stay accurate to a few eps.
        assert f.norm_L2() == pytest.approx(float(exact), rel=8 * EPS)

    def test_random_complex_series_against_mpmath_quadrature(self):
        start, end = -0.5, 2.0
        c = random_complex_coef(7, seed=5)
        f = ComplexFunction(start, end, c)

        def square_modulus(x):
            t = 2 * (x - start) / (end - start) - 1
            return abs(mpmath.fsum(ck * mpmath.chebyt(k, t) for k, ck in enumerate(c))) ** 2

        with mpmath.workdps(30):
            exact = mpmath.sqrt(mpmath.quad(square_modulus, [start, end]))
        assert f.norm_L2() == pytest.approx(float(exact), rel=16 * EPS)


class TestComplex:
    @pytest.mark.parametrize("start, end", FORWARD_INTERVALS)
    def test_pythagoras_over_real_and_imaginary_parts(self, start, end):
        c = random_complex_coef(12, seed=2)
        f = ComplexFunction(start, end, c)
        re = RealFunction(start, end, c.real.copy())
        im = RealFunction(start, end, c.imag.copy())
        # Each squared norm carries O(n) eps relative from the product.
        assert f.norm_L2() == pytest.approx(math.hypot(re.norm_L2(), im.norm_L2()), rel=8 * EPS)
        assert f.norm_H1(0.5) == pytest.approx(math.hypot(re.norm_H1(0.5), im.norm_H1(0.5)), rel=8 * EPS)

    def test_real_series_stored_as_complex(self):
        c = np.random.default_rng(4).standard_normal(9)
        f, g = RealFunction(0.0, 2.0, c), ComplexFunction(0.0, 2.0, c.astype(complex))
        assert g.norm_L2() == pytest.approx(f.norm_L2(), rel=4 * EPS)
        assert g.norm_H1() == pytest.approx(f.norm_H1(), rel=4 * EPS)

    def test_unit_modulus_exponential(self):
        # |exp(ix)| = |i exp(ix)| = 1 on an interval of length 2.
        f = ComplexFunction(lambda x: np.exp(1j * x), 0.0, 2.0)
        assert f.norm_L2() == pytest.approx(math.sqrt(2.0), rel=16 * EPS)
        # The derivative of the sampled series loses a few eps more than the series.
        assert f.norm_H1(3.0) == pytest.approx(math.sqrt(2.0 + 3.0 * 2.0), rel=16 * EPS)


# Long series (n^2 beyond about 0.6 times the transform's cost for real
# coefficients, 0.27 for complex ones: here n >= 100 and n >= 40) take |f|^2
# from the values of f instead of the product f conj(f).
LONG = [
    pytest.param("random", 100, "real", id="random-100-real"),
    pytest.param("random", 40, "complex", id="random-40-complex"),
    pytest.param("random", 700, "complex", id="random-700-complex"),
    pytest.param("flat", 300, "real", id="flat-300-real"),
    pytest.param("chebyshev-T", 257, "complex", id="T256-complex"),
    pytest.param("decaying", 500, "real", id="decaying-500-real"),
]


class TestLongSeries:
    @pytest.mark.parametrize("family, n, kind", LONG)
    @pytest.mark.parametrize("start, end", FORWARD_INTERVALS)
    def test_meets_the_exact_integral(self, family, n, kind, start, end):
        c = family_coefficients(family, n, kind, np.random.default_rng(n))
        f = (ComplexFunction if kind == "complex" else RealFunction)(start, end, c)
        exact = exact_square_integral(c) * (end - start) / 2
        # The coefficients of |f|^2 are within a few eps ||c||_1^2 (as the
        # product's), and the weights 2 / (1 - k^2) sum to less than 3.
        tol = 12 * EPS * np.abs(c).sum() ** 2 * abs(end - start) / 2
        assert abs(f.norm_L2() ** 2 - exact) <= tol + 4 * EPS * exact

    @pytest.mark.parametrize("family, n, kind", LONG)
    @pytest.mark.parametrize("scale", [2.0**600, 2.0**-600, 2.0**-1000], ids=["2^600", "2^-600", "2^-1000"])
    def test_scales_by_powers_of_two_exactly(self, family, n, kind, scale):
        # |f|^2 of f 2^600 would overflow and of f 2^-600 underflow; the
        # values are taken of f scaled to order one, so the norm scales exactly.
        c = family_coefficients(family, n, kind, np.random.default_rng(n))
        cls = ComplexFunction if kind == "complex" else RealFunction
        norm = cls(-1.0, 1.0, c).norm_L2()
        assert cls(-1.0, 1.0, c * scale).norm_L2() == norm * scale


class TestH1:
    @pytest.mark.parametrize("alpha", [0.0, 1.0, 2.5, 100.0])
    def test_linear_function(self, alpha):
        # x on [0, 3] is 1.5 + 1.5 T_1: ||x||^2 = 9, ||1||^2 = 3.
        f = RealFunction(0.0, 3.0, np.array([1.5, 1.5]))
        assert f.norm_L2() == pytest.approx(3.0, rel=2 * EPS)
        assert f.norm_H1(alpha) == pytest.approx(math.sqrt(9.0 + 3.0 * alpha), rel=4 * EPS)

    @pytest.mark.parametrize("start, end", FORWARD_INTERVALS)
    @pytest.mark.parametrize("alpha", [0.25, 1.0, 4.0])
    def test_random_series_by_legendre_parseval(self, start, end, alpha):
        n = 11
        c = np.random.default_rng(8).standard_normal(n)
        d = C.chebder(c, scl=2 / (end - start))
        exact = math.sqrt(parseval_square(c, start, end) + alpha * parseval_square(d, start, end))
        # The derivative's coefficients grow like n^2 |c|; relative error O(n) eps as for L2.
        assert RealFunction(start, end, c).norm_H1(alpha) == pytest.approx(exact, rel=n * EPS)

    def test_alpha_by_keyword_position_and_default(self):
        f = RealFunction(-1.0, 2.0, np.array([0.3, -1.2, 0.7, 0.1]))
        assert f.norm_H1(alpha=2.0) == f.norm_H1(2.0)
        assert f.norm_H1() == f.norm_H1(1.0) == f.norm_H1(alpha=1.0)
        assert f.norm_H1(2.0) != f.norm_H1(1.0)


class TestNotANumber:
    """Nothing is validated: a negative radicand gives NaN."""

    def test_degenerate_interval(self):
        f = RealFunction(2.0, 2.0, np.array([1.0, 2.0, 3.0]))
        assert f.norm_L2() == 0.0
        # The derivative divides by end - start = 0.
        assert math.isnan(f.norm_H1())

    @pytest.mark.parametrize(
        "make",
        [
            pytest.param(lambda: RealFunction(1.0, 0.0, np.array([1.0, 2.0])), id="real"),
            pytest.param(lambda: ComplexFunction(1.0, 0.0, np.array([1j, 2.0])), id="complex"),
        ],
    )
    def test_backward_interval(self, make):
        f = make()
        # Every integral carries the sign of end - start.
        assert math.isnan(f.norm_L2())
        assert math.isnan(f.norm_H1())

    def test_nan_weight(self):
        assert math.isnan(RealFunction(0.0, 1.0, np.array([1.0, 2.0, 3.0])).norm_H1(alpha=np.nan))

    def test_overflowing_square_is_infinite(self):
        # The squared norm, of size 1e400, overflows before the root is taken.
        with np.errstate(all="ignore"):
            assert RealFunction(0.0, 1.0, np.array([1e200, 1e200])).norm_L2() == math.inf

    def test_negative_weight(self):
        # ||x||^2 = 2/3 and ||1||^2 = 2 on [-1, 1]: 2/3 - 2 < 0.
        f = RealFunction(-1.0, 1.0, np.array([0.0, 1.0]))
        assert math.isnan(f.norm_H1(-1.0))
