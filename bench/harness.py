"""The timing harness the benchmark cases share: the rows of the report,
batches of calls timed in turn (interleaved, compare), the agreement of two
results, the native entry points of bench/native.cpp loaded with ctypes, and
what the output needs of the machine (the CPU flags, times in readable units)."""

import ctypes
import gc
import math
import os
import shutil
import statistics
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np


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
    probe_share: dict = field(default_factory=dict)  # (n, m) -> AVX2 kernel's rate / the add-pipe probe's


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


def compile_library(source, library):
    """The C++ file `source` compiled into the shared library `library` with
    the module's flags (optimised, no contraction into fused multiply-adds,
    baseline instruction set). Returns "" or the compiler's last complaint."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    if compiler is None:
        return "no C++ compiler found"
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
        str(source),
        "-o",
        str(library),
    ]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        return result.stderr.strip().splitlines()[-1] if result.stderr else "compilation failed"
    return ""


def build_native(directory):
    """bench/native.cpp compiled with the module's flags and loaded."""
    library = Path(directory, "serix_bench_native.so")
    error = compile_library(HERE / "native.cpp", library)
    return (None, error) if error else (load_native(library), "")


def load_native(library):
    native = ctypes.CDLL(str(library))
    native.serix_chebyshev_coefficients.restype = None
    native.serix_chebyshev_coefficients.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_void_p]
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
    for name, argtypes in (
        ("serix_time_product", [ctypes.c_int, ctypes.c_int, ctypes.c_long, ctypes.c_long, ctypes.c_long]),
        ("serix_time_norm", [ctypes.c_int, ctypes.c_int, ctypes.c_long, ctypes.c_long]),
        ("serix_time_power", [ctypes.c_int, ctypes.c_int, ctypes.c_long, ctypes.c_ulong, ctypes.c_long]),
        ("serix_time_roots", [ctypes.c_int, ctypes.c_long, ctypes.c_long, ctypes.c_long]),
    ):
        getattr(native, name).restype = ctypes.c_double
        getattr(native, name).argtypes = argtypes
    native.serix_linear_power.restype = None
    native.serix_linear_power.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p]
    if hasattr(native, "serix_add_pipe_probe"):  # x86-64 only
        native.serix_add_pipe_probe.restype = ctypes.c_double
        native.serix_add_pipe_probe.argtypes = [ctypes.c_long, ctypes.c_void_p]
        native.serix_add_pipe_probe_lanes.restype = ctypes.c_int
    return native


def format_seconds(seconds):
    if math.isnan(seconds):
        return "not run"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def cpu_flags():
    try:
        lines = Path("/proc/cpuinfo").read_text().splitlines()
    except OSError:
        return set()
    return next((set(line.partition(":")[2].split()) for line in lines if line.startswith("flags")), set())
