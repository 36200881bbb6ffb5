// The docstrings of the module, its classes and their members.
#pragma once

namespace serix::python::doc {

inline constexpr const char *basis_class =
    "A basis of Chebyshev polynomials of the first kind.\n\nA basis is defined by its order (highest polynomial degree) and the\ninterval ``[start, end]`` it is defined over. It represents the\nbasis functions themselves, independent of any function's\ncoefficients.";
inline constexpr const char *complex_function_class =
    "A complex-valued function represented as a Chebyshev series.\n\nThe function is represented by a vector of Chebyshev coefficients\n(``coef``) over the interval ``[start, end]``.";
inline constexpr const char *real_function_class =
    "A real-valued function represented as a Chebyshev series.\n\nThe function is represented by a vector of Chebyshev coefficients\n(``coef``) over the interval ``[start, end]``.";
inline constexpr const char *add_complex_real =
    "Add a complex and a real function.";
inline constexpr const char *add_real_complex =
    "Add a real and a complex function.";
inline constexpr const char *add =
    "Add two functions.";
inline constexpr const char *points1 =
    "Chebyshev points of the first kind.\n\nArgs:\n    num_points: The number of points to generate. Defaults to\n        ``order + 1``.\n\nReturns:\n    A vector with the coordinates of the points.";
inline constexpr const char *points2 =
    "Chebyshev points of the second kind.\n\nArgs:\n    num_points: The number of points to generate. Defaults to\n        ``order + 1``.\n\nReturns:\n    A vector with the coordinates of the points.";
inline constexpr const char *basis_init =
    "Construct a Chebyshev polynomial basis.\n\nArgs:\n    order: The order (highest degree) of the basis.\n    start: The start of the interval.\n    end: The end of the interval.";
inline constexpr const char *init_sampling =
    "Construct a Chebyshev representation of a function by sampling\nit at Chebyshev points.\n\nArgs:\n    f: The function to represent, evaluated on a vector of\n        points and returning a vector of values.\n    start: The start of the interval.\n    end: The end of the interval.\n    order: The order of the Chebyshev series. If negative,\n        the order is chosen automatically so\n        that the coefficient tail decays below the relative\n        tolerance.";
inline constexpr const char *init_coef =
    "Construct a Chebyshev representation of a function directly\nfrom its coefficients.\n\nArgs:\n    start: The start of the interval.\n    end: The end of the interval.\n    coef: The vector of Chebyshev coefficients.";
inline constexpr const char *complex_constant =
    "Construct a constant complex function.\n\nArgs:\n    xmin: The start of the interval.\n    xmax: The end of the interval.\n    c: The constant value of the function.\n\nReturns:\n    A :class:`ComplexFunction` equal to ``c`` everywhere on\n    ``[xmin, xmax]``.";
inline constexpr const char *real_constant =
    "Construct a constant real function.\n\nArgs:\n    xmin: The start of the interval.\n    xmax: The end of the interval.\n    c: The constant value of the function.\n\nReturns:\n    A :class:`RealFunction` equal to ``c`` everywhere on\n    ``[xmin, xmax]``.";
inline constexpr const char *derivatives =
    "Evaluate derivatives of the Chebyshev polynomials of the first\nkind.\n\nArgs:\n    x: The points at which to evaluate the polynomials.\n    D: The maximum order of the derivatives to evaluate.\n\nReturns:\n    A list of matrices of polynomial derivatives, one per\n    derivative order up to ``D`` (each row is a point, each\n    column is a polynomial).";
inline constexpr const char *eval =
    "Evaluate the Chebyshev polynomials of the first kind.\n\nArgs:\n    x: The points at which to evaluate the polynomials.\n\nReturns:\n    The matrix of polynomial values at the given points (each\n    row is a point, each column is a polynomial).";
inline constexpr const char *call =
    "Evaluate the function at a number of points.\n\nArgs:\n    x: The points at which to evaluate the function.\n\nReturns:\n    The values of the function at the given points.";
inline constexpr const char *module =
    "Functions represented as Chebyshev series";
inline constexpr const char *mul_complex_real =
    "Multiply a complex and a real function.";
inline constexpr const char *mul_real_complex =
    "Multiply a real and a complex function.";
inline constexpr const char *mul =
    "Multiply two functions.";
inline constexpr const char *pow_operator =
    "Raise the function to an integer power. See :meth:`pow`.";
inline constexpr const char *pow =
    "Raise the function to an integer power.\n\nArgs:\n    n: The power to which to raise the function.\n\nReturns:\n    A new function representing ``self`` raised to the power\n    ``n``.";
inline constexpr const char *sub_real_complex =
    "Subtract a complex function from a real function.";
inline constexpr const char *sub_complex_real =
    "Subtract a real function from a complex function.";
inline constexpr const char *sub =
    "Subtract two functions.";
inline constexpr const char *basis =
    "The Chebyshev basis of the function.\n\nReturns:\n    A :class:`Basis1D` with the same order and interval as the\n    function.";
inline constexpr const char *norm_H1 =
    "The H1 norm of the function.\n\nArgs:\n    alpha: The weight of the derivative term in the norm.\n\nReturns:\n    The H1 norm of the function over its interval.";
inline constexpr const char *norm_L2 =
    "The L2 norm of the function.\n\nReturns:\n    The L2 norm of the function over its interval.";
inline constexpr const char *monomials =
    "The coefficients of the corresponding polynomial.\n\nReturns:\n    The coefficients of the polynomial (in the monomial\n    basis) equivalent to this Chebyshev series.";
inline constexpr const char *colleague =
    "The colleague matrix of the function.\n\nReturns:\n    The colleague matrix, whose eigenvalues give the roots of\n    the function.";
inline constexpr const char *conj_real =
    "The complex conjugate of the function (a copy of the function\nitself).";
inline constexpr const char *conj_complex =
    "The complex conjugate of the function.\n\nReturns:\n    A new function with the conjugated coefficients.";
inline constexpr const char *derivative =
    "The derivative of the function.\n\nReturns:\n    A new function representing the derivative.";
inline constexpr const char *diff_matrix =
    "The differentiation matrix for the Chebyshev polynomials of\nthe first kind.\n\nReturns:\n    The square differentiation matrix.";
inline constexpr const char *end =
    "The end of the interval.";
inline constexpr const char *extrema =
    "The extrema of the function.\n\nReturns:\n    A vector of the points within the interval where the\n    derivative of the function vanishes.";
inline constexpr const char *inverse =
    "The functional inverse of the function.\n\nAssumes the function is monotonic over its interval.\n\nArgs:\n    N: The number of coefficients of the inverse function.\n\nReturns:\n    A new function representing the inverse of ``self``.";
inline constexpr const char *imag_real =
    "The imaginary part of the function (identically zero).";
inline constexpr const char *imag_complex =
    "The imaginary part of the function.\n\nReturns:\n    A new :class:`RealFunction` with the imaginary part of the\n    coefficients.";
inline constexpr const char *integral_sub =
    "The integral of the function over a subinterval.\n\nArgs:\n    a: The start of the subinterval.\n    b: The end of the subinterval.\n\nReturns:\n    The integral of the function over ``[a, b]``.";
inline constexpr const char *integral =
    "The integral of the function over the whole interval.\n\nReturns:\n    The integral of the function over ``[start, end]``.";
inline constexpr const char *monomial_matrix =
    "The matrix converting Chebyshev coefficients into polynomial\ncoefficients.\n\nReturns:\n    A square matrix. The nth column contains the polynomial\n    coefficients of the nth Chebyshev polynomial.";
inline constexpr const char *dirichlet =
    "The matrix for the Dirichlet basis recombination.\n\nThe recombined basis is zero at the end points, except for the\nfirst two basis functions. The first function is 1 and 0 at\nthe start and end points, respectively. The second function is\n0 and 1 at the start and end points, respectively.\n\nReturns:\n    The square recombination matrix.";
inline constexpr const char *neumann =
    "The matrix for the Neumann basis recombination.\n\nThe recombined basis has zero derivatives at the end points,\nexcept for the first and second basis functions. The first\nfunction has derivative 1 and 0 at the start and end points,\nrespectively. The second function has derivative 0 and 1 at the\nstart and end points, respectively.\n\nReturns:\n    The square recombination matrix.";
inline constexpr const char *tail_length =
    "The number of trailing coefficients that are negligible.\n\nReturns:\n    The number of coefficients, counted from the end of the\n    coefficient vector, that fall below the relative\n    tolerance.";
inline constexpr const char *order =
    "The order of the basis.";
inline constexpr const char *primitive =
    "The primitive (anti-derivative) of the function.\n\nReturns:\n    A new function representing the primitive.";
inline constexpr const char *product_matrix =
    "The product matrix of the function.\n\nThe product matrix is a matrix that, when multiplied by the\nvector of coefficients of another function, gives the\ncoefficients of the product of the two functions.\n\nArgs:\n    order: The order of the product matrix.\n    rows: The number of rows of the product matrix. Defaults\n        to a size large enough to hold the full product.\n\nReturns:\n    The product matrix of the function.";
inline constexpr const char *projection_matrix =
    "The projection matrix, or Gram matrix, for the Chebyshev polynomials of the\nfirst kind.\n\nReturns:\n    The square projection matrix.";
inline constexpr const char *real_real =
    "The real part of the function (a copy of the function itself).";
inline constexpr const char *real_complex =
    "The real part of the function.\n\nReturns:\n    A new :class:`RealFunction` with the real part of the\n    coefficients.";
inline constexpr const char *roots =
    "The roots of the function.\n\nReturns:\n    A vector of the real roots of the function within its\n    interval.";
inline constexpr const char *start =
    "The start of the interval.";
inline constexpr const char *coef =
    "The vector of Chebyshev coefficients.";
inline constexpr const char *trim =
    "Trim the negligible trailing coefficients from the function,\nin place.";

} // namespace serix::python::doc
