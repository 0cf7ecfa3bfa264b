"""Scoring a population's members on a :class:`concurrent.futures.Executor`.

``evolve(..., executor=E)`` makes one :class:`Scorer` and calls it once a generation, on the
calling process: it cuts the members into batches, submits one task per batch and gathers the
scores by member index. Each task runs :func:`score_members` in a worker, which rebuilds every
member's network from the shape and its float64 genes and calls the fitness function. What
travels is the shape and the genes, and the fitness function once to each worker (again when
it changes); workers import this module, so they need the same quenlor
(``quenlor.self_test()`` passes on each).
"""

import collections
import hashlib
import pickle
import threading

import numpy as np

try:  # as Dask pickles: by value for what __main__ defines
    import cloudpickle as _pickler
except ImportError:  # pragma: no cover - Debian's Dask brings cloudpickle
    _pickler = pickle

from ._quenlor import Network

#: A generation is cut into at most this many batches: enough to keep a few dozen workers busy
#: and even out members of unequal cost, few enough that each batch's round trip is small
#: against its work.
BATCHES = 32


def _score(value, member):
    # As the loop reads a score returned on the calling thread: a number, never a string.
    try:
        if not isinstance(value, (str, bytes, bytearray)):
            return float(value)
    except TypeError:
        pass
    shape = getattr(value, "shape", None)
    what = type(value).__name__ if shape is None else f"an array of shape {tuple(shape)}"
    raise TypeError(f"the fitness function returned {what} for member {member}: it must return one number")


def score_members(fitness, inputs, layers, binary, genes, first=0):
    """The scores of the members whose genes are the rows of ``genes`` (a 2-D float64 array),
    in row order: ``fitness(network)`` on a network of the shape with each row as its weights.
    The first member whose fitness raises stops the batch with that error; ``first`` is the
    index of the first row's member, for the messages."""
    return [
        _score(fitness(Network.from_weights(inputs, layers, row, binary=binary)), first + i)
        for i, row in enumerate(genes)
    ]


#: The fitness functions a worker has been sent, by their digest, the latest last.
_FITNESS = collections.OrderedDict()
_FITNESS_LOCK = threading.Lock()
_FITNESS_KEPT = 4


def score_batch(key, fitness, inputs, layers, binary, genes, first=0):
    """:func:`score_members` with the fitness function of digest ``key``: the one given (kept
    for the next batches of this worker), or, when ``fitness`` is None, the one kept; None
    when this worker has none of that digest, for the caller to send it."""
    with _FITNESS_LOCK:
        if fitness is not None:
            _FITNESS[key] = fitness
            _FITNESS.move_to_end(key)
            while len(_FITNESS) > _FITNESS_KEPT:
                _FITNESS.popitem(last=False)
        else:
            fitness = _FITNESS.get(key)
    if fitness is None:
        return None
    return score_members(fitness, inputs, layers, binary, genes, first)


def _digest(fitness):
    # The fitness as it stands, pickled here: a callable object whose attributes a callback
    # changes gets another digest, and so travels again. None when it cannot be pickled here.
    try:
        return hashlib.blake2b(_pickler.dumps(fitness), digest_size=16).hexdigest()
    except Exception:
        return None


class Scorer:
    """Scores the generations of one evolve on ``executor``, as :func:`score_population` does,
    but sends the fitness function to a worker only with the first generation that uses it and
    again when it changes (a worker that has not seen it, one started later, is sent it when
    it says so); the other tasks carry the shape and the genes alone."""

    def __init__(self, executor, fitness, inputs, layers, binary, batches=BATCHES):
        self.executor = executor
        self.fitness = fitness
        self.shape = (inputs, layers, binary)
        self.batches = batches
        self.sent = None

    def __call__(self, genes):
        members = len(genes)
        size = max(1, -(-members // self.batches))
        key = _digest(self.fitness)
        # A new digest goes with every batch; an unpicklable fitness always does.
        carry = self.fitness if key is None or key != self.sent else None
        starts = range(0, members, size)
        parts = [np.ascontiguousarray(genes[start : start + size]) for start in starts]
        futures = []

        def submit(start, part, fitness):
            return self.executor.submit(
                score_batch, key, fitness, *self.shape, part, start
            )

        try:
            for start, part in zip(starts, parts):
                futures.append(submit(start, part, carry))
            scores = []
            for i, start in enumerate(starts):
                result = futures[i].result()
                if result is None:
                    futures[i] = submit(start, parts[i], self.fitness)
                    result = futures[i].result()
                scores.extend(result)
        except BaseException:
            for future in futures:
                future.cancel()
            raise
        self.sent = key
        return np.array(scores, dtype=np.float64)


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
