"""Builds the quenlor package's compiled part with the project's own CMake build.

The version is the one in CMakeLists.txt's project(); the flags that the results depend on come
from the CMake targets, so the module computes as the C++ programs do.
"""

import os
import pathlib
import re
import subprocess
import sys
import time

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Quenlor\s+VERSION\s+([0-9.]+)", text).group(1)


def tell(text, first=False):
    """Shows a line on the terminal even when pip keeps the build's output to itself (it shows
    that only with -v, or when the build fails), and in the build's output in any case."""
    print(text, flush=True)
    if sys.stdout.isatty():
        return
    try:
        with open("/dev/tty", "w") as terminal:
            # pip's spinner ends its line: the first line starts a new one, the others write
            # over the spinner that the line before left.
            terminal.write(("\n" if first else "\r") + text + "\n")
    except OSError:
        pass  # no terminal (a CI job, a pipe): the build's output has the line


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        jobs = str(os.cpu_count() or 1)
        tell(
            f"quenlor: building the C++ module with CMake in {build} on {jobs} cores; the first"
            " time takes a few minutes (2 to 3 on 2 cores); pip install -v shows each step",
            first=True,
        )
        # The module needs the library, the game and the headless runs: not the programs (whose
        # command line needs CLI11), the window, the tests or the benchmarks.
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DQUENLOR_BUILD_PROGRAMS=OFF",
                "-DQUENLOR_BUILD_PYTHON=ON",
                f"-DPython_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        command = ["cmake", "--build", str(build), "--target", "_quenlor", "-j", jobs]
        start, shown = time.monotonic(), 0
        with subprocess.Popen(
            command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
        ) as cmake:
            for line in cmake.stdout:
                print(line, end="", flush=True)
                # CMake's own progress, "[ 45%] Building CXX object ...", every fifth of the way.
                done = re.match(r"\[\s*(\d+)%\]", line)
                if done and int(done.group(1)) >= shown + 20:
                    shown = int(done.group(1)) // 20 * 20
                    tell(f"quenlor: {shown}% built after {time.monotonic() - start:.0f} s")
        if cmake.returncode != 0:
            raise subprocess.CalledProcessError(cmake.returncode, command)
        tell(f"quenlor: the module was built in {time.monotonic() - start:.0f} s")
        built = next((build / "python" / "quenlor").glob("_quenlor*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=project_version(),
    packages=["quenlor"],
    package_dir={"": "python"},
    package_data={"quenlor": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("quenlor._quenlor", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
