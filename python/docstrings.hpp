// The docstrings of the module, its classes and their members, in the order
// the module registers them (module.cpp, then registration.hpp's functions). The committed stub tests/serix.pyi.ref
// holds the same texts as Python sees them, and a test compares the two.
#pragma once

namespace serix::python::doc {

// The module and its two functions.
inline constexpr const char *module = R"(Functions represented as Chebyshev series)";
inline constexpr const char *real_constant = R"(Construct a constant real function.

Args:
    xmin: The start of the interval.
    xmax: The end of the interval.
    c: The constant value of the function.

Returns:
    A :class:`RealFunction` equal to ``c`` everywhere on
    ``[xmin, xmax]``.)";
inline constexpr const char *complex_constant = R"(Construct a constant complex function.

Args:
    xmin: The start of the interval.
    xmax: The end of the interval.
    c: The constant value of the function.

Returns:
    A :class:`ComplexFunction` equal to ``c`` everywhere on
    ``[xmin, xmax]``.)";

// Basis1D.
inline constexpr const char *basis_class = R"(A basis of Chebyshev polynomials of the first kind.

A basis is defined by its order (highest polynomial degree) and the
interval ``[start, end]`` it is defined over. It represents the
basis functions themselves, independent of any function's
coefficients.)";
inline constexpr const char *basis_init = R"(Construct a Chebyshev polynomial basis.

Args:
    order: The order (highest degree) of the basis.
    start: The start of the interval.
    end: The end of the interval.)";
inline constexpr const char *order = R"(The order of the basis.)";
inline constexpr const char *start = R"(The start of the interval.)";
inline constexpr const char *end = R"(The end of the interval.)";
inline constexpr const char *points1 = R"(Chebyshev points of the first kind.

Args:
    num_points: The number of points to generate. Defaults to
        ``order + 1``.

Returns:
    A vector with the coordinates of the points.)";
inline constexpr const char *points2 = R"(Chebyshev points of the second kind.

Args:
    num_points: The number of points to generate. Defaults to
        ``order + 1``.

Returns:
    A vector with the coordinates of the points.)";
inline constexpr const char *eval = R"(Evaluate the Chebyshev polynomials of the first kind.

Args:
    x: The points at which to evaluate the polynomials.

Returns:
    The matrix of polynomial values at the given points (each
    row is a point, each column is a polynomial).)";
inline constexpr const char *derivatives = R"(Evaluate derivatives of the Chebyshev polynomials of the first
kind.

Args:
    x: The points at which to evaluate the polynomials.
    D: The maximum order of the derivatives to evaluate.

Returns:
    A list of matrices of polynomial derivatives, one per
    derivative order up to ``D`` (each row is a point, each
    column is a polynomial).)";
inline constexpr const char *dirichlet = R"(The matrix for the Dirichlet basis recombination.

The recombined basis is zero at the end points, except for the
first two basis functions. The first function is 1 and 0 at
the start and end points, respectively. The second function is
0 and 1 at the start and end points, respectively.

Returns:
    The square recombination matrix.)";
inline constexpr const char *neumann = R"(The matrix for the Neumann basis recombination.

The recombined basis has zero derivatives at the end points,
except for the first and second basis functions. The first
function has derivative 1 and 0 at the start and end points,
respectively. The second function has derivative 0 and 1 at the
start and end points, respectively.

Returns:
    The square recombination matrix.)";
inline constexpr const char *diff_matrix = R"(The differentiation matrix for the Chebyshev polynomials of
the first kind.

Returns:
    The square differentiation matrix.)";
inline constexpr const char *projection_matrix =
    R"(The projection matrix, or Gram matrix, for the Chebyshev polynomials of the
first kind.

Returns:
    The square projection matrix.)";
inline constexpr const char *monomial_matrix = R"(The matrix converting Chebyshev coefficients into polynomial
coefficients.

Returns:
    A square matrix. The nth column contains the polynomial
    coefficients of the nth Chebyshev polynomial.)";

// RealFunction: construction, evaluation and its operators; the members from
// `coef` on are shared with ComplexFunction.
inline constexpr const char *real_function_class = R"(A real-valued function represented as a Chebyshev series.

The function is represented by a vector of Chebyshev coefficients
(``coef``) over the interval ``[start, end]``.)";
inline constexpr const char *init_sampling = R"(Construct a Chebyshev representation of a function by sampling
it at Chebyshev points.

Args:
    f: The function to represent, evaluated on a vector of
        points and returning a vector of values.
    start: The start of the interval.
    end: The end of the interval.
    order: The order of the Chebyshev series. If negative,
        the order is chosen automatically so
        that the coefficient tail decays below the relative
        tolerance.)";
inline constexpr const char *init_coef = R"(Construct a Chebyshev representation of a function directly
from its coefficients.

Args:
    start: The start of the interval.
    end: The end of the interval.
    coef: The vector of Chebyshev coefficients.)";
