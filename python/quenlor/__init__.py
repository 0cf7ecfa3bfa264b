"""Neuro-evolution with exact, reproducible results: the Python face of the C++ library.

Networks (:class:`Network`), their breeding (:func:`breed`), the evolution loop
(:class:`Population`, :func:`evolve`) with its record (:func:`save_record`,
:func:`save_record_chart`) and the colour game's runs without a window
(:func:`run`, :func:`study`). Every rule lives in C++; the same seed gives the same bits as
the C++ programs, and :func:`self_test` checks that this machine gives them too.
"""

from ._quenlor import (
    Error,
    GenerationReport,
    Crossover,
    Mutation,
    Network,
    Operators,
    Population,
    Preset,
    Random,
    Selection,
    Start,
    StopReason,
    StudyInterrupted,
    breed,
    evolve,
    run,
    save_record,
    save_record_chart,
    study,
)
from ._quenlor import __version__
from . import math
from ._quenlor import self_test as _self_test


def self_test(quiet=False):
    return _self_test(quiet)


# A function of this package, which pickle sends by name (as a cluster's client.run does to run
# it on every worker); the compiled one cannot be pickled. Its docstring is the compiled one's.
self_test.__doc__ = _self_test.__doc__

__all__ = [
    "Error",
    "GenerationReport",
    "Crossover",
    "Mutation",
    "Network",
    "Operators",
    "Population",
    "Preset",
    "Random",
    "Selection",
    "Start",
    "StopReason",
    "StudyInterrupted",
    "breed",
    "evolve",
    "run",
    "save_record",
    "save_record_chart",
    "self_test",
    "study",
    "math",
    "__version__",
]
