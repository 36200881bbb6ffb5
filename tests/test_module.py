"""The module as Python sees it: its attributes, the members of each class in
registration order with their signatures and docstrings, and the rules every
class shares (no instance dictionary, read-only properties, operators that
are plain methods)."""

import subprocess
import sys
import textwrap
import weakref

import numpy as np
import pytest

import serix
from serix import Basis1D, ComplexConstant, ComplexFunction, RealConstant, RealFunction

VEC = "numpy.ndarray[dtype=float64, shape=(*), order='C']"
CVEC = "numpy.ndarray[dtype=complex128, shape=(*), order='C']"
MAT = "numpy.ndarray[dtype=float64, shape=(*, *), order='F']"
CMAT = "numpy.ndarray[dtype=complex128, shape=(*, *), order='F']"

START = "The start of the interval."
END = "The end of the interval."

DOC = {
    "init_sampling": "Construct a Chebyshev representation of a function by sampling\nit at Chebyshev points.\n\nArgs:\n    f: The function to represent, evaluated on a vector of\n        points and returning a vector of values.\n    start: The start of the interval.\n    end: The end of the interval.\n    order: The order of the Chebyshev series. If negative,\n        the order is chosen automatically so\n        that the coefficient tail decays below the relative\n        tolerance.",
    "init_coef": "Construct a Chebyshev representation of a function directly\nfrom its coefficients.\n\nArgs:\n    start: The start of the interval.\n    end: The end of the interval.\n    coef: The vector of Chebyshev coefficients.",
    "call": "Evaluate the function at a number of points.\n\nArgs:\n    x: The points at which to evaluate the function.\n\nReturns:\n    The values of the function at the given points.",
    "coef": "The vector of Chebyshev coefficients.",
    "basis": "The Chebyshev basis of the function.\n\nReturns:\n    A :class:`Basis1D` with the same order and interval as the\n    function.",
    "tail_length": "The number of trailing coefficients that are negligible.\n\nReturns:\n    The number of coefficients, counted from the end of the\n    coefficient vector, that fall below the relative\n    tolerance.",
    "trim": "Trim the negligible trailing coefficients from the function,\nin place.",
    "derivative": "The derivative of the function.\n\nReturns:\n    A new function representing the derivative.",
    "primitive": "The primitive (anti-derivative) of the function.\n\nReturns:\n    A new function representing the primitive.",
    "integral": "The integral of the function over the whole interval.\n\nReturns:\n    The integral of the function over ``[start, end]``.",
    "integral_sub": "The integral of the function over a subinterval.\n\nArgs:\n    a: The start of the subinterval.\n    b: The end of the subinterval.\n\nReturns:\n    The integral of the function over ``[a, b]``.",
    "norm_L2": "The L2 norm of the function.\n\nReturns:\n    The L2 norm of the function over its interval.",
    "norm_H1": "The H1 norm of the function.\n\nArgs:\n    alpha: The weight of the derivative term in the norm.\n\nReturns:\n    The H1 norm of the function over its interval.",
    "colleague": "The colleague matrix of the function.\n\nReturns:\n    The colleague matrix, whose eigenvalues give the roots of\n    the function.",
    "roots": "The roots of the function.\n\nReturns:\n    A vector of the real roots of the function within its\n    interval.",
    "extrema": "The extrema of the function.\n\nReturns:\n    A vector of the points within the interval where the\n    derivative of the function vanishes.",
    "pow": "Raise the function to an integer power.\n\nArgs:\n    n: The power to which to raise the function.\n\nReturns:\n    A new function representing ``self`` raised to the power\n    ``n``.",
    "__pow__": "Raise the function to an integer power. See :meth:`pow`.",
    "monomials": "The coefficients of the corresponding polynomial.\n\nReturns:\n    The coefficients of the polynomial (in the monomial\n    basis) equivalent to this Chebyshev series.",
    "inverse": "The functional inverse of the function.\n\nAssumes the function is monotonic over its interval.\n\nArgs:\n    N: The number of coefficients of the inverse function.\n\nReturns:\n    A new function representing the inverse of ``self``.",
    "product_matrix": "The product matrix of the function.\n\nThe product matrix is a matrix that, when multiplied by the\nvector of coefficients of another function, gives the\ncoefficients of the product of the two functions.\n\nArgs:\n    order: The order of the product matrix.\n    rows: The number of rows of the product matrix. Defaults\n        to a size large enough to hold the full product.\n\nReturns:\n    The product matrix of the function.",
}

