"""
A boundary-value problem with Dirichlet conditions
==================================================

Solve u'' + u = eˣ on [0, 3] with u(0) = 2 and u(3) = −1, whose solution is
u = eˣ/2 + A cos x + B sin x with A and B fixed by the two boundary values.

The unknown is written in the Dirichlet-recombined basis of
:meth:`serix.Basis1D.dirichlet`: its first function is 1 at the start and 0 at
the end, its second the other way round, and every further one vanishes at both
ends. So the boundary values fix the first two coefficients, and the others are
found by the tau method: the operator D² + I (D the
:meth:`~serix.Basis1D.diff_matrix`) applied to the coefficients must give those
of eˣ, except for the two highest equations, which give way to the boundary
conditions.
"""

import matplotlib.pyplot as plt
import numpy as np

from serix import Basis1D, RealFunction

start, end = 0.0, 3.0
u_start, u_end = 2.0, -1.0
A = u_start - 0.5
B = (u_end - np.exp(end) / 2 - A * np.cos(end)) / np.sin(end)


def exact(x):
    return np.exp(x) / 2 + A * np.cos(x) + B * np.sin(x)


def solve(order):
    basis = Basis1D(order, start, end)
    D = basis.diff_matrix()
    R = basis.dirichlet()
    operator = D @ D + np.eye(order + 1)
    rhs = RealFunction(np.exp, start, end, order).coef
    boundary = u_start * R[:, 0] + u_end * R[:, 1]
    tau = slice(0, order - 1)  # the equations for T_0 .. T_{order-2}
    c = np.linalg.solve((operator @ R[:, 2:])[tau], (rhs - operator @ boundary)[tau])
    return RealFunction(start, end, boundary + R[:, 2:] @ c)


x = np.linspace(start, end, 501)
orders = np.arange(4, 33, 2)
errors = [np.max(np.abs(solve(n)(x) - exact(x))) for n in orders]
u = solve(24)

# %%
# The solution with 25 coefficients matches the closed form to rounding, and
# takes the boundary values as given.

assert np.max(np.abs(u(x) - exact(x))) < 1e-13 * np.max(np.abs(exact(x)))
assert np.allclose(u(np.array([start, end])), [u_start, u_end], rtol=0, atol=1e-14)

fig, (left, right) = plt.subplots(1, 2, figsize=(9, 3.6), constrained_layout=True)
left.plot(x, u(x), label="serix, order 24")
left.plot([start, end], [u_start, u_end], "o", color="tab:red", label="boundary values")
left.set_title("u'' + u = exp(x), u(0) = 2, u(3) = −1")
left.set_xlabel("x")
left.legend()
right.semilogy(orders, errors, "o-")
right.set_title("max |u − exact| against the order")
right.set_xlabel("order")
right.grid(True, which="both", alpha=0.3)
plt.show()
