"""Benchmark cases of evaluation: f(x) against chebval, and the evaluation
kernel per instruction set, each timed in a process of its own."""

import json
import os
import statistics
import subprocess
import sys

import numpy as np
import numpy.polynomial.chebyshev as cheb

import serix

from harness import HERE, Row, agreement, compare, cpu_flags, format_seconds, interleaved, load_native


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


# The evaluation kernels exist per instruction set; SERIX_ISA picks one for a
# whole process, so each is timed in a process of its own.
INSTRUCTION_SETS = [("baseline", None), ("avx2", "avx2"), ("avx512", "avx512f")]  # (SERIX_ISA, CPU flag)


def time_evaluation(library, quick, budget):
    """f(x) against chebval and the kernel alone at a few sizes, in this
    process's instruction set, as a list of dictionaries."""
    native = load_native(library)
    # The add-pipe probe is written for AVX2, and timed beside that version.
    probe = os.environ.get("SERIX_ISA") == "avx2" and hasattr(native, "serix_add_pipe_probe")
    probe_coefficients = np.linspace(0.1, 0.3, 8)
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
        calls = [lambda: native.serix_clenshaw(*args)]
        if probe:
            # The probe makes as many point-steps as the kernel, so the ratio
            # of the times is the kernel's share of the limit.
            steps = max(1, n * m // native.serix_add_pipe_probe_lanes())
            calls.append(lambda: native.serix_add_pipe_probe(steps, probe_coefficients.ctypes.data))
        times = interleaved(calls, budget / 2)
        kernel = statistics.median(times[0])
        case = dict(n=n, m=m, serix=s, numpy=nm, ratio=ratio, kernel=kernel, same=bool(np.array_equal(out, f(x))))
        if probe:
            case["probe"] = statistics.median(times[1])
        cases.append(case)
    return cases


def bench_instruction_sets(report, library, quick, budget):
    flags = cpu_flags()
    missing = []
    for isa, flag in INSTRUCTION_SETS:
        if flag is not None and flag not in flags:
            missing.append(f"{isa} (the processor lacks {flag})")
            continue
        command = [sys.executable, HERE / "bench.py", "--time-evaluation", str(library), "--budget", str(budget)]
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
            )
            if "probe" in case:
                report.probe_share[(n, m)] = case["probe"] / case["kernel"]
                note += (
                    f"; add-pipe probe {n * m / case['probe'] * 1e-9:.2f} point-steps/ns, "
                    f"kernel at {100 * case['probe'] / case['kernel']:.0f}% of it"
                )
            note += "" if case["same"] else "; kernel and f(x) DIFFER"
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
