"""A sweep of the mutation rate with study, plotted to a PNG: the share of runs solved and the
median generations to solution for each rate."""

import statistics
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

import quenlor  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else "sweep.png"
rates = [0.01, 0.05, 0.1, 0.2]
rows = quenlor.study(40, vary={"mutation_rate": rates}, ticks=20000)
solved = [[r for r in rows if r["mutation_rate"] == rate and r["solved"]] for rate in rates]

fig, (left, right) = plt.subplots(1, 2, figsize=(9, 3.5))
left.bar([str(r) for r in rates], [len(s) / 40 for s in solved])
left.set(xlabel="mutation rate", ylabel="runs solved", ylim=(0, 1))
medians = [statistics.median(r["generations"] for r in s) if s else float("nan") for s in solved]
right.plot(rates, medians, "o-")
right.set(xlabel="mutation rate", ylabel="median generations to solution")
fig.tight_layout()
fig.savefig(out)
print(out)
