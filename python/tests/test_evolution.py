"""The evolution loop with Python fitness callables against the C++ loop."""

import os
import pathlib
import pickle
import re
import signal
import subprocess
import sys
import warnings

import numpy as np
import pytest

import quenlor
from conftest import floats

CASES = [((0, 0), 0), ((0, 1), 1), ((1, 0), 1), ((1, 1), 0)]


def xor_score(net):
    return sum(net.evaluate(x)[0] == y for x, y in CASES)


def xor_scores(genes):
    # the vectorised form: the same score from each member's genes
    net = quenlor.Network(2, [4, 1], random=quenlor.Random(0))
    scores = []
    for row in genes:
        net.weights = row
        scores.append(xor_score(net))
    return np.array(scores, dtype=float)


OPERATORS = [
    ("roulette", 0, "replace", {}),
    (
        "tournament",
        2,
        "add_gaussian",
        {"selection": "tournament", "elitism": 2, "mutation": "add_gaussian"},
    ),
]


@pytest.mark.parametrize("selection,elitism,mutation,options", OPERATORS)
@pytest.mark.parametrize("seed", [1, 99])
def test_loop_matches_the_cpp_loop(reference, seed, selection, elitism, mutation, options):
    out = reference("evolve", seed, 30, 40, selection, elitism, mutation)
    stop_line = next(i for i, row in enumerate(out) if row[0] == "stop")
    expected_reports = [(int(r[0]), *floats(r[1:])) for r in out[:stop_line]]
    expected_stop = ["target", "callback", "generations"][int(out[stop_line][1])]
    expected_genes = np.array([floats(r) for r in out[stop_line + 1 :]])

    grouped = {"operators": quenlor.Operators(**options)}
    ways = [
        (xor_score, grouped, None),
        # threads= changes nothing, and says so until 1.0
        (xor_score, {"threads": 2, **grouped}, DeprecationWarning),
        (xor_scores, {"vectorized": True, **grouped}, None),
        # the single operators' keywords of earlier versions, while they last
        (xor_score, options, DeprecationWarning if options else None),
    ]
    for fitness, extra, warning in ways:
        population = quenlor.Population(2, [4, 1], 30, seed)
        reports = []

        def seen(report):
            reports.append((report.generation, report.best_score, report.mean_score))
            assert len(report.scores) == 30 and report.scores.max() == report.best_score

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = quenlor.evolve(
                population, fitness, generations=40, target=4, callback=seen, **extra
            )
        assert [w.category for w in caught] == ([warning] if warning else [])
        assert reports == expected_reports
        assert result["stop"] == expected_stop
        assert result["generation"] == expected_reports[-1][0]
        assert np.array_equal(population.genes, expected_genes)


XOR_EXAMPLE = pathlib.Path(__file__).resolve().parents[1] / "examples" / "xor.py"

# Each runs in a fresh interpreter that has imported nothing but quenlor: the first numpy call
# then came from a worker thread (or a Python thread) while another thread waited for the GIL.
FRESH_SCRIPTS = {
    "xor example on two threads": XOR_EXAMPLE.read_text().replace(
        "target=4)", "target=4, threads=2)"
    ),
    "python threads evaluating first": """
import threading, quenlor
net = quenlor.Network(2, [3, 1], random=quenlor.Random(1))
def work():
    for _ in range(200):
        net.evaluate([0, 1])
threads = [threading.Thread(target=work) for _ in range(4)]
for t in threads: t.start()
for t in threads: t.join()
print("done")
""",
}


@pytest.mark.parametrize("name", sorted(FRESH_SCRIPTS))
def test_fresh_interpreters_never_hang(name):
    script = FRESH_SCRIPTS[name]
    assert "threads=2" in script or "threading" in script
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    for attempt in range(8):
        try:
            done = subprocess.run(
                [sys.executable, "-c", script],
                capture_output=True,
                text=True,
                timeout=60,
                env=env,
            )
        except subprocess.TimeoutExpired:
            pytest.fail(f"{name}: attempt {attempt + 1} still ran after 60 s")
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip(), done.stderr


