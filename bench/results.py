"""The output of the benchmark: the machine, the targets with their worst
measured values, bench/RESULTS.md and the plot bench/speedup.png."""

import datetime
import os
import platform
from pathlib import Path

import numpy as np

import serix

from harness import BATCH_SECONDS, MAX_ROUNDS, MIN_ROUNDS, cpu_flags, format_seconds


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
    (
        "construction",
        "Construction against chebpy (the `chebfun` package; its time in the numpy column): lengths, points "
        "sampled, largest error relative to the function's size",
    ),
    ("transform", "The sampling transform alone, at the automatic lengths L = 2 (2^p - 1), n = 2^p values"),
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
    (
        "piecewise",
        "Piecewise functions (serix_piecewise) against the peer chebfun, module chebpy: in this section "
        "the numpy column is chebpy",
    ),
]


def targets(rows, kernel, isa_kernel, probe_share):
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
            "evaluation kernel alone with AVX2, n >= 64, m = 1e6: worst share of the add-pipe probe's rate",
            0.65,
            "",
            [share for (n, m), share in probe_share.items() if n >= 64 and m == big],
        ),
        (
            "evaluation n=8, m=1000: numpy / serix",
            15.0,
            "x",
            [r.ratio for r in select("evaluation", lambda r: r.size == 8 and r.points == 1000)],
        ),
        (
            "transform at every automatic length: worst numpy.fft.fft / serix",
            1.0,
            "x",
            [r.ratio for r in select("transform", lambda r: "numpy.fft.fft" in r.operation)],
        ),
        (
            "values to coefficients at every automatic length: worst scipy.fft.dct / serix",
            1.0,
            "x",
            [r.ratio for r in select("transform", lambda r: "scipy.fft.dct" in r.operation)],
        ),
        (
            "values to coefficients at the automatic lengths n = 2^p, p = 4 to 13: worst ducc0.fft.dct / serix",
            1.0,
            "x",
            [r.ratio for r in select("transform", lambda r: "ducc0" in r.operation and "automatic" in r.operation)],
        ),
        (
            "values to coefficients at n = 2^p + 1 up to 131073: worst ducc0.fft.dct / serix",
            1.0,
            "x",
            [r.ratio for r in select("transform", lambda r: "ducc0" in r.operation and "2^p + 1" in r.operation)],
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
            [
                r.ratio
                for r in select("roots", lambda r: r.operation.startswith("roots() vs chebroots") and r.size <= 1024)
            ],
        ),
        (
            "roots of random decaying coefficients, n = 1024 and 2048: worst chebroots / serix",
            10.0,
            "x",
            [r.ratio for r in select("roots", lambda r: r.operation.startswith("roots() vs chebroots, random"))],
        ),
        (
            "extrema() of a sampled series: worst roots() / extrema() of the same series",
            0.5,
            "x",
            [r.ratio for r in select("roots", lambda r: r.operation.startswith("extrema()"))],
        ),
        (
            "roots() of a complex series, n = 64 ... 8192 (both kinds): worst real class / complex class",
            0.5,
            "x",
            [r.ratio for r in select("roots", lambda r: r.operation.startswith("complex roots() vs the real"))],
        ),
        (
            "roots() of a complex series, n = 32 and 64: worst chebroots / serix",
            1.0,
            "x",
            [
                r.ratio
                for r in select(
                    "roots", lambda r: r.operation.startswith("complex roots() vs chebroots") and r.size >= 32
                )
            ],
        ),
    ]
    goals += [
        (
            f"product f*g at n = {n}: numpy.chebmul / serix",
            goal,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation == "f*g vs chebmul" and r.size == n)],
        )
        for n, goal in [(1024, 3.0), (8192, 20.0)]
    ]
    goals += [
        (
            "product f*g at n = 512 to 65536: worst ducc0 route / serix",
            1.0,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation == "f*g vs ducc0 route")],
        ),
        (
            "peak memory of f*g at n = 65536: ducc0 route / serix (serix within 1.2x)",
            1 / 1.2,
            "x",
            [r.ratio for r in select("products", lambda r: r.operation.startswith("peak memory") and r.size == 65536)],
        ),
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
            [
                r.ratio
                for r in select("products", lambda r: r.operation == "norm_L2 vs NumPy DCT route" and r.size == 4096)
            ],
        ),
        (
            "norm_L2 at n = 4096: SciPy DCT route / serix",
            2.0,
            "x",
            [
                r.ratio
                for r in select("products", lambda r: r.operation == "norm_L2 vs SciPy DCT route" and r.size == 4096)
            ],
        ),
    ]
    goals += [
        (
            "piecewise functions: worst chebpy / serix",
            2.0,
            "x",
            [r.ratio for r in select("piecewise")],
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
            [r.serix_s for r in select("roots", lambda r: r.size >= 8191 and r.operation.startswith("roots()"))],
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
        targets(report.rows, report.kernel, report.isa_kernel, report.probe_share),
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
                "flags and called with ctypes in the same process. In the rows against scipy.fft.dct the "
                "numpy column is `scipy.fft.dct(v, type=1)` on the same n = N + 1 values, with its default "
                "workers=1 (one thread, like the library); in the rows against ducc0 it is "
                "`ducc0.fft.dct(v, type=1)` (nthreads=1 by default), called from NumPy, and the library's time "
                "is its transform alone in C++.",
            ]
        if section == "roots" and "roots accuracy" in report.extra:
            out += ["", report.extra["roots accuracy"] + "."]
        if section in ("instruction sets", "construction", "products", "transform") and section in report.extra:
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
