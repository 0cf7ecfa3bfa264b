# The Debian packages, made by CPack from the install components (cpack -G DEB in a build folder,
# or scripts/package.sh): quenlor (the programs) and libquenlor-dev (the library).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quenlor authors")
set(CPACK_PACKAGE_CONTACT "${QUENLOR_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# Binaries without their debugging symbols; the symbols stay in the build folder.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QUENLOR_COMPONENTS})
# quenlor_0.3.0_amd64.deb: no Debian revision, as the packages are made by the project itself.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library's sums are formed in the x87 unit's 80-bit format: x86 only.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENLOR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quenlor)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
# Depends from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "neuro-evolution test window and headless runner
Quenlor breeds feed-forward neural networks with a genetic algorithm. In the
test window quenlor-test, a population of networks evolves until one guesses
the four colours that the user picked. quenlor-run runs the same evolution
without a window: traces that can be verified later, checkpoints, replays of
recorded window sessions, and studies across many seeds and settings.
.
The same seed always gives the same run, bit for bit.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquenlor-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "neuro-evolution library for C++20 (development files)
Quenlor offers feed-forward neural networks whose weights flatten into
chromosomes, and a genetic algorithm that breeds a population of chromosomes
by their scores. Results are exact: the same seed gives the same numbers, bit
for bit, on every build.
.
This package holds the headers, the static library, the CMake package
(find_package(Quenlor)) and quenlor.pc for pkg-config.")

include(CPack)
