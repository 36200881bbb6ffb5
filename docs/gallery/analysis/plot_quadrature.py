"""
Integrals against mpmath
========================

:meth:`serix.RealFunction.integral` integrates a series exactly, so the
error of an integral is the error of the series: about 10⁻¹⁴ of the function's
largest value times the length of the interval. Three integrands, one smooth,
one oscillating, one with a sharp peak, against ``mpmath.quad`` at 30 digits.
The picture shows the running integral, the primitive minus its value at the
start (see :ref:`the note on the primitive <note-primitive-constant>`).
"""

import matplotlib.pyplot as plt
import mpmath
import numpy as np

from serix import RealFunction

mpmath.mp.dps = 30

cases = {
    "exp(−x²) on [−3, 3]": (lambda x: np.exp(-x * x), lambda x: mpmath.exp(-x * x), -3.0, 3.0),
    "cos(40x) / (1 + x) on [0, 2]": (
        lambda x: np.cos(40 * x) / (1 + x),
        lambda x: mpmath.cos(40 * x) / (1 + x),
        0.0,
        2.0,
    ),
    "1 / (1 + 400 (x − 0.3)²) on [0, 1]": (
        lambda x: 1 / (1 + 400 * (x - 0.3) ** 2),
        lambda x: 1 / (1 + 400 * (x - 0.3) ** 2),
        0.0,
        1.0,
    ),
}

fig, ax = plt.subplots(figsize=(7, 3.8), constrained_layout=True)
for label, (numeric, exact, start, end) in cases.items():
    f = RealFunction(numeric, start, end)
    ours = f.integral()
    theirs = float(mpmath.quad(exact, [start, (start + end) / 2, end]))
    print(f"{label:36} {f.coef.size:4} coefficients  {ours:.16f}  mpmath {theirs:.16f}")
    # A few times the series' tolerance (1e-14 of its largest value, 1 here) times the length.
    assert abs(ours - theirs) < 4e-14 * (end - start), (label, ours - theirs)

    F = f.primitive()
    x = np.linspace(start, end, 500)
    running = F(x) - F(np.array([start]))
    assert abs(running[-1] - theirs) < 1e-13
    ax.plot((x - start) / (end - start), running, label=label)
ax.set_xlabel("(x − start) / (end − start)")
ax.set_title("The running integral of each function from its start")
ax.legend(fontsize=8)
plt.show()
