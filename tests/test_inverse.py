"""The functional inverse of monotonic real series."""

import numpy as np
import pytest

from serix import ComplexFunction, RealFunction
from conftest import EPS


def ends_of(f):
    return tuple(f(np.array([f.start, f.end])))


def points_inside(start, end, m=400, seed=0):
    lo, hi = min(start, end), max(start, end)
    return np.concatenate([[start, end], np.random.default_rng(seed).uniform(lo, hi, m)])


LINEAR = [
    pytest.param(-1.0, 1.0, [0.0, 1.0], id="identity"),
    pytest.param(2.0, 5.0, [0.3, -1.7], id="decreasing"),
    pytest.param(-3.0, 10.0, [4.0, 2.5], id="increasing"),
    pytest.param(6.0, 1.0, [-2.0, 0.75], id="backward-interval"),
]


class TestLinear:
    @pytest.mark.parametrize("N", [1, 2, 5, 12])
    @pytest.mark.parametrize("start, end, coef", LINEAR)
    def test_gives_the_linear_inverse(self, start, end, coef, N):
        f = RealFunction(start, end, np.array(coef))
        h = f.inverse(N)
        expected = np.zeros(N + 1)
        expected[:2] = [(start + end) / 2, (end - start) / 2]
        # A near-identity least-squares problem: rounding of a few ulps of the interval.
        scale = max(abs(start), abs(end))
        np.testing.assert_allclose(h.coef, expected, rtol=0, atol=8 * (N + 1) * EPS * scale)
        # The same evaluation gives the ends: equal to the bit.
        assert (h.start, h.end) == ends_of(f)
        x = points_inside(start, end, m=50, seed=N)
        np.testing.assert_allclose(h(f(x)), x, rtol=0, atol=16 * (N + 1) * EPS * scale)


def cubic(x):
    return x**3 + x


# (f, start, end, N): N past the point where the inverse has converged.
MONOTONE = [
    pytest.param(np.exp, 0.0, 1.0, 30, id="exp"),
    pytest.param(np.sinh, 0.0, 1.0, 24, id="sinh"),
    pytest.param(np.sinh, -1.0, 1.0, 45, id="sinh-symmetric"),
    pytest.param(cubic, 1.0, 2.0, 30, id="cubic"),
    pytest.param(lambda x: np.exp(-x), 0.0, 1.0, 30, id="decreasing-exp"),
    pytest.param(lambda x: 5.0 - cubic(x), 1.0, 2.0, 30, id="decreasing-cubic"),
    pytest.param(np.exp, 1.0, 0.0, 30, id="exp-backward-interval"),
]


