"""Benchmark cases of operations on coefficients (products, calculus,
monomials, basis matrices) and of the functional inverse."""

import math
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import numpy.polynomial.chebyshev as cheb
import scipy.fft

import serix

from harness import Row, agreement, compare

try:  # the anchor of the product rows, in the bench extra; only timed, never linked
    import ducc0
except ImportError:
    ducc0 = None


def bench_coefficient_operations(report, quick, budget):
    rng = np.random.default_rng(3)
    start, end = 0.0, 3.0
    half = (end - start) / 2
    x = rng.uniform(start, end, 1000)
    t = ((x - start) / (end - start)) * 2.0 - 1.0
    for n in [16, 256] if quick else [16, 256, 2048]:
        a, b = rng.standard_normal(n), rng.standard_normal(n)
        f, g = serix.RealFunction(start, end, a), serix.RealFunction(start, end, b)
        basis = serix.Basis1D(n - 1, start, end)
        cases = [
            (
                "product f*g vs chebmul",
                lambda: f * g,
                lambda: cheb.chebmul(a, b),
                lambda: agreement((f * g).coef, cheb.chebmul(a, b)),
            ),
            (
                "derivative vs chebder",
                f.derivative,
                lambda: cheb.chebder(a, scl=1 / half),
                lambda: agreement(f.derivative().coef, cheb.chebder(a, scl=1 / half)),
            ),
            (
                "primitive vs chebint",
                f.primitive,
                lambda: cheb.chebint(a, scl=half),
                lambda: agreement(f.primitive().coef[1:], cheb.chebint(a, scl=half)[1:]),
            ),
            (
                "integral() vs chebint + chebval",
                f.integral,
                lambda: cheb.chebval(1.0, cheb.chebint(a, lbnd=-1, scl=half)),
                lambda: agreement(f.integral(), cheb.chebval(1.0, cheb.chebint(a, lbnd=-1, scl=half))),
            ),
            (
                "monomials vs cheb2poly",
                f.monomials,
                lambda: cheb.cheb2poly(a),
                lambda: agreement(f.monomials(), cheb.cheb2poly(a)),
            ),
            (
                "Basis1D.eval (1000 points) vs chebvander",
                lambda: basis.eval(x),
                lambda: cheb.chebvander(t, n - 1),
                lambda: agreement(basis.eval(x), cheb.chebvander(t, n - 1)),
            ),
        ]
        for name, serix_fn, numpy_fn, check in cases:
            s, nm, ratio = compare(serix_fn, numpy_fn, budget)
            report.rows.append(
                Row("coefficients", name, f"n={n}", n, s, nm, ratio, f"diff {check()}", name.split(" vs")[0])
            )
        print(f"  coefficient operations n={n} done", flush=True)


def numpy_norm_L2(c, start, end):
    """A NumPy route to the L2 norm through the DCT: the values of f at
    2n - 1 Chebyshev points of the second kind by an FFT of the even extension
    of the coefficients, their squares back to coefficients by another, and
    the closed-form integral of each T_k (2 / (1 - k^2) for even k)."""
    n = len(c)
    N = 2 * n - 2
    e = np.zeros(2 * N)
    e[0], e[1:n], e[2 * N - n + 1 :] = c[0], c[1:] / 2, c[:0:-1] / 2
    v = np.fft.rfft(e).real[: N + 1]
    w = v * v
    g = np.fft.rfft(np.concatenate([w, w[N - 1 : 0 : -1]])).real[: N + 1] / N
    g[[0, N]] *= 0.5
    k = np.arange(0, N + 1, 2)
    return math.sqrt(np.dot(g[::2], 2.0 / (1.0 - k * k)) * (end - start) / 2)


def scipy_norm_L2(c, start, end):
    """The L2 norm by two of SciPy's DCTs: the values of f at the 2n points
    of the first kind by a DCT-III of the halved coefficients, their squares
    back to coefficients by a DCT-II, and the closed-form integral of each
    T_k (2 / (1 - k^2) for even k)."""
    n = len(c)
    M = 2 * n
    a = np.zeros(M)
    a[0], a[1:n] = c[0], c[1:] / 2
    v = scipy.fft.dct(a, type=3)
    d = scipy.fft.dct(v * v, type=2) / M
    d[0] *= 0.5
    k = np.arange(0, M, 2)
    return math.sqrt(np.dot(d[::2], 2.0 / (1.0 - k * k)) * (end - start) / 2)


