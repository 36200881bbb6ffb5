"""A parameter sweep on a Dask cluster: the roots and the maximum of

    f_p(x) = sin(p x) + x^2 / 2    on [-1, 1]

for a few thousand values of p, spread over worker processes, and the same
sweep run serially in this process for comparison.

    python examples/sweep.py                        # a LocalCluster on this machine
    python examples/sweep.py tcp://scheduler:8786   # a running cluster, any size

A series is not picklable: it crosses process boundaries as the plain tuple
(start, end, coef), and each task rebuilds its series from it. The script
prints the throughput of both runs and checks that they agree to the bit.
"""

import argparse
import sys
import time

import numpy as np

import serix

START, END = -1.0, 1.0
FUNCTIONS_PER_TASK = 50  # enough work per task (tens of ms) to hide the scheduler's per-task cost

Message = tuple[float, float, np.ndarray]
Result = tuple[np.ndarray, float, float]  # roots, argmax, max


def family(p: float) -> serix.RealFunction:
    return serix.RealFunction(lambda x: np.sin(p * x) + 0.5 * x**2, START, END)


def as_message(f: serix.RealFunction) -> Message:
    """What a worker needs to rebuild f: numbers and an array, all picklable."""
    return (f.start, f.end, np.array(f.coef))


def analyse(messages: list[Message]) -> list[Result]:
    """Roots and maximum of each series. The maximum is taken over the
    interior extrema and the two ends of the interval."""
    results = []
    for start, end, coef in messages:
        f = serix.RealFunction(start, end, coef)
        candidates = np.concatenate([f.extrema(), [start, end]])
        values = f(candidates)
        best = int(np.argmax(values))
        results.append((np.sort(f.roots()), float(candidates[best]), float(values[best])))
    return results


def chunks(messages: list[Message], size: int = FUNCTIONS_PER_TASK) -> list[list[Message]]:
    return [messages[i : i + size] for i in range(0, len(messages), size)]


def sweep_serially(messages: list[Message]) -> list[Result]:
    return [result for chunk in chunks(messages) for result in analyse(chunk)]


def sweep_on(client, messages: list[Message], timeout: float | None = None) -> list[Result]:
    """The same sweep, one task per chunk, on the cluster behind `client`."""
    import distributed

    # Run as a script, analyse() lives in __main__, which Dask sends by value:
    # workers need serix and NumPy, not this file.
    futures = client.map(analyse, chunks(messages), pure=False)
    distributed.wait(futures, timeout=timeout)
    return [result for chunk in client.gather(futures) for result in chunk]


def local_cluster(workers: int):
    """Worker processes on this machine, one thread each (the module holds the
    interpreter lock throughout), reachable on the loopback interface only."""
    import distributed

    return distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None
    )


def same_results(a: list[Result], b: list[Result]) -> bool:
    return len(a) == len(b) and all(
        ra.tobytes() == rb.tobytes() and xa == xb and va == vb for (ra, xa, va), (rb, xb, vb) in zip(a, b)
    )


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scheduler", nargs="?", help="address of a running Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--count", type=int, default=4000, help="number of values of p (default 4000)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the LocalCluster (default 2)")
    args = parser.parse_args()

    import distributed

    began = time.perf_counter()
    messages = [as_message(family(p)) for p in np.linspace(1.0, 60.0, args.count)]
    built = time.perf_counter() - began
    print(
        f"{args.count} functions sampled in {built:.2f} s (lengths {min(len(m[2]) for m in messages)} "
        f"to {max(len(m[2]) for m in messages)})"
    )

    began = time.perf_counter()
    serial = sweep_serially(messages)
    serial_seconds = time.perf_counter() - began
    print(f"serial, one process: {serial_seconds:.2f} s, {args.count / serial_seconds:.0f} functions/s")

    cluster = None if args.scheduler else local_cluster(args.workers)
    with distributed.Client(args.scheduler or cluster) as client:
        workers = len(client.scheduler_info()["workers"])
        sweep_on(client, messages[: 2 * workers])  # warm-up: workers import serix and NumPy
        began = time.perf_counter()
        distributed_results = sweep_on(client, messages)
        seconds = time.perf_counter() - began
    if cluster is not None:
        cluster.close()
    print(
        f"dask, {workers} workers: {seconds:.2f} s, {args.count / seconds:.0f} functions/s, "
        f"speed-up {serial_seconds / seconds:.2f}x"
    )
    roots = sum(len(r[0]) for r in serial)
    peak = max(serial, key=lambda r: r[2])
    print(f"{roots} roots in all; the largest maximum, {peak[2]:.15g}, is at x = {peak[1]:.15g}")
    if not same_results(serial, distributed_results):
        print("the distributed results differ from the serial ones", file=sys.stderr)
        return 1
    print("distributed results equal the serial ones to the bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
