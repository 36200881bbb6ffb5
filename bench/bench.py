"""serix against numpy.polynomial.chebyshev (and numpy.fft) on the same inputs,
in one process.

Every case times a batch of serix calls and a batch of NumPy calls in turn,
round after round (alternating which goes first), and reports the median time
of each and the median of the per-round ratios numpy / serix, so that drift of
the machine cancels in the ratio. Writes bench/RESULTS.md and bench/speedup.png.

    python bench/bench.py [--quick]
"""

import os

# OpenBLAS reads its settings when NumPy loads it. A core type forced by the
# environment slows NumPy down, and on a small shared machine its worker
# threads fight the other load; serix runs on one core, so NumPy does too.
for _variable in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
    os.environ.pop(_variable, None)
os.environ["OPENBLAS_NUM_THREADS"] = "1"

import argparse
import ctypes
import datetime
import gc
import json
import math
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np
import numpy.polynomial.chebyshev as cheb

import serix

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

BATCH_SECONDS = 0.02  # one timed batch repeats a call for at least this long
MIN_ROUNDS, MAX_ROUNDS = 3, 25


@dataclass
class Row:
    section: str
    operation: str
    sizes: str
    size: float  # the abscissa of the plot
    serix_s: float
    numpy_s: float
    ratio: float  # median over rounds of numpy / serix
    note: str = ""
    series: str = ""  # the plot line this row belongs to; none if empty
    points: int = 0  # evaluation only: the number of points m


@dataclass
class Report:
    rows: list = field(default_factory=list)
    extra: dict = field(default_factory=dict)  # section -> markdown text
    kernel: dict = field(default_factory=dict)  # (n, m) -> seconds of the evaluation kernel alone
    isa_kernel: dict = field(default_factory=dict)  # (instruction set, n, m) -> seconds of the kernel alone


def run_batch(fn, loops):
    start = time.perf_counter()
    for _ in range(loops):
        fn()
    return (time.perf_counter() - start) / loops


def interleaved(functions, budget):
    """Seconds per call of each function, batch by batch in turn (the order
    alternating from round to round). Batches last at least BATCH_SECONDS;
    the number of rounds fills `budget` seconds within [MIN_ROUNDS, MAX_ROUNDS]."""
    single = [run_batch(fn, 1) for fn in functions]  # also warms up
    loops = [max(1, int(BATCH_SECONDS / t)) for t in single]
    per_round = sum(n * t for n, t in zip(loops, single))
    rounds = min(MAX_ROUNDS, max(MIN_ROUNDS, int(budget / per_round)))
    times = [[] for _ in functions]
    order = list(range(len(functions)))
    if max(loops) == 1:
        # Calls of a second or more: the first-call costs are noise, so the
        # calibration counts as the first round.
        times = [[t] for t in single]
        rounds -= 1
        order.reverse()
    gc.disable()
    try:
        for _ in range(rounds):
            for which in order:
                times[which].append(run_batch(functions[which], loops[which]))
            order.reverse()
    finally:
        gc.enable()
    return times


def compare(serix_fn, numpy_fn, budget):
    """Median seconds per call of each, and the median over rounds of the
    ratio numpy / serix."""
    serix_times, numpy_times = interleaved([serix_fn, numpy_fn], budget)
    ratios = [n / s for s, n in zip(serix_times, numpy_times)]
    return statistics.median(serix_times), statistics.median(numpy_times), statistics.median(ratios)


def agreement(a, b, scale=None):
    """Largest difference relative to the size of b, as a short note."""
    a, b = np.asarray(a), np.asarray(b)
    if a.shape != b.shape:
        return f"shapes differ {a.shape} vs {b.shape}"
    if not (np.all(np.isfinite(a)) and np.all(np.isfinite(b))):
        return "not compared: values overflow"
    size = scale if scale is not None else max(np.abs(b).max(initial=0.0), 1e-300)
    return f"{np.abs(a - b).max(initial=0.0) / size:.1e}"


# --- native helpers ------------------------------------------------------------------