inline constexpr const char *call = R"(Evaluate the function at a number of points.

Args:
    x: The points at which to evaluate the function.

Returns:
    The values of the function at the given points.)";
inline constexpr const char *add = R"(Add two functions.)";
inline constexpr const char *add_real_complex = R"(Add a real and a complex function.)";
inline constexpr const char *sub = R"(Subtract two functions.)";
inline constexpr const char *sub_real_complex = R"(Subtract a complex function from a real function.)";
inline constexpr const char *mul = R"(Multiply two functions.)";
inline constexpr const char *mul_real_complex = R"(Multiply a real and a complex function.)";
inline constexpr const char *coef = R"(The vector of Chebyshev coefficients.)";
inline constexpr const char *basis = R"(The Chebyshev basis of the function.

Returns:
    A :class:`Basis1D` with the same order and interval as the
    function.)";
inline constexpr const char *tail_length = R"(The number of trailing coefficients that are negligible.

Returns:
    The number of coefficients, counted from the end of the
    coefficient vector, that fall below the relative
    tolerance.)";
inline constexpr const char *trim = R"(Trim the negligible trailing coefficients from the function,
in place.)";
inline constexpr const char *derivative = R"(The derivative of the function.

Returns:
    A new function representing the derivative.)";
inline constexpr const char *primitive = R"(The primitive (anti-derivative) of the function.

Returns:
    A new function representing the primitive.)";
inline constexpr const char *integral = R"(The integral of the function over the whole interval.

Returns:
    The integral of the function over ``[start, end]``.)";
inline constexpr const char *integral_sub = R"(The integral of the function over a subinterval.

Args:
    a: The start of the subinterval.
    b: The end of the subinterval.

Returns:
    The integral of the function over ``[a, b]``.)";
inline constexpr const char *real_real = R"(The real part of the function (a copy of the function itself).)";
inline constexpr const char *imag_real = R"(The imaginary part of the function (identically zero).)";
inline constexpr const char *conj_real = R"(The complex conjugate of the function (a copy of the function
itself).)";
inline constexpr const char *norm_L2 = R"(The L2 norm of the function.

Returns:
    The L2 norm of the function over its interval.)";
inline constexpr const char *norm_H1 = R"(The H1 norm of the function.

Args:
    alpha: The weight of the derivative term in the norm.

Returns:
    The H1 norm of the function over its interval.)";
inline constexpr const char *colleague = R"(The colleague matrix of the function.

Returns:
    The colleague matrix, whose eigenvalues give the roots of
    the function.)";
inline constexpr const char *roots = R"(The roots of the function.

Returns:
    A vector of the real roots of the function within its
    interval.)";
inline constexpr const char *extrema = R"(The extrema of the function.

Returns:
    A vector of the points within the interval where the
    derivative of the function vanishes.)";
inline constexpr const char *pow = R"(Raise the function to an integer power.

Args:
    n: The power to which to raise the function.

Returns:
    A new function representing ``self`` raised to the power
    ``n``.)";
inline constexpr const char *pow_operator = R"(Raise the function to an integer power. See :meth:`pow`.)";
inline constexpr const char *monomials = R"(The coefficients of the corresponding polynomial.

Returns:
    The coefficients of the polynomial (in the monomial
    basis) equivalent to this Chebyshev series.)";
inline constexpr const char *inverse = R"(The functional inverse of the function.

Assumes the function is monotonic over its interval.

Args:
    N: The number of coefficients of the inverse function.

Returns:
    A new function representing the inverse of ``self``.)";
inline constexpr const char *product_matrix = R"(The product matrix of the function.

The product matrix is a matrix that, when multiplied by the
vector of coefficients of another function, gives the
coefficients of the product of the two functions.

Args:
    order: The order of the product matrix.
    rows: The number of rows of the product matrix. Defaults
        to a size large enough to hold the full product.

Returns:
    The product matrix of the function.)";

// ComplexFunction: what differs from RealFunction.
inline constexpr const char *complex_function_class = R"(A complex-valued function represented as a Chebyshev series.

The function is represented by a vector of Chebyshev coefficients
(``coef``) over the interval ``[start, end]``.)";
inline constexpr const char *add_complex_real = R"(Add a complex and a real function.)";
inline constexpr const char *sub_complex_real = R"(Subtract a real function from a complex function.)";
inline constexpr const char *mul_complex_real = R"(Multiply a complex and a real function.)";
inline constexpr const char *real_complex = R"(The real part of the function.

Returns:
    A new :class:`RealFunction` with the real part of the
    coefficients.)";
inline constexpr const char *imag_complex = R"(The imaginary part of the function.

Returns:
    A new :class:`RealFunction` with the imaginary part of the
    coefficients.)";
inline constexpr const char *conj_complex = R"(The complex conjugate of the function.

Returns:
    A new function with the conjugated coefficients.)";

} // namespace serix::python::doc
