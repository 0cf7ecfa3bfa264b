"""What the module refuses, and how it says so: values that are not finite, wrong types in a
record or a pickle, a state put into a live object, fitness answers that are not one number,
and the settings given as numbers."""

import math
import pickle
import re
import time

import numpy as np
import pytest

import quenlor


def population():
    return quenlor.Population(2, [2, 1], 6, 3)


def state_with(index, value):
    s = list(population().__getstate__())
    s[index] = value
    return tuple(s)


def unpickle(cls, state):
    obj = cls.__new__(cls)
    obj.__setstate__(state)
    return obj


NAN_GENES = np.zeros((6, 9))
NAN_GENES[4, 2] = math.nan


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: quenlor.breed(NAN_GENES, [1] * 6), "breed: gene 2 of member 4 is not a finite"),
        (
            lambda: quenlor.Network.from_weights(2, [2, 1], [0.0] * 8 + [math.inf]),
            "from_weights: weight 8 is not a finite",
        ),
        (
            lambda: unpickle(quenlor.Population, state_with(3, NAN_GENES)),
            "a pickled Population's gene 2 of member 4 is not a finite",
        ),
        (
            lambda: unpickle(
                quenlor.Population, state_with(9, [([0.0] * 8 + [math.nan], 1.0, 1, 0)])
            ),
            "a pickled Population: hall of fame entry 0's weight 8 is not a finite",
        ),
        (
            lambda: unpickle(quenlor.Network, (2, [2, 1], True, [math.nan] * 9, 0)),
            "from_weights: weight 0 is not a finite",
        ),
    ],
)
def test_genes_and_weights_that_are_not_finite_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


@pytest.mark.parametrize("cls", [quenlor.Population, quenlor.Network])
def test_setstate_on_a_live_object_is_refused_and_unpickling_still_works(cls):
    live = population() if cls is quenlor.Population else quenlor.Network(2, [2, 1])
    other = pickle.loads(pickle.dumps(live))
    before = pickle.dumps(live)
    with pytest.raises(TypeError, match=f"{cls.__name__}.__setstate__ is for unpickling"):
        live.__setstate__(other.__getstate__())
    assert pickle.dumps(live) == before


@pytest.mark.parametrize(
    "index, value, message",
    [
        (0, "2", "a pickled Population's input count must be an int, not str"),
        (1, [2, "x"], "a pickled Population's layers must be a list of ints, not list"),
        (6, 1.5, "a pickled Population's generation must be an int, not float"),
        (7, ["a"] * 6, "a pickled Population's scores must be a list of numbers or None"),
        (8, [(1, 2.0, "mean", 0, 0, 1, 0)], "record line 0's mean score must be a number, not str"),
        (8, [(1, 2.0)], "record line 0 holds 7 values"),
        (8, [None], "a pickled Population's record line 0 must be a tuple, not NoneType"),
        (9, [([0.0] * 9, 1.0, 1, None)], "hall of fame entry 0's member must be an int, not None"),
    ],
)
def test_wrong_types_in_a_pickle_are_named(index, value, message):
    with pytest.raises((TypeError, ValueError)) as raised:
        unpickle(quenlor.Population, state_with(index, value))
    assert message in str(raised.value)
    assert "Unable to cast" not in str(raised.value)


def evolved_state():
    p = population()
    quenlor.evolve(p, lambda net: float(net.weights[0]), generations=3, hall_of_fame=3,
                   operators="real", progress=False)
    return list(p.__getstate__())


@pytest.mark.parametrize(
    "damage, message",
    [
        (lambda s: s[8].reverse(), "record line 1's generation, 2, does not follow the line before, 3"),
        (lambda s: s[8].__setitem__(0, s[8][0][:6] + (math.nan,)), "record line 0: the seconds must"),
        (lambda s: s[9].__setitem__(0, s[9][0][:3] + (-1,)), "hall of fame entry 0's member must"),
        (lambda s: s[9].reverse(), "hall of fame entry 1 is out of order"),
        (lambda s: s.__setitem__(6, 2**63 - 1), "the generation must be from 0 to"),
        (lambda s: s.__setitem__(6, -1), "the generation must be from 0 to"),
        (lambda s: s.__setitem__(7, [1.0]), "the population holds 1 scores for"),
        (lambda s: s[9].__setitem__(0, (s[9][0][0][1:],) + s[9][0][1:]), "hall of fame entry 0 holds"),
    ],
)
def test_a_pickle_that_a_population_file_could_not_hold_is_refused(damage, message):
    # Each would have saved a file that load refuses.
    state = evolved_state()
    assert len(state[8]) == 3 and len(state[9]) == 3
    unpickle(quenlor.Population, tuple(state))
    damage(state)
    with pytest.raises(ValueError, match=re.escape("a pickled Population: " + message)):
        unpickle(quenlor.Population, tuple(state))


