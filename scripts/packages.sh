# The Debian packages that building, testing and running need; sourced by deps.sh and
# check-deps.sh. Recommendations are never installed, so every package that a CMake
# configuration or a script finds must be named here or be a hard dependency of one that is.
build_packages=(
  cmake g++ make pkg-config git          # the tool chain; git lists the files to format-check
  libgtest-dev libgmock-dev libbenchmark-dev
  libmpfr-dev                            # the exact power's tests and tables (not the library)
  nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-charts-dev
  libqt6opengl6-dev                      # Qt6Charts' CMake package needs Qt6OpenGL's
  xvfb xauth fonts-liberation            # the window tests and the window without a display
  clang clang-format libclang-rt-14-dev  # the format check and the fuzz targets
  doxygen                                # the API reference
  help2man                               # the man pages, made from the programs' --help
  dpkg-dev lintian man-db                # the Debian packages: dpkg-shlibdeps, their check, man -w
  desktop-file-utils appstream           # checks of the desktop entry and the metainfo
  pybind11-dev python3-dev               # the Python module (python/)
  python3-numpy python3-pytest python3-matplotlib
  python3-mypy                           # stubtest: the stubs against the module
  python3-distributed                    # evolve(executor=...) on a real Dask cluster in the tests
  python3-venv python3-setuptools python3-wheel  # pip install . from a clone
  g++-aarch64-linux-gnu qemu-user googletest    # the cross build for aarch64 and the self-test, under qemu
)
