from collections.abc import Callable, Iterable, Mapping, Sequence
from concurrent.futures import Executor
from os import PathLike
from enum import Enum
from typing import Any, Literal, TypedDict, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Path = str | PathLike[str]
_Vector = Sequence[float] | npt.NDArray[np.float64]
_Matrix = Sequence[Sequence[float]] | npt.NDArray[np.float64]

class Error(Exception):
    """A file that cannot be read or written: the message names the file and the problem."""

class StudyInterrupted(KeyboardInterrupt):
    """Ctrl-C during study: rows holds the runs of the seeds finished in every cell, seed_from
    to next_seed - 1, as a study of just those seeds would give them."""

    rows: list[dict[str, Any]]
    next_seed: int

class Random:
    def __init__(self, seed: int = 0) -> None: ...
    seed: int
    def random(self) -> float: ...
    def below(self, n: int) -> int: ...

class Start:
    @staticmethod
    def rule() -> Start: ...
    @staticmethod
    def uniform(low: float = -1.0, high: float = 1.0) -> Start: ...
    @staticmethod
    def gaussian(deviation: float = 1.0) -> Start: ...

class Network:
    def __init__(
        self,
        inputs: int,
        layers: Sequence[int],
        binary: bool = True,
        random: Random | None = None,
        start: Start | None = None,
    ) -> None: ...
    @property
    def inputs(self) -> int: ...
    @property
    def outputs(self) -> int: ...
    @property
    def layers(self) -> list[int]: ...
    @property
    def binary(self) -> bool: ...
    @property
    def weight_count(self) -> int: ...
    @property
    def weights(self) -> npt.NDArray[np.float64]: ...
    @weights.setter
    def weights(self, value: _Vector) -> None: ...
    fitness: int
    def evaluate(self, x: _Vector) -> npt.NDArray[np.float64]: ...
    def evaluate_many(self, x: _Matrix) -> npt.NDArray[np.float64]: ...
    def copy(self) -> Network: ...
    def __copy__(self) -> Network: ...
    def __deepcopy__(self, memo: object) -> Network: ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...], /) -> None: ...
    @staticmethod
    def from_weights(
        inputs: int, layers: Sequence[int], weights: _Vector, binary: bool = True
    ) -> Network: ...
    def save(self, path: _Path) -> None: ...
    @staticmethod
    def load(path: _Path) -> Network: ...

def breed(
    genes: _Matrix,
    fitness: Sequence[int] | npt.NDArray[Any],
    crossover_rate: float = 0.7,
    mutation_rate: float = 0.05,
    random: Random | None = None,
) -> npt.NDArray[np.float64]: ...

class GenerationReport:
    @property
    def generation(self) -> int: ...
    @property
    def best_score(self) -> float: ...
    @property
    def best_member(self) -> int: ...
    @property
    def mean_score(self) -> float: ...
    @property
    def scores(self) -> npt.NDArray[np.float64]: ...

class _RecordLine(TypedDict):
    generation: int
    best: float
    mean: float
    spread: float
    worst: float
    evaluations: int
    seconds: float

class _FameEntry(TypedDict):
    score: float
    generation: int
    member: int
    genes: npt.NDArray[np.float64]

class Population:
    def __init__(
        self,
        inputs: int,
        layers: Sequence[int],
        size: int,
        seed: int,
        binary: bool = True,
        start: Start | None = None,
    ) -> None: ...
    @property
    def size(self) -> int: ...
    @property
    def gene_count(self) -> int: ...
    @property
    def layers(self) -> list[int]: ...
    @property
    def inputs(self) -> int: ...
    @property
    def binary(self) -> bool: ...
    @property
    def generation(self) -> int: ...
    @property
    def seed(self) -> int: ...
    @property
    def genes(self) -> npt.NDArray[np.float64]: ...
    @genes.setter
    def genes(self, value: _Matrix) -> None: ...
    @property
    def fitness(self) -> list[int]: ...
    @property
    def scores(self) -> npt.NDArray[np.float64] | None: ...
    @property
    def record(self) -> list[_RecordLine]: ...
    @property
    def hall_of_fame(self) -> list[_FameEntry]: ...
    def network(self, member: int) -> Network: ...
    def __copy__(self) -> Population: ...
    def __deepcopy__(self, memo: object) -> Population: ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...], /) -> None: ...
    def save(self, path: _Path) -> None: ...
    @staticmethod
    def load(path: _Path) -> Population: ...

class Selection(str, Enum):
    ROULETTE = "roulette"
    TOURNAMENT = "tournament"

class Crossover(str, Enum):
    ONE_POINT = "one_point"
    UNIFORM = "uniform"

class Mutation(str, Enum):
    REPLACE = "replace"
    REPLACE_RANGE = "replace_range"
    ADD_UNIFORM = "add_uniform"
    ADD_GAUSSIAN = "add_gaussian"

class Preset(str, Enum):
    GAME = "game"
    REAL = "real"

