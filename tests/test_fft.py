"""The discrete Fourier transform behind sampling, seen through the
coefficients it produces: against numpy.fft on the same samples at orders
chosen to reach every route of the transform (packed, decimation of an even
sequence, Rader's and Bluestein's algorithms) and the automatic transform
lengths 2 (2^p - 1); against exact sums in mpmath on adversarial samples; and
against exactly known Chebyshev coefficients at the automatic lengths."""

import mpmath
import numpy as np
import pytest
from scipy.special import jv

from serix import ComplexFunction, RealFunction
from oracles import EPS


# A fixed order N gives the transform length L = 2N. At an even N the L real
# samples are packed into N complex points; at an odd N they form one even
# sequence of N complex points, transformed by decimation in time by its
# smallest prime factor, or at a prime N by Rader's algorithm folded to half
# length (or directly, where that is cheaper). The complex transforms inside
# take a prime length by Rader's or Bluestein's algorithm, whichever the cost
# model finds cheaper. The orders are chosen so that together they reach
# every route (test_orders_reach_every_route asks the library which route
# each length takes); the ids name the length, not today's route. A complex
# series takes its route twice, for its real and imaginary parts.
def order_param(N, structure):
    return pytest.param(N, id=f"{structure}-{N}")


ORDERS = [
    order_param(1, "one"),
    order_param(2, "even"),
    order_param(3, "prime"),
    order_param(6, "even"),
    order_param(13, "prime"),
    order_param(31, "prime"),
    order_param(37, "prime"),
    order_param(45, "odd-3-3-5"),
    order_param(77, "odd-7-11"),
    order_param(105, "odd-3-5-7"),
    order_param(128, "power-of-2"),
    order_param(143, "odd-11-13"),
    order_param(211, "prime"),
    order_param(243, "odd-3^5"),
    order_param(3 * 89, "odd-3-89"),
    order_param(256, "power-of-2"),
    order_param(2401, "odd-7^4"),
    order_param(509, "prime"),
    order_param(1019, "prime"),
    order_param(2039, "prime"),
    order_param(2 * 509, "even-2-509"),
    order_param(1021, "prime"),
    order_param(3 * 1021, "odd-3-1021"),
    order_param(3 * 1019, "odd-3-1019"),
    order_param(3 * 8191, "odd-3-8191"),
]
# Those an exact O(N^2) sum affords: every route but Bluestein's.
SMALL_ORDERS = [order for order in ORDERS if order.values[0] < 300]
# The automatic order samples 2^p points: transform lengths 2 (2^p - 1), whose
# odd parts 31, 127 and 8191 are prime.
AUTOMATIC_ORDERS = [pytest.param(2**p - 1, id=f"order-{2**p - 1}") for p in range(4, 14)]


COMPLEX_ROUTES = {0: "mixed-radix", 1: "bluestein", 2: "rader"}
EVEN_ROUTES = {0: "decimation", 1: "folded-rader", 2: "complex"}


def smallest_prime_factor(n):
    return next((p for p in range(2, int(n**0.5) + 1) if n % p == 0), n)


def complex_routes(queries, n):
    """The routes of the complex transform of length n and of those it runs."""
    route = COMPLEX_ROUTES[queries.serix_fft_route(n)]
    return {route} | (complex_routes(queries, n - 1) if route == "rader" else set())


