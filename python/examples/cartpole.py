"""Cart-pole on the evolution loop: a logistic 4-2-1 network balances a pole on a cart.

The problem of the C++ example examples/cartpole: a cart of 1 kg on a track 4.8 m long carries
a pole of 0.1 kg and half-length 0.5 m hinged on it; each step of 0.02 s pushes the cart with
+10 N or -10 N. A run starts at rest in the middle with the pole leaning 0.05 rad and fails when
the pole leans more than 12 degrees or the cart leaves the track. The network reads x / 2.4,
x' / 2, theta / 0.21 and theta' / 2 and pushes right when its output is 0.5 or more. Its score
is the steps it lasts, at most 100000 (2000 s), which solves the problem.

    python3 cartpole.py [--seed N] [--log FILE.csv] [--plot FILE.svg] [--generations G]
"""

import math
import sys

import quenlor
from quenlor.math import cos, sin  # correctly rounded: the same bits on every machine

import example_args

GOAL = 100000
GRAVITY = 9.8
CART_MASS = 1.0
POLE_MASS = 0.1
TOTAL_MASS = CART_MASS + POLE_MASS
HALF_LENGTH = 0.5
POLE_MOMENT = POLE_MASS * HALF_LENGTH
FORCE = 10.0
TAU = 0.02
TRACK_END = 2.4
MAX_ANGLE = 12 * math.pi / 180


def balance(net):
    """The steps the network keeps the pole up, at most GOAL."""
    x = v = omega = 0.0
    theta = 0.05
    for step in range(GOAL):
        out = net.evaluate((x / TRACK_END, v / 2, theta / MAX_ANGLE, omega / 2))[0]
        push = FORCE if out >= 0.5 else -FORCE
        sin_t, cos_t = sin(theta), cos(theta)
        temp = (push + POLE_MOMENT * omega * omega * sin_t) / TOTAL_MASS
        theta_acc = (GRAVITY * sin_t - cos_t * temp) / (
            HALF_LENGTH * (4.0 / 3.0 - POLE_MASS * cos_t * cos_t / TOTAL_MASS)
        )
        x_acc = temp - POLE_MOMENT * theta_acc * cos_t / TOTAL_MASS
        x += TAU * v
        v += TAU * x_acc
        theta += TAU * omega
        omega += TAU * theta_acc
        if x < -TRACK_END or x > TRACK_END or theta < -MAX_ANGLE or theta > MAX_ANGLE:
            return step
    return GOAL


def main():
    args = example_args.parse(__doc__, "generations", 100, "generations at most")

    population = quenlor.Population(
        inputs=4, layers=[2, 1], size=50, seed=args.seed, binary=False,
        start=quenlor.Start.uniform(-1, 1),
    )
    result = quenlor.evolve(
        population, balance, generations=args.generations, target=GOAL, operators="real"
    )
    return example_args.finish(
        population, args,
        example_args.line(
            args, result, f"balanced {GOAL} steps in generation {{generation}}",
            "not balanced in {generation} generations",
        ),
    )


if __name__ == "__main__":
    sys.exit(main())
