"""__init__ called again on the object it is building, from Python code that
the construction runs: the sampler, or an argument's __index__ or __float__.
The inner call's object must survive intact (views of its buffer stay valid),
and the outer call must fail with a clear TypeError (test_leaks.py checks
that nothing leaks). Each case runs in a child process, so that a use after
free or a double free kills only the child (and under `make sanitize` the
child inherits the sanitizer runtime and reports)."""

import subprocess
import sys
import textwrap

import pytest

from serix import Basis1D, ComplexFunction, RealFunction

PRELUDE = textwrap.dedent(
    """
    import gc
    import numpy as np
    import serix

    cls = serix.{cls}
    REENTERED = "was initialised while it was being constructed"
    INNER = np.arange(100000.0)  # large, so that a freed buffer is soon reused

    def fails(call, error, match):
        try:
            call()
        except error as e:
            assert match in str(e), str(e)
            return
        raise AssertionError("no " + error.__name__)

    def reuse_freed_memory():
        gc.collect()
        return [np.full(INNER.size, 7.0) for _ in range(50)]
    """
)

CASES = {
    # The outer construction used to overwrite the inner object, so the
    # view read freed memory.
    "view_of_inner_object_outlives_outer_sampler": """
        s = cls.__new__(cls)
        views = []
        def f(x):
            if not views:
                s.__init__(0.0, 1.0, INNER)
                views.append(s.coef)
            return np.cos(x)
        fails(lambda: s.__init__(f, 0.0, 1.0), TypeError, REENTERED)
        junk = reuse_freed_memory()
        assert np.array_equal(views[0], INNER) and np.array_equal(s.coef, INNER)
        assert (s.start, s.end) == (0.0, 1.0)
    """,
    # The sampler's own error passes through; the object used to be left
    # "ready" with destroyed storage, and deleting it freed it twice.
    "sampler_reinitialising_then_raising": """
        s = cls.__new__(cls)
        def f(x):
            s.__init__(0.0, 1.0, INNER)
            raise ZeroDivisionError("from the sampler")
        fails(lambda: s.__init__(f, 0.0, 1.0), ZeroDivisionError, "from the sampler")
        junk = reuse_freed_memory()
        assert np.array_equal(s.coef, INNER)
        s.trim()
        del s
        gc.collect()
    """,
    # Conversions of the arguments run before anything is built.
    "order_index_reinitialising": """
        s = cls.__new__(cls)
        class Order:
            def __index__(self):
                s.__init__(0.0, 1.0, INNER)
                return 8
        fails(lambda: s.__init__(np.cos, 0.0, 1.0, Order()), TypeError, REENTERED)
        assert np.array_equal(s.coef, INNER)
    """,
    "coefficient_constructor_start_float_reinitialising": """
        s = cls.__new__(cls)
        class Start:
            def __float__(self):
                s.__init__(0.0, 2.0, INNER)
                return 0.5
        fails(lambda: s.__init__(Start(), 1.0, np.ones(3)), TypeError, REENTERED)
        assert np.array_equal(s.coef, INNER) and s.end == 2.0
    """,
    "subclass_init_reentering_from_its_sampler": """
        class Nested(cls):
            def __init__(self, depth):
                def sample(x):
                    if depth:
                        self.__init__(depth - 1)
                    return np.cos(x) * (depth + 1)
                super().__init__(sample, 0.0, 1.0, 4)

        fails(lambda: Nested(1), TypeError, "Nested " + REENTERED)
        class Forgiving(Nested):
            def __init__(self, depth):
                try:
                    super().__init__(depth)
                except TypeError:
                    pass  # keeps what the innermost call built
        s = Forgiving(3)
        assert np.allclose(s(np.array([0.5])), np.cos(0.5), rtol=0, atol=1e-3)
    """,
}

BASIS_CASES = {
    "basis_order_index_reinitialising": """
        b = serix.Basis1D.__new__(serix.Basis1D)
        class Order:
            def __index__(self):
                b.__init__(5, 0.0, 2.0)
                return 3
        fails(lambda: b.__init__(Order()), TypeError, REENTERED)
        assert (b.order, b.start, b.end) == (5, 0.0, 2.0)
        assert b.points2().size == 6
    """,
    "basis_end_float_reinitialising": """
        b = serix.Basis1D.__new__(serix.Basis1D)
        class End:
            def __float__(self):
                b.__init__(5, 0.0, 2.0)
                return 1.0
        fails(lambda: b.__init__(3, -1.0, End()), TypeError, REENTERED)
        assert (b.order, b.start, b.end) == (5, 0.0, 2.0)
    """,
}


def run_child(cls, body):
    script = PRELUDE.format(cls=cls.__name__) + textwrap.dedent(body)
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=600)


def check(result):
    assert result.returncode == 0, result.stderr
    assert "Sanitizer" not in result.stderr and "runtime error" not in result.stderr, result.stderr
    assert "leaked" not in result.stderr, result.stderr


@pytest.mark.parametrize("cls", [RealFunction, ComplexFunction])
@pytest.mark.parametrize("body", list(CASES.values()), ids=list(CASES))
def test_series_construction_reentered(cls, body):
    check(run_child(cls, body))


@pytest.mark.parametrize("body", list(BASIS_CASES.values()), ids=list(BASIS_CASES))
def test_basis_construction_reentered(body):
    check(run_child(Basis1D, body))
