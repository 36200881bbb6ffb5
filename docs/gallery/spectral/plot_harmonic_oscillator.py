"""
The quantum harmonic oscillator by the tau method
=================================================

The eigenvalues of −u'' + x² u = λ u on the whole line are λ_k = 2k + 1,
k = 0, 1, 2, …, with the Hermite functions as eigenfunctions. They decay like
exp(−x²/2), so on [−L, L] with u(±L) = 0 and L = 12 the first eigenvalues are
those of the line to rounding.

Here the tau method gives the discrete eigenproblem: A c = λ B c with
A the rows of (−D² + X²) R and B those of R, dropping the two highest
equations, where R holds the Dirichlet-recombined functions and X² is the
product matrix of the series of x². B is singular (two of its rows are gone),
so ``scipy.linalg.eig`` reports two infinite eigenvalues, which are set
aside.
"""

import matplotlib.pyplot as plt
import numpy as np
import scipy.linalg

from serix import Basis1D, RealFunction

L = 12.0


def eigenvalues(order):
    basis = Basis1D(order, -L, L)
    D = basis.diff_matrix()
    R = basis.dirichlet()[:, 2:]
    x_squared = RealFunction(lambda x: x * x, -L, L).product_matrix(order, order + 1)
    tau = slice(0, order - 1)
    A = ((x_squared - D @ D) @ R)[tau]
    B = R[tau]
    lam = scipy.linalg.eigvals(A, B)
    return np.sort(lam[np.isfinite(lam)].real)


fig, ax = plt.subplots(figsize=(7, 3.8), constrained_layout=True)
for order in (40, 80, 120, 160):
    lam = eigenvalues(order)[:40]
    k = np.arange(lam.size)
    ax.semilogy(k, np.abs(lam - (2 * k + 1)) / (2 * k + 1) + 1e-17, ".-", label=f"order {order}")
ax.set_xlabel("k")
ax.set_ylabel("|λ_k − (2k + 1)| / (2k + 1)")
ax.set_title("Relative error of the oscillator's eigenvalues on [−12, 12]")
ax.legend()
plt.show()

# %%
# Each order resolves the eigenvalues up to some k and no further: the k-th
# eigenfunction oscillates k times and spreads to x ≈ √(2k + 1), so it needs
# more coefficients as k grows. With 121 coefficients the first twenty are
# odd integers to a few rounding errors.

lam = eigenvalues(120)[:20]
k = np.arange(20)
print(np.array2string(lam, precision=12, max_line_width=100))
assert np.allclose(lam, 2 * k + 1, rtol=1e-11, atol=0)