def eigen_include():
    try:
        flags = subprocess.run(
            ["pkg-config", "--cflags-only-I", "eigen3"], capture_output=True, text=True, check=True
        ).stdout.split()
        return [f for f in flags if f.startswith("-I")]
    except (OSError, subprocess.CalledProcessError):
        for path in ("/usr/include/eigen3", "/usr/local/include/eigen3"):
            if Path(path, "Eigen").is_dir():
                return [f"-I{path}"]
    return []


def build_native(directory):
    """bench/native.cpp compiled with the module's flags (optimised, no
    contraction into fused multiply-adds, baseline instruction set)."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        return None, "no C++ compiler found"
    library = Path(directory, "serix_bench_native.so")
    command = [
        compiler,
        "-O3",
        "-DNDEBUG",
        "-ffp-contract=off",
        "-std=c++17",
        "-shared",
        "-fPIC",
        "-fvisibility=hidden",
        f"-I{ROOT / 'include'}",
        *eigen_include(),
        str(HERE / "native.cpp"),
        "-o",
        str(library),
    ]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stderr.strip().splitlines()[-1] if result.stderr else "compilation failed"
    return load_native(library), ""


def load_native(library):
    native = ctypes.CDLL(str(library))
    native.serix_forward_fft.restype = ctypes.c_double
    native.serix_forward_fft.argtypes = [ctypes.c_void_p, ctypes.c_long]
    native.serix_clenshaw.restype = None
    native.serix_clenshaw.argtypes = [
        ctypes.c_void_p,
        ctypes.c_long,
        ctypes.c_double,
        ctypes.c_double,
        ctypes.c_void_p,
        ctypes.c_long,
        ctypes.c_void_p,
    ]
    native.serix_roots_stages.restype = None
    native.serix_roots_stages.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_void_p]
    return native


# --- cases -----------------------------------------------------------------------------


def bench_evaluation(report, native, quick, budget):
    rng = np.random.default_rng(1)
    start, end = 0.0, 2.0
    for m in [10, 1000, 10**5] if quick else [10, 1000, 10**6]:
        x = rng.uniform(start, end, m)
        t = ((x - start) / (end - start)) * 2.0 - 1.0  # NumPy evaluates on the mapped points
        for n in [8, 64, 512, 4096]:
            c = rng.standard_normal(n)
            f = serix.RealFunction(start, end, c)
            s, nm, ratio = compare(lambda: f(x), lambda: cheb.chebval(t, c), budget)
            notes = [f"diff {agreement(f(x), cheb.chebval(t, c), scale=np.abs(c).sum())}"]
            if m >= 10**5:
                notes.insert(0, f"{n * m / s * 1e-9:.2f} point-coef/ns")
                if native is not None:
                    # The same recurrence on buffers NumPy already owns: the
                    # kernel without the binding's copy and result allocation.
                    out = np.empty(m)
                    args = (c.ctypes.data, n, start, end, x.ctypes.data, m, out.ctypes.data)
                    kernel = statistics.median(interleaved([lambda: native.serix_clenshaw(*args)], budget / 2)[0])
                    report.kernel[(n, m)] = kernel
                    notes.insert(1, f"kernel alone {format_seconds(kernel)}, {n * m / kernel * 1e-9:.2f} point-coef/ns")
            report.rows.append(
                Row(
                    "evaluation",
                    "f(x) vs chebval",
                    f"n={n}, m={m:g}",
                    n,
                    s,
                    nm,
                    ratio,
                    "; ".join(notes),
                    f"evaluation m={m:g}",
                    m,
                )
            )
            print(f"  evaluation n={n} m={m}: ratio {ratio:.1f}", flush=True)


# Fractions of the interval where an accepted attempt is checked: {k phi}, k = 1..5.
OFF_GRID = (np.arange(1, 6) * ((np.sqrt(5.0) - 1.0) / 2.0)) % 1.0


# The evaluation kernels exist per instruction set; SERIX_ISA picks one for a
# whole process, so each is timed in a process of its own.
INSTRUCTION_SETS = [("baseline", None), ("avx2", "avx2"), ("avx512", "avx512f")]  # (SERIX_ISA, CPU flag)


def cpu_flags():
    try:
        lines = Path("/proc/cpuinfo").read_text().splitlines()
    except OSError:
        return set()
    return next((set(line.partition(":")[2].split()) for line in lines if line.startswith("flags")), set())


def time_evaluation(library, quick, budget):
    """f(x) against chebval and the kernel alone at a few sizes, in this
    process's instruction set, as a list of dictionaries."""
    native = load_native(library)
    rng = np.random.default_rng(4)
    start, end = 0.0, 2.0
    big = 10**5 if quick else 10**6
    cases = []
    for n, m in [(8, 1000), (8, big), (64, big), (512, big)]:
        x = rng.uniform(start, end, m)
        t = ((x - start) / (end - start)) * 2.0 - 1.0
        c = rng.standard_normal(n)
        f = serix.RealFunction(start, end, c)
        s, nm, ratio = compare(lambda: f(x), lambda: cheb.chebval(t, c), budget)
        out = np.empty(m)
        args = (c.ctypes.data, n, start, end, x.ctypes.data, m, out.ctypes.data)
        kernel = statistics.median(interleaved([lambda: native.serix_clenshaw(*args)], budget / 2)[0])
        cases.append(
            dict(n=n, m=m, serix=s, numpy=nm, ratio=ratio, kernel=kernel, same=bool(np.array_equal(out, f(x))))
        )
    return cases


