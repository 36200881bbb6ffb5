"""
Kepler's equation through the functional inverse
================================================

The mean anomaly M of a body on an orbit of eccentricity e is
M = E − e sin E, a function of the eccentric anomaly E that increases on
[0, π] for e < 1. Solving Kepler's equation is finding E for a given M: the
inverse function. :meth:`serix.RealFunction.inverse` gives it as a series in
M, once, after which every solve is an evaluation.

SciPy's root finder ``scipy.optimize.brentq``, run on each M separately, is the
independent reference.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.optimize import brentq

from serix import RealFunction

e = 0.3
mean_anomaly = RealFunction(lambda E: E - e * np.sin(E), 0.0, np.pi)

orders = np.arange(4, 61, 4)
M = np.linspace(0.0, np.pi, 301)
reference = np.array([brentq(lambda E, m=m: E - e * np.sin(E) - m, 0.0, np.pi, xtol=1e-15) for m in M])
errors = [np.max(np.abs(mean_anomaly.inverse(n)(M) - reference)) for n in orders]
eccentric_anomaly = mean_anomaly.inverse(40)

# %%
# E(M) with 41 coefficients agrees with the root finder to about 1e-15 on the
# whole interval, and the inverse lives on [M(0), M(π)] = [0, π].

error = np.max(np.abs(eccentric_anomaly(M) - reference))
print(f"max |E_series(M) − E_brentq(M)| = {error:.1e}")
assert error < 1e-13
assert np.allclose([eccentric_anomaly.start, eccentric_anomaly.end], [0.0, np.pi], rtol=0, atol=1e-15)

fig, (left, right) = plt.subplots(1, 2, figsize=(9, 3.6), constrained_layout=True)
left.plot(M, eccentric_anomaly(M), label="E(M), the inverse series")
left.plot(M, M, ":", color="grey", label="E = M (a circular orbit)")
left.set_xlabel("mean anomaly M")
left.set_title(f"Kepler's equation, e = {e}")
left.legend()
right.semilogy(orders, errors, "o-")
right.set_xlabel("order of the inverse")
right.set_title("max |E(M) − brentq| against the order")
right.grid(True, which="both", alpha=0.3)
plt.show()
