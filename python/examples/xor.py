"""XOR on the evolution loop: a binary 2-4-1 network, scored by its right answers."""

import quenlor

CASES = [((0, 0), 0), ((0, 1), 1), ((1, 0), 1), ((1, 1), 0)]


def score(net):
    return sum(net.evaluate(x)[0] == y for x, y in CASES)


population = quenlor.Population(inputs=2, layers=[4, 1], size=100, seed=1)
result = quenlor.evolve(population, score, generations=500, target=4)
best = population.network(result["best_member"])
print(result["stop"], result["generation"], [best.evaluate(x)[0] for x, _ in CASES])
