"""5-bit parity on the evolution loop: a threshold 5-6-1 network learns odd from even.

Each of the 32 inputs of five bits should give 1 when an odd number of its bits are 1 and 0
otherwise; 32 right answers solve the problem. Population 100, at most 200,000 evaluations (2,000
generations).

A network's score is its count of right answers plus a part of at most 1/2 that grows as its wrong
answers come nearer to right: for each wrong input, how far the output neuron's sum lies on the
wrong side of its threshold, and a tenth of how far the nearest hidden neuron's sum is from
flipping. The count alone is flat for hundreds of generations at a time; the small part tells
apart the networks it ties, and only a network with all 32 right reaches the target of 32.

    python3 parity.py [--seed N] [--log FILE.csv] [--plot FILE.svg] [--evaluations E]
"""

import itertools
import sys

import numpy as np

import quenlor

import example_args

INPUTS = np.array(list(itertools.product([0, 1], repeat=5)), dtype=float)
ODD = INPUTS.sum(axis=1) % 2


def score(net):
    right = np.count_nonzero(net.evaluate_many(INPUTS)[:, 0] == ODD)
    # The weights, neuron by neuron, each its threshold first: six hidden neurons of five
    # inputs, then the output neuron of six.
    weights = net.weights
    hidden, output = weights[:36].reshape(6, 6), weights[36:]
    # Each hidden and the output neuron's sum less its threshold, for every input: a neuron
    # gives 1 when it is at least 0.
    hidden_sums = INPUTS @ hidden[:, 1:].T - hidden[:, 0]
    output_sums = (hidden_sums >= 0) @ output[1:] - output[0]
    wrong = (output_sums >= 0) != (ODD == 1)
    output_off = np.abs(output_sums[wrong]).sum()
    hidden_off = np.abs(hidden_sums[wrong]).min(axis=1).sum()
    return float(right + 0.5 / (1.0 + output_off + 0.1 * hidden_off))


SIZE = 100


def main():
    args = example_args.parse(
        __doc__, "evaluations", 200000, "evaluations at most", least=SIZE,
        why=f": a generation scores all {SIZE} members",
    )

    population = quenlor.Population(
        inputs=5, layers=[6, 1], size=SIZE, seed=args.seed, start=quenlor.Start.uniform(-1, 1)
    )
    result = quenlor.evolve(
        population,
        score,
        generations=args.evaluations // population.size,
        max_evaluations=args.evaluations,
        target=len(INPUTS),
        operators="real",
    )
    return example_args.finish(
        population, args,
        example_args.line(args, result, "solved in generation {generation}", "not solved"),
    )


if __name__ == "__main__":
    sys.exit(main())