CONSTANT_DOC = "Construct a constant {kind} function.\n\nArgs:\n    xmin: The start of the interval.\n    xmax: The end of the interval.\n    c: The constant value of the function.\n\nReturns:\n    A :class:`{cls}` equal to ``c`` everywhere on\n    ``[xmin, xmax]``."

CLASS_DOC = {
    Basis1D: "A basis of Chebyshev polynomials of the first kind.\n\nA basis is defined by its order (highest polynomial degree) and the\ninterval ``[start, end]`` it is defined over. It represents the\nbasis functions themselves, independent of any function's\ncoefficients.",
    RealFunction: "A real-valued function represented as a Chebyshev series.\n\nThe function is represented by a vector of Chebyshev coefficients\n(``coef``) over the interval ``[start, end]``.",
    ComplexFunction: "A complex-valued function represented as a Chebyshev series.\n\nThe function is represented by a vector of Chebyshev coefficients\n(``coef``) over the interval ``[start, end]``.",
}


def prop(result, doc):
    """A read-only property: its getter's signature and docstring."""
    return ("property", [(f"(self) -> {result}", doc)])


# Each class: its members in registration order, each with the signature and
# docstring of every overload in registration order.
BASIS_MEMBERS = [
    ("__init__", [("__init__(self, order: int, start: float = -1.0, end: float = 1.0) -> None", "Construct a Chebyshev polynomial basis.\n\nArgs:\n    order: The order (highest degree) of the basis.\n    start: The start of the interval.\n    end: The end of the interval.")]),
    ("order", prop("int", "The order of the basis.")),
    ("start", prop("float", START)),
    ("end", prop("float", END)),
    ("points1", [(f"points1(self, num_points: int = -1) -> {VEC}", "Chebyshev points of the first kind.\n\nArgs:\n    num_points: The number of points to generate. Defaults to\n        ``order + 1``.\n\nReturns:\n    A vector with the coordinates of the points.")]),
    ("points2", [(f"points2(self, num_points: int = -1) -> {VEC}", "Chebyshev points of the second kind.\n\nArgs:\n    num_points: The number of points to generate. Defaults to\n        ``order + 1``.\n\nReturns:\n    A vector with the coordinates of the points.")]),
    ("eval", [(f"eval(self, x: {VEC}) -> {MAT}", "Evaluate the Chebyshev polynomials of the first kind.\n\nArgs:\n    x: The points at which to evaluate the polynomials.\n\nReturns:\n    The matrix of polynomial values at the given points (each\n    row is a point, each column is a polynomial).")]),
    ("derivatives", [(f"derivatives(self, x: {VEC}, D: int) -> list[{MAT}]", "Evaluate derivatives of the Chebyshev polynomials of the first\nkind.\n\nArgs:\n    x: The points at which to evaluate the polynomials.\n    D: The maximum order of the derivatives to evaluate.\n\nReturns:\n    A list of matrices of polynomial derivatives, one per\n    derivative order up to ``D`` (each row is a point, each\n    column is a polynomial).")]),
    ("dirichlet", [(f"dirichlet(self) -> {MAT}", "The matrix for the Dirichlet basis recombination.\n\nThe recombined basis is zero at the end points, except for the\nfirst two basis functions. The first function is 1 and 0 at\nthe start and end points, respectively. The second function is\n0 and 1 at the start and end points, respectively.\n\nReturns:\n    The square recombination matrix.")]),
    ("neumann", [(f"neumann(self) -> {MAT}", "The matrix for the Neumann basis recombination.\n\nThe recombined basis has zero derivatives at the end points,\nexcept for the first and second basis functions. The first\nfunction has derivative 1 and 0 at the start and end points,\nrespectively. The second function has derivative 0 and 1 at the\nstart and end points, respectively.\n\nReturns:\n    The square recombination matrix.")]),
    ("diff_matrix", [(f"diff_matrix(self) -> {MAT}", "The differentiation matrix for the Chebyshev polynomials of\nthe first kind.\n\nReturns:\n    The square differentiation matrix.")]),
    ("projection_matrix", [(f"projection_matrix(self) -> {MAT}", "The projection matrix, or Gram matrix, for the Chebyshev polynomials of the\nfirst kind.\n\nReturns:\n    The square projection matrix.")]),
    ("monomial_matrix", [(f"monomial_matrix(self) -> {MAT}", "The matrix converting Chebyshev coefficients into polynomial\ncoefficients.\n\nReturns:\n    A square matrix. The nth column contains the polynomial\n    coefficients of the nth Chebyshev polynomial.")]),
]


