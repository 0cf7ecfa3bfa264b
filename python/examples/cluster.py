"""Evolution with an expensive fitness, scored on other processes or other machines.

    python3 cluster.py [--seed N] [--workers N]       # a pool of local processes
    python3 cluster.py --scheduler tcp://HOST:8786     # the workers of a Dask scheduler

Each member's genes and the network's shape travel to a worker, which rebuilds the network
and scores it; breeding stays here. The run is the same, bit for bit, on one process, a pool or
a cluster: the script checks it against scoring here for its first generations.
"""

import argparse
import time

import numpy as np

import quenlor

# A 2-4-1 logistic network that should match a smooth target on a grid of points.
GRID = np.array([(x, y) for x in np.linspace(-1, 1, 9) for y in np.linspace(-1, 1, 9)])
TARGET = 1 / (1 + np.exp(-3 * GRID[:, 0] * GRID[:, 1]))


def fitness(net):
    """Top level, so that a process pool can send it by name; deterministic, so that every
    worker gives a member the same score. The sleep stands for an expensive simulation."""
    time.sleep(0.002)
    out = net.evaluate_many(GRID)[:, 0]
    return -float(np.sum((out - TARGET) ** 2))


def self_test():
    # A function of this file, not the compiled one: Dask's pickling cannot send that.
    return quenlor.self_test(quiet=True)


def evolve(seed, generations, executor=None):
    population = quenlor.Population(2, [4, 1], 40, seed, binary=False, start=quenlor.Start.uniform())
    result = quenlor.evolve(
        population, fitness, generations=generations, operators="real", executor=executor
    )
    return population, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--generations", type=int, default=30)
    parser.add_argument("--workers", type=int, default=2, help="local processes (default 2)")
    parser.add_argument("--scheduler", help="a Dask scheduler's address, e.g. tcp://node1:8786")
    args = parser.parse_args()

    if args.scheduler:
        from distributed import Client

        client = Client(args.scheduler)
        # Every worker must compute as this machine does.
        failed = [w for w, ok in client.run(self_test).items() if not ok]
        if failed:
            raise SystemExit(f"the self-test failed on {', '.join(failed)}")
        # pure=False: Dask would otherwise merge tasks that look alike.
        executor = client.get_executor(pure=False)
    else:
        from concurrent.futures import ProcessPoolExecutor

        client = None
        executor = ProcessPoolExecutor(args.workers)

    with executor:
        start = time.perf_counter()
        population, result = evolve(args.seed, args.generations, executor)
        spent = time.perf_counter() - start
        check, _ = evolve(args.seed, 3, executor)
    here, _ = evolve(args.seed, 3)
    if not np.array_equal(here.genes, check.genes):
        raise SystemExit("the executor's run differs from scoring here")
    if client is not None:
        client.close()
    print(
        f"seed {args.seed}: best error {-result['best_score']:.6f} in generation "
        f"{result['generation']} ({spent:.1f} s; 3 generations identical to scoring here)"
    )


if __name__ == "__main__":  # a process pool's workers import this file: they must not run it
    main()
