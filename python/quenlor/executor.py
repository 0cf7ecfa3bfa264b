"""Scoring a population's members on a :class:`concurrent.futures.Executor`.

``evolve(..., executor=E)`` calls :func:`score_population` once a generation, on the calling
process: it cuts the members into batches, submits one task per batch and gathers the scores by
member index. Each task runs :func:`score_members` in a worker, which rebuilds every member's
network from the shape and its float64 genes and calls the fitness function. What travels is
the fitness function, the shape and the genes; workers import this module, so they need the
same quenlor (``quenlor.self_test()`` passes on each).
"""

import numpy as np

from ._quenlor import Network

#: A generation is cut into at most this many batches: enough to keep a few dozen workers busy
#: and even out members of unequal cost, few enough that each batch's round trip is small
#: against its work.
BATCHES = 32


def _score(value):
    # As the loop reads a score returned on the calling thread: a number, never a string.
    if isinstance(value, (str, bytes, bytearray)):
        raise TypeError(f"must be real number, not {type(value).__name__}")
    return float(value)


def score_members(fitness, inputs, layers, binary, genes):
    """The scores of the members whose genes are the rows of ``genes`` (a 2-D float64 array),
    in row order: ``fitness(network)`` on a network of the shape with each row as its weights.
    The first member whose fitness raises stops the batch with that error."""
    return [
        _score(fitness(Network.from_weights(inputs, layers, row, binary=binary)))
        for row in genes
    ]


def score_population(executor, fitness, inputs, layers, binary, genes, batches=BATCHES):
    """Every member's score as a float64 array, member i at index i, scored by
    :func:`score_members` on ``executor`` in at most ``batches`` batches of consecutive members.

    The batches are waited for in member order, so the error raised is the one of the lowest
    member index that failed. On any error, Ctrl-C included, the batches not yet started are
    cancelled before it is raised."""
    members = len(genes)
    size = -(-members // batches)
    futures = []
    try:
        # submit, not map: some executors (Dask's) ignore map's chunksize.
        for start in range(0, members, size):
            part = np.ascontiguousarray(genes[start : start + size])
            futures.append(executor.submit(score_members, fitness, inputs, layers, binary, part))
        scores = []
        for future in futures:
            scores.extend(future.result())
    except BaseException:
        for future in futures:
            future.cancel()
        raise
    return np.array(scores, dtype=np.float64)
