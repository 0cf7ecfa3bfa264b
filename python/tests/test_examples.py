"""The worked examples (python/examples), each run briefly as a user runs it: a fresh
interpreter, the last line of standard output, the record's CSV and chart."""

import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

import quenlor

EXAMPLES = pathlib.Path(__file__).resolve().parents[1] / "examples"
# Debian's interpreter, whose numpy the module is built against.
PYTHON = "/usr/bin/python3"
RECORD_HEADER = "generation,best,mean,spread,worst,evaluations,seconds"

# Each example with a small budget and the form of the line that ends it.
CASES = {
    "iris": (
        ["--generations", "4"],
        r"test accuracy [01]\.\d{3} \(training [01]\.\d{3}, generation 4\)",
    ),
    "cartpole": (
        ["--generations", "3"],
        r"balanced 100000 steps in generation [1-3]|not balanced in 3 generations",
    ),
    "parity": (["--evaluations", "1000"], r"solved in generation ([1-9]|10)|not solved"),
}


def run_example(name, *args, cwd=None):
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(quenlor.__file__).parents[1]))
    done = subprocess.run(
        [PYTHON, str(EXAMPLES / f"{name}.py"), *map(str, args)],
        capture_output=True, text=True, env=env, timeout=300, cwd=cwd,
    )
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


@pytest.mark.parametrize("name", CASES)
def test_example_ends_with_its_seed_line_and_writes_the_record(name, tmp_path):
    budget, result = CASES[name]
    log, plot = tmp_path / "run.csv", tmp_path / "run.svg"
    lines = run_example(name, "--seed", 7, "--log", log, "--plot", plot, *budget)
    assert len(lines) == 1 and re.fullmatch(rf"seed 7: ({result})", lines[0]), lines
    rows = log.read_text().splitlines()
    assert rows[0] == RECORD_HEADER
    generations = [int(row.split(",")[0]) for row in rows[1:]]
    assert generations == list(range(1, len(generations) + 1)) and generations
    assert "<svg" in plot.read_text()
    # The same seed gives the same line; without --log and --plot nothing is written.
    again = tmp_path / "again"
    again.mkdir()
    assert run_example(name, "--seed", 7, *budget, cwd=again) == lines
    assert list(again.iterdir()) == []


def test_parity_stops_at_its_budget_and_reports_a_solution(tmp_path):
    # Seed 14 solves it in generation 156: a budget of exactly its 15,600 evaluations is enough,
    # one generation less is not, and the record ends at the budget.
    assert run_example("parity", "--seed", 14, "--evaluations", 15600) == [
        "seed 14: solved in generation 156"
    ]
    log = tmp_path / "run.csv"
    lines = run_example("parity", "--seed", 14, "--evaluations", 15599, "--log", log)
    assert lines == ["seed 14: not solved"]
    last = log.read_text().splitlines()[-1].split(",")
    assert last[0] == "155" and last[5] == "15500"


def test_parity_score_is_the_right_answers_then_a_part_of_at_most_a_half(monkeypatch):
    # The part beyond the count only orders networks of the same count: a network with a wrong
    # answer must stay below the target of 32, and one with all right must reach it.
    monkeypatch.syspath_prepend(str(EXAMPLES))
    import parity

    random = quenlor.Random(5)
    networks = [
        quenlor.Network(5, [6, 1], random=random, start=quenlor.Start.uniform(-1, 1))
        for _ in range(200)
    ]
    # XOR of the five bits by counting: hidden neuron k fires when at least k bits are 1, and
    # the output adds them with alternating signs: all 32 right, none off.
    counting = [[k - 0.5, 1, 1, 1, 1, 1] for k in range(1, 6)] + [[6, 0, 0, 0, 0, 0]]
    networks.append(
        quenlor.Network.from_weights(
            5, [6, 1], np.array(sum(counting, []) + [0.5, 1, -1, 1, -1, 1, 0], dtype=float)
        )
    )
    for net in networks:
        right = np.count_nonzero(net.evaluate_many(parity.INPUTS)[:, 0] == parity.ODD)
        score = parity.score(net)
        assert right < score <= right + 0.5
    assert parity.score(networks[-1]) == 32.5
