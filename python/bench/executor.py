"""Speed of evolve(executor=...) with an expensive fitness: 2 worker processes against 1.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/executor.py [GENERATIONS]

The fitness does a fixed amount of work (network evaluations) that takes about 1 ms on this
machine, measured first; a population of 100 members is evolved on a ProcessPoolExecutor of 1
and of 2 workers, and on the calling thread. Every run must give the same genes. The figure is
the speed-up of 2 workers over 1 (the ideal is 2; breeding and the round trips of the batches
are the rest). Run it on an idle machine: other work on the cores lowers it.
"""

import functools
import os
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

import quenlor

ROWS = np.random.default_rng(0).uniform(-1, 1, (64, 4))


def fitness(repeats, net):
    total = 0.0
    for _ in range(repeats):
        total += float(net.evaluate_many(ROWS).sum())
    return total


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
    generations = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    repeats, each = calibrate()
    score = functools.partial(fitness, repeats)
    print(f"fitness: {each * 1e3:.2f} ms; 100 members, {generations} generations; "
          f"{os.cpu_count()} cores")
    here, genes = run(score, generations)
    print(f"calling thread   {here:7.2f} s")
    times = {}
    for workers in (1, 2):
        with ProcessPoolExecutor(workers) as pool:
            run(score, 1, pool)  # start the workers before timing
            times[workers], got = run(score, generations, pool)
        assert np.array_equal(got, genes), "an executor changed the run"
        print(f"{workers} worker process{'es' if workers > 1 else '  '} {times[workers]:7.2f} s")
    print(f"2 workers against 1: {times[1] / times[2]:.2f}x")


if __name__ == "__main__":
    main()
