# Cross-building for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the tests run under
# qemu-aarch64 (qemu-user), which finds the ARM C and C++ libraries under the sysroot below.
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QUENLOR_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;${QUENLOR_AARCH64_SYSROOT})

# Libraries only from the ARM tree; the header-only packages (nlohmann-json, CLI11) are taken
# from the build machine's /usr, which holds no ARM libraries to link by mistake.
set(CMAKE_FIND_ROOT_PATH ${QUENLOR_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