def ducc0_product(a, b):
    """The product by ducc0's DCT of type I in 15 lines: both series at N + 1
    Chebyshev points of the second kind (N >= the product's degree, of a size
    ducc0 transforms fast), their values multiplied and transformed back."""
    degree = a.size + b.size - 2
    N = ducc0.fft.good_size(2 * degree) // 2
    N = N if N >= degree else degree

    def values(c):
        e = np.zeros(N + 1)
        e[: c.size] = c
        e[1 : c.size] *= 0.5
        return ducc0.fft.dct(e, type=1)

    c = ducc0.fft.dct(values(a) * values(b), type=1)[: degree + 1] / N
    c[0] *= 0.5
    if degree == N:
        c[N] *= 0.5
    return c


# The peak of f*g in a fresh process, above the memory in use just before:
# the kernel's high-water mark (VmHWM) is reset first (clear_refs 5).
PRODUCT_MEMORY = r"""
import sys
import numpy as np
route, n = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(1)
a, b = rng.standard_normal(n), rng.standard_normal(n)
if route == "serix":
    import serix
    f, g = serix.RealFunction(-1.0, 1.0, a), serix.RealFunction(-1.0, 1.0, b)
    run = lambda: f * g
else:
    sys.path.insert(0, sys.argv[3])
    from coefficient_cases import ducc0_product
    run = lambda: ducc0_product(a, b)
def kib(field):
    return next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith(field))
open("/proc/self/clear_refs", "w").write("5")
before = kib("VmRSS:")
result = run()
print((kib("VmHWM:") - before) / 1024)
"""


def product_peak_mib(route, n):
    """Median over three fresh processes of the peak MiB that f*g adds."""
    runs = [
        subprocess.run(
            [sys.executable, "-c", PRODUCT_MEMORY, route, str(n), str(Path(__file__).resolve().parent)],
            capture_output=True,
            text=True,
            check=True,
        )
        for _ in range(3)
    ]
    return statistics.median(float(run.stdout) for run in runs)


