"""Random, Network and breed against the C++ library, bit for bit."""

import os
import re

import numpy as np
import pytest

import quenlor
from conftest import floats


def test_random_draws_are_the_library_sequence():
    source = quenlor.Random(12345)
    seed = 12345
    for n in (1, 2, 7, 1000, 2**31 - 1):
        seed = (seed * 134775813 + 1) % 2**32
        assert source.below(n) == (seed * n) >> 32
        seed = (seed * 134775813 + 1) % 2**32
        assert source.random() == seed / 2**32
    assert source.seed == seed
    source.seed = 5
    assert source.seed == 5
    # n < 1 still takes a draw and gives 0
    assert source.below(0) == 0 and source.seed != 5


SHAPES = [
    (4, [1, 12], True),  # the game's network
    (4, [3, 12], False),
    (2, [4, 1], True),
    (5, [6, 3, 2], False),
    (1, [1], True),
]


@pytest.mark.parametrize("inputs,layers,binary", SHAPES)
@pytest.mark.parametrize("seed", [0, 1, 4294967295])
def test_evaluate_matches_the_library(reference, inputs, layers, binary, seed):
    rows = np.random.default_rng(seed % 1000).normal(scale=3.0, size=(40, inputs))
    # whole numbers too, where a binary neuron's threshold is met exactly
    rows[:10] = np.round(rows[:10])
    text = "\n".join(" ".join(repr(float(x)) for x in row) for row in rows)
    out = reference("evaluate", seed, inputs, int(binary), *layers, stdin=text)
    net = quenlor.Network(inputs, layers, binary=binary, random=quenlor.Random(seed))
    assert net.weights.tolist() == floats(out[0])
    expected = np.array([floats(r) for r in out[1:]])
    many = net.evaluate_many(rows)
    assert many.shape == (len(rows), net.outputs)
    assert np.array_equal(many, expected)
    for row, want in zip(rows, expected):
        assert np.array_equal(net.evaluate(list(row)), want)


def test_network_refuses_what_the_library_cannot_take():
    net = quenlor.Network(4, [1, 12], random=quenlor.Random(1))
    for bad in ([1.0, 2.0, 3.0], np.zeros(5), np.zeros((1, 4))):
        with pytest.raises(ValueError, match="4 inputs"):
            net.evaluate(bad)
    with pytest.raises(ValueError, match="rows of 4 inputs"):
        net.evaluate_many(np.zeros((3, 5)))
    with pytest.raises(ValueError, match=f"{net.weight_count} weights"):
        net.weights = np.zeros(net.weight_count + 1)
    with pytest.raises(ValueError):
        quenlor.Network(-1, [2])
    with pytest.raises(ValueError):
        quenlor.Network(2, [])
    with pytest.raises(TypeError):
        net.fitness = 2**31
    with pytest.raises(TypeError):
        net.evaluate(["a", "b", "c", "d"])


SEED_TAKERS = {
    "Random": lambda seed: quenlor.Random(seed),
    "Random.seed": lambda seed: setattr(quenlor.Random(), "seed", seed),
    "Population": lambda seed: quenlor.Population(2, [1], 4, seed=seed),
}


@pytest.mark.parametrize("take", SEED_TAKERS.values(), ids=SEED_TAKERS.keys())
def test_seeds_out_of_range_name_the_range(take):
    for bad in (-1, 2**32, -(2**70), 2**70):
        message = f"seed: {bad} is not a whole number from 0 to 4294967295"
        with pytest.raises(ValueError, match=message):
            take(bad)
    for bad in (1.0, "1", True, None):
        with pytest.raises(TypeError, match="seed must be an int"):
            take(bad)
    # Both ends, and numpy's integers as Python's.
    for good in (0, 4294967295, np.uint32(4294967295), np.int64(7)):
        take(good)
    assert quenlor.Random(np.int64(7)).random() == quenlor.Random(7).random()
    assert quenlor.Random(4294967295).seed == 4294967295


def test_weights_fitness_and_files_round_trip(tmp_path):
    net = quenlor.Network(4, [2, 12], binary=False, random=quenlor.Random(3))
    weights = np.random.default_rng(1).normal(size=net.weight_count)
    net.weights = weights
    net.fitness = -7
    assert np.array_equal(net.weights, weights) and net.fitness == -7
    path = tmp_path / "n.txt"
    net.save(path)
    back = quenlor.Network.load(str(path))
    assert (back.inputs, back.layers, back.binary) == (4, [2, 12], False)
    assert np.array_equal(back.weights, weights)
    x = np.linspace(-1, 1, 4)
    assert np.array_equal(back.evaluate(x), net.evaluate(x))
    assert np.array_equal(net.copy().weights, weights)


def test_a_damaged_file_raises_quenlor_error_naming_it(tmp_path):
    path = tmp_path / "bad.txt"
    path.write_text("quenlor-network 1\ninputs two\n")
    with pytest.raises(quenlor.Error, match="bad.txt"):
        quenlor.Network.load(path)
    with pytest.raises(quenlor.Error, match="missing.txt"):
        quenlor.Network.load(tmp_path / "missing.txt")
    with pytest.raises(quenlor.Error):
        quenlor.Population.load(path)
    assert issubclass(quenlor.Error, Exception)