def operator(name, operand, result, doc):
    return (f"{name}(self, arg: serix.{operand}, /) -> serix.{result}", doc)


def series_members(cls, vec, mat, scalar, operators, parts, inverse):
    """The members shared by both series classes; they differ in their value
    type, their operator overloads, their parts and whether they invert."""
    own = f"serix.{cls}"
    sampler = f"collections.abc.Callable[[{VEC}], {vec}]"
    members = [
        ("__init__", [
            (f"__init__(self, f: {sampler}, start: float, end: float, order: int = -1) -> None", DOC["init_sampling"]),
            (f"__init__(self, start: float, end: float, coef: {vec}) -> None", DOC["init_coef"]),
        ]),
        ("__call__", [(f"__call__(self, x: {VEC}) -> {vec}", DOC["call"])]),
        *operators,
        ("start", prop("float", START)),
        ("end", prop("float", END)),
        ("coef", prop(vec, DOC["coef"])),
        ("basis", [("basis(self) -> serix.Basis1D", DOC["basis"])]),
        ("tail_length", [("tail_length(self) -> int", DOC["tail_length"])]),
        ("trim", [("trim(self) -> None", DOC["trim"])]),
        ("derivative", [(f"derivative(self) -> {own}", DOC["derivative"])]),
        ("primitive", [(f"primitive(self) -> {own}", DOC["primitive"])]),
        ("integral", [
            (f"integral(self) -> {scalar}", DOC["integral"]),
            (f"integral(self, arg0: float, arg1: float, /) -> {scalar}", DOC["integral_sub"]),
        ]),
        *parts,
        ("norm_L2", [("norm_L2(self) -> float", DOC["norm_L2"])]),
        ("norm_H1", [("norm_H1(self, alpha: float = 1.0) -> float", DOC["norm_H1"])]),
        ("colleague", [(f"colleague(self) -> {mat}", DOC["colleague"])]),
        ("roots", [(f"roots(self) -> {VEC}", DOC["roots"])]),
        ("extrema", [(f"extrema(self) -> {VEC}", DOC["extrema"])]),
        ("pow", [(f"pow(self, n: int) -> {own}", DOC["pow"])]),
        ("__pow__", [(f"__pow__(self, n: int) -> {own}", DOC["__pow__"])]),
        ("monomials", [(f"monomials(self) -> {vec}", DOC["monomials"])]),
    ]
    if inverse:
        members.append(("inverse", [(f"inverse(self, N: int) -> {own}", DOC["inverse"])]))
    members.append(("product_matrix", [(f"product_matrix(self, order: int, rows: int = -1) -> {mat}", DOC["product_matrix"])]))
    return members


R, C = "RealFunction", "ComplexFunction"
REAL_MEMBERS = series_members(
    R, VEC, MAT, "float",
    operators=[
        ("__add__", [operator("__add__", R, R, "Add two functions."), operator("__add__", C, C, "Add a real and a complex function.")]),
        ("__sub__", [operator("__sub__", R, R, "Subtract two functions."), operator("__sub__", C, C, "Subtract a complex function from a real function.")]),
        ("__mul__", [operator("__mul__", R, R, "Multiply two functions."), operator("__mul__", C, C, "Multiply a real and a complex function.")]),
    ],
    parts=[
        ("real", [("real(self) -> serix.RealFunction", "The real part of the function (a copy of the function itself).")]),
        ("imag", [("imag(self) -> serix.RealFunction", "The imaginary part of the function (identically zero).")]),
        ("conj", [("conj(self) -> serix.RealFunction", "The complex conjugate of the function (a copy of the function\nitself).")]),
    ],
    inverse=True,
)
COMPLEX_MEMBERS = series_members(
    C, CVEC, CMAT, "complex",
    operators=[
        ("__add__", [operator("__add__", R, C, "Add a complex and a real function."), operator("__add__", C, C, "Add two functions.")]),
        ("__sub__", [operator("__sub__", R, C, "Subtract a real function from a complex function."), operator("__sub__", C, C, "Subtract two functions.")]),
        ("__mul__", [operator("__mul__", C, C, "Multiply two functions."), operator("__mul__", R, C, "Multiply a complex and a real function.")]),
    ],
    parts=[
        ("real", [("real(self) -> serix.RealFunction", "The real part of the function.\n\nReturns:\n    A new :class:`RealFunction` with the real part of the\n    coefficients.")]),
        ("imag", [("imag(self) -> serix.RealFunction", "The imaginary part of the function.\n\nReturns:\n    A new :class:`RealFunction` with the imaginary part of the\n    coefficients.")]),
        ("conj", [("conj(self) -> serix.ComplexFunction", "The complex conjugate of the function.\n\nReturns:\n    A new function with the conjugated coefficients.")]),
    ],
    inverse=False,
)