class StopReason(str, Enum):
    TARGET = "target"
    CALLBACK = "callback"
    GENERATIONS = "generations"
    EVALUATIONS = "evaluations"

_Selection = Selection | Literal["roulette", "tournament"]
_Crossover = Crossover | Literal["one_point", "uniform"]
_Mutation = Mutation | Literal["replace", "replace_range", "add_uniform", "add_gaussian"]
_Preset = Preset | Literal["game", "real"]

class Operators:
    def __init__(
        self,
        preset: _Preset | Operators = "game",
        *,
        selection: _Selection | None = None,
        tournament_size: int | None = None,
        elitism: int | None = None,
        crossover: _Crossover | None = None,
        crossover_rate: float | None = None,
        mutation: _Mutation | None = None,
        mutation_rate: float | None = None,
        mutation_low: float | None = None,
        mutation_high: float | None = None,
        mutation_step: float | None = None,
    ) -> None: ...
    @staticmethod
    def game() -> Operators: ...
    @staticmethod
    def real() -> Operators: ...
    @property
    def selection(self) -> Selection: ...
    @selection.setter
    def selection(self, value: _Selection) -> None: ...
    tournament_size: int
    elitism: int
    @property
    def crossover(self) -> Crossover: ...
    @crossover.setter
    def crossover(self, value: _Crossover) -> None: ...
    crossover_rate: float
    @property
    def mutation(self) -> Mutation: ...
    @mutation.setter
    def mutation(self, value: _Mutation) -> None: ...
    mutation_rate: float
    mutation_low: float
    mutation_high: float
    mutation_step: float
    def __eq__(self, other: object) -> bool: ...

class _EvolutionResult(TypedDict):
    stop: StopReason
    generation: int
    best_score: float
    best_member: int
    mean_score: float
    evaluations: int

@overload
def evolve(
    population: Population,
    fitness: Callable[[Network], float],
    *,
    vectorized: Literal[False] = False,
    generations: int = 1000,
    target: float | None = None,
    threads: int | None = None,
    callback: Callable[[GenerationReport], bool | None] | None = None,
    operators: Operators | _Preset = "game",
    hall_of_fame: int = 0,
    progress: bool = True,
    max_evaluations: int | None = None,
    executor: Executor | None = None,
    **kwargs: Any,
) -> _EvolutionResult: ...
@overload
def evolve(
    population: Population,
    fitness: Callable[[npt.NDArray[np.float64]], _Vector],
    *,
    vectorized: Literal[True],
    generations: int = 1000,
    target: float | None = None,
    threads: int | None = None,
    callback: Callable[[GenerationReport], bool | None] | None = None,
    operators: Operators | _Preset = "game",
    hall_of_fame: int = 0,
    progress: bool = True,
    max_evaluations: int | None = None,
    **kwargs: Any,
) -> _EvolutionResult: ...

def save_record(record: Iterable[Mapping[str, float | int]], path: _Path) -> None: ...
def save_record_chart(record: Iterable[Mapping[str, float | int]], path: _Path) -> None: ...
def _check_output_path(path: _Path) -> None: ...
def _same_output_file(a: _Path, b: _Path) -> bool: ...

class _RunSummary(TypedDict):
    seed: int
    ticks: int
    generations: int
    total: int
    stop: str | None

def run(
    seed: int,
    ticks: int = 1000000,
    colors: Sequence[str] = ("Red", "Red", "Red", "Red"),
    randomize_every: int = 0,
    perfect_only: bool = False,
    population: int = 20,
    hidden: int = 1,
    crossover_rate: float = 0.7,
    mutation_rate: float = 0.05,
) -> _RunSummary: ...
def self_test(quiet: bool = False) -> bool: ...
def _self_test_with_fault(quiet: bool, family: str) -> bool: ...
def study(
    runs: int,
    seed_from: int = 1,
    jobs: int | None = None,
    vary: Mapping[str, Sequence[float | int | str]] | None = None,
    progress: Callable[[int, int], object] | None = None,
    *,
    ticks: int = ...,
    colors: Sequence[str] = ...,
    randomize_every: int = ...,
    perfect_only: bool = ...,
    population: int = ...,
    hidden: int = ...,
    crossover_rate: float = ...,
    mutation_rate: float = ...,
) -> list[dict[str, Any]]: ...

# The elementary functions of quenlor.math: a number gives a float, an array an array.
@overload
def exp(x: float) -> float: ...
@overload
def exp(x: npt.ArrayLike) -> Any: ...
@overload
def log(x: float) -> float: ...
@overload
def log(x: npt.ArrayLike) -> Any: ...
@overload
def sin(x: float) -> float: ...
@overload
def sin(x: npt.ArrayLike) -> Any: ...
@overload
def cos(x: float) -> float: ...
@overload
def cos(x: npt.ArrayLike) -> Any: ...
@overload
def tanh(x: float) -> float: ...
@overload
def tanh(x: npt.ArrayLike) -> Any: ...