class TestMonotone:
    @pytest.mark.parametrize("fun, start, end, N", MONOTONE)
    def test_undoes_the_function(self, fun, start, end, N):
        f = RealFunction(fun, start, end)
        h = f.inverse(N)
        assert len(h.coef) == N + 1
        assert (h.start, h.end) == ends_of(f)
        x = points_inside(start, end, seed=N)
        # Converged: only the rounding of f, of h and of the solve remain.
        np.testing.assert_allclose(h(f(x)), x, rtol=0, atol=32 * EPS * max(abs(start), abs(end)))

    def test_inverse_of_exp_is_log(self):
        h = RealFunction(np.exp, 0.0, 1.0).inverse(30)
        y = np.random.default_rng(1).uniform(1.0, np.e, 300)
        np.testing.assert_allclose(h(y), np.log(y), rtol=0, atol=32 * EPS)

    @pytest.mark.parametrize("N", [1, 2, 4, 8, 16])
    def test_error_falls_with_the_degree(self, N):
        # log on [1, e] is analytic well beyond the interval: each doubling of N
        # gains several digits.
        f = RealFunction(np.exp, 0.0, 1.0)
        x = points_inside(0.0, 1.0, seed=2)
        error = np.abs(f.inverse(N)(f(x)) - x).max()
        assert error < np.abs(f.inverse(N // 2)(f(x)) - x).max() / 5

    @pytest.mark.parametrize(
        "fun, start, end",
        [(lambda x: np.exp(-x), 0.0, 1.0), (np.exp, 1.0, 0.0)],
        ids=["decreasing", "backward-interval"],
    )
    def test_interval_runs_backwards_when_the_values_fall(self, fun, start, end):
        f = RealFunction(fun, start, end)
        h = f.inverse(30)
        assert h.start > h.end
        np.testing.assert_allclose(h(np.array([h.start, h.end])), [start, end], rtol=0, atol=16 * EPS)


class TestDegree:
    @pytest.mark.parametrize("N", [0, 1, 2, 3, 7, 8, 13])
    def test_gives_n_plus_one_coefficients(self, N):
        h = RealFunction(np.sinh, -0.5, 2.0).inverse(N=N)
        assert h.coef.shape == (N + 1,)

    @pytest.mark.parametrize(
        "coef",
        [[], [4.0], [1.0, 2.0], [0.0, 0.0, 1.0], [3.0, -1.0, 0.5, 0.25]],
        ids=["empty", "constant", "linear", "even", "cubic"],
    )
    def test_degree_zero_is_the_midpoint_for_any_series(self, coef):
        f = RealFunction(2.0, 7.0, np.array(coef))
        h = f.inverse(0)
        np.testing.assert_array_equal(h.coef, [4.5])
        assert (h.start, h.end) == ends_of(f)


class TestRefused:
    @pytest.mark.parametrize("coef", [[], [4.0]], ids=["empty", "constant"])
    def test_fewer_than_two_coefficients(self, coef):
        with pytest.raises(ValueError, match="two coefficients"):
            RealFunction(0.0, 1.0, np.array(coef)).inverse(3)

    @pytest.mark.parametrize(
        "coef",
        [[0.0, 0.0, 1.0], [2.0, 0.0, 0.0, 0.0, 1.0], [1.0, 0.0]],
        ids=["T2", "even-quartic", "constant-with-zero-slope"],
    )
    def test_equal_values_at_the_ends(self, coef):
        with pytest.raises(ValueError, match="different values"):
            RealFunction(-1.0, 1.0, np.array(coef)).inverse(2)

    def test_negative_degree_does_not_convert(self):
        with pytest.raises(TypeError):
            RealFunction(0.0, 1.0, np.array([0.0, 1.0])).inverse(-1)

    def test_complex_series_have_no_inverse(self):
        assert not hasattr(ComplexFunction(0.0, 1.0, np.array([0.0, 1.0 + 0j])), "inverse")


# Hostile series and degrees: a clear refusal, or NaN where the ends are NaN.
REFUSED_INVERSES = [
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([np.inf, 1.0])).inverse(2), "different values",
                 id="infinite-ends"),
    pytest.param(lambda: RealFunction(0.0, 1.0, np.array([1.0, 2.0, 3.0])).inverse(2**62), "max_size",
                 id="count-past-max-size"),
]


@pytest.mark.parametrize("call, message", REFUSED_INVERSES)
def test_refused_inverse(call, message):
    with pytest.raises(ValueError, match=message):
        call()


# f(start) and f(end) are NaN: so is the inverse's interval, and every value on it.
NAN_ENDS = [
    pytest.param(3.0, 3.0, [0.0, 1.0], 2, id="degenerate-interval"),
    pytest.param(0.0, 1.0, [1.0, np.nan], 3, id="nan-coefficient"),
]


@pytest.mark.parametrize("start, end, coef, N", NAN_ENDS)
def test_inverse_with_nan_ends_is_nan(start, end, coef, N):
    with np.errstate(all="ignore"):
        h = RealFunction(start, end, np.array(coef)).inverse(N)
        values = h(np.array([start, end]))
    assert np.isnan(h.start) and np.isnan(h.end), f"interval [{h.start}, {h.end}]"
    np.testing.assert_array_equal(values, [np.nan, np.nan])
