"""run and study against quenlor-run's summary line and CSV, self_test against --self-test."""

import csv
import json
import os
import pathlib
import re
import signal
import subprocess
import sys
import threading
import time

import pytest

import quenlor

RUNS = [
    ({"seed": 1}, []),
    (
        {"seed": 7, "colors": ("red", "Blue", "RED", "green")},
        ["--colors", "red,Blue,RED,green"],
    ),
    ({"seed": 3, "ticks": 50}, ["--ticks", 50]),
    ({"seed": 4294967295, "randomize_every": 2}, ["--randomize-every", 2]),
    ({"seed": 11, "perfect_only": True, "ticks": 3000}, ["--perfect-only", "--ticks", 3000]),
    (
        {"seed": 2, "population": 7, "hidden": 3, "crossover_rate": 0.25, "mutation_rate": 0.2},
        ["--population", 7, "--hidden", 3, "--crossover-rate", 0.25, "--mutation-rate", 0.2],
    ),
    (
        {"seed": 0, "colors": ["Olive", "Yellow", "Violet", "Red"]},
        ["--colors", "olive,yellow,violet,red"],
    ),
]


@pytest.mark.parametrize("kwargs,options", RUNS)
def test_run_gives_the_summary_line(quenlor_run, kwargs, options):
    line = quenlor_run("--seed", kwargs["seed"], *options)
    assert quenlor.run(**kwargs) == json.loads(line)