def test_threads_warns_changes_nothing_and_ctrl_c_still_stops_at_once():
    def run(fitness, **options):
        population = quenlor.Population(2, [4, 1], 30, 4)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            quenlor.evolve(population, fitness, generations=5, target=5, **options)
        said = [str(w.message) for w in caught if w.category is DeprecationWarning]
        return population.genes, said

    for fitness, options in ((xor_score, {}), (xor_scores, {"vectorized": True})):
        plain, none = run(fitness, **options)
        assert none == [] and run(fitness, threads=None, **options)[1] == []
        for threads in (1, 4):
            genes, said = run(fitness, threads=threads, **options)
            assert np.array_equal(genes, plain), (fitness.__name__, threads)
            assert len(said) == 1 and all(
                word in said[0] for word in ("threads=", "1.0", "vectorized=True", "executor=")
            )

    # Workers scoring the members would go on past the member that saw Ctrl-C.
    calls = []

    def interrupted(net):
        calls.append(1)
        if len(calls) == 30 + 3:  # early in the second generation
            signal.raise_signal(signal.SIGINT)
        return xor_score(net)

    many = quenlor.Population(2, [4, 1], 30, 4)
    with pytest.raises(KeyboardInterrupt), pytest.warns(DeprecationWarning):
        quenlor.evolve(many, interrupted, generations=5, target=5, threads=4)
    assert len(calls) == 30 + 3 and many.generation == 1

    # Still checked as before, and an error for warnings stops the call before anything runs.
    before = many.genes
    for threads, error, says in (
        (0, ValueError, "at least 1"),
        ("4", TypeError, "threads must be an int, not str"),
    ):
        with pytest.raises(error, match=says), pytest.warns(DeprecationWarning):
            quenlor.evolve(many, interrupted, threads=threads)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            quenlor.evolve(many, interrupted, threads=4)
    assert len(calls) == 30 + 3 and many.generation == 1 and np.array_equal(many.genes, before)


def test_generations_stop_at_the_largest_count(tmp_path):
    population = quenlor.Population(2, [4, 1], 4, 3)
    path = tmp_path / "p.txt"
    population.save(path)
    text = path.read_text()
    assert "\ngeneration 0\n" in text
    path.write_text(text.replace("\ngeneration 0\n", f"\ngeneration {2**63 - 1}\n"))
    with pytest.raises(quenlor.Error, match="generation"):
        quenlor.Population.load(path)
    path.write_text(text.replace("\ngeneration 0\n", f"\ngeneration {2**63 - 3}\n"))
    near = quenlor.Population.load(path)
    with pytest.raises(ValueError, match="largest generation"):
        quenlor.evolve(near, xor_score, generations=3)
    assert near.generation == 2**63 - 3
    result = quenlor.evolve(near, xor_score, generations=2)
    assert result["generation"] == 2**63 - 1 and near.generation == 2**63 - 2


def test_callback_stops_and_a_later_call_goes_on_as_one_run(tmp_path):
    whole = quenlor.Population(2, [4, 1], 20, 5)
    quenlor.evolve(whole, xor_score, generations=6, target=5)
    split = quenlor.Population(2, [4, 1], 20, 5)
    result = quenlor.evolve(split, xor_score, generations=6, callback=lambda r: r.generation < 2)
    assert result["stop"] == "callback" and result["generation"] == 2
    split.save(tmp_path / "p.txt")
    loaded = quenlor.Population.load(tmp_path / "p.txt")
    # generation 2 is bred from its saved scores, then 3 to 6 are evaluated
    quenlor.evolve(loaded, xor_score, generations=4, target=5)
    assert np.array_equal(loaded.genes, whole.genes)


def test_ctrl_c_raises_and_keeps_the_last_whole_generation():
    whole = quenlor.Population(2, [4, 1], 20, 8)
    quenlor.evolve(whole, xor_score, generations=5, target=5)

    calls = []

    def interrupted(net):
        calls.append(1)
        if len(calls) == 20 * 2 + 7:  # during the third generation
            signal.raise_signal(signal.SIGINT)
        return xor_score(net)

    population = quenlor.Population(2, [4, 1], 20, 8)
    with pytest.raises(KeyboardInterrupt):
        quenlor.evolve(population, interrupted, generations=5, target=5)
    assert population.generation == 2
    quenlor.evolve(population, xor_score, generations=3, target=5)
    assert np.array_equal(population.genes, whole.genes)


