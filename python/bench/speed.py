"""Speed of the module against the C++ programs, for the figures the README quotes.

    PYTHONPATH=build/dev/python /usr/bin/python3 python/bench/speed.py build/dev [JOBS]

1. evaluate_many of 100000 rows through the game's network against the same loop in C++;
2. study against quenlor-run --study, in runs per second, with the same jobs;
3. the cost per call of a Python fitness callable in the evolution loop.
"""

import json
import os
import pathlib
import resource
import subprocess
import sys
import time

import numpy as np

import quenlor

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/dev")
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()


def best_of(repeats, work):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


# 1. evaluate_many
rows = 100000
cpp = float(
    subprocess.run(
        [build / "quenlor-pyref", "time-evaluate", str(rows), "20"],
        check=True, capture_output=True, text=True,
    ).stdout.split()[0]
)
net = quenlor.Network(4, [1, 12], random=quenlor.Random(1))
x = np.random.default_rng(1).integers(0, 7, size=(rows, 4)) / 6.0
py = best_of(20, lambda: net.evaluate_many(x))
print(f"evaluate_many {rows} rows: C++ loop {cpp * 1e3:.2f} ms, Python {py * 1e3:.2f} ms, "
      f"ratio {py / cpp:.2f}")

# 2. study against quenlor-run --study (the same runs, the same jobs), by turns. On a shared
# machine the wall clock depends on the neighbours' load, so the CPU time of all threads is
# given too: runs per CPU second.
runs = 1000


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


cli_wall, cli_cpu, py_wall, py_cpu = [], [], [], []
for _ in range(3):
    wall, cpu = time.perf_counter(), children_cpu()
    subprocess.run(
        [build / "quenlor-run", "--study", str(runs), "--jobs", str(jobs), "--ticks", "20000"],
        check=True, capture_output=True,
    )
    cli_wall.append(time.perf_counter() - wall)
    cli_cpu.append(children_cpu() - cpu)
    wall, cpu = time.perf_counter(), time.process_time()
    quenlor.study(runs, jobs=jobs, ticks=20000)
    py_wall.append(time.perf_counter() - wall)
    py_cpu.append(time.process_time() - cpu)
cli_time, py_time = min(cli_wall), min(py_wall)
print(f"study {runs} runs on {jobs} jobs: quenlor-run {runs / cli_time:.1f} runs/s "
      f"({runs / min(cli_cpu):.1f} per CPU s), quenlor.study {runs / py_time:.1f} runs/s "
      f"({runs / min(py_cpu):.1f} per CPU s)")

# 3. the cost per call of a Python fitness callable: a trivial callable against a vectorised one
# over the same generations, the difference spread over the calls.
size, generations = 1000, 50


def per_member():
    quenlor.evolve(quenlor.Population(4, [1, 12], size, 1), lambda net: 1, generations=generations)


def vectorised():
    quenlor.evolve(quenlor.Population(4, [1, 12], size, 1), lambda genes: np.ones(len(genes)),
                   vectorized=True, generations=generations)


calls = size * generations
each = best_of(3, per_member)
whole = best_of(3, vectorised)
print(f"Python fitness callable: {(each - whole) / calls * 1e6:.2f} us per call "
      f"({calls} calls: {each:.3f} s per member, {whole:.3f} s vectorised)")
print(json.dumps({"evaluate_ratio": py / cpp, "study_ratio": cli_time / py_time,
                  "study_cpu_ratio": min(cli_cpu) / min(py_cpu),
                  "callable_us": (each - whole) / calls * 1e6}))
