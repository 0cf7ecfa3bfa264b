/*
 * Registers five functions of one double on the Python module. Each goes through the same helper,
 * where pybind11's vectorize supplies the loop over elements, so the numerical work stays in the
 * library and no array handling is written here.
 */
#include "Bindings.h"

#include <Quenlor/Math.h>

#include <pybind11/numpy.h>

// The library's correctly rounded elementary functions, as quenlor.math gives them
// (python/quenlor/math.py): a number gives a float, an array an array of the same shape.
namespace QuenlorPython {

namespace {

// Function has to be a plain function from double to double: the wrapper is built from that
// signature, so numpy converts an int or an integer array to double before the call.
void Bind(py::module_& M, const char* Name, double (*Function)(double), const char* Doc) {
    // The argument is named x, so a script may also write exp(x=2.0).
    M.def(Name, py::vectorize(Function), py::arg("x"), Doc);
}

} // namespace

void BindMath(py::module_& M) {
    Bind(M, "exp", &Quenlor::Exp,
         "e**x correctly rounded to the nearest float (halves to even), the same bits on every "
         "machine; a number gives a float, an array an array. exp(-inf) is 0.0 and results "
         "beyond the largest float are inf.");
    Bind(M, "log", &Quenlor::Log,
         "The natural logarithm of x correctly rounded, the same bits on every machine. "
         "log(0.0) and log(-0.0) are -inf, and log of a number below 0 is nan (no exception).");
    Bind(M, "sin", &Quenlor::Sin,
         "The sine of x (radians) correctly rounded, the same bits on every machine, for every "
         "finite x however large; sin(-0.0) is -0.0 and sin(inf) is nan.");
    Bind(M, "cos", &Quenlor::Cos,
         "The cosine of x (radians) correctly rounded, the same bits on every machine, for every "
         "finite x however large; cos(inf) is nan.");
    Bind(M, "tanh", &Quenlor::Tanh,
         "The hyperbolic tangent of x correctly rounded, the same bits on every machine; "
         "tanh(-0.0) is -0.0 and tanh(inf) is 1.0.");
}

} // namespace QuenlorPython
