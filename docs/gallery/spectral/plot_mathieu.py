"""
Mathieu's equation: eigenvalues with a variable coefficient
===========================================================

Mathieu's equation y'' + (a − 2q cos 2x) y = 0 has solutions that vanish at
x = 0 and x = π, the functions se_m(x, q), exactly for the characteristic values
a = b_m(q), m = 1, 2, … . As an eigenproblem: −y'' + 2q cos(2x) y = a y on
[0, π] with Dirichlet conditions. SciPy's ``scipy.special.mathieu_b``
gives the characteristic values independently.

The Galerkin method of the Dirichlet eigenvalue example gains one term, the
integrals of 2q cos(2x) φᵢ φⱼ. :meth:`serix.RealFunction.product_matrix` of the
series of 2q cos(2x) maps the coefficients of each basis function φⱼ to those of
the product, longer than φⱼ by the length of the coefficient's series, so the
Gram matrix of that larger basis integrates it against φᵢ exactly.
"""

import matplotlib.pyplot as plt
import numpy as np
import scipy.linalg
from scipy.special import mathieu_b

from serix import Basis1D, RealFunction

q = 5.0
start, end = 0.0, np.pi
order = 48

basis = Basis1D(order, start, end)
R = basis.dirichlet()[:, 2:]
DR = basis.diff_matrix() @ R
G = basis.projection_matrix()

potential = RealFunction(lambda x: 2 * q * np.cos(2 * x), start, end)
P = potential.product_matrix(order)  # the coefficients of potential · T_j in column j
rows = P.shape[0]
G_long = Basis1D(rows - 1, start, end).projection_matrix()
R_long = np.zeros((rows, R.shape[1]))
R_long[: order + 1] = R
V = R_long.T @ G_long @ (P @ R)

stiffness = DR.T @ G @ DR + (V + V.T) / 2  # V is symmetric up to rounding
mass = R.T @ G @ R
a, vectors = scipy.linalg.eigh(stiffness, mass)

# %%
# The first eight characteristic values against SciPy's:

m = np.arange(1, 9)
reference = np.array([mathieu_b(k, q) for k in m])
for k, ours, theirs in zip(m, a[:8], reference):
    print(f"b_{k}({q:g}) = {ours:20.14f}   SciPy {theirs:20.14f}")
# Relative 1e-11: SciPy's values and these differ by about 1e-12, the rounding of either.
assert np.allclose(a[:8], reference, rtol=1e-11, atol=0)

x = np.linspace(start, end, 401)
fig, ax = plt.subplots(figsize=(7, 3.6), constrained_layout=True)
for k in range(4):
    se = RealFunction(start, end, R @ vectors[:, k])
    values = se(x)
    values /= values[np.argmax(np.abs(values))]
    ax.plot(x, values, label=f"se_{k + 1}, a = {a[k]:.4f}")
ax.set_title(f"Mathieu functions se_m(x, q = {q:g}), scaled to a maximum of 1")
ax.set_xlabel("x")
ax.legend(fontsize=8)
plt.show()
