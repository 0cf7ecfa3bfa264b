"""The record of an evolution, its hall of fame, its budget and its progress line."""

import csv
import math
import os
import pty
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest

import quenlor

SIZE = 12


def exact_moments(scores):
    """The mean and the standard deviation of scores, each the double nearest the exact value."""
    n = len(scores)
    total = sum(Fraction(float(x)) for x in scores)
    mean = total / n
    variance = sum((Fraction(float(x)) - mean) ** 2 for x in scores) / n
    # The square root to 200 bits, rounded down, with a bit that marks an inexact root: its
    # conversion to a double is then correctly rounded (float() of a Fraction is).
    shift = 2 * (200 - variance.numerator.bit_length() // 2 + variance.denominator.bit_length() // 2)
    scaled = variance * Fraction(2) ** shift
    whole = scaled.numerator // scaled.denominator
    root = math.isqrt(whole)
    exact = root * root == whole and scaled.denominator * whole == scaled.numerator
    root = 2 * root + (0 if exact else 1)
    return float(mean), float(Fraction(root) / Fraction(2) ** (shift // 2 + 1))


def quarter_score(net):
    # a real score of every weight, rounded to quarters so that members tie
    w = net.weights
    target = 0.1 * (np.arange(len(w)) % 4)
    return round(-float(np.sum((w - target) ** 2)) * 4) / 4


def population(seed=29):
    return quenlor.Population(3, [3, 1], SIZE, seed, binary=False, start=quenlor.Start.uniform())


def timeless(record):
    return [{k: v for k, v in line.items() if k != "seconds"} for line in record]


def same_hall(a, b):
    return len(a) == len(b) and all(
        x["score"] == y["score"]
        and x["generation"] == y["generation"]
        and x["member"] == y["member"]
        and np.array_equal(x["genes"], y["genes"])
        for x, y in zip(a, b)
    )


def test_the_record_is_the_statistics_of_each_generations_scores():
    p = population()
    seen = []
    quenlor.evolve(
        p,
        quarter_score,
        operators="real",
        generations=10,
        callback=lambda r: seen.append(r.scores.copy()),
    )
    assert [line["generation"] for line in p.record] == list(range(1, 11))
    for line, scores in zip(p.record, seen):
        assert line["best"] == scores.max() and line["worst"] == scores.min()
        assert line["evaluations"] == SIZE * line["generation"]
        assert line["seconds"] >= 0
        assert (line["mean"], line["spread"]) == exact_moments(scores)
        assert line["spread"] == pytest.approx(np.std(scores), rel=1e-12, abs=1e-15)
        assert line["mean"] == pytest.approx(np.mean(scores), rel=1e-12, abs=1e-15)
    assert any(line["spread"] > 0 for line in p.record)


def test_the_hall_of_fame_keeps_the_best_ever_seen_in_order():
    p = population()
    seen = []

    def remember(report):
        genes = p.genes
        seen.extend(
            (s, report.generation, i, genes[i].copy()) for i, s in enumerate(report.scores)
        )

    quenlor.evolve(
        p, quarter_score, operators="real", generations=12, hall_of_fame=5, callback=remember
    )
    seen.sort(key=lambda e: (-e[0], e[1], e[2]))
    expected = []
    copies = 0
    for score, generation, member, genes in seen:
        if any(np.array_equal(genes, e["genes"]) for e in expected):
            copies += 1
        elif len(expected) < 5:
            expected.append(
                {"score": score, "generation": generation, "member": member, "genes": genes}
            )
    assert copies > 0  # elitism's copies were offered and kept out
    assert same_hall(p.hall_of_fame, expected)
    best = quenlor.Network(3, [3, 1], binary=False)
    best.weights = p.hall_of_fame[0]["genes"]
    assert quarter_score(best) == p.hall_of_fame[0]["score"]
    # without hall_of_fame the hall stays as it is
    quenlor.evolve(p, quarter_score, operators="real", generations=2)
    assert same_hall(p.hall_of_fame, expected)


def test_a_budget_of_evaluations_stops_before_passing_it():
    calls = []

    def counting(net):
        calls.append(1)
        return quarter_score(net)

    p = population()
    result = quenlor.evolve(p, counting, operators="real", generations=100, max_evaluations=41)
    assert result["stop"] == "evaluations" and result["generation"] == 3
    assert len(calls) == 36 and result["evaluations"] == 36
    # the budget is this call's, as generations is
    result = quenlor.evolve(p, counting, operators="real", max_evaluations=SIZE)
    assert result["generation"] == 4 and result["evaluations"] == 48
    for bad in (SIZE - 1, 0, -3):
        with pytest.raises(ValueError, match=f"evaluation budget .* got {bad}"):
            quenlor.evolve(p, counting, operators="real", max_evaluations=bad)
    with pytest.raises(ValueError, match="hall of fame"):
        quenlor.evolve(p, counting, operators="real", hall_of_fame=-1)
    assert len(p.record) == 4


def test_ten_and_ten_generations_through_a_file_have_the_record_of_twenty(tmp_path):
    whole = population(7)
    quenlor.evolve(whole, quarter_score, operators="real", generations=20, hall_of_fame=4)
    split = population(7)
    quenlor.evolve(split, quarter_score, operators="real", generations=10, hall_of_fame=4)
    split.save(tmp_path / "p.txt")
    assert (tmp_path / "p.txt").read_text().startswith("quenlor-population 3\n")
    loaded = quenlor.Population.load(tmp_path / "p.txt")
    assert loaded.record == split.record  # the times too
    result = quenlor.evolve(loaded, quarter_score, operators="real", generations=10, hall_of_fame=4)
    assert result["evaluations"] == 20 * SIZE
    assert timeless(loaded.record) == timeless(whole.record)
    assert same_hall(loaded.hall_of_fame, whole.hall_of_fame)
    assert np.array_equal(loaded.genes, whole.genes)


def test_the_csv_and_the_chart(tmp_path):
    p = population()
    quenlor.evolve(p, quarter_score, operators="real", generations=6)
    odd = {
        "generation": 7,
        "best": math.inf,
        "mean": math.nan,
        "spread": 1 / 3,
        "worst": -math.inf,
        "evaluations": 84,
        "seconds": 1e-310,
    }
    record = p.record + [odd]
    quenlor.save_record(record, tmp_path / "r.csv")
    with open(tmp_path / "r.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    header = ["generation", "best", "mean", "spread", "worst", "evaluations", "seconds"]
    assert list(rows[0]) == header
    back = [
        {k: int(v) if k in ("generation", "evaluations") else float(v) for k, v in row.items()}
        for row in rows
    ]
    assert back[:-1] == p.record
    assert math.isnan(back[-1].pop("mean")) and back[-1] == {
        k: v for k, v in odd.items() if k != "mean"
    }

    quenlor.save_record_chart(p.record, tmp_path / "r.svg")
    svg = (tmp_path / "r.svg").read_text()
    assert svg.startswith("<svg") and svg.count("<polyline") == 3
    assert "Scores by generation (1 to 6)" in svg

    with pytest.raises(ValueError, match='record line 1 has no "mean"'):
        quenlor.save_record([p.record[0], {"generation": 2, "best": 1.0}], tmp_path / "x.csv")
    with pytest.raises(TypeError, match="record line 0 is not a mapping"):
        quenlor.save_record([1, 2], tmp_path / "x.csv")
    with pytest.raises(quenlor.Error, match=str(tmp_path)):
        quenlor.save_record(p.record, tmp_path)
    assert not (tmp_path / "x.csv").exists()


def test_a_damaged_record_in_a_population_file_is_refused(tmp_path):
    p = population()
    quenlor.evolve(p, quarter_score, operators="real", generations=3, hall_of_fame=2)
    path = tmp_path / "p.txt"
    p.save(path)
    lines = path.read_text().splitlines(keepends=True)
    at = next(i for i, line in enumerate(lines) if line.startswith("record "))
    damaged = {
        "record line 1's generation, 1, does not follow": (at + 2, lambda l: "1" + l[1:]),
        "record line 0: the spread must be at least 0": (
            at + 1,
            lambda l: " ".join(w if k != 3 else "-1" for k, w in enumerate(l.split())) + "\n",
        ),
        "record line 2's evaluations must be from": (
            at + 3,
            lambda l: " ".join(w if k != 5 else "5" for k, w in enumerate(l.split())) + "\n",
        ),
        "hall of fame entry 1 is out of order": (
            at + 6,
            lambda l: " ".join(w if k != 2 else "1e9" for k, w in enumerate(l.split())) + "\n",
        ),
    }
    for message, (line, change) in damaged.items():
        text = lines.copy()
        text[line] = change(text[line])
        path.write_text("".join(text))
        with pytest.raises(quenlor.Error, match=f"line {line + 1}: {message}"):
            quenlor.Population.load(path)


PROGRESS_SCRIPT = """
import sys, time
import quenlor

def slow(genes):
    time.sleep(0.15)  # nine generations: past the second after which the line shows
    return -(genes ** 2).sum(axis=1)

p = quenlor.Population(2, [2, 1], 8, 3, binary=False, start=quenlor.Start.uniform())
quenlor.evolve(p, slow, vectorized=True, operators="real", generations=9,
               progress=sys.argv[1] == "on")
print([(r["generation"], r["best"], r["mean"], r["spread"]) for r in p.record], p.genes.tolist())
"""


def test_the_progress_line_shows_on_a_terminal_only():
    def run(stderr, progress):
        return subprocess.run(
            [sys.executable, "-c", PROGRESS_SCRIPT, progress],
            stdout=subprocess.PIPE,
            stderr=stderr,
            text=True,
            check=True,
            timeout=120,
        )

    def terminal(progress):
        main, side = pty.openpty()
        try:
            out = run(side, progress).stdout
            os.set_blocking(main, False)
            shown = b""
            try:
                while chunk := os.read(main, 4096):
                    shown += chunk
            except BlockingIOError:
                pass
            return out, shown.decode()
        finally:
            os.close(main)
            os.close(side)

    out, shown = terminal("on")
    assert "generation 9  best " in shown and "evaluations 72" in shown and shown.endswith("\n")
    piped = run(subprocess.PIPE, "on")
    assert piped.stderr == "" and piped.stdout == out
    quiet_out, quiet = terminal("off")
    assert quiet == "" and quiet_out == out