def bench_instruction_sets(report, library, quick, budget):
    flags = cpu_flags()
    missing = []
    for isa, flag in INSTRUCTION_SETS:
        if flag is not None and flag not in flags:
            missing.append(f"{isa} (the processor lacks {flag})")
            continue
        command = [sys.executable, __file__, "--time-evaluation", str(library), "--budget", str(budget)]
        run = subprocess.run(
            command + (["--quick"] if quick else []),
            env=dict(os.environ, SERIX_ISA=isa),
            capture_output=True,
            text=True,
            check=True,
        )
        for case in json.loads(run.stdout.splitlines()[-1]):
            n, m = case["n"], case["m"]
            report.isa_kernel[(isa, n, m)] = case["kernel"]
            note = (
                f"{n * m / case['serix'] * 1e-9:.2f} point-coef/ns; kernel alone {format_seconds(case['kernel'])}, "
                f"{n * m / case['kernel'] * 1e-9:.2f} point-coef/ns"
                + ("" if case["same"] else "; kernel and f(x) DIFFER")
            )
            report.rows.append(
                Row(
                    "instruction sets",
                    f"f(x) vs chebval, SERIX_ISA={isa}",
                    f"n={n}, m={m:g}",
                    n,
                    case["serix"],
                    case["numpy"],
                    case["ratio"],
                    note,
                    "",
                    m,
                )
            )
        print(f"  instruction set {isa} done", flush=True)
    if missing:
        report.extra["instruction sets"] = "Not measured: " + ", ".join(missing) + "."


def numpy_sampling(f, start, end):
    """What a user would write with NumPy: the same Chebyshev points of the
    second kind, the cosine transform by an FFT of the even extension, and the
    same doubling until more than seven trailing coefficients are negligible
    and the series matches f at five points off the grid to 1e-9 of the
    largest sample."""
    for p in range(4, 14):
        n = 2**p
        N = n - 1
        theta = np.arange(n) * (np.pi / N)
        theta[-1] = np.pi
        v = f(((np.cos(theta) + 1.0) * (end - start)) / 2.0 + start)
        c = np.fft.rfft(np.concatenate([v, v[N - 1 : 0 : -1]])).real[:n] / N
        c[[0, N]] *= 0.5
        mag = np.abs(c)
        big = np.flatnonzero(mag[1:] > 1e-14 * mag.max())
        kept = big[-1] + 2 if big.size else 1
        if n - kept > 7:
            if p == 13:
                break
            # The series at the five points as sum c_k cos(k arccos t), vectorised.
            series = np.cos(np.outer(np.arccos(OFF_GRID * 2.0 - 1.0), np.arange(n))) @ c
            if np.abs(f(start + OFF_GRID * (end - start)) - series).max() <= 1e-9 * np.abs(v).max():
                break
    return c[:kept]


