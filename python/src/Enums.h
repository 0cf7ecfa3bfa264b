#pragma once

#include <pybind11/pybind11.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace QuenlorPython {

namespace py = pybind11;

// A C++ enumeration as a Python enum of strings (class Selection(str, Enum)): each member's
// value is the word that scripts have always passed, so "tournament" and
// Selection.TOURNAMENT are the same argument and a result member compares equal to its word.
// The table pairs each C++ value with its word once; both directions go through it.
template <class T> class TPyEnum {
  public:
    // Adds the class Name to M: a member per entry, named as its word in capitals.
    TPyEnum(py::module_& M, const char* Name, const char* Doc,
            std::vector<std::pair<T, const char*>> Table)
        : Entries(std::move(Table)) {
        py::list Members;
        for (const auto& [Value, Word] : Entries) {
            std::string Upper = Word;
            for (char& C : Upper)
                C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
            Members.append(py::make_tuple(Upper, Word));
            Known += (Known.empty() ? "" : ", ") + std::string(Word);
        }
        const py::module_ Enum = py::module_::import("enum");
        const py::object Str = py::module_::import("builtins").attr("str");
        py::object C = Enum.attr("Enum")(Name, Members, py::arg("module") = M.attr("__name__"),
                                         py::arg("qualname") = Name, py::arg("type") = Str);
        C.attr("__doc__") = Doc;
        // Printed and formatted as the word itself, as the strings were before.
        C.attr("__str__") = Str.attr("__str__");
        C.attr("__format__") = Str.attr("__format__");
        M.attr(Name) = C;
        // Kept for the life of the process: the module holds the class too.
        Class = C.release();
    }

    // The member of Value.
    py::object ToPython(T Value) const {
        for (const auto& [Entry, Word] : Entries)
            if (Entry == Value)
                return Class(Word);
        throw std::logic_error("an enumeration value without a Python member");
    }

    // The C++ value of a member or of its word; ValueError naming Argument and the words.
    T FromPython(const py::handle& Given, const std::string& Argument) const {
        py::object Member;
        try {
            Member = Class(Given);
        } catch (const py::error_already_set& E) {
            if (!E.matches(PyExc_ValueError))
                throw;
            throw py::value_error(Argument + ": '" + std::string(py::str(Given)) +
                                  "' is not one of " + Known);
        }
        for (const auto& [Value, Word] : Entries)
            if (Member.is(Class(Word)))
                return Value;
        throw std::logic_error("a Python member without an enumeration value");
    }

  private:
    std::vector<std::pair<T, const char*>> Entries;
    std::string Known;
    py::handle Class;
};

} // namespace QuenlorPython
