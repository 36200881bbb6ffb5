"""Benchmark cases of root finding: interpolants, random decaying
coefficients, long sampled series, and the stages of one eigenproblem."""

import math
import statistics

import numpy as np
import numpy.polynomial.chebyshev as cheb

import serix

from harness import Row, agreement, compare, format_seconds, interleaved


def root_test_series(n):
    """Degree-n interpolant of a function with about n/3 roots in [-1, 1]."""
    w = 0.5 * n
    return serix.RealFunction(lambda x: np.sin(w * x) + 0.5 * np.cos(0.3 * w * x), -1.0, 1.0, n).coef


def decaying_random_series(n):
    """n random coefficients decaying by e^-5 over the series: every one matters."""
    return np.random.default_rng(n).standard_normal(n) * np.exp(-5.0 * np.arange(n) / n)


def chebroots_in_interval(c):
    r = cheb.chebroots(c)
    return np.sort(r.real[(np.abs(r.imag) <= 1e-8) & (np.abs(r.real) <= 1.0)])


def serix_only(fn, budget):
    """Median seconds per call of fn, for cases where the peer would take too long."""
    return statistics.median(interleaved([fn], budget)[0])


def bench_roots(report, native, quick, budget, stage_sizes):
    cases = [("interpolant", n, root_test_series(n)) for n in ([16, 64, 256] if quick else [16, 64, 256, 1024])]
    cases += [("random decaying", n, decaying_random_series(n)) for n in ([256] if quick else [1024, 2048])]
    for kind, n, c in cases:
        f = serix.RealFunction(-1.0, 1.0, c)
        found = np.sort(f.roots())
        inside = chebroots_in_interval(c)
        check = (
            agreement(found, inside, scale=1.0)
            if found.shape == inside.shape
            else f"{len(found)} vs {len(inside)} roots"
        )
        s, nm, ratio = compare(f.roots, lambda: cheb.chebroots(c), budget)
        report.rows.append(
            Row(
                "roots",
                f"roots() vs chebroots, {kind}",
                f"n={n}",
                n,
                s,
                nm,
                ratio,
                f"diff {check}",
                f"roots vs chebroots ({kind})",
            )
        )
        print(f"  roots {kind} n={n}: ratio {ratio:.2f}", flush=True)

    # Beyond 2048 chebroots takes minutes: serix alone, checked against the known roots.
    long_cases = [
        (
            "sin(pi x) on [0, 1000], automatic order",
            serix.RealFunction(lambda x: np.sin(np.pi * x), 0.0, 1000.0),
            np.arange(1001.0),
        ),
        (
            "sin(3000 x) on [-1, 1], automatic order",
            serix.RealFunction(lambda x: np.sin(3000 * x), -1.0, 1.0),
            np.pi / 3000 * np.arange(-954, 955),
        ),
        ("random decaying", serix.RealFunction(-1.0, 1.0, decaying_random_series(8192)), None),
    ]
    for name, f, expected in long_cases[:1] if quick else long_cases:
        found = np.sort(f.roots())
        if expected is None:
            note = f"{len(found)} roots"
        elif found.shape == expected.shape:
            note = f"{len(found)} roots, largest error {np.abs(found - expected).max():.1e}"
        else:
            note = f"{len(found)} roots, expected {len(expected)}"
        s = serix_only(f.roots, budget)
        report.rows.append(
            Row(
                "roots",
                f"roots(), {name}",
                f"n={len(f.coef)}",
                len(f.coef),
                s,
                math.nan,
                math.nan,
                f"{note}; chebroots not run",
            )
        )
        print(f"  roots {name}: {s:.3f} s", flush=True)
    bench_roots_relatives(report, quick, budget)
    if native is None:
        return
    lines = ["| n | colleague | balancing | Hessenberg | real Schur | Schur share |", "|---|---|---|---|---|---|"]
    for n in stage_sizes:
        c = root_test_series(n)
        seconds = np.zeros(4)
        native.serix_roots_stages(c.ctypes.data, n, seconds.ctypes.data)
        lines.append(
            f"| {n} | " + " | ".join(format_seconds(v) for v in seconds) + f" | {seconds[3] / seconds.sum():.0%} |"
        )
    report.extra["roots"] = "\n".join(lines)