SAMPLED = [
    ("cos(10x)", lambda x: np.cos(10 * x)),
    ("1/(1+240x^2)", lambda x: 1 / (1 + 240 * x**2)),
    ("sin(3000x)", lambda x: np.sin(3000 * x)),
]


def bench_sampling(report, quick, budget):
    start, end = -1.0, 1.0
    for name, f in SAMPLED[:2] if quick else SAMPLED:
        built = serix.RealFunction(f, start, end)
        degree = len(built.coef) - 1
        reference = numpy_sampling(f, start, end)
        check = (
            agreement(built.coef, reference)
            if len(reference) == len(built.coef)
            else (f"lengths {len(built.coef)} vs {len(reference)}")
        )
        s, nm, ratio = compare(lambda: serix.RealFunction(f, start, end), lambda: numpy_sampling(f, start, end), budget)
        report.rows.append(
            Row(
                "sampling",
                f"automatic order, {name} vs NumPy FFT procedure",
                f"{degree + 1} coef",
                degree + 1,
                s,
                nm,
                ratio,
                f"diff {check}",
                "sampling vs NumPy FFT procedure",
            )
        )
        domain = [start, end]
        s, nm, ratio = compare(
            lambda: serix.RealFunction(f, start, end),
            lambda: cheb.Chebyshev.interpolate(f, degree, domain=domain),
            budget,
        )
        report.rows.append(
            Row(
                "sampling",
                f"automatic order, {name} vs Chebyshev.interpolate(deg={degree})",
                f"{degree + 1} coef",
                degree + 1,
                s,
                nm,
                ratio,
                "",
                "sampling vs Chebyshev.interpolate",
            )
        )
        print(f"  sampling {name}: {degree + 1} coefficients", flush=True)


def bench_transform(report, native, budget):
    rng = np.random.default_rng(2)
    for p in range(4, 14):
        L = 2 * (2**p - 1)
        v = rng.standard_normal(L)
        address = v.ctypes.data
        ours, full, real = interleaved(
            [lambda: native.serix_forward_fft(address, L), lambda: np.fft.fft(v), lambda: np.fft.rfft(v)], budget
        )
        ratio = statistics.median(f / s for s, f in zip(ours, full))
        ratio_real = statistics.median(r / s for s, r in zip(ours, real))
        report.rows.append(
            Row(
                "transform",
                "sampling transform vs numpy.fft.fft",
                f"L={L}",
                L,
                statistics.median(ours),
                statistics.median(full),
                ratio,
                f"numpy.fft.rfft {format_seconds(statistics.median(real))}, rfft / serix {ratio_real:.2f}",
                "transform vs numpy.fft.fft",
            )
        )
    print("  transform done", flush=True)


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
    n = 1024 if quick else 8192
    c = decaying_random_series(n)
    real = serix.RealFunction(-1.0, 1.0, c)
    # Real coefficients held by the complex class (the real series' roots), and
    # the same magnitudes with random phases, against the real class.
    phases = np.exp(2j * np.pi * np.random.default_rng(n).random(n))
    for kind, coef in [("real coefficients", c.astype(complex)), ("random phases", c * phases)]:
        cplx = serix.ComplexFunction(-1.0, 1.0, coef)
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
    report.extra["roots accuracy"] = (
        "Worst over T_n, n = 2 ... 300, of the largest root error of serix over that of "
        f"chebroots (floored at eps): {worst_chebyshev_accuracy(range(2, 301)):.2f}"
    )


# --- output ----------------------------------------------------------------------------


