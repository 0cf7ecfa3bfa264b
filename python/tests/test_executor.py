"""Copies and pickles of networks and populations, and evolve scoring on executors."""

import copy
import functools
import logging
import os
import pickle
import signal
import threading
import time
import warnings
from concurrent.futures import Executor, Future, ProcessPoolExecutor

import numpy as np
import pytest

import quenlor


def real_score(net):
    # A real score that depends on every weight and on evaluation, for the real operators.
    w = net.weights
    out = net.evaluate([0.25, -0.5, 1.0])
    return float(-np.sum((w - 0.3) ** 2) + out[0])


def population():
    return quenlor.Population(3, [4, 2], 24, 7, binary=False, start=quenlor.Start.uniform())


def run(fitness, **options):
    # Every report, the result and the population's state afterwards.
    p = population()
    reports = []

    def seen(r):
        reports.append((r.generation, r.best_score, r.best_member, r.mean_score, r.scores.copy()))

    result = quenlor.evolve(
        p, fitness, generations=12, operators="real", callback=seen, **options
    )
    return p, reports, result


def same_run(a, b):
    (pa, ra, resa), (pb, rb, resb) = a, b
    assert resa == resb
    assert len(ra) == len(rb) == 12
    for x, y in zip(ra, rb):
        assert x[:4] == y[:4] and np.array_equal(x[4], y[4])
    assert np.array_equal(pa.genes, pb.genes) and np.array_equal(pa.scores, pb.scores)
    assert (pa.seed, pa.generation) == (pb.seed, pb.generation)


COPIES = {
    "copy.copy": copy.copy,
    "copy.deepcopy": copy.deepcopy,
    "pickle": lambda x: pickle.loads(pickle.dumps(x)),
}


@pytest.mark.parametrize("how", COPIES)
def test_a_network_copies_with_its_shape_weights_and_fitness(how):
    net = quenlor.Network(3, [2, 2], binary=False, random=quenlor.Random(4))
    net.weights = np.linspace(-1, 1, net.weight_count) + 1e-17
    net.fitness = -9
    other = COPIES[how](net)
    assert (other.inputs, other.layers, other.binary, other.fitness) == (3, [2, 2], False, -9)
    assert other.weights.tobytes() == net.weights.tobytes()
    x = [0.1, 0.7, -2.0]
    assert other.evaluate(x).tobytes() == net.evaluate(x).tobytes()
    other.weights = np.zeros(net.weight_count)
    assert net.weights[0] == -1.0


@pytest.mark.parametrize("how", COPIES)
def test_a_population_copies_and_goes_on_as_the_original(how):
    p = population()
    fresh = COPIES[how](p)
    assert fresh.scores is None and np.array_equal(fresh.genes, p.genes)
    quenlor.evolve(p, real_score, generations=4, operators="real", hall_of_fame=3)
    q = COPIES[how](p)
    assert q.record == p.record and len(q.record) == 4
    assert [(e["score"], e["generation"], e["member"], e["genes"].tobytes()) for e in q.hall_of_fame] == [
        (e["score"], e["generation"], e["member"], e["genes"].tobytes()) for e in p.hall_of_fame
    ]
    assert (q.inputs, q.layers, q.binary, q.size) == (3, [4, 2], False, 24)
    assert (q.seed, q.generation, q.fitness) == (p.seed, p.generation, p.fitness)
    assert q.genes.tobytes() == p.genes.tobytes()
    assert q.scores.tobytes() == p.scores.tobytes()
    # Their own, and the same course from here.
    for each in (p, q):
        quenlor.evolve(each, real_score, generations=5, operators="real", hall_of_fame=3)
    assert q.genes.tobytes() == p.genes.tobytes() and q.seed == p.seed
    assert [{k: v for k, v in line.items() if k != "seconds"} for line in q.record] == [
        {k: v for k, v in line.items() if k != "seconds"} for line in p.record
    ]


def test_a_lent_network_can_be_pickled_during_its_call():
    kept = []
    quenlor.evolve(population(), lambda n: kept.append(pickle.dumps(n)) or 0.0, generations=1,
                   operators="real")
    assert len(kept) == 24 and pickle.loads(kept[0]).layers == [4, 2]


