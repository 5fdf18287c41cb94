"""Every function of the module shows its signature (help(), inspect, IDEs),
and it is the one that the type stubs declare: the names, their kinds
(positional-only, keyword-only) and the defaults. The C functions carry it
as a text signature in their docstrings, which nothing checks but this."""

import ast
import inspect
from pathlib import Path

import pytest

import kolvanelz

FUNCTIONS = [name for name in kolvanelz.__all__ if inspect.isbuiltin(getattr(kolvanelz, name))]


def stub_functions():
    """The stubs' functions by name: their parameters as inspect would list
    them (name, kind, default), from the .pyi installed beside the module."""
    tree = ast.parse((Path(kolvanelz.__file__).parent / "__init__.pyi").read_text())
    found = {}
    for node in tree.body:
        if not isinstance(node, ast.FunctionDef):
            continue
        args = node.args
        parameters = []
        positional = [(a, inspect.Parameter.POSITIONAL_ONLY) for a in args.posonlyargs]
        positional += [(a, inspect.Parameter.POSITIONAL_OR_KEYWORD) for a in args.args]
        defaults = [inspect.Parameter.empty] * (len(positional) - len(args.defaults)) + [
            ast.literal_eval(d) for d in args.defaults
        ]
        for (arg, kind), default in zip(positional, defaults):
            parameters.append((arg.arg, kind, default))
        for arg, default in zip(args.kwonlyargs, args.kw_defaults):
            value = inspect.Parameter.empty if default is None else ast.literal_eval(default)
            parameters.append((arg.arg, inspect.Parameter.KEYWORD_ONLY, value))
        found[node.name] = parameters
    return found


def test_the_module_has_functions():
    assert {"compress", "decompress", "scan"} <= set(FUNCTIONS)


@pytest.mark.parametrize("name", FUNCTIONS)
def test_the_signature_is_the_stubs(name):
    function = getattr(kolvanelz, name)
    signature = inspect.signature(function)  # ValueError when the docstring carries none
    shown = [(p.name, p.kind, p.default) for p in signature.parameters.values()]
    stubs = stub_functions()
    assert name in stubs, f"{name} is not in the type stubs"
    assert shown == stubs[name]
    # The docstring that help() shows starts with the text, not the signature's markers.
    assert function.__doc__ and not function.__doc__.startswith(("(", "--", "$"))