def bench_products(report, quick, budget):
    """Products, powers and norms, which long series take in value space."""
    rng = np.random.default_rng(5)
    start, end = 0.0, 1.0
    for n in [256, 1024] if quick else [256, 1024, 8192]:
        a, b = rng.standard_normal(n), rng.standard_normal(n)
        f, g = serix.RealFunction(start, end, a), serix.RealFunction(start, end, b)
        s, nm, ratio = compare(lambda: f * g, lambda: cheb.chebmul(a, b), budget)
        note = f"diff {agreement((f * g).coef, cheb.chebmul(a, b))}"
        report.rows.append(Row("products", "f*g vs chebmul", f"n={n}", n, s, nm, ratio, note, "f*g vs chebmul"))
        print(f"  product n={n}: ratio {ratio:.1f}", flush=True)
    if ducc0 is not None:
        anchor_rng = np.random.default_rng(6)  # its own, so that the rows after keep their inputs
        for n in [512, 1024] if quick else [512, 1024, 8192, 65536]:
            a, b = anchor_rng.standard_normal(n), anchor_rng.standard_normal(n)
            f, g = serix.RealFunction(start, end, a), serix.RealFunction(start, end, b)
            s, nm, ratio = compare(lambda: f * g, lambda: ducc0_product(a, b), budget)
            note = f"diff {agreement((f * g).coef, ducc0_product(a, b))}"
            report.rows.append(Row("products", "f*g vs ducc0 route", f"n={n}", n, s, nm, ratio, note))
            print(f"  product n={n} vs ducc0: ratio {ratio:.2f}", flush=True)
        n = 8192 if quick else 65536
        mine, anchor = product_peak_mib("serix", n), product_peak_mib("ducc0", n)
        report.rows.append(
            Row(
                "products",
                "peak memory of f*g, fresh process: ducc0 route / serix",
                f"n={n}",
                n,
                math.nan,
                math.nan,
                anchor / mine,
                f"serix +{mine:.1f} MiB, ducc0 route +{anchor:.1f} MiB",
            )
        )
    else:
        report.extra["products"] = "The rows against ducc0 were not measured: ducc0 (the bench extra) is missing."
    for k in [2, 7]:
        a = rng.standard_normal(1024) * 0.03
        f = serix.RealFunction(start, end, a)
        s, nm, ratio = compare(lambda: f.pow(k), lambda: cheb.chebpow(a, k, maxpower=k), budget)
        note = f"diff {agreement(f.pow(k).coef, cheb.chebpow(a, k, maxpower=k))}"
        report.rows.append(Row("products", f"pow({k}) vs chebpow", "n=1024", 1024, s, nm, ratio, note))
        print(f"  pow({k}) n=1024: ratio {ratio:.1f}", flush=True)
    for n in [1024, 4096]:
        a = rng.standard_normal(n)
        f = serix.RealFunction(start, end, a)
        s, nm, ratio = compare(f.norm_L2, lambda: numpy_norm_L2(a, start, end), budget)
        note = f"diff {agreement(f.norm_L2(), numpy_norm_L2(a, start, end))}"
        report.rows.append(Row("products", "norm_L2 vs NumPy DCT route", f"n={n}", n, s, nm, ratio, note))
        print(f"  norm_L2 n={n}: ratio {ratio:.1f}", flush=True)
        s, nm, ratio = compare(f.norm_L2, lambda: scipy_norm_L2(a, start, end), budget)
        note = f"diff {agreement(f.norm_L2(), scipy_norm_L2(a, start, end))}"
        report.rows.append(Row("products", "norm_L2 vs SciPy DCT route", f"n={n}", n, s, nm, ratio, note))
        print(f"  norm_L2 n={n} vs SciPy: ratio {ratio:.1f}", flush=True)
    # x^k keeps about 8 sqrt(k) coefficients; NumPy's chebpow would form all k + 1.
    exponent = 30 if quick else 40
    t = serix.RealFunction(-1.0, 1.0, np.array([0.0, 1.0]))
    began = time.perf_counter()
    kept = len(t.pow(2**exponent).coef)
    seconds = time.perf_counter() - began
    report.rows.append(
        Row(
            "products",
            f"t.pow(2**{exponent}) of t = T_1, one call",
            "2 coef",
            2,
            seconds,
            math.nan,
            math.nan,
            f"{kept} coefficients kept",
        )
    )
    print(f"  t.pow(2**{exponent}): {seconds:.1f} s", flush=True)


def numpy_inverse(c, start, end, N):
    """A NumPy route to the inverse: a least-squares fit (chebfit) of degree N
    of x against f(x) at 2 (N + 1) Chebyshev points of the first kind, in the
    variable of [f(start), f(end)]."""
    t = np.cos((np.arange(2 * (N + 1)) + 0.5) * (np.pi / (2 * (N + 1))))
    ya, yb = cheb.chebval(np.array([-1.0, 1.0]), c)
    s = (cheb.chebval(t, c) - ya) / (yb - ya) * 2.0 - 1.0
    return cheb.chebfit(s, ((t + 1.0) * (end - start)) / 2.0 + start, N)


def bench_inverse(report, budget):
    start, end = -2.0, 2.0
    f = serix.RealFunction(np.tanh, start, end)
    c = f.coef
    x = np.random.default_rng(4).uniform(start, end, 1000)
    y = f(x)
    ya, yb = f(np.array([start, end]))
    for N in [50, 100, 200]:
        h = f.inverse(N)
        d = numpy_inverse(c, start, end, N)
        ours = np.abs(h(y) - x).max()
        theirs = np.abs(cheb.chebval((y - ya) / (yb - ya) * 2.0 - 1.0, d) - x).max()
        s, nm, ratio = compare(lambda: f.inverse(N), lambda: numpy_inverse(c, start, end, N), budget)
        report.rows.append(
            Row(
                "inverse",
                "inverse(N) vs chebfit of x against f(x)",
                f"N={N}",
                N + 1,
                s,
                nm,
                ratio,
                f"max abs h(f(x)) - x: serix {ours:.1e}, NumPy {theirs:.1e}",
                "inverse vs chebfit of x against f(x)",
            )
        )
        print(f"  inverse N={N}: ratio {ratio:.2f}", flush=True)
