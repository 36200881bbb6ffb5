"""
Eigenvalues of −u'' with Dirichlet conditions, and their convergence
====================================================================

The eigenvalues of −u'' = λu on [0, π] with u(0) = u(π) = 0 are λ_k = k², with
eigenfunctions sin(kx). A Galerkin method in the Dirichlet-recombined basis
(the columns of R = ``dirichlet()[:, 2:]`` vanish at both ends) gives the
generalised eigenproblem K c = λ M c with the stiffness matrix
K = (DR)ᵀ G (DR), the integrals of φᵢ′φⱼ′, and the mass matrix M = Rᵀ G R,
the integrals of φᵢφⱼ, where D is the
:meth:`~serix.Basis1D.diff_matrix` and G the Gram matrix
:meth:`~serix.Basis1D.projection_matrix`, whose entries are the exact
integrals of TᵢTⱼ. Both are symmetric and M is positive definite, so
``scipy.linalg.eigh`` solves it.

The picture shows the relative error of every eigenvalue for four orders:
the low ones are exact to rounding, the high ones wrong, and the share of the
accurate ones grows with the order towards 2/π, the share of the modes sin(kx)
that a polynomial of degree n can resolve.
"""

import matplotlib.pyplot as plt
import numpy as np
import scipy.linalg

from serix import Basis1D

start, end = 0.0, np.pi


def eigenvalues(order):
    basis = Basis1D(order, start, end)
    R = basis.dirichlet()[:, 2:]
    DR = basis.diff_matrix() @ R
    G = basis.projection_matrix()
    return scipy.linalg.eigh(DR.T @ G @ DR, R.T @ G @ R, eigvals_only=True)


fig, ax = plt.subplots(figsize=(7, 3.8), constrained_layout=True)
accurate_share = []
for order in (16, 32, 64, 128):
    lam = eigenvalues(order)
    k = np.arange(1, lam.size + 1)
    relative_error = np.abs(lam - k**2) / k**2
    ax.semilogy(k / order, relative_error + 1e-17, ".", label=f"order {order}")
    # The first eigenvalues are right to rounding, relative to λ_k.
    assert np.all(relative_error[: order // 4] < 1e-10), (order, relative_error[: order // 4].max())
    accurate_share.append(np.argmax(relative_error > 1e-10) / order)
ax.axvline(2 / np.pi, color="grey", linestyle="--", linewidth=0.8, label="k/n = 2/π")
ax.set_xlabel("k / order")
ax.set_ylabel("|λ_k − k²| / k²")
ax.set_title("Relative error of the Galerkin eigenvalues of −u'' on [0, π]")
ax.legend()
plt.show()

# %%
# The share of eigenvalues accurate to 1e-10, for each order:

print(", ".join(f"{share:.2f}" for share in accurate_share))
assert all(np.diff(accurate_share) > 0) and 0.5 < accurate_share[-1] < 2 / np.pi
