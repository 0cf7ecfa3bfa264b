"""Builds the quenlor package's compiled part with the project's own CMake build.

The version is the one in CMakeLists.txt's project(); the flags that the results depend on come
from the CMake targets, so the module computes as the C++ programs do.
"""

import os
import pathlib
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Quenlor\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DQUENLOR_BUILD_PYTHON=ON",
                "-DQUENLOR_BUILD_TESTS=OFF",
                "-DQUENLOR_BUILD_BENCH=OFF",
                "-DQUENLOR_BUILD_WINDOW=OFF",
                f"-DPython_EXECUTABLE={sys.executable}",
            ],
            check=True,
        )
        jobs = str(os.cpu_count() or 1)
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "_quenlor", "-j", jobs], check=True
        )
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