def test_from_weights_gives_those_weights_and_refuses_bad_shapes():
    weights = np.arange(9.0) - 4.5
    net = quenlor.Network.from_weights(2, [2, 1], weights)
    assert net.weights.tobytes() == weights.tobytes() and net.fitness == 0 and net.binary
    assert not quenlor.Network.from_weights(2, [2, 1], weights, binary=False).binary
    bad = [
        (2, [2, 1], np.zeros(8), "9 weights, got 8"),
        (2, [2, 1], np.zeros(10), "9 weights, got 10"),
        (2, [2, 1], np.zeros((3, 3)), "1-D"),
        (-1, [2, 1], np.zeros(9), "input count"),
        (2, [], np.zeros(9), "at least one layer"),
    ]
    for inputs, layers, w, message in bad:
        with pytest.raises(ValueError, match=message):
            quenlor.Network.from_weights(inputs, layers, w)
    damaged = [
        (quenlor.Population, (1, 2), "10 values"),
        (quenlor.Population, (3, [4, 2], False, np.zeros((2, 26)), [0], 1, 0, None, [], []), "per member"),
        (quenlor.Population, (3, [4, 2], False, np.zeros((1, 25)), [0], 1, 0, None, [], []), "26 weights"),
        (quenlor.Population, (3, [4, 2], False, np.zeros((1, 26)), [0], 1, -1, None, [], []), "the generation must be from 0 to"),
        (quenlor.Population, (3, [4, 2], False, np.zeros((1, 26)), [0], 1, 0, [1.0, 2.0], [], []), "score"),
        (quenlor.Network, (2, [1], True, np.zeros(2)), "5 values"),
        (quenlor.Network, (2, [1], True, np.zeros(2), 0), "3 weights, got 2"),
    ]
    for kind, state, message in damaged:
        with pytest.raises(ValueError, match=message):
            kind.__new__(kind).__setstate__(state)


def test_a_process_pool_gives_the_run_of_one_thread():
    alone = run(real_score)
    with ProcessPoolExecutor(2) as pool:
        same_run(run(real_score, executor=pool), alone)


def quiet_self_test():
    return quenlor.self_test(quiet=True)


@pytest.mark.filterwarnings("ignore::DeprecationWarning:tornado")
def test_a_dask_cluster_gives_the_run_of_one_thread():
    distributed = pytest.importorskip("distributed")
    started = time.monotonic()
    try:
        cluster = distributed.LocalCluster(
            n_workers=2,
            threads_per_worker=1,
            processes=True,
            host="127.0.0.1",
            dashboard_address=None,
            silence_logs=logging.ERROR,
        )
    except Exception as error:  # noqa: BLE001 - any failure to start is this machine's
        pytest.skip(f"distributed cannot start a cluster here: {error!r}")
    with cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        assert all(client.run(quiet_self_test).values())
        same_run(run(real_score, executor=client.get_executor(pure=False)), run(real_score))
    assert time.monotonic() - started < 60


def failing_score(net):
    # Member i's first gene is i; members 5, 9 and 20 fail, 5 last of all.
    member = int(net.weights[0])
    if member == 5:
        time.sleep(0.3)
    if member in (5, 9, 20):
        raise ValueError(f"member {member} failed")
    return 1.0


def test_the_error_of_the_lowest_member_is_raised_and_the_population_kept():
    for executor in (None, ProcessPoolExecutor(2)):
        p = quenlor.Population(2, [1], 24, 3)
        genes = np.zeros((24, 3))
        genes[:, 0] = np.arange(24)
        p.genes = genes
        with pytest.raises(ValueError, match="^member 5 failed$"):
            quenlor.evolve(p, failing_score, operators="real", executor=executor)
        assert np.array_equal(p.genes, genes) and p.generation == 0
        if executor is not None:
            executor.shutdown()


class Held(Executor):
    """An executor that runs nothing: each future stays pending unless set by hand."""

    def __init__(self, first_raises):
        self.futures = []
        self.first_raises = first_raises

    def submit(self, fn, *args, **kwargs):
        f = Future()
        if not self.futures:
            f.set_running_or_notify_cancel()
            f.set_exception(self.first_raises)
        self.futures.append(f)
        return f


@pytest.mark.parametrize("raised", [KeyboardInterrupt(), ValueError("from batch 0")])
def test_an_interruption_cancels_the_batches_not_started(raised):
    held = Held(raised)
    p = population()
    before = p.genes
    with pytest.raises(type(raised)):
        quenlor.evolve(p, real_score, executor=held)
    assert len(held.futures) == 24  # 24 members, a batch each
    assert all(f.cancelled() for f in held.futures[1:])
    assert np.array_equal(p.genes, before)


