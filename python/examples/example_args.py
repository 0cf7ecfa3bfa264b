"""What the worked examples share: their command line and the record they keep.

Each example takes --seed N, --log FILE.csv (the record of the run as CSV) and --plot FILE.svg
(the record drawn), and one budget of its own.
"""

import argparse

import quenlor


def parse(doc, budget, default, text):
    """The example's arguments: --seed, --log, --plot and --<budget> (an int, `default`)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1, help="the population's seed (1)")
    parser.add_argument("--log", help="write the record of the run as CSV to this file")
    parser.add_argument("--plot", help="draw the record of the run as SVG into this file")
    parser.add_argument(f"--{budget}", type=int, default=default, help=f"{text} ({default})")
    return parser.parse_args()


def keep_record(population, args):
    """Writes the population's record where --log and --plot ask."""
    if args.log:
        quenlor.save_record(population.record, args.log)
    if args.plot:
        quenlor.save_record_chart(population.record, args.plot)


def say(args, result, reached, missed):
    """The example's one line: `seed N: ` and `reached` when the target stopped the run, else
    `missed`; both may name the result's values (`{generation}`)."""
    text = reached if result["stop"] == "target" else missed
    print(f"seed {args.seed}: " + text.format(**result))
