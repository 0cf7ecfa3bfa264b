"""5-bit parity on the evolution loop: a threshold 5-6-1 network learns odd from even.

Each of the 32 inputs of five bits should give 1 when an odd number of its bits are 1 and 0
otherwise; a network's score is the count it gets right, and 32 solves the problem. Population
100, at most 200,000 evaluations (2,000 generations).

    python3 parity.py [--seed N] [--log FILE.csv] [--plot FILE.svg] [--evaluations E]
"""

import itertools

import numpy as np

import quenlor

import example_args

INPUTS = np.array(list(itertools.product([0, 1], repeat=5)), dtype=float)
ODD = INPUTS.sum(axis=1) % 2


def right_answers(net):
    return float(np.count_nonzero(net.evaluate_many(INPUTS)[:, 0] == ODD))


def main():
    args = example_args.parse(__doc__, "evaluations", 200000, "evaluations at most")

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
    example_args.keep_record(population, args)
    example_args.say(args, result, "solved in generation {generation}", "not solved")


if __name__ == "__main__":
    main()
