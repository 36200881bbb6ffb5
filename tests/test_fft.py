"""The discrete Fourier transform behind sampling, seen through the
coefficients it produces: against numpy.fft on the same samples at orders
chosen to reach every radix, the large-prime (Bluestein) path and the
automatic transform lengths 2 (2^p - 1), and against exactly known Chebyshev
coefficients at the automatic lengths."""

import numpy as np
import pytest
from scipy.special import jv

from serix import ComplexFunction, RealFunction
from conftest import EPS


# A fixed order gives the transform length L = 2 order. A real series packs
# its L real samples into `order` complex points, whose factors the ids name; a
# complex series transforms all L = 2 order points (Bluestein again for 509,
# 1018, 1021 and 3063, whose doubles keep their large prime).
ORDERS = [
    pytest.param(1, id="order-1"),
    pytest.param(2, id="order-2"),
    pytest.param(3, id="order-3"),
    pytest.param(128, id="radix-4-and-2"),
    pytest.param(256, id="radix-4"),
    pytest.param(243, id="radix-3^5"),
    pytest.param(105, id="radices-3-5-7"),
    pytest.param(143, id="radices-11-13"),
    pytest.param(211, id="prime-211-butterfly"),
    pytest.param(509, id="prime-509-bluestein"),
    pytest.param(2 * 509, id="2x509-bluestein"),
    pytest.param(1021, id="prime-1021-bluestein"),
    pytest.param(3 * 1021, id="3x1021-bluestein"),
]
# The automatic order samples 2^p points: transform lengths 2 (2^p - 1), whose
# odd parts 31, 127 and 8191 are prime.
AUTOMATIC_ORDERS = [pytest.param(2**p - 1, id=f"order-{2**p - 1}") for p in range(4, 14)]


def numpy_coefficients(v):
    """c_k = Re or all of F_k / N for the even extension of v (length 2N)
    by numpy.fft, c_0 and c_N halved."""
    N = len(v) - 1
    F = np.fft.fft(np.concatenate([v, v[N - 1 : 0 : -1]]))[: N + 1] / N
    F[[0, N]] *= 0.5
    return F if np.iscomplexobj(v) else F.real


def transform_tolerance(v):
    """Both transforms err by O(log L) eps times the l1 norm of the 2N
    extended samples, and the coefficients divide that by N."""
    L = 2 * (len(v) - 1)
    return 2 * max(np.log2(L), 1.0) * EPS * np.abs(v).max()


@pytest.mark.parametrize("order", ORDERS + AUTOMATIC_ORDERS)
@pytest.mark.parametrize("kind", ["real", "complex"])
def test_coefficients_agree_with_numpy_fft(order, kind):
    rng = np.random.default_rng(order)
    v = rng.standard_normal(order + 1)
    cls = RealFunction
    if kind == "complex":
        v = v + 1j * rng.standard_normal(order + 1)
        cls = ComplexFunction
    s = cls(lambda x: v, -1.0, 1.0, order)
    np.testing.assert_allclose(s.coef, numpy_coefficients(v), rtol=0, atol=transform_tolerance(v))


@pytest.mark.parametrize("order", [509, 8191], ids=["bluestein-509", "bluestein-8191"])
def test_complex_and_real_paths_agree(order):
    # The real series packs its samples into half-length complex points; the
    # complex series with the same (real) values transforms them as they are.
    v = np.random.default_rng(7).standard_normal(order + 1)
    r = RealFunction(lambda x: v, 0.0, 1.0, order)
    z = ComplexFunction(lambda x: v + 0j, 0.0, 1.0, order)
    tol = 2 * transform_tolerance(v)  # two transforms, each within the bound
    np.testing.assert_allclose(z.coef.real, r.coef, rtol=0, atol=tol)
    np.testing.assert_allclose(z.coef.imag, 0.0, rtol=0, atol=tol)


@pytest.mark.parametrize("order", AUTOMATIC_ORDERS)
def test_cosine_is_resolved_at_the_automatic_lengths(order):
    # cos(w t) = J_0(w) + 2 sum_{k >= 1} (-1)^k J_2k(w) T_2k(t); with w = n / 16
    # the tail beyond the order is far below rounding, so the interpolant's
    # coefficients are the series' own.
    w = (order + 1) / 16
    s = RealFunction(lambda x: np.cos(w * x), -1.0, 1.0, order)
    k = np.arange(order + 1)
    exact = np.where(k % 2 == 0, 2 * (-1.0) ** (k // 2) * jv(k, w), 0.0)
    exact[0] /= 2
    # A sample point rounded by eps |x| moves cos(w x) by up to w eps; scipy's
    # J_k errs by a few eps more.
    np.testing.assert_allclose(s.coef, exact, rtol=0, atol=(w + 16) * EPS)