def test_errors_of_the_callable_and_of_the_settings():
    population = quenlor.Population(2, [4, 1], 10, 3)
    before = population.genes

    def fails(net):
        raise LookupError("from the script")

    with pytest.raises(LookupError, match="from the script"):
        quenlor.evolve(population, fails)
    with pytest.raises(ValueError, match="member"):
        quenlor.evolve(population, lambda net: 0.5)  # the roulette needs whole scores
    with pytest.raises(ValueError, match="member"):
        quenlor.evolve(population, lambda net: 2**40)
    with pytest.raises(TypeError):
        quenlor.evolve(population, lambda net: "high")
    with pytest.raises(ValueError, match="one score per member"):
        quenlor.evolve(population, lambda genes: [1, 2], vectorized=True)
    with pytest.raises(ValueError, match="selection"), pytest.warns(DeprecationWarning):
        quenlor.evolve(population, xor_score, selection="best")
    with pytest.raises(ValueError), pytest.warns(DeprecationWarning):
        quenlor.evolve(population, xor_score, elitism=10)
    with pytest.raises(ValueError, match="Elitism"):
        quenlor.evolve(population, xor_score, operators=quenlor.Operators(elitism=10))
    with pytest.raises(ValueError), pytest.warns(DeprecationWarning):
        quenlor.evolve(population, xor_score, threads=0)
    assert np.array_equal(population.genes, before) and population.generation == 0


def test_a_network_kept_past_its_call_raises_instead_of_dangling():
    kept = []
    population = quenlor.Population(2, [4, 1], 4, 3)
    quenlor.evolve(population, lambda net: kept.append(net) or 1, generations=1)
    with pytest.raises(RuntimeError, match="lent"):
        kept[0].evaluate([0, 1])
    assert population.network(0).evaluate([0, 1]).shape == (1,)


TOURNAMENT = quenlor.Operators(selection="tournament")


def test_a_hundred_and_a_hundred_more_are_two_hundred(tmp_path):
    calls = []

    def counting(net):
        # a score that a second scoring of the same generation would change
        calls.append(1)
        return xor_score(net) + len(calls) % 2

    whole = quenlor.Population(2, [4, 1], 20, 11)
    quenlor.evolve(whole, counting, generations=200, operators=TOURNAMENT)
    whole_calls = len(calls)
    calls.clear()
    split = quenlor.Population(2, [4, 1], 20, 11)
    quenlor.evolve(split, counting, generations=100, operators=TOURNAMENT)
    assert split.scores is not None and len(split.scores) == 20
    split.save(tmp_path / "p.txt")
    loaded = quenlor.Population.load(tmp_path / "p.txt")
    assert np.array_equal(loaded.scores, split.scores)
    result = quenlor.evolve(loaded, counting, generations=100, operators=TOURNAMENT)
    assert result["generation"] == 200 and len(calls) == whole_calls
    assert np.array_equal(loaded.genes, whole.genes) and loaded.seed == whole.seed
    assert np.array_equal(loaded.scores, whole.scores)
    best = loaded.network(result["best_member"])
    assert best.evaluate([0, 1]).shape == (1,)


def test_named_operators_and_each_one_in_their_place():
    def accuracy(net):
        return xor_score(net) / 4  # a fraction: the game's roulette refuses it

    explicit = dict(
        selection="tournament",
        tournament_size=3,
        elitism=2,
        crossover="one_point",
        crossover_rate=0.7,
        mutation="add_gaussian",
        mutation_rate=0.2,
        mutation_step=0.5,
    )
    runs = []
    for options, warning in (
        ({"operators": "real"}, None),
        (explicit, DeprecationWarning),
        ({"operators": "real", "elitism": 0}, DeprecationWarning),
        ({"operators": quenlor.Operators.real()}, None),
        ({"operators": quenlor.Preset.REAL}, None),
        ({"operators": quenlor.Operators(**explicit)}, None),
        ({"operators": quenlor.Operators("real", elitism=0)}, None),
    ):
        population = quenlor.Population(2, [4, 1], 20, 5, start=quenlor.Start.uniform(-1, 1))
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            quenlor.evolve(population, accuracy, generations=15, **options)
        assert [w.category for w in caught] == ([warning] if warning else [])
        runs.append(population.genes)
    assert np.array_equal(runs[0], runs[1]) and not np.array_equal(runs[0], runs[2])
    for same in runs[3:6]:
        assert np.array_equal(runs[0], same)
    assert np.array_equal(runs[2], runs[6])
    population = quenlor.Population(2, [4, 1], 20, 5)
    with pytest.raises(ValueError, match="choose the tournament"):
        quenlor.evolve(population, accuracy, generations=2)
    with pytest.raises(ValueError, match="operators: 'best' is not one of game, real"):
        quenlor.evolve(population, accuracy, operators="best")


