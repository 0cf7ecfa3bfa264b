"""5-bit parity on the evolution loop: a threshold 5-6-1 network learns odd from even.

Each of the 32 inputs of five bits should give 1 when an odd number of its bits are 1 and 0
otherwise; a network's score is the count it gets right, and 32 solves the problem. Population
100, at most 200,000 evaluations (2,000 generations).

    python3 parity.py [--seed N] [--log FILE.csv] [--plot FILE.svg] [--evaluations E]
"""

import argparse
import itertools

import numpy as np

import quenlor

INPUTS = np.array(list(itertools.product([0, 1], repeat=5)), dtype=float)
ODD = INPUTS.sum(axis=1) % 2


def right_answers(net):
    return float(np.count_nonzero(net.evaluate_many(INPUTS)[:, 0] == ODD))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1, help="the population's seed (1)")
    parser.add_argument("--log", help="write the record of the run as CSV to this file")
    parser.add_argument("--plot", help="draw the record of the run as SVG into this file")
    parser.add_argument(
        "--evaluations", type=int, default=200000, help="evaluations at most (200000)"
    )
    args = parser.parse_args()

    population = quenlor.Population(
        inputs=5, layers=[6, 1], size=100, seed=args.seed, start=quenlor.Start.uniform(-1, 1)
    )
    result = quenlor.evolve(
        population,
        right_answers,
        generations=args.evaluations // population.size,
        max_evaluations=args.evaluations,
        target=len(INPUTS),
        operators="real",
    )
    if args.log:
        quenlor.save_record(population.record, args.log)
    if args.plot:
        quenlor.save_record_chart(population.record, args.plot)
    if result["stop"] == "target":
        print(f"seed {args.seed}: solved in generation {result['generation']}")
    else:
        print(f"seed {args.seed}: not solved")


if __name__ == "__main__":
    main()