def format_seconds(seconds):
    if math.isnan(seconds):
        return "not run"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def machine():
    model = platform.processor() or platform.machine()
    details = {}
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            key, _, value = line.partition(":")
            key = key.strip()
            if key in ("model name", "cpu family", "model", "cpu MHz") and key not in details:
                details[key] = value.strip()
    except OSError:
        pass
    if "model name" in details:
        model = details["model name"]
    family = f" (family {details.get('cpu family', '?')}, model {details.get('model', '?')})" if details else ""
    clock = f", {float(details['cpu MHz']):.0f} MHz reported" if "cpu MHz" in details else ""
    vector = [
        flag
        for flag in ("sse2", "sse4_2", "avx", "avx2", "fma", "avx512f", "avx512dq", "avx512vl")
        if flag in cpu_flags()
    ]
    return (
        f"{model}{family}{clock}; {os.cpu_count()} cores; vector flags {' '.join(vector) or 'none read'}; "
        f"evaluation runs {os.environ.get('SERIX_ISA') or 'the best of them'} (SERIX_ISA); "
        f"Python {platform.python_version()}, NumPy {np.__version__}, serix {serix.__version__}; "
        "OPENBLAS_NUM_THREADS=1"
    )


SECTIONS = [
    ("evaluation", "Evaluation: f(x) against chebval on the mapped points (NumPy's mapping is not timed)"),
    ("instruction sets", "Evaluation per instruction set of the kernels (SERIX_ISA, one process each)"),
    ("sampling", "Construction by sampling, automatic order"),
    ("transform", "The sampling transform alone, at the automatic lengths L = 2 (2^p - 1)"),
    ("coefficients", "Operations on coefficients (random coefficients, interval [0, 3])"),
    (
        "roots",
        "Roots (degree-n interpolant of sin(wx) + cos(0.3wx)/2, w = n/2; random coefficients decaying by "
        "e^-5; long sampled series)",
    ),
    (
        "inverse",
        "Functional inverse of tanh on [-2, 2] (46 coefficients) against a NumPy route: chebfit of x "
        "against f(x) at 2 (N + 1) Chebyshev points",
    ),
    ("products", "Products, powers and norms of long series (random coefficients)"),
]