def slow_score(folder, net):
    # Leaves a file per member scored, so that the test can count them afterwards.
    (folder / f"{os.getpid()}-{time.monotonic_ns()}").touch()
    time.sleep(0.1)
    return 0.0


def test_ctrl_c_during_a_generation_cancels_the_members_not_started(tmp_path):
    p = population()
    before = p.genes
    timer = threading.Timer(0.35, os.kill, [os.getpid(), signal.SIGINT])
    with ProcessPoolExecutor(1) as pool:
        pool.submit(int).result()  # the worker started before the clock
        started = time.monotonic()
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            quenlor.evolve(p, functools.partial(slow_score, tmp_path), executor=pool)
        waited = time.monotonic() - started
    # 24 members of 0.1 s each; the signal came after about 3 or 4.
    assert waited < 1.5
    assert len(list(tmp_path.iterdir())) < 10
    assert np.array_equal(p.genes, before)


def test_an_executor_is_refused_with_threads_a_vectorized_fitness_or_a_non_executor():
    with ProcessPoolExecutor(1) as pool:
        cases = [
            ({"executor": pool, "threads": 2}, ValueError, "threads must be 1"),
            ({"executor": pool, "threads": 0}, ValueError, "threads must be 1 with it, got 0"),
            ({"executor": pool, "vectorized": True}, ValueError, "not vectorized=True"),
            ({"executor": "pool"}, TypeError, "concurrent.futures.Executor, not str"),
        ]
        for options, error, message in cases:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                with pytest.raises(error, match=message):
                    quenlor.evolve(population(), real_score, **options)
            # threads= is deprecated: given at all, it warns
            expected = [DeprecationWarning] if "threads" in options else []
            assert [w.category for w in caught] == expected


class Counting(Executor):
    """Runs each task at once in this process, pickling its arguments as a process pool does,
    and keeps the size of each task's arguments."""

    def __init__(self):
        self.sizes = []

    def submit(self, fn, *args, **kwargs):
        sent = pickle.dumps((fn, args))
        self.sizes.append(len(sent))
        fn, args = pickle.loads(sent)
        f = Future()
        f.set_result(fn(*args))
        return f


class Heavy:
    """A fitness carrying a large table, as one defined beside its data would."""

    def __init__(self):
        self.table = np.arange(100000, dtype=np.float64)

    def __call__(self, net):
        return real_score(net)


def test_an_executor_sends_the_fitness_once_not_with_every_batch():
    import quenlor.executor as ex

    ex._FITNESS.clear()
    counting = Counting()
    same_run(run(Heavy(), executor=counting), run(Heavy()))
    # 12 generations of 24 batches; the table (800 KB) goes with the first generation only.
    assert len(counting.sizes) == 12 * 24
    assert min(counting.sizes[:24]) > 800000
    assert max(counting.sizes[24:]) < 10000
    # A worker that has not seen it (one started later) is sent it when it says so.
    ex._FITNESS.clear()
    p = population()
    scorer = ex.Scorer(counting, Heavy(), 3, [4, 2], False)
    first = scorer(p.genes)
    ex._FITNESS.clear()
    assert np.array_equal(scorer(p.genes), first)


class Stepped:
    """A callable whose attribute the callback advances: each generation must see its own."""

    def __init__(self):
        self.generation = 0

    def __call__(self, net):
        return real_score(net) + self.generation


def test_a_fitness_changed_between_generations_travels_again():
    fitness = Stepped()
    seen = []

    def advance(report):
        seen.append(report.best_score)
        fitness.generation += 1

    p = population()
    with ProcessPoolExecutor(2) as pool:
        quenlor.evolve(p, fitness, generations=4, operators="real", callback=advance,
                       executor=pool)
    # The same run scored here, where the fitness is the object itself.
    fitness.generation, scored_here = 0, seen[:]
    seen.clear()
    quenlor.evolve(population(), fitness, generations=4, operators="real", callback=advance)
    assert seen == scored_here


def test_the_self_test_pickles_by_reference_as_a_cluster_sends_it():
    sent = pickle.dumps(quenlor.self_test)
    assert b"_quenlor" not in sent and pickle.loads(sent) is quenlor.self_test
    with ProcessPoolExecutor(1) as pool:
        assert pool.submit(quenlor.self_test, quiet=True).result() is True