def worst_chebyshev_accuracy(degrees):
    """The worst over T_n of serix's largest root error over chebroots' (floored
    at eps), against the exact roots cos((2k - 1) pi / 2n)."""
    worst = 0.0
    for n in degrees:
        c = np.zeros(n + 1)
        c[n] = 1.0
        exact = np.sort(np.cos((2 * np.arange(1, n + 1) - 1) * np.pi / (2 * n)))
        ours = np.sort(serix.RealFunction(-1.0, 1.0, c).roots())
        theirs = np.sort(cheb.chebroots(c).real)
        if ours.shape != exact.shape:
            return math.inf
        eps = np.finfo(float).eps
        worst = max(worst, np.abs(ours - exact).max() / max(np.abs(theirs - exact).max(), eps))
    return worst


def bench_roots_relatives(report, quick, budget):
    """extrema() against roots() of the same sampled series, the complex class
    against the real one on the same coefficients (ratios: the second's time
    over the first's), and the accuracy over T_n against chebroots."""
    sampled = [("sin(x^2) on [0, 30]", lambda x: np.sin(x * x), 0.0, 30.0)]
    if not quick:
        sampled.append(("cos(x) exp(-x / 500) on [0, 1000]", lambda x: np.cos(x) * np.exp(-x / 500), 0.0, 1000.0))
    for name, fn, start, end in sampled:
        f = serix.RealFunction(fn, start, end)
        s, nm, ratio = compare(f.extrema, f.roots, budget)
        report.rows.append(
            Row(
                "roots",
                f"extrema() vs roots() of {name}",
                f"n={len(f.coef)}",
                len(f.coef),
                s,
                nm,
                ratio,
                f"{len(f.extrema())} extrema, {len(f.roots())} roots; peer = roots()",
            )
        )
        print(f"  extrema vs roots {name}: ratio {ratio:.2f}", flush=True)
    longest = 1024 if quick else 8192
    # Real coefficients held by the complex class (the real series' roots), and
    # the same magnitudes with random phases, against the real class.
    cases = [("real coefficients", longest)] + [
        ("random phases", n) for n in ([64, 1024] if quick else [64, 256, 1024, 8192])
    ]
    for kind, n in cases:
        c = decaying_random_series(n)
        real = serix.RealFunction(-1.0, 1.0, c)
        phases = np.exp(2j * np.pi * np.random.default_rng(n).random(n))
        cplx = serix.ComplexFunction(-1.0, 1.0, c.astype(complex) if kind == "real coefficients" else c * phases)
        s, nm, ratio = compare(cplx.roots, real.roots, budget)
        report.rows.append(
            Row(
                "roots",
                f"complex roots() vs the real class, random decaying, {kind}",
                f"n={n}",
                n,
                s,
                nm,
                ratio,
                f"{len(cplx.roots())} vs {len(real.roots())} roots; peer = RealFunction.roots()",
            )
        )
        print(f"  complex ({kind}) vs real n={n}: ratio {ratio:.2f}", flush=True)
    # Short complex series against chebroots on the same coefficients: serix
    # keeps the roots on the interval, chebroots returns all of them.
    for n in [16, 32, 64]:
        phases = np.exp(2j * np.pi * np.random.default_rng(n + 1).random(n))
        c = decaying_random_series(n) * phases
        cplx = serix.ComplexFunction(-1.0, 1.0, c)
        s, nm, ratio = compare(cplx.roots, lambda: cheb.chebroots(c), budget)
        report.rows.append(
            Row(
                "roots",
                "complex roots() vs chebroots, random decaying, random phases",
                f"n={n}",
                n,
                s,
                nm,
                ratio,
                f"{len(cplx.roots())} roots on [-1, 1]",
            )
        )
        print(f"  complex roots vs chebroots n={n}: ratio {ratio:.2f}", flush=True)
    report.extra["roots accuracy"] = (
        "Worst over T_n, n = 2 ... 300, of the largest root error of serix over that of "
        f"chebroots (floored at eps): {worst_chebyshev_accuracy(range(2, 301)):.2f}"
    )