LINE = dict(generation=1, best=1.0, mean=0.5, spread=0.1, worst=0.0, evaluations=10, seconds=0.5)


@pytest.mark.parametrize(
    "key, value, message",
    [
        ("generation", "1", 'record line 0\'s "generation" must be an int, not str'),
        ("evaluations", None, 'record line 0\'s "evaluations" must be an int, not NoneType'),
        ("best", "high", 'record line 0\'s "best" must be a number, not str'),
    ],
)
@pytest.mark.parametrize("writer", [quenlor.save_record, quenlor.save_record_chart])
def test_wrong_types_in_a_record_are_named(tmp_path, writer, key, value, message):
    with pytest.raises(TypeError, match=message):
        writer([LINE, {**LINE, key: value}][1:], tmp_path / "out")
    # numpy's numbers are numbers.
    writer([{**LINE, "best": np.float32(2.0), "generation": np.int64(1)}], tmp_path / "out")


def test_from_weights_refuses_what_is_no_vector_in_one_short_line():
    ragged = [[0.5] * 110] * 10 + [[0.5] * 3]
    for weights, error in ((ragged, TypeError), ([[0.5] * 110] * 11, ValueError)):
        with pytest.raises(error) as raised:
            quenlor.Network.from_weights(10, [100, 10], weights)
        assert len(str(raised.value)) < 120 and "0.5, 0.5" not in str(raised.value)


@pytest.mark.parametrize(
    "answer, shown",
    [(None, "NoneType"), ("1.0", "str"), (np.zeros(10), r"an array of shape \(10,\)")],
)
def test_a_fitness_that_returns_no_number_is_named_with_the_member(answer, shown):
    def fitness(net):
        return answer if net.weights[0] == 7.0 else 1.0

    p = population()
    genes = p.genes
    genes[3, 0] = 7.0
    p.genes = genes
    message = f"the fitness function returned {shown} for member 3: it must return one number"
    with pytest.raises(TypeError, match=message):
        quenlor.evolve(p, fitness, generations=2, progress=False)


@pytest.mark.parametrize("setting", ["mutation_rate", "crossover_rate"])
def test_a_rate_of_minus_zero_is_refused_as_the_runner_refuses_it(setting):
    with pytest.raises(ValueError, match=f"^{setting}: '-0.0' is not a number from 0 to 1$"):
        quenlor.run(1, ticks=10, **{setting: -0.0})
    with pytest.raises(ValueError, match=f"^{setting}: '-0.0' is not a number from 0 to 1$"):
        quenlor.study(1, ticks=10, **{setting: -0.0})


@pytest.mark.parametrize("kind", [np.float16, np.float32, np.float64, np.longdouble])
def test_numpy_floats_are_taken_as_rates(kind):
    assert quenlor.run(1, ticks=200, mutation_rate=kind(0.25)) == quenlor.run(
        1, ticks=200, mutation_rate=float(kind(0.25))
    )
    rows = quenlor.study(1, ticks=200, vary={"crossover_rate": [kind(0.5), 0.25]})
    assert [r["crossover_rate"] for r in rows] == [0.5, 0.25]


def test_a_vary_list_far_beyond_the_grid_is_refused_at_once():
    values = [i / 200000 for i in range(160000)]
    started = time.monotonic()
    with pytest.raises(ValueError, match="^vary: the grid of 160000 values has more than 10000"):
        quenlor.study(1, vary={"mutation_rate": values})
    # Beyond the limit and with a repeat, the size is the refusal.
    with pytest.raises(ValueError, match="^vary: the grid of 2 x 20000 values"):
        quenlor.study(1, vary={"hidden": [1, 2], "mutation_rate": [0.5] * 20000})
    assert time.monotonic() - started < 2
    # Within it, the first repeat is named with the value it repeats.
    with pytest.raises(ValueError, match="^vary: mutation-rate: 0.25 is the same value as before$"):
        quenlor.study(1, vary={"mutation_rate": [i / 20000 for i in range(9000)] + [0.25, 0.75]})


def test_a_long_vary_list_on_the_command_line_is_refused_by_its_size(quenlor_run):
    import subprocess

    values = ",".join(["0.5"] * 30000)
    with pytest.raises(subprocess.CalledProcessError) as raised:
        quenlor_run("--study", 1, "--vary", "mutation-rate=" + values)
    assert "the grid of 30000 values has more than 10000 cells" in raised.value.stderr