def test_enumerations_are_their_words():
    assert quenlor.Selection.TOURNAMENT == "tournament"
    assert quenlor.Selection("tournament") is quenlor.Selection.TOURNAMENT
    assert [m.value for m in quenlor.Mutation] == [
        "replace", "replace_range", "add_uniform", "add_gaussian"
    ]
    assert [m.value for m in quenlor.StopReason] == [
        "target", "callback", "generations", "evaluations"
    ]
    # printed as before, when the result held a plain string
    assert f"{quenlor.StopReason.TARGET}" == str(quenlor.StopReason.TARGET) == "target"
    population = quenlor.Population(2, [4, 1], 10, 3)
    for generations, expected in ((2, quenlor.StopReason.GENERATIONS),):
        result = quenlor.evolve(population, xor_score, generations=generations)
        assert result["stop"] is expected and result["stop"] == "generations"
    result = quenlor.evolve(population, xor_score, max_evaluations=10)
    assert result["stop"] is quenlor.StopReason.EVALUATIONS
    result = quenlor.evolve(population, xor_score, callback=lambda report: False)
    assert result["stop"] is quenlor.StopReason.CALLBACK
    assert pickle.loads(pickle.dumps(result))["stop"] is quenlor.StopReason.CALLBACK


def test_operators_presets_and_each_operator_in_their_place():
    game, real = quenlor.Operators(), quenlor.Operators("real")
    assert game == quenlor.Operators.game() == quenlor.Operators(quenlor.Preset.GAME)
    assert real == quenlor.Operators.real() and real != game
    assert (game.selection, game.elitism, game.crossover, game.crossover_rate) == (
        "roulette", 0, "one_point", 0.7
    )
    assert (game.mutation, game.mutation_rate) == ("replace", 0.05)
    assert (real.selection, real.tournament_size, real.elitism) == ("tournament", 3, 2)
    assert (real.mutation, real.mutation_rate, real.mutation_step) == ("add_gaussian", 0.2, 0.5)
    assert isinstance(real.selection, quenlor.Selection)

    changed = quenlor.Operators(real, elitism=0, crossover=quenlor.Crossover.UNIFORM)
    assert (changed.elitism, changed.crossover, changed.tournament_size) == (0, "uniform", 3)
    assert real.elitism == 2  # a new set: the one it started from is left as it was
    changed.mutation = "replace_range"
    changed.selection = quenlor.Selection.ROULETTE
    assert (changed.mutation, changed.selection) == ("replace_range", "roulette")
    assert eval(repr(changed), {"quenlor": quenlor}) == changed


@pytest.mark.parametrize(
    "make,says",
    [
        (lambda: quenlor.Operators("best"), "operators: 'best' is not one of game, real"),
        (
            lambda: quenlor.Operators(selection="best"),
            "selection: 'best' is not one of roulette, tournament",
        ),
        (
            lambda: quenlor.Operators(crossover="two_point"),
            "crossover: 'two_point' is not one of one_point, uniform",
        ),
        (
            lambda: setattr(quenlor.Operators(), "mutation", "flip"),
            "mutation: 'flip' is not one of replace, replace_range, add_uniform, add_gaussian",
        ),
        # another enumeration's member is not this one's
        (
            lambda: quenlor.Operators(selection=quenlor.Crossover.UNIFORM),
            "selection: 'uniform' is not one of",
        ),
    ],
)
def test_operators_refuse_unknown_words(make, says):
    with pytest.raises(ValueError, match=re.escape(says)):
        make()


def test_old_operator_keywords_warn_and_name_the_replacement():
    population = quenlor.Population(2, [4, 1], 10, 3)
    with pytest.warns(DeprecationWarning) as caught:
        quenlor.evolve(population, xor_score, generations=1, elitism=1, mutation_rate=0.1)
    message = str(caught[0].message)
    assert "elitism=, mutation_rate=" in message and "quenlor.Operators(" in message
    assert "1.0" in message
    # an error for warnings stops the call before anything is bred
    before, generation = population.genes, population.generation
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            quenlor.evolve(population, xor_score, generations=1, elitism=1)
    assert np.array_equal(population.genes, before) and population.generation == generation
    with pytest.raises(TypeError, match="unexpected keyword argument 'elitsm'"):
        quenlor.evolve(population, xor_score, elitsm=1)
