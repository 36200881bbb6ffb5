"""
A boundary-value problem with Neumann conditions
================================================

Solve −u'' + u = f on [0, 2] with the derivatives u′(0) and u′(2) given, for
the f that makes the solution u = exp(sin x): f = (sin²x + sin x) exp(sin x),
u′(0) = 1, u′(2) = cos 2 · exp(sin 2).

The Neumann-recombined basis of :meth:`serix.Basis1D.neumann` does for
derivatives what the Dirichlet one does for values: its first function has
derivative 1 at the start and 0 at the end, its second the other way round,
its third is the constant T₀, and every further one has zero derivative at both
ends. Those derivatives are taken in the reference variable t ∈ [−1, 1]; in x
they are multiplied by dt/dx = 2 / (end − start), so a slope s in x is the
coefficient s · (end − start) / 2 of the first (or second) function. The
remaining coefficients come from the tau method, as for the Dirichlet problem.
"""

import matplotlib.pyplot as plt
import numpy as np

from serix import Basis1D, RealFunction

start, end = 0.0, 2.0


def exact(x):
    return np.exp(np.sin(x))


def rhs(x):
    return (np.sin(x) ** 2 + np.sin(x)) * np.exp(np.sin(x))


slope_start = 1.0
slope_end = np.cos(end) * np.exp(np.sin(end))

order = 40
basis = Basis1D(order, start, end)
D = basis.diff_matrix()
N = basis.neumann()
operator = np.eye(order + 1) - D @ D
half_length = (end - start) / 2
boundary = slope_start * half_length * N[:, 0] + slope_end * half_length * N[:, 1]
f = RealFunction(rhs, start, end, order).coef
tau = slice(0, order - 1)
c = np.linalg.solve((operator @ N[:, 2:])[tau], (f - operator @ boundary)[tau])
u = RealFunction(start, end, boundary + N[:, 2:] @ c)

# %%
# The solution, its derivative at the two ends, and the error against the
# closed form.

x = np.linspace(start, end, 401)
error = np.max(np.abs(u(x) - exact(x)))
slopes = u.derivative()(np.array([start, end]))
print(f"max error {error:.1e}; u'(0) = {slopes[0]:.15f}, u'(2) = {slopes[1]:.15f}")
assert error < 1e-13 * np.max(exact(x))
assert np.allclose(slopes, [slope_start, slope_end], rtol=0, atol=1e-12)

fig, (left, right) = plt.subplots(1, 2, figsize=(9, 3.6), constrained_layout=True)
left.plot(x, u(x), label="serix, order 40")
for point, slope in ((start, slope_start), (end, slope_end)):
    value = exact(point)
    left.plot([point - 0.2, point + 0.2], [value - 0.2 * slope, value + 0.2 * slope], color="tab:red")
left.set_title("−u'' + u = f, slopes given at the ends (red)")
left.set_xlabel("x")
left.legend()
right.semilogy(x, np.abs(u(x) - exact(x)) + 1e-18)
right.set_title("|u − exp(sin x)|")
right.set_xlabel("x")
plt.show()