CLASSES = [
    pytest.param(Basis1D, BASIS_MEMBERS, id="Basis1D"),
    pytest.param(RealFunction, REAL_MEMBERS, id="RealFunction"),
    pytest.param(ComplexFunction, COMPLEX_MEMBERS, id="ComplexFunction"),
]


def rendered_doc(overloads):
    """The __doc__ of a bound function: its signature line(s), then its text,
    each overload's text under its own signature when there are several."""
    signatures = "\n".join(sig for sig, _ in overloads)
    if len(overloads) == 1:
        return f"{signatures}\n\n{overloads[0][1]}"
    texts = "\n\n".join(f"{i}. ``{sig}``\n\n{doc}" for i, (sig, doc) in enumerate(overloads, 1))
    return f"{signatures}\n\nOverloaded function.\n\n{texts}"


# Entries the type machinery adds to every class dictionary.
TYPE_ENTRIES = {"__new__", "__doc__", "__module__"}


def own_instance(cls):
    if cls is Basis1D:
        return Basis1D(3)
    return cls(0.0, 1.0, np.array([1.0, 2.0, 3.0]))


class TestModuleAttributes:
    def test_version_and_doc(self):
        assert serix.__version__ == "1.0.0"
        assert serix.__doc__ == "Functions represented as Chebyshev series"

    @pytest.mark.parametrize(
        "function, signature, kind, cls",
        [
            pytest.param(RealConstant, "RealConstant(arg0: float, arg1: float, arg2: float, /) -> serix.RealFunction", "real", R, id="RealConstant"),
            pytest.param(ComplexConstant, "ComplexConstant(arg0: float, arg1: float, arg2: complex, /) -> serix.ComplexFunction", "complex", C, id="ComplexConstant"),
        ],
    )
    def test_constant_functions(self, function, signature, kind, cls):
        assert function.__module__ == "serix"
        assert function.__doc__ == rendered_doc([(signature, CONSTANT_DOC.format(kind=kind, cls=cls))])

    def test_public_names(self):
        public = {name for name in vars(serix) if not name.startswith("_")}
        assert public == {"RealConstant", "ComplexConstant", "Basis1D", "RealFunction", "ComplexFunction"}

    def test_not_loadable_in_subinterpreter(self):
        interpreters = pytest.importorskip("_interpreters")
        if not hasattr(interpreters, "run_string"):
            pytest.skip("this interpreter has no run_string for subinterpreters")
        sub = interpreters.create()
        try:
            # A built-in module that allows subinterpreters loads; serix must not.
            assert interpreters.run_string(sub, "import math") is None
            failure = interpreters.run_string(sub, "import serix")
        finally:
            interpreters.destroy(sub)
        assert failure is not None
        assert failure.type.__name__ == "ImportError"
        assert "serix" in failure.msg and "subinterpreter" in failure.msg

    def test_legacy_subinterpreter_is_refused_and_leaves_the_module_intact(self):
        # A legacy subinterpreter shares the GIL and does not enforce the
        # single-interpreter declaration; its import used to rebind the
        # module's types, so that after its destruction the main
        # interpreter's series could no longer be returned or built.
        pytest.importorskip("_interpreters")
        script = textwrap.dedent(
            """
            import _interpreters
            import numpy as np
            import serix

            sub = _interpreters.create("legacy")
            failure = _interpreters.exec(sub, "import serix")
            _interpreters.destroy(sub)
            assert failure is not None and failure.type.__name__ == "ImportError", failure
            assert "subinterpreter" in failure.msg and "serix" in failure.msg, failure.msg
            assert serix.RealConstant(0.0, 1.0, 3.0).coef.tolist() == [3.0]
            assert serix.RealFunction(np.cos, 0.0, 1.0).coef.size > 1
            """
        )
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
        assert result.returncode == 0, result.stderr


