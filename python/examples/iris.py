"""Iris on the evolution loop: a logistic 4-5-3 network learns the three species.

The data are Fisher's 150 flowers (iris.csv beside this file, public domain). Every third row
(rows 3, 6, 9, ... of the data, counted from 1) is held out for testing: 50 test flowers and
100 training ones, each species in both. The measurements are scaled to [0, 1] by the training
rows' smallest and largest values. A network's answer is the species of its highest output; its
score is the share of training flowers it names right. The line at the end gives the test
accuracy of the best network of the last generation.

    python3 iris.py [--seed N] [--log FILE.csv] [--plot FILE.svg] [--generations G]
"""

import csv
import pathlib
import sys

import numpy as np

import quenlor

import example_args

SPECIES = ["setosa", "versicolor", "virginica"]


def load(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    x = np.array([[float(r[k]) for k in list(r)[:4]] for r in rows])
    y = np.array([SPECIES.index(r["species"]) for r in rows])
    test = np.arange(len(rows)) % 3 == 2
    low, high = x[~test].min(axis=0), x[~test].max(axis=0)
    x = (x - low) / (high - low)
    return x[~test], y[~test], x[test], y[test]


def accuracy(net, x, y):
    return float(np.mean(np.argmax(net.evaluate_many(x), axis=1) == y))


def main():
    data = pathlib.Path(__file__).with_name("iris.csv")
    args = example_args.parse(
        __doc__, "generations", 100, "generations to run", inputs=[("the example reads", data)]
    )

    train_x, train_y, test_x, test_y = load(data)
    population = quenlor.Population(
        inputs=4, layers=[5, 3], size=100, seed=args.seed, binary=False,
        start=quenlor.Start.uniform(-1, 1),
    )
    result = quenlor.evolve(
        population,
        lambda net: accuracy(net, train_x, train_y),
        generations=args.generations,
        target=1.0,
        operators="real",
    )
    best = population.network(result["best_member"])
    return example_args.finish(
        population, args,
        f"seed {args.seed}: test accuracy {accuracy(best, test_x, test_y):.3f}"
        f" (training {result['best_score']:.3f}, generation {result['generation']})",
    )


if __name__ == "__main__":
    sys.exit(main())
