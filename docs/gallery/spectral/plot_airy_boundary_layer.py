"""
A variable coefficient: Airy's equation with a boundary layer
=============================================================

Solve ε u'' − x u = 0 on [−1, 1] for ε = 10⁻⁴, with u(±1) = Ai(±ε^(−1/3)):
the solution is u(x) = Ai(ε^(−1/3) x), which oscillates on the left, decays
fast on the right, and has a layer of width ε^(1/3) around 0. SciPy's
``scipy.special.airy`` gives it independently.

The coefficient x multiplies the unknown, so the operator needs the matrix of
the product with x: :meth:`serix.RealFunction.product_matrix` of the series of
x, cut to as many rows as the unknown has coefficients. The rest is the tau
method in the Dirichlet-recombined basis.
"""

import matplotlib.pyplot as plt
import numpy as np
from scipy.special import airy

from serix import Basis1D, RealFunction

eps = 1e-4
scale = eps ** (-1 / 3)


def exact(x):
    return airy(scale * x)[0]


def solve(order):
    basis = Basis1D(order, -1.0, 1.0)
    D = basis.diff_matrix()
    R = basis.dirichlet()
    x_times = RealFunction(lambda x: x, -1.0, 1.0).product_matrix(order, order + 1)
    operator = eps * D @ D - x_times
    boundary = exact(-1.0) * R[:, 0] + exact(1.0) * R[:, 1]
    tau = slice(0, order - 1)
    c = np.linalg.solve((operator @ R[:, 2:])[tau], (-operator @ boundary)[tau])
    return RealFunction(-1.0, 1.0, boundary + R[:, 2:] @ c)


x = np.linspace(-1.0, 1.0, 2001)
orders = np.arange(40, 201, 20)
errors = [np.max(np.abs(solve(n)(x) - exact(x))) for n in orders]
u = solve(140)

# %%
# Below order 80 the oscillations are not resolved and the solution is wrong
# by its own size; from order 120 on it matches SciPy's Airy function to a few
# rounding errors of its largest value, although the equation's coefficients
# differ by a factor 10⁴ in size.

error = np.max(np.abs(u(x) - exact(x)))
print(f"max |u − Ai(x/ε^(1/3))| = {error:.1e}")
assert error < 1e-13 * np.max(np.abs(exact(x)))

fig, (left, right) = plt.subplots(1, 2, figsize=(9, 3.6), constrained_layout=True)
left.plot(x, u(x))
left.set_title("ε u'' = x u, ε = 1e-4")
left.set_xlabel("x")
right.semilogy(orders, errors, "o-")
right.set_title("max |u − Ai| against the order")
right.set_xlabel("order")
right.grid(True, which="both", alpha=0.3)
plt.show()
