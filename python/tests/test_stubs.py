"""The stubs against the module: each function's parameters as its docstring's signature line
gives them (pybind11 writes it first; inspect.signature cannot read these functions) against
the stub's: names, order, keyword-only or not, and defaults. stubtest checks the rest."""

import ast
import pathlib
import re

import pytest

import quenlor._quenlor as module

STUB = pathlib.Path(module.__file__).with_name("_quenlor.pyi")
NO_DEFAULT = object()


def _parameters(function):
    """(name, kind, default) per parameter of an ast function, without self."""
    a = function.args
    out = []
    positional = a.posonlyargs + a.args
    defaults = [NO_DEFAULT] * (len(positional) - len(a.defaults)) + list(a.defaults)
    for i, (arg, default) in enumerate(zip(positional, defaults)):
        kind = "positional-only" if i < len(a.posonlyargs) else "positional"
        out.append((arg.arg, kind, default))
    if a.vararg:
        out.append((a.vararg.arg, "*args", NO_DEFAULT))
    for arg, default in zip(a.kwonlyargs, a.kw_defaults):
        out.append((arg.arg, "keyword", NO_DEFAULT if default is None else default))
    if a.kwarg:
        out.append((a.kwarg.arg, "**kwargs", NO_DEFAULT))
    if out and out[0][0] == "self":
        out = out[1:]
    return out


def _value(node):
    """A default as a value; Ellipsis (the stub's "some default") as itself."""
    return NO_DEFAULT if node is NO_DEFAULT else ast.literal_eval(node)


def runtime_signatures(function, name):
    """The parameters of each signature line of a pybind11 function's docstring."""
    lines = [
        re.sub(r"^\d+\. ", "", line)
        for line in (function.__doc__ or "").splitlines()
        if re.match(rf"^(\d+\. )?{re.escape(name)}\(", line)
    ]
    assert lines, f"{name}: no signature line in its docstring"
    # Defaults that pybind11 shows as <... object at 0x...> are no Python text.
    return [
        _parameters(ast.parse(f"def {re.sub(r'<[^<>]*>', '...', line)}: pass").body[0])
        for line in lines
    ]


def stub_functions():
    """(qualified name, runtime object, its stub's overloads) for every function in the stub."""
    tree = ast.parse(STUB.read_text())
    found = {}

    def visit(body, owner, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                # Stub-only types (TypedDicts of results) have nothing to compare.
                if hasattr(owner, node.name):
                    visit(node.body, getattr(owner, node.name), prefix + node.name + ".")
            elif isinstance(node, ast.FunctionDef):
                decorators = {ast.unparse(d) for d in node.decorator_list}
                if "property" in decorators or any(d.endswith(".setter") for d in decorators):
                    continue
                key = prefix + node.name
                found.setdefault(key, (key, getattr(owner, node.name), node.name, []))[3].append(
                    node
                )

    visit(tree.body, module, "")
    return list(found.values())


def _compare(runtime, stub, overloaded):
    """The mismatches between one runtime signature and one stub signature."""
    problems = []
    stub_by_name = {name: (kind, default) for name, kind, default in stub}
    takes_kwargs = any(kind == "**kwargs" for _, kind, _ in runtime)
    order = []
    for i, (name, kind, default) in enumerate(runtime):
        if re.fullmatch(r"arg\d+", name):
            # pybind11's name for an unnamed argument: positional only, any name in the stub.
            if i >= len(stub) or stub[i][1] != "positional-only":
                problems.append(f"{name} is positional-only: the stub must say so")
            continue
        if name not in stub_by_name:
            if kind == "**kwargs" and any(
                k == "keyword" and n not in {r[0] for r in runtime} for n, k, _ in stub
            ):
                continue  # the stub names the keywords that **kwargs takes
            if not (overloaded and default is not NO_DEFAULT):
                problems.append(f"the stub has no {name}")
            continue
        order.append(name)
        stub_kind, stub_default = stub_by_name[name]
        if stub_kind != kind:
            problems.append(f"{name} is {kind}, the stub's {stub_kind}")
        if (default is NO_DEFAULT) != (stub_default is NO_DEFAULT):
            if not (overloaded and stub_default is NO_DEFAULT):
                problems.append(f"{name}: a default in one only")
        elif default is not NO_DEFAULT:
            wanted, given = _value(default), _value(stub_default)
            if given is not Ellipsis and given != wanted:
                problems.append(f"{name}: default {wanted!r}, the stub's {given!r}")
    runtime_names = {name for name, _, _ in runtime}
    stub_order = [name for name, _, _ in stub if name in order]
    if stub_order != order:
        problems.append(f"order {order}, the stub's {stub_order}")
    for name, kind, _ in stub:
        if name in runtime_names or kind == "positional-only":
            continue
        # A keyword the runtime's **kwargs takes, named in the stub for type checkers.
        if not (takes_kwargs and kind == "keyword"):
            problems.append(f"the stub's {name} is not in the module")
    return problems


FUNCTIONS = stub_functions()


def test_the_stub_names_functions_of_the_module():
    assert len(FUNCTIONS) > 20
    assert {"evolve", "Operators.__init__", "Network.evaluate"} <= {f[0] for f in FUNCTIONS}


@pytest.mark.parametrize("qualified,function,name,stubs", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_each_function_has_the_stub_parameters(qualified, function, name, stubs):
    runtimes = runtime_signatures(function, name)
    assert len(runtimes) == 1, f"{qualified}: overloaded in the module"
    overloaded = len(stubs) > 1
    for stub in stubs:
        problems = _compare(runtimes[0], _parameters(stub), overloaded)
        assert not problems, f"{qualified}: " + "; ".join(problems)
    if overloaded:
        covered = {name for stub in stubs for name, _, _ in _parameters(stub)}
        assert {n for n, _, _ in runtimes[0]} <= covered


def test_the_comparison_sees_each_kind_of_mismatch():
    # The comparison itself, on signatures that differ in one way each.
    def parse(text):
        return _parameters(ast.parse(f"def f({text}): pass").body[0])

    runtime = parse("a: int, b: int = 1, *, c: str = 'x', **kwargs")
    assert not _compare(runtime, parse("a, b=1, *, c='x', **kwargs"), False)
    assert not _compare(runtime, parse("a, b=..., *, c=..., d=..., **kwargs"), False)
    assert not _compare(runtime, parse("a, b=1, *, c='x', d=0"), False)
    assert _compare(runtime, parse("a, b=1, *, c='x'"), False)  # **kwargs missing
    for stub in (
        "a, b=2, *, c='x', **kwargs",  # another default
        "a, b, *, c='x', **kwargs",  # a default missing
        "a, *, b=1, c='x', **kwargs",  # keyword-only in the stub only
        "b=1, a=0, *, c='x', **kwargs",  # another order and default
        "a, b=1, **kwargs",  # a parameter missing
        "a, b=1, e=0, *, c='x', **kwargs",  # one the module does not have
    ):
        assert _compare(runtime, parse(stub), False), stub