def targets(rows, kernel, isa_kernel):
    """Each target with its worst measured value, as markdown table rows."""

    def select(section, keep=lambda r: True):
        return [r for r in rows if r.section == section and keep(r)]

    big = 10**6
    goals = [
        (
            "evaluation n=512, m=1e6: numpy / serix",
            10.0,
            "x",
            [r.ratio for r in select("evaluation", lambda r: r.size == 512 and r.points == big)],
        ),
        (
            "evaluation, small sizes (n <= 64, m <= 1000): worst numpy / serix",
            10.0,
            "x",
            [r.ratio for r in select("evaluation", lambda r: r.size <= 64 and r.points <= 1000)],
        ),
        (
            "evaluation throughput, n >= 64, m = 1e6: worst point-coefficients per ns",
            3.0,
            "",
            [
                r.size * r.points / r.serix_s * 1e-9
                for r in select("evaluation", lambda r: r.size >= 64 and r.points == big)
            ],
        ),
        (
            "the same, evaluation kernel alone (no binding copies): worst point-coefficients per ns",
            3.0,
            "",
            [n * m / seconds * 1e-9 for (n, m), seconds in kernel.items() if n >= 64 and m == big],
        ),
        (
            "evaluation kernel alone with AVX2, n >= 64, m = 1e6: worst point-coefficients per ns",
            8.0,
            "",
            [
                n * m / seconds * 1e-9
                for (isa, n, m), seconds in isa_kernel.items()
                if isa == "avx2" and n >= 64 and m == big
            ],
        ),
        (
            "transform at every automatic length: worst numpy.fft.fft / serix",
            1.0,
            "x",
            [r.ratio for r in select("transform")],
        ),
        (
            "sampling construction: worst NumPy FFT procedure / serix",
            0.5,
            "x",
            [r.ratio for r in select("sampling", lambda r: "FFT procedure" in r.operation)],
        ),
        (
            "roots up to n = 1024: worst chebroots / serix",
            1 / 1.5,
            "x",
            [r.ratio for r in select("roots", lambda r: r.size <= 1024 and not math.isnan(r.ratio))],
        ),
        (
            "roots of random decaying coefficients, n = 1024 and 2048: worst chebroots / serix",
            10.0,
            "x",
            [r.ratio for r in select("roots", lambda r: "chebroots, random" in r.operation)],
        ),
        (
            "extrema() of a sampled series: worst roots() / extrema() of the same series",
            0.5,
            "x",
            [r.ratio for r in select("roots", lambda r: r.operation.startswith("extrema()"))],
        ),
        (
            "roots() of a complex series of 8192 coefficients (both kinds): real class / complex class",
            0.5,
            "x",
            [r.ratio for r in select("roots", lambda r: r.operation.startswith("complex roots()"))],
        ),
    ]
    goals += [
        (
            f"product f*g at n = {n}: numpy.chebmul / serix",
            goal,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation.startswith("f*g") and r.size == n)],
        )
        for n, goal in [(1024, 3.0), (8192, 20.0)]
    ]
    goals += [
        (
            "pow(7) at n = 1024: chebpow / serix",
            5.0,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation.startswith("pow(7)"))],
        ),
        (
            "norm_L2 at n = 4096: NumPy DCT route / serix",
            2.0,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation.startswith("norm_L2") and r.size == 4096)],
        ),
    ]
    # Goals on seconds: at most the goal.
    ceilings = [
        (
            "t.pow(2**40) of a 2-coefficient series: seconds",
            5.0,
            [r.serix_s for r in select("products", lambda r: "2**40" in r.operation)],
        ),
        (
            "roots of sin(pi x) on [0, 1000], automatic order: seconds",
            0.1,
            [r.serix_s for r in select("roots", lambda r: "sin(pi x)" in r.operation)],
        ),
        (
            "roots at n = 8192 (sin(3000 x), random decaying): worst seconds",
            1.0,
            [r.serix_s for r in select("roots", lambda r: r.size >= 8191)],
        ),
    ]
    out = ["| target | worst measured | goal | |", "|---|---|---|---|"]
    for text, goal, unit, values in goals:
        if values:
            worst = min(values)
            out.append(f"| {text} | {worst:.2f}{unit} | >= {goal:.2f}{unit} | {'met' if worst >= goal else 'missed'} |")
        else:
            out.append(f"| {text} | not measured | >= {goal:.2f}{unit} | |")
    for text, goal, values in ceilings:
        if values:
            worst = max(values)
            out.append(f"| {text} | {worst:.3f} s | <= {goal:.2f} s | {'met' if worst <= goal else 'missed'} |")
        else:
            out.append(f"| {text} | not measured | <= {goal:.2f} s | |")
    return "\n".join(out)


def write_results(report, path, elapsed, native_note):
    out = [
        "# serix against NumPy",
        "",
        f"Generated by `bench/bench.py` on {datetime.date.today().isoformat()} in {elapsed:.0f} s.",
        "",
        f"Machine: {machine()}.",
        "",
        "Method: each case alternates batches of serix calls and of NumPy calls (each batch at least "
        f"{BATCH_SECONDS * 1e3:.0f} ms, {MIN_ROUNDS} to {MAX_ROUNDS} rounds); times are medians per call, and "
        "the ratio is the median over rounds of numpy / serix, so that a ratio above 1 means serix is faster. "
        "`diff` is the largest difference between the two results relative to the largest NumPy value "
        "(for evaluation, relative to the sum of |c_k|).",
        "",
        "## Targets",
        "",
        targets(report.rows, report.kernel, report.isa_kernel),
    ]
    for section, title in SECTIONS:
        rows = [r for r in report.rows if r.section == section]
        if not rows:
            continue
        out += [
            "",
            f"## {title}",
            "",
            "| operation | sizes | serix | numpy | numpy / serix | note |",
            "|---|---|---|---|---|---|",
        ]
        for r in rows:
            out.append(
                f"| {r.operation} | {r.sizes} | {format_seconds(r.serix_s)} | {format_seconds(r.numpy_s)} | "
                f"{r.ratio:.2f} | {r.note} |"
            )
        if section == "transform" and native_note:
            out += ["", f"Not measured: {native_note}."]
        if section == "transform":
            out += [
                "",
                "The library's transform is timed through `bench/native.cpp`, compiled with the module's "
                "flags and called with ctypes in the same process.",
            ]
        if section == "roots" and "roots accuracy" in report.extra:
            out += ["", report.extra["roots accuracy"] + "."]
        if section == "instruction sets" and section in report.extra:
            out += ["", report.extra[section]]
        elif section in report.extra:
            out += [
                "",
                "Where the time of one eigenproblem goes (a piece of at most 32 coefficients, or a whole "
                "series of at most 64; stages as EigenSolver runs them, eigenvectors off):",
                "",
                report.extra[section],
            ]
    path.write_text("\n".join(out) + "\n")


