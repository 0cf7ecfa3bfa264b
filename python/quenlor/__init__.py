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
    self_test,
    study,
)
from ._quenlor import __version__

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
    "__version__",
]
