"""A population under evolve seen from other threads, and writers that wait for a reader."""

import copy
import os
import pickle
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import quenlor

IN_USE = "being evolved in another thread"


def xor_score(net):
    return sum(
        net.evaluate([a, b])[0] == (a ^ b) for a in (0, 1) for b in (0, 1)
    )


# Every way another thread can touch a population, each a call that would read or change it.
def _touches(p, folder):
    return {
        "genes": lambda: p.genes,
        "set genes": lambda: setattr(p, "genes", np.zeros((p.size, p.gene_count))),
        "record": lambda: p.record,
        "hall_of_fame": lambda: p.hall_of_fame,
        "scores": lambda: p.scores,
        "fitness": lambda: p.fitness,
        "generation": lambda: p.generation,
        "seed": lambda: p.seed,
        "size": lambda: p.size,
        "network": lambda: p.network(0),
        "save": lambda: p.save(folder / "other.pop"),
        "copy": lambda: copy.copy(p),
        "deepcopy": lambda: copy.deepcopy(p),
        "pickle": lambda: pickle.dumps(p),
        "evolve": lambda: quenlor.evolve(p, xor_score, generations=1),
    }


def test_other_threads_are_refused_while_a_population_is_evolved(tmp_path):
    p = quenlor.Population(2, [2, 1], 30, 5)
    outcomes = {}
    inside = threading.Event()
    done = threading.Event()

    def other_thread():
        inside.wait()
        for name, touch in _touches(p, tmp_path).items():
            try:
                touch()
                outcomes[name] = "done"
            except RuntimeError as error:
                outcomes[name] = str(error)
        done.set()

    seen_in_callback = []

    def fitness(net):
        # The first member of the second generation: the loop is between generations' work.
        if p_generation_started[0] and not inside.is_set():
            inside.set()
            assert done.wait(30)
        return xor_score(net)

    p_generation_started = [False]

    def callback(report):
        # The evolving thread itself may read the population, not change it.
        seen_in_callback.append((len(p.record), p.genes.shape))
        with pytest.raises(RuntimeError, match="fitness and callback may read it"):
            p.genes = np.zeros((p.size, p.gene_count))
        p_generation_started[0] = True

    worker = threading.Thread(target=other_thread)
    worker.start()
    quenlor.evolve(p, fitness, generations=3, callback=callback, hall_of_fame=2)
    worker.join()
    # The callback sees the record of the generations before its own.
    assert seen_in_callback == [(0, (30, 9)), (1, (30, 9)), (2, (30, 9))]
    assert outcomes.keys() == _touches(p, tmp_path).keys()
    for name, outcome in outcomes.items():
        assert IN_USE in outcome, name
    # Once evolve has returned, every thread may use it again, and what it saves loads.
    result = {}
    t = threading.Thread(target=lambda: result.update(g=p.generation, s=p.save(tmp_path / "p")))
    t.start()
    t.join()
    assert result["g"] == p.generation == 2  # three scored, two bred
    assert np.array_equal(quenlor.Population.load(tmp_path / "p").genes, p.genes)


def test_evolve_from_threads_concurrently_leaves_whole_populations(tmp_path):
    # Threads hammering a population that another evolves: every read that is not refused is
    # whole, and the saves that succeed load again.
    p = quenlor.Population(3, [6, 6, 2], 200, 9, binary=False, start=quenlor.Start.uniform())
    stop = threading.Event()
    problems = []
    counts = {"refused": 0, "read": 0}

    def reader(k):
        while not stop.is_set():
            try:
                genes = p.genes
                p.save(tmp_path / f"r{k}.pop")
                counts["read"] += 1
                if genes.shape != (200, p.gene_count) or not np.isfinite(genes).all():
                    problems.append("torn genes")
                quenlor.Population.load(tmp_path / f"r{k}.pop")
            except RuntimeError as error:
                assert IN_USE in str(error)
                counts["refused"] += 1
            except quenlor.Error as error:
                problems.append(str(error))

    def score(genes):
        return -np.sum((genes - 0.5) ** 2, axis=1)

    threads = [threading.Thread(target=reader, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    try:
        quenlor.evolve(p, score, vectorized=True, generations=40, operators="real")
    finally:
        stop.set()
        for t in threads:
            t.join()
    assert problems == []
    assert counts["refused"] > 0


def _run_python(code, timeout):
    # In a process of its own: a deadlock there ends by the timeout, not the test run.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True,
        text=True,
        timeout=timeout,
        env=env,
    )


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs here")
def test_a_save_into_a_fifo_read_by_a_thread_of_the_process_completes(tmp_path):
    code = f"""
        import os, select, threading, time
        import numpy as np
        import quenlor
        folder = {str(tmp_path)!r}
        p = quenlor.Population(3, [8, 8, 1], 600, 4, binary=False, start=quenlor.Start.uniform())
        net = quenlor.Network(100, [200, 200, 1], binary=False, start=quenlor.Start.uniform())
        writers = {{
            "population": (p.save, os.path.join(folder, "plain.pop")),
            "network": (net.save, os.path.join(folder, "plain.net")),
            "record": (lambda path: quenlor.save_record([{{"generation": g, "best": 1.0,
                "mean": 0.5, "spread": 0.1, "worst": 0.0, "evaluations": g * 10,
                "seconds": 0.25}} for g in range(1, 20001)], path), os.path.join(folder, "r.csv")),
        }}
        for name, (write, plain) in writers.items():
            write(plain)
            expected = open(plain, "rb").read()
            fifo = os.path.join(folder, name + ".fifo")
            os.mkfifo(fifo)
            fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            got = []
            def read():
                size = 0
                while size < len(expected):
                    select.select([fd], [], [], 0.05)
                    try:
                        chunk = os.read(fd, 65536)
                    except BlockingIOError:
                        continue
                    got.append(chunk)
                    size += len(chunk)
            reader = threading.Thread(target=read)
            reader.start()
            write(fifo)
            reader.join()
            os.close(fd)
            assert len(expected) > 200000, (name, len(expected))
            assert b"".join(got) == expected, name
        print("ok")
    """
    finished = _run_python(code, timeout=60)
    assert finished.returncode == 0, finished.stderr
    assert finished.stdout == "ok\n"


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs here")
def test_ctrl_c_ends_a_save_into_a_fifo_that_nobody_drains(tmp_path):
    code = f"""
        import os, signal, threading, time
        import quenlor
        fifo = os.path.join({str(tmp_path)!r}, "stuck.fifo")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)  # a reader that never reads
        p = quenlor.Population(3, [8, 8, 1], 600, 4, binary=False, start=quenlor.Start.uniform())
        threading.Timer(0.5, os.kill, [os.getpid(), signal.SIGINT]).start()
        started = time.monotonic()
        try:
            p.save(fifo)
        except KeyboardInterrupt:
            print("interrupted after", round(time.monotonic() - started, 1))
    """
    finished = _run_python(code, timeout=30)
    assert finished.returncode == 0, finished.stderr
    waited = float(finished.stdout.split()[-1])
    assert finished.stdout.startswith("interrupted after") and waited < 1.5