@pytest.mark.parametrize(
    "seed,members,genes,crossover,mutation",
    [
        (1, 20, 29, 0.7, 0.05),
        (77, 7, 3, 1.0, 0.5),
        (4000000000, 50, 1, 0.0, 0.0),
        (5, 2, 120, 0.3, 1.0),
    ],
)
def test_breed_matches_the_library(reference, seed, members, genes, crossover, mutation):
    rng = np.random.default_rng(seed % 100)
    parents = rng.random((members, genes))
    fitness = rng.integers(0, 13, size=members)
    fitness[0] = 0
    text = " ".join(map(str, fitness)) + "\n"
    text += "\n".join(" ".join(repr(float(g)) for g in row) for row in parents)
    out = reference("breed", seed, crossover, mutation, members, genes, stdin=text)
    source = quenlor.Random(seed)
    before = parents.copy()
    children = quenlor.breed(parents, fitness, crossover, mutation, random=source)
    assert np.array_equal(children, np.array([floats(r) for r in out]))
    assert np.array_equal(parents, before)


def test_breed_refuses_bad_scores_and_shapes():
    genes = np.zeros((3, 4))
    for bad in ([1, 2, 2.5], [1, 2, 2**31], [1, 2, float("nan")]):
        with pytest.raises(ValueError, match="member 2"):
            quenlor.breed(genes, bad)
    with pytest.raises(ValueError, match="one score per member"):
        quenlor.breed(genes, [1, 2])
    with pytest.raises(ValueError, match="2-D"):
        quenlor.breed(np.zeros(4), [1])
    # the rates as evolve takes them
    for kwargs, says in (
        ({"crossover_rate": 2}, "The crossover rate must be from 0 to 1, got 2"),
        ({"crossover_rate": -0.5}, "The crossover rate must be from 0 to 1, got -0.5"),
        ({"mutation_rate": float("nan")}, "The mutation rate must be from 0 to 1, got nan"),
    ):
        with pytest.raises(ValueError, match=re.escape(says)):
            quenlor.breed(genes, [1, 2, 3], **kwargs)
        with pytest.raises(ValueError, match=re.escape(says)):
            quenlor.evolve(quenlor.Population(2, [1], 3, 1), lambda net: 0.0, generations=1,
                           operators=quenlor.Operators(**kwargs))
        with pytest.raises(ValueError, match=re.escape(says)), pytest.warns(DeprecationWarning):
            quenlor.evolve(quenlor.Population(2, [1], 3, 1), lambda net: 0.0, generations=1,
                           **kwargs)


def test_paths_are_taken_as_open_takes_them(tmp_path):
    net = quenlor.Network(2, [1], random=quenlor.Random(1))
    victim = tmp_path / "victim"
    victim.write_text("kept")
    for call in (
        lambda: net.save(str(victim) + "\0.net"),
        lambda: quenlor.Population(2, [1], 2, 1).save(str(victim) + "\0.txt"),
        lambda: quenlor.Network.load(str(victim) + "\0junk"),
    ):
        with pytest.raises(ValueError, match="embedded null byte"):
            call()
    assert victim.read_text() == "kept"
    # a name that is not valid UTF-8, as os.listdir gives it, and the same name as bytes
    odd = str(tmp_path) + "/\udcff.net"
    net.save(odd)
    assert os.listdir(tmp_path).count("\udcff.net") == 1
    assert np.array_equal(quenlor.Network.load(os.fsencode(odd)).weights, net.weights)
    with pytest.raises(TypeError, match="str, bytes or os.PathLike"):
        net.save(5)


def test_bad_arguments_name_themselves():
    population = quenlor.Population(2, [4, 1], 4, 3)
    cases = [
        (lambda: quenlor.evolve(population, lambda g: "abc", vectorized=True),
         "one number per member \\(4\\), not str"),
        (lambda: quenlor.evolve(population, lambda n: 1, target="x"),
         "target must be a number or None, not str"),
        (lambda: quenlor.Network(2, [1], random=5), "random must be a quenlor.Random or None"),
        (lambda: quenlor.study(1, perfect_only="no"), "perfect_only must be a bool, not str"),
        (lambda: quenlor.run(1, perfect_only=1), "perfect_only must be a bool, not int"),
    ]
    for call, message in cases:
        with pytest.raises(TypeError, match=message):
            call()
    assert population.generation == 0


def test_starts_and_given_genes():
    # the rule: the weights building draws; the others replace them from the same source
    rule = quenlor.Population(5, [6, 1], 7, 123)
    assert set(np.unique(rule.genes)) <= {-1.0, 0.0}
    assert np.array_equal(rule.genes, quenlor.Population(5, [6, 1], 7, 123, start=None).genes)
    uniform = quenlor.Population(5, [6, 1], 7, 123, start=quenlor.Start.uniform(-1, 1))
    source = quenlor.Random(123)
    for _ in range(7):
        quenlor.Network(5, [6, 1], random=source)  # the rule's draws come first
    expected = [-1 + source.random() * 2 for _ in range(7 * 43)]
    assert np.array_equal(uniform.genes.ravel(), expected)
    gaussian = quenlor.Population(5, [6, 1], 7, 123, start=quenlor.Start.gaussian(0.5))
    assert gaussian.genes.std() > 0.3 and np.abs(gaussian.genes).max() <= 3
    net = quenlor.Network(2, [1], random=quenlor.Random(4), start=quenlor.Start.uniform(2, 3))
    assert ((net.weights >= 2) & (net.weights < 3)).all()
    assert repr(quenlor.Start.gaussian(0.5)) == "quenlor.Start.gaussian(0.5)"
    with pytest.raises(ValueError, match="uniform start"):
        quenlor.Start.uniform(1, 1)
    with pytest.raises(TypeError, match="start must be a quenlor.Start"):
        quenlor.Population(2, [1], 3, 1, start="uniform")

    given = np.arange(7 * 43, dtype=float).reshape(7, 43) / 100
    uniform.genes = given
    assert np.array_equal(uniform.genes, given)
    for bad, error in [(given[:6], ValueError), (np.full((7, 43), np.inf), ValueError)]:
        with pytest.raises(error):
            uniform.genes = bad
    assert np.array_equal(uniform.genes, given)