def even_routes(queries, n):
    """The routes of the even transform of odd length n and of those it runs:
    decimation by p runs one even and (p - 1) / 2 complex transforms of n / p,
    folded Rader two complex ones of (n - 1) / 2."""
    route = EVEN_ROUTES[queries.serix_even_fft_route(n)]
    if route == "decimation":
        m = n // smallest_prime_factor(n)
        return {route} | even_routes(queries, m) | complex_routes(queries, m)
    if route == "folded-rader":
        return {route} | complex_routes(queries, (n - 1) // 2)
    return complex_routes(queries, n)


def test_orders_reach_every_route(queries):
    # Sampling at order N transforms the even extension of N + 1 samples: an
    # even transform of length N for odd N, a complex one of N packed points
    # for even N.
    taken = set()
    for order in ORDERS:
        N = order.values[0]
        taken |= even_routes(queries, N) if N % 2 == 1 else complex_routes(queries, N)
    # "complex" hands the even transform to the complex one: no route of its own.
    every = set(COMPLEX_ROUTES.values()) | set(EVEN_ROUTES.values()) - {"complex"}
    assert taken == every, f"not reached by ORDERS: {sorted(every - taken)}; add lengths that take them"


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


@pytest.mark.parametrize("order", [128, 509, 1018, 8191])
def test_complex_series_takes_the_real_route_for_each_part(order):
    # The complex series transforms its real and imaginary parts as a real
    # series transforms its samples: with real values the real parts are the
    # real series' coefficients to the bit, and the transform of zeros is zero.
    v = np.random.default_rng(7).standard_normal(order + 1)
    r = RealFunction(lambda x: v, 0.0, 1.0, order)
    z = ComplexFunction(lambda x: v + 0j, 0.0, 1.0, order)
    assert z.coef.real.tobytes() == r.coef.tobytes()
    assert not np.any(z.coef.imag)


def exact_coefficients(v):
    """c_k = (2/N) sum'' v_j cos(j k pi / N), c_0 and c_N halved once more,
    summed in mpmath at 40 digits and rounded once."""
    N = len(v) - 1
    with mpmath.workdps(40):
        cosine = [mpmath.cos(mpmath.pi * r / N) for r in range(2 * N)]
        weight = [mpmath.mpf(1) if 0 < j < N else mpmath.mpf(0.5) for j in range(N + 1)]
        terms = [weight[j] * mpmath.mpmathify(v[j]) for j in range(N + 1)]
        c = []
        for k in range(N + 1):
            total = mpmath.fsum(terms[j] * cosine[(j * k) % (2 * N)] for j in range(N + 1))
            c.append(total * 2 / N / (2 if k in (0, N) else 1))
        return np.array([complex(x) if isinstance(x, mpmath.mpc) else float(x) for x in c])


def flat_spectrum_samples(N):
    """The values of T_0 + T_1 + ... + T_N at cos(j pi / N): the sum of
    cos(k j pi / N) over k = 0 .. N is N + 1 at j = 0, else 1 for even j and
    0 for odd j, all exact."""
    v = np.where(np.arange(N + 1) % 2 == 0, 1.0, 0.0)
    v[0] = N + 1
    return v


def chebyshev_polynomial_samples(N):
    """T_m at cos(j pi / N) for m = N // 3 + 1, the angle j m pi / N reduced modulo 2 pi first."""
    m = N // 3 + 1
    return np.cos((np.arange(N + 1) * m % (2 * N)) * (np.pi / N))


ADVERSARIAL_SAMPLES = [
    pytest.param(lambda N: np.random.default_rng(N).standard_normal(N + 1), id="random"),
    pytest.param(
        lambda N: (
            np.random.default_rng(N).standard_normal(N + 1) + 1j * np.random.default_rng(N + 1).standard_normal(N + 1)
        ),
        id="complex",
    ),
    pytest.param(flat_spectrum_samples, id="flat-spectrum"),
    pytest.param(chebyshev_polynomial_samples, id="chebyshev-polynomial"),
    pytest.param(lambda N: np.eye(N + 1)[N // 2 + 1] * 2.0**-1000, id="spike-times-2^-1000"),
    pytest.param(lambda N: np.random.default_rng(N).standard_normal(N + 1) * 2.0**1000, id="random-times-2^1000"),
]


@pytest.mark.parametrize("samples", ADVERSARIAL_SAMPLES)
@pytest.mark.parametrize("N", SMALL_ORDERS)
def test_coefficients_agree_with_exact_sums(samples, N):
    v = samples(N)
    cls = ComplexFunction if np.iscomplexobj(v) else RealFunction
    s = cls(lambda x: v, -1.0, 1.0, N)
    np.testing.assert_allclose(s.coef, exact_coefficients(v), rtol=0, atol=transform_tolerance(v))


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