@pytest.mark.parametrize(
    "kwargs,error,message",
    [
        ({"seed": -1}, ValueError, "seed: '-1' is not a whole number from 0 to 4294967295"),
        ({"seed": 2**32}, ValueError, "from 0 to 4294967295"),
        ({"seed": 1.5}, TypeError, "seed must be an int"),
        ({"seed": 1, "ticks": 0}, ValueError, "ticks: '0' is not a whole number from 1"),
        (
            {"seed": 1, "colors": ("Red", "Pink", "Red", "Red")},
            ValueError,
            "'Pink' is not a colour",
        ),
        ({"seed": 1, "colors": "RedRedRedRed"}, ValueError, "four colours"),
        (
            {"seed": 1, "population": 1},
            ValueError,
            "population: '1' is not a whole number from 2 to 1000",
        ),
        ({"seed": 1, "hidden": 65}, ValueError, "from 1 to 64"),
        (
            {"seed": 1, "mutation_rate": 1.5},
            ValueError,
            "mutation_rate: '1.5' is not a number from 0 to 1",
        ),
        ({"seed": 1, "crossover_rate": float("nan")}, ValueError, "crossover_rate"),
    ],
)
def test_run_refuses_bad_arguments(kwargs, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(")):
        quenlor.run(**kwargs)


REFUSALS = json.loads(
    (pathlib.Path(__file__).resolve().parents[2] / "tests" / "fixtures" / "settings-refusals.json")
    .read_text()
)["rows"]


def argument(setting):
    # the module's name for a setting that the runner names --setting
    return "runs" if setting == "study" else setting.replace("-", "_")


@pytest.mark.parametrize("row", REFUSALS, ids=lambda row: row["refusal"][:60])
def test_run_and_study_refuse_as_the_runner_does(row):
    # the rows that the runner's own test reads, in the module's words
    kwargs = {argument(key): value for key, value in row["settings"].items()}
    if "vary" in kwargs:
        kwargs["vary"] = {argument(key): values for key, values in kwargs["vary"].items()}
    expected = re.sub(r"\{([a-z-]+)\}", lambda m: argument(m.group(1)), row["refusal"])
    with pytest.raises(ValueError) as caught:
        if "runs" in kwargs:
            quenlor.study(kwargs.pop("runs"), **kwargs)
        else:
            quenlor.run(**kwargs)
    assert str(caught.value) == expected


def test_numpy_integers_are_taken_alike_as_plain_values_and_in_vary_lists():
    import numpy as np

    plain = quenlor.study(3, ticks=np.int64(300), population=np.int32(10), hidden=np.uint8(2))
    assert plain == quenlor.study(3, ticks=300, population=10, hidden=2)
    varied = quenlor.study(3, ticks=300, vary={"population": [np.int64(10), np.int16(12)]})
    assert varied == quenlor.study(3, ticks=300, vary={"population": [10, 12]})
    assert [row["population"] for row in varied] == [10, 12] * 3
    assert all(type(row["population"]) is int for row in varied)
    # refused alike too, with the same words as Python's own integers
    for bad in (np.int64(1001), 1001):
        with pytest.raises(ValueError, match=r"^vary: population: 1001 is out of range"):
            quenlor.study(1, vary={"population": [bad]})
        with pytest.raises(ValueError, match=r"^population: '1001' is not a whole number"):
            quenlor.study(1, population=bad)
    for bad in (True, None, [2]):
        with pytest.raises(TypeError, match="vary: population: a value must be a number"):
            quenlor.study(1, vary={"population": [bad]})


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def typed(row, whole):
    # the CSV names a varied setting as --vary does; Python with underscores
    return {
        key.replace("-", "_"): (
            int(value)
            if key in ("seed", "generations", "ticks") or key in whole
            else value == "true" if key == "solved"
            else (value or None) if key == "stop"
            else float(value)
        )
        for key, value in row.items()
    }


STUDIES = [
    ({}, [], set()),
    (
        {"ticks": 400, "colors": ("Red", "Green", "Blue", "Olive")},
        ["--ticks", 400, "--colors", "red,green,blue,olive"],
        set(),
    ),
    (
        {"vary": {"mutation_rate": [0.05, 0.2], "hidden": [1, 2]}, "ticks": 2000},
        ["--vary", "mutation-rate=0.05,0.2", "--vary", "hidden=1,2", "--ticks", 2000],
        {"hidden"},
    ),
    (
        {"vary": {"population": ["10", 30]}, "perfect_only": True, "ticks": 1500},
        ["--vary", "population=10,30", "--perfect-only", "--ticks", 1500],
        {"population"},
    ),
]


@pytest.mark.parametrize("kwargs,options,whole", STUDIES)
def test_study_gives_the_csv_rows(quenlor_run, tmp_path, kwargs, options, whole):
    path = tmp_path / "s.csv"
    quenlor_run("--study", 12, "--seed-from", 5, "--jobs", 2, "--csv", path, *options)
    expected = [typed(row, whole) for row in read_csv(path)]
    for jobs in (1, 2):
        rows = quenlor.study(12, seed_from=5, jobs=jobs, **kwargs)
        assert rows == expected
        assert [list(r) for r in rows] == [list(r) for r in expected]


def test_study_reports_progress_and_refuses_bad_arguments():
    seen = []
    rows = quenlor.study(6, jobs=2, progress=lambda *args: seen.append(args), ticks=300)
    assert len(rows) == 6 and seen and seen[-1] == (6, 6)
    assert all(total == 6 and 0 <= done <= 6 for done, total in seen)
    with pytest.raises(ValueError, match='unknown setting "ticks"'):
        quenlor.study(2, vary={"ticks": [1, 2]})
    with pytest.raises(ValueError, match="mutation-rate"):
        quenlor.study(2, vary={"mutation_rate": [2]})
    with pytest.raises(TypeError, match="unexpected keyword argument 'speed'"):
        quenlor.study(2, speed=3)
    with pytest.raises(ValueError, match="would pass 4294967295"):
        quenlor.study(2, seed_from=4294967295)
    with pytest.raises(ValueError, match="jobs"):
        quenlor.study(2, jobs=0)


def test_ctrl_c_or_an_error_in_progress_stops_a_study():
    def interrupt(done, total):
        signal.raise_signal(signal.SIGINT)

    # a study long enough to be stopped midway: every run goes on to its tick limit
    with pytest.raises(KeyboardInterrupt):
        quenlor.study(100000, jobs=2, progress=interrupt, perfect_only=True, ticks=20000)

    def fails(done, total):
        raise LookupError("stop here")

    with pytest.raises(LookupError, match="stop here") as caught:
        quenlor.study(100000, jobs=2, progress=fails, perfect_only=True, ticks=20000)
    # the whole seeds done by then go with the error as with Ctrl-C
    assert len(caught.value.rows) == caught.value.next_seed - 1


def test_ctrl_c_keeps_the_whole_seeds_of_a_study():
    calls = []

    def interrupt_later(done, total):
        calls.append(done)
        if done >= 8:
            signal.raise_signal(signal.SIGINT)

    grid = {"mutation_rate": [0.05, 0.2]}
    with pytest.raises(quenlor.StudyInterrupted) as caught:
        quenlor.study(100000, seed_from=5, jobs=2, vary=grid, progress=interrupt_later,
                      perfect_only=True, ticks=20000)
    kept, next_seed = caught.value.rows, caught.value.next_seed
    assert isinstance(caught.value, KeyboardInterrupt)
    # whole seeds only, in order, and each row what an uninterrupted study of them gives
    assert next_seed >= 9 and len(kept) == 2 * (next_seed - 5)
    assert kept == quenlor.study(next_seed - 5, seed_from=5, jobs=2, vary=grid,
                                 perfect_only=True, ticks=20000)


def test_ctrl_c_stops_the_runs_under_way():
    # Runs far longer than the test: the stop must reach them, not wait for them to end.
    def interrupt(done, total):
        signal.raise_signal(signal.SIGINT)

    with pytest.raises(quenlor.StudyInterrupted) as caught:
        quenlor.study(4, jobs=2, progress=interrupt, perfect_only=True, ticks=2_000_000_000)
    assert caught.value.rows == [] and caught.value.next_seed == 1


def test_ctrl_c_stops_a_long_run_at_once():
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            quenlor.run(1001, ticks=10**12, perfect_only=True, randomize_every=1)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 5


@pytest.mark.parametrize(
    "limit, study",
    [
        # A limit below what the study would need.
        ("100 << 20", "quenlor.study(4, jobs=2, population=1000, hidden=64, ticks=20)"),
        # A limit just above what the process already maps: what is left of it is what counts.
        ("mapped + (24 << 20)", "quenlor.study(4, jobs=2, population=20, ticks=20)"),
    ],
)
def test_a_study_that_cannot_have_the_memory_is_refused_before_it_starts(limit, study):
    # In a child: the address-space limit is set once the module is imported.
    script = f"""
import resource, quenlor
with open("/proc/self/statm") as f:
    mapped = int(f.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, ({limit}, resource.RLIM_INFINITY))
try:
    {study}
    print("ran")
except MemoryError as e:
    print(e)
"""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120, env=env
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("study: 2 workers would need about "), done.stdout
    assert "give fewer jobs or a smaller population or hidden" in done.stdout


def test_self_test_passes_and_prints_what_the_runner_prints(quenlor_run, capsys):
    assert quenlor.self_test() is True
    printed = capsys.readouterr().out
    assert re.fullmatch(r"kernel: (scalar|avx2|avx512)\nthis machine gives Quenlor's results\n", printed)
    assert printed == quenlor_run("--self-test")
    assert quenlor.self_test(quiet=True) is True
    assert capsys.readouterr().out == ""


def test_self_test_names_a_broken_family(capsys):
    from quenlor import _quenlor

    assert _quenlor._self_test_with_fault(False, "game-default") is False
    lines = capsys.readouterr().out.splitlines()
    assert len(lines) == 3
    assert re.fullmatch(r"kernel: (scalar|avx2|avx512)", lines.pop(0))
    assert re.fullmatch(r"game-default: expected [0-9a-f]{16}, got [0-9a-f]{16}", lines[0])
    expected, got = lines[0].split("expected ")[1].split(", got ")
    assert expected != got
    assert re.fullmatch(
        r"this machine does not give Quenlor's results: 1 of \d+ families differ", lines[1]
    )


def test_a_changed_rounding_mode_changes_no_result():
    # Set from Python, as a user's extension could leave it: the library computes in its own
    # settings at every call, and gives the caller's back.
    import ctypes
    import ctypes.util
    import platform

    import numpy as np

    downward = {"x86_64": 0x400, "aarch64": 0x800000}.get(platform.machine())
    if downward is None:
        pytest.skip("FE_DOWNWARD's value is not known for " + platform.machine())
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    net = quenlor.Network(
        3, [5, 2], binary=False, start=quenlor.Start.uniform(-4.0, 4.0), random=quenlor.Random(11)
    )
    inputs = np.random.default_rng(5).uniform(-3, 3, size=(200, 3))
    expected = [net.evaluate(x).tobytes() for x in inputs]
    assert libm.fesetround(downward) == 0
    try:
        assert libm.fegetround() == downward
        assert quenlor.self_test(quiet=True) is True
        assert [net.evaluate(x).tobytes() for x in inputs] == expected
        assert libm.fegetround() == downward
    finally:
        libm.fesetround(0)
