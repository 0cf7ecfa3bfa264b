"""Finds the C++ programs that the tests compare the module with.

QUENLOR_BUILD names the CMake build folder (default: build/dev of this clone); it holds
quenlor-run and quenlor-pyref (built with -DQUENLOR_BUILD_PYTHON=ON).
"""

import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("QUENLOR_BUILD", ROOT / "build" / "dev"))


def _program(name):
    path = BUILD / name
    if not path.exists():
        pytest.skip(f"{path} is not built (set QUENLOR_BUILD to the build folder)")
    return path


@pytest.fixture(scope="session")
def quenlor_run():
    """Runs quenlor-run with the arguments given and gives its standard output."""
    path = _program("quenlor-run")

    def call(*args):
        return subprocess.run(
            [str(path), *map(str, args)], check=True, capture_output=True, text=True
        ).stdout

    return call


@pytest.fixture(scope="session")
def reference():
    """Runs quenlor-pyref and gives its output as rows of floats read from C's %a."""
    path = _program("quenlor-pyref")

    def call(*args, stdin=""):
        out = subprocess.run(
            [str(path), *map(str, args)],
            input=stdin,
            check=True,
            capture_output=True,
            text=True,
        ).stdout
        return [line.split() for line in out.splitlines()]

    return call


def floats(words):
    return [float.fromhex(w) for w in words]
