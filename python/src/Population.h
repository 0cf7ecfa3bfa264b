#pragma once

#include <Quenlor/Population.h>

#include <pybind11/pybind11.h>

#include <type_traits>

// A population holds vectors of move-only members, which std::is_copy_constructible cannot see:
// told here, pybind11 moves populations instead of trying to copy them. Every file that hands a
// population to pybind11 includes this header, so that all of them see the same answer.
namespace pybind11::detail {
template <> struct is_copy_constructible<Quenlor::TPopulation> : std::false_type {};
} // namespace pybind11::detail

namespace QuenlorPython {

// Marks P as evolved by this thread for its lifetime; made and ended with the GIL held. Another
// thread that uses P meanwhile gets RuntimeError, and this one may read P but not change it.
class TEvolvingMark {
  public:
    explicit TEvolvingMark(Quenlor::TPopulation& P);
    ~TEvolvingMark();
    TEvolvingMark(const TEvolvingMark&) = delete;
    TEvolvingMark& operator=(const TEvolvingMark&) = delete;

  private:
    const Quenlor::TPopulation* Population;
};

} // namespace QuenlorPython
