"""quenlor.math: the library's correctly rounded functions from Python. Their correctness is
proven against MPFR by the C++ tests; here, that Python gets those very values, for numbers and
arrays alike, with the special values the C++ functions document."""

import math

import numpy as np
import pytest

import quenlor
from quenlor import math as qmath

FUNCTIONS = [
    (qmath.exp, math.exp),
    (qmath.log, math.log),
    (qmath.sin, math.sin),
    (qmath.cos, math.cos),
    (qmath.tanh, math.tanh),
]


def test_the_package_names_the_module():
    assert quenlor.math is qmath
    assert sorted(qmath.__all__) == ["cos", "exp", "log", "sin", "tanh"]


@pytest.mark.parametrize("ours, pythons", FUNCTIONS)
def test_near_the_c_library_and_arrays_agree_with_numbers(ours, pythons):
    rng = np.random.default_rng(5)
    xs = np.concatenate([rng.uniform(-20, 20, 2000), rng.uniform(1e-300, 700, 200)])
    if ours is qmath.log:
        xs = np.abs(xs) + 1e-300
    got = ours(xs)
    assert isinstance(got, np.ndarray) and got.shape == xs.shape and got.dtype == np.float64
    for x, y in zip(xs, got):
        one = ours(float(x))
        assert isinstance(one, float)
        assert np.float64(one).tobytes() == y.tobytes()
        # The C library is no oracle (glibc's tanh is two units off at -0.22792403046187104,
        # where ours is right); this only shows each name calls its own function.
        expected = pythons(float(x))
        assert abs(y - expected) <= 2 * math.ulp(expected), (x, y, expected)
    # Any shape, and ints taken as floats.
    grid = xs[:12].reshape(3, 2, 2)
    assert ours(grid).tobytes() == got[:12].tobytes()
    assert ours(2) == ours(2.0)


def test_special_values():
    inf, nan = math.inf, math.nan
    cases = [
        (qmath.exp, 0.0, 1.0), (qmath.exp, -inf, 0.0), (qmath.exp, 1000.0, inf),
        (qmath.log, 1.0, 0.0), (qmath.log, 0.0, -inf), (qmath.log, -0.0, -inf),
        (qmath.log, inf, inf), (qmath.sin, -0.0, -0.0), (qmath.cos, 0.0, 1.0),
        (qmath.tanh, -0.0, -0.0), (qmath.tanh, inf, 1.0), (qmath.tanh, -inf, -1.0),
    ]
    for f, x, expected in cases:
        got = f(x)
        assert got == expected and math.copysign(1, got) == math.copysign(1, expected), (f, x)
    for f, x in [(qmath.log, -1.0), (qmath.sin, inf), (qmath.cos, -inf), (qmath.exp, nan)]:
        assert math.isnan(f(x)), (f, x)


def test_huge_arguments_of_sin_and_cos_are_reduced_exactly():
    # sin(1e22) = -0.852200849767188801..., cos(1e22) = 0.523214785395138945...: a classic
    # case that a reduction with a short pi gets wrong in every digit.
    assert qmath.sin(1e22) == -0.8522008497671888
    assert qmath.cos(1e22) == 0.523214785395139