def plot(report, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(10, 6))
    series = {}
    for r in report.rows:
        if r.series:
            series.setdefault(r.series, []).append((r.size, r.ratio))
    colours = plt.get_cmap("tab20").colors
    markers = "osD^v<>ph*"
    for index, (name, points) in enumerate(series.items()):
        points.sort()
        ax.plot(
            [p[0] for p in points],
            [p[1] for p in points],
            marker=markers[index % len(markers)],
            color=colours[index % len(colours)],
            label=name,
        )
    ax.axhline(1.0, color="black", linewidth=0.8)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("size (coefficients n; transform length L)")
    ax.set_ylabel("time numpy / time serix")
    ax.set_title("serix speed-up over numpy.polynomial.chebyshev")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="center left", bbox_to_anchor=(1.0, 0.5))
    fig.tight_layout()
    fig.savefig(path, dpi=120)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smaller sizes and budgets, for a smoke run")
    parser.add_argument("--output", type=Path, default=HERE, help="directory for RESULTS.md and speedup.png")
    parser.add_argument(
        "--roots-stages",
        type=int,
        nargs="*",
        metavar="N",
        help="degrees at which to time the stages of one colleague eigenproblem "
        "(default 32 63; 2048 takes several minutes)",
    )
    parser.add_argument("--time-evaluation", type=Path, metavar="LIBRARY", help=argparse.SUPPRESS)
    parser.add_argument("--budget", type=float, help=argparse.SUPPRESS)
    args = parser.parse_args()
    budget = args.budget or (0.3 if args.quick else 1.5)  # seconds per case, before the minimum of rounds
    if args.time_evaluation:  # a child process of bench_instruction_sets
        print(json.dumps(time_evaluation(args.time_evaluation, args.quick, budget)))
        return 0

    began = time.perf_counter()
    report = Report()
    with tempfile.TemporaryDirectory() as directory:
        native, native_note = build_native(directory)
        print("evaluation", flush=True)
        bench_evaluation(report, native, args.quick, budget)
        if native is not None:
            print("instruction sets", flush=True)
            bench_instruction_sets(report, Path(directory, "serix_bench_native.so"), args.quick, budget)
        print("sampling", flush=True)
        bench_sampling(report, args.quick, budget)
        if native is not None:
            print("transform", flush=True)
            bench_transform(report, native, budget)
        else:
            print(f"transform skipped: {native_note}", flush=True)
        print("coefficient operations", flush=True)
        bench_coefficient_operations(report, args.quick, budget)
        print("roots", flush=True)
        stages = args.roots_stages if args.roots_stages is not None else [63] if args.quick else [32, 63]
        bench_roots(report, native, args.quick, budget, stages)
        print("inverse", flush=True)
        bench_inverse(report, budget)
        print("products", flush=True)
        bench_products(report, args.quick, budget)
    elapsed = time.perf_counter() - began
    args.output.mkdir(parents=True, exist_ok=True)
    write_results(report, args.output / "RESULTS.md", elapsed, native_note)
    plot(report, args.output / "speedup.png")
    print(f"wrote {args.output / 'RESULTS.md'} and {args.output / 'speedup.png'} ({elapsed:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
