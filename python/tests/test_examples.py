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


def refusal(name, *args, cwd):
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(quenlor.__file__).parents[1]))
    return subprocess.run(
        [PYTHON, str(EXAMPLES / f"{name}.py"), *map(str, args)],
        capture_output=True, text=True, env=env, timeout=60, cwd=cwd,
    )


# What every example refuses before it evolves, in quenlor-run's words: status 2, one line on
# standard error, nothing on standard output, and the files where they were.
REFUSALS = [
    (["--log", "F.svg", "--plot", "F.svg"], "--log and --plot name the same file 'F.svg'"),
    (["--log", "kept.csv", "--plot", "link.svg"], "--log and --plot name the same file"),
    (["--log", "kept.csv", "--plot", "hard.svg"], "--log and --plot name the same file"),
    (
        ["--plot", "plot.csv"],
        "--plot: 'plot.csv' does not end in .svg, but the picture is an SVG file",
    ),
    (["--seed", "-1"], "--seed: '-1' is not a whole number from 0 to 4294967295"),
    (["--seed", "4294967296"], "--seed: '4294967296' is not a whole number from 0 to 4294967295"),
    (["--seed", "7_0"], "--seed: '7_0' is not a whole number"),
    (["--seed", "\u0663"], "--seed: '\u0663' is not a whole number"),
    (["--seed", "+7"], "--seed: '+7' is not a whole number"),
    (["--seed", " 7"], "--seed: ' 7' is not a whole number"),
    (["--seed", "1", "--seed", "2"], "--seed is given more than once"),
    (["--seed=1", "--seed", "1"], "--seed is given more than once"),
    (["--log", "/dev/full"], "/dev/full: cannot be written: No space left on device"),
    (["--log", "no/such/folder/run.csv"], "no/such/folder/run.csv: "),
    (["--log", "-x"], "--log: '-x' looks like an option, not a file name"),
    (["--log", ""], "--log needs a file name"),
    (["--plot"], "--plot needs a value"),
    (["--bogus"], "unknown option '--bogus'"),
    (["seven"], "unexpected argument 'seven'"),
]


@pytest.mark.parametrize("name", CASES)
@pytest.mark.parametrize("args, said", REFUSALS)
def test_example_refuses_before_it_evolves(name, args, said, tmp_path):
    (tmp_path / "kept.csv").write_text("kept\n")
    os.symlink("kept.csv", tmp_path / "link.svg")
    os.link(tmp_path / "kept.csv", tmp_path / "hard.svg")
    before = sorted(p.name for p in tmp_path.iterdir())
    done = refusal(name, *args, cwd=tmp_path)
    assert done.returncode == 2, done
    assert done.stdout == "" and done.stderr.count("\n") == 1, done.stderr
    assert done.stderr.startswith(f"{name}.py: ") and said in done.stderr, done.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == before
    assert (tmp_path / "kept.csv").read_text() == "kept\n"


def test_example_budgets_refused_in_their_own_terms(tmp_path):
    done = refusal("parity", "--evaluations", 50, cwd=tmp_path)
    assert done.returncode == 2 and done.stderr == (
        "parity.py: --evaluations: '50' is not a whole number from 100 to 9223372036854775807: "
        "a generation scores all 100 members (see --help)\n"
    )
    for name in ("iris", "cartpole"):
        done = refusal(name, "--generations", 0, cwd=tmp_path)
        assert done.returncode == 2 and done.stderr == (
            f"{name}.py: --generations: '0' is not a whole number from 1 to "
            "9223372036854775807 (see --help)\n"
        )
    # iris reads iris.csv beside it: no output may take its place, under any name.
    os.symlink(EXAMPLES / "iris.csv", tmp_path / "data.csv")
    done = refusal("iris", "--log", "data.csv", cwd=tmp_path)
    assert done.returncode == 2 and "an output must not replace an input" in done.stderr
    assert list(tmp_path.iterdir()) == [tmp_path / "data.csv"]


@pytest.mark.skipif(os.geteuid() != 0, reason="planting another user's link needs root")
def test_example_refuses_a_link_another_user_planted(tmp_path):
    shared = tmp_path / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    os.symlink(tmp_path / "target.csv", shared / "run.csv")
    os.lchown(shared / "run.csv", 65534, 65534)
    done = refusal("parity", "--log", shared / "run.csv", cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == "" and "run.csv: " in done.stderr, done
    assert not (tmp_path / "target.csv").exists()


def test_example_takes_the_edges_of_its_ranges(tmp_path):
    # The largest seed, a budget of exactly one generation, outputs given with "=" and a
    # device, which has no name to keep.
    lines = run_example(
        "parity", "--seed=4294967295", "--evaluations", 100, "--log=/dev/null", "--plot",
        "/dev/null", cwd=tmp_path,
    )
    assert lines == ["seed 4294967295: not solved"]
    assert list(tmp_path.iterdir()) == []


def test_example_keeps_its_line_when_a_file_fails_after_the_run(tmp_path, monkeypatch, capsys):
    # A file that could be written before the run and not after it (a full disk): the line
    # is printed first, each failure said, status 1.
    monkeypatch.syspath_prepend(str(EXAMPLES))
    import parity

    def full(record, path):
        raise quenlor.Error(f"{path}: write failed: No space left on device")

    monkeypatch.setattr(quenlor, "save_record", full)
    log, plot = tmp_path / "run.csv", tmp_path / "run.svg"
    monkeypatch.setattr(
        "sys.argv", ["parity.py", "--evaluations", "200", "--log", str(log), "--plot", str(plot)]
    )
    assert parity.main() == 1
    out, err = capsys.readouterr()
    assert out == "seed 1: not solved\n"
    assert err == f"parity.py: {log}: write failed: No space left on device\n"
    assert "<svg" in plot.read_text() and not log.exists()
