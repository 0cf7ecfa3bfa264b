"""Speed of evolve(executor=...) with an expensive fitness: 2 worker processes against 1.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/executor.py [GENERATIONS]

The fitness does a fixed amount of work (network evaluations) that takes about 1 ms on this
machine, measured first; a population of 100 members is evolved on a ProcessPoolExecutor of 1
and of 2 workers, and on the calling thread, by turns, and each keeps its best round. Every run
must give the same genes. The figure is the speed-up of 2 workers over 1 (the ideal is 2;
breeding and the round trips of the batches are the rest). Other work on the cores lowers it.
"""

import functools
import os
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import quenlor

# Other work on the cores only slows a round down: the best of a few is the machine's figure.
ROUNDS = 3
ROWS = np.random.default_rng(0).uniform(-1, 1, (64, 4))


def fitness(repeats, net):
    total = 0.0
    for _ in range(repeats):
        total += float(net.evaluate_many(ROWS).sum())
    return total


def spin(count):
    total = 0
    for i in range(count):
        total += i
    return total


def cores_give(pool):
    # Two processes' speed-up on work with no round trips at all: what the cores give now, the
    # ceiling of the figure.
    one = two = float("inf")
    for _ in range(ROUNDS):
        start = time.perf_counter()
        list(pool.map(spin, [2_000_000]))
        one = min(one, time.perf_counter() - start)
        start = time.perf_counter()
        list(pool.map(spin, [2_000_000] * 2))
        two = min(two, time.perf_counter() - start)
    return 2 * one / two


def calibrate():
    net = quenlor.Network(4, [8, 2], binary=False, random=quenlor.Random(1))
    repeats = 1
    while True:
        start = time.perf_counter()
        for _ in range(20):
            fitness(repeats, net)
        each = (time.perf_counter() - start) / 20
        if each >= 1e-3:
            return repeats, each
        repeats = max(repeats + 1, int(repeats * 1e-3 / each))


def run(score, generations, executor=None):
    p = quenlor.Population(4, [8, 2], 100, 3, binary=False, start=quenlor.Start.uniform())
    start = time.perf_counter()
    quenlor.evolve(p, score, generations=generations, operators="real", executor=executor)
    return time.perf_counter() - start, p.genes


def main():
    generations = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    repeats, each = calibrate()
    score = functools.partial(fitness, repeats)
    print(f"fitness: {each * 1e3:.2f} ms; 100 members, {generations} generations; "
          f"{os.cpu_count()} cores; the best of {ROUNDS} rounds, taken by turns")
    best = {"calling thread": float("inf"), 1: float("inf"), 2: float("inf")}
    with ProcessPoolExecutor(1) as one, ProcessPoolExecutor(2) as two:
        pools = {1: one, 2: two}
        for pool in pools.values():
            run(score, 1, pool)  # start the workers before timing
        _, genes = run(score, 1)
        for _ in range(ROUNDS):
            spent, genes = run(score, generations)
            best["calling thread"] = min(best["calling thread"], spent)
            for workers, pool in pools.items():
                spent, got = run(score, generations, pool)
                assert np.array_equal(got, genes), "an executor changed the run"
                best[workers] = min(best[workers], spent)
        ceiling = cores_give(two)
    for what, spent in best.items():
        name = what if isinstance(what, str) else f"{what} worker process" + "es" * (what > 1)
        print(f"{name:20} {spent:6.2f} s")
    print(f"2 workers against 1: {best[1] / best[2]:.2f}x "
          f"(2 processes of plain work against 1, now: {ceiling:.2f}x)")


if __name__ == "__main__":
    main()