class TestRegistration:
    @pytest.mark.parametrize("cls, members", CLASSES)
    def test_members_in_registration_order(self, cls, members):
        registered = [name for name in vars(cls) if name not in TYPE_ENTRIES]
        assert registered == [name for name, _ in members]

    @pytest.mark.parametrize("cls, members", CLASSES)
    def test_signatures_and_docstrings(self, cls, members):
        for name, entry in members:
            member = vars(cls)[name]
            if entry[0] == "property":
                ((signature, doc),) = entry[1]
                assert isinstance(member, property) and member.fset is None, name
                assert member.__doc__ == doc, name
                assert member.fget.__doc__ == f"{signature}\n\n{doc}", name
            else:
                assert member.__doc__ == rendered_doc(entry), name

    @pytest.mark.parametrize("cls", CLASS_DOC)
    def test_class_identity(self, cls):
        assert cls.__doc__ == CLASS_DOC[cls]
        assert cls.__module__ == "serix"
        assert getattr(serix, cls.__name__) is cls

    def test_complex_function_cannot_invert(self):
        assert not hasattr(ComplexFunction, "inverse")
        assert hasattr(RealFunction, "inverse")


class TestInstances:
    @pytest.mark.parametrize("cls", CLASS_DOC)
    def test_no_instance_dictionary_or_weak_references(self, cls):
        obj = own_instance(cls)
        with pytest.raises(AttributeError):
            obj.name = "x"
        with pytest.raises(TypeError):
            weakref.ref(obj)

    @pytest.mark.parametrize(
        "cls, attribute, value",
        [
            pytest.param(RealFunction, "coef", np.zeros(3), id="coef"),
            pytest.param(RealFunction, "start", 0.5, id="start"),
            pytest.param(ComplexFunction, "end", 0.5, id="end"),
            pytest.param(Basis1D, "order", 2, id="basis-order"),
        ],
    )
    def test_properties_are_read_only(self, cls, attribute, value):
        obj = own_instance(cls)
        before = getattr(obj, attribute)
        with pytest.raises(AttributeError):
            setattr(obj, attribute, value)
        np.testing.assert_array_equal(getattr(obj, attribute), before)

    def test_python_subclass(self):
        class Scaled(RealFunction):
            def at(self, x):
                return self(np.array([x]))[0]

        g = Scaled(0.0, 1.0, np.array([1.0, 2.0]))
        assert g.at(1.0) == 3.0
        # Subclass instances are accepted wherever the class is.
        np.testing.assert_array_equal((g + g).coef, [2.0, 4.0])
        np.testing.assert_array_equal((RealFunction(0.0, 1.0, np.array([1.0])) * g).coef, [1.0, 2.0])
        assert type(g + g) is RealFunction


class TestCallingConventions:
    def test_keywords_and_defaults(self):
        g = RealFunction(-1.0, 1.0, np.array([1.0, 2.0, 3.0]))
        assert g.norm_H1() == g.norm_H1(alpha=1.0) == g.norm_H1(1.0)
        np.testing.assert_array_equal(g(x=np.array([0.5])), g(np.array([0.5])))
        np.testing.assert_array_equal(g.product_matrix(order=2), g.product_matrix(2, -1))
        b = Basis1D(order=4)
        assert (b.start, b.end) == (-1.0, 1.0)
        np.testing.assert_array_equal(b.points1(), b.points1(num_points=-1))

    @pytest.mark.parametrize(
        "call",
        [
            pytest.param(lambda g: g.integral(a=0.0, b=1.0), id="integral"),
            pytest.param(lambda g: g.__add__(other=g), id="operator"),
            pytest.param(lambda g: RealConstant(xmin=0.0, xmax=1.0, c=2.0), id="real-constant"),
            pytest.param(lambda g: ComplexConstant(0.0, 1.0, c=2j), id="complex-constant"),
        ],
    )
    def test_positional_only(self, call):
        g = RealFunction(0.0, 1.0, np.array([1.0, 2.0]))
        with pytest.raises(TypeError):
            call(g)


class TestOperators:
    """Only the operators listed are defined; the arithmetic ones are tested
    with the arithmetic."""

    @pytest.fixture
    def g(self):
        return RealFunction(0.0, 1.0, np.array([1.0, 2.0]))

    @pytest.mark.parametrize(
        "expression",
        [
            pytest.param(lambda g: -g, id="negate"),
            pytest.param(lambda g: g / g, id="divide"),
            pytest.param(lambda g: g < g, id="order"),
        ],
    )
    def test_undefined_operators(self, g, expression):
        with pytest.raises(TypeError):
            expression(g)

    def test_equality_is_identity(self, g):
        twin = RealFunction(0.0, 1.0, np.array([1.0, 2.0]))
        assert g == g and g != twin
