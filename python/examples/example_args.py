"""What the worked examples share: their command line, its checks and the record they keep.

Each example takes --seed N, --log FILE.csv (the record of the run as CSV), --plot FILE.svg
(the record drawn) and one budget of its own, each at most once. Everything is checked before
the evolution, by the rules of quenlor-run: a bad argument, or an output that cannot be
written, exits with status 2 and one line on standard error. The line of the result comes
before the files are written, so that a file that then fails (a full disk) loses nothing else;
that exits with status 1.
"""

import os
import stat
import sys
import types

import quenlor
from quenlor import _quenlor

SEED_MAX = 4294967295
# What quenlor.evolve takes for generations and max_evaluations.
BUDGET_MAX = 2**63 - 1


def program():
    return os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else "example"


def quoted(text):
    """Text in quotes, what would not show escaped, as quenlor-run quotes what was typed."""
    out = []
    for c in text:
        code = ord(c)
        if c in "\n\t\r\\":
            out.append({"\n": "\\n", "\t": "\\t", "\r": "\\r", "\\": "\\\\"}[c])
        elif 0xDC80 <= code <= 0xDCFF:  # a byte of the command line that is not UTF-8
            out.append(f"\\x{code - 0xDC00:02X}")
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02X}")
        elif (
            0x80 <= code <= 0xA0
            or code == 0xAD
            or 0x2000 <= code <= 0x200F
            or 0x2028 <= code <= 0x202F
            or 0x205F <= code <= 0x206F
            or code in (0x3000, 0xFEFF)
        ):
            out.append(f"\\u{{{code:04X}}}")
        else:
            out.append(c)
    return "'" + "".join(out) + "'"


def refuse(message, hint=True):
    """The one line of a refusal, before anything ran: status 2."""
    print(f"{program()}: {message}" + (" (see --help)" if hint else ""), file=sys.stderr)
    sys.exit(2)


def whole_number(name, text, least, most, why=""):
    # Plain ASCII decimal, as quenlor-run reads numbers: int() would also take "7_0", " 7",
    # "+7" and digits of other scripts.
    if text.isascii() and text.isdigit() and least <= int(text) <= most:
        return int(text)
    refuse(f"{name}: {quoted(text)} is not a whole number from {least} to {most}{why}")


def parse(doc, budget, default, text, least=1, why="", inputs=()):
    """The example's arguments: --seed, --log, --plot and --<budget> (a whole number from
    `least`, `default` if not given; `why` says why not less). Refuses with status 2 what is
    wrong, outputs that cannot be written included, and an output that would replace one of
    `inputs` (the files the example reads)."""
    budget = f"--{budget}"
    usage = f"usage: {program()} [--seed N] [--log FILE.csv] [--plot FILE.svg] [{budget} N]"
    given = {}
    args = sys.argv[1:]
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("-h", "--help"):
            print(
                f"{usage}\n{doc.splitlines()[0]}\n"
                f"  --seed N          the population's seed, 0 to {SEED_MAX} (1)\n"
                "  --log FILE.csv    write the record of the run as CSV to this file\n"
                "  --plot FILE.svg   draw the record of the run as SVG into this file\n"
                f"  {budget + ' N':<17} {text}, from {least} ({default})"
            )
            sys.exit(0)
        name, equals, value = arg.partition("=")
        if name not in ("--seed", "--log", "--plot", budget):
            if len(arg) > 1 and arg.startswith("-") and arg != "--":
                refuse(f"unknown option {quoted(arg)}")
            refuse(f"unexpected argument {quoted(arg)}")
        if name in given:
            refuse(f"{name} is given more than once")
        if not equals:
            if i + 1 == len(args):
                refuse(f"{name} needs a value")
            i += 1
            value = args[i]
        given[name] = value
        i += 1

    args = types.SimpleNamespace(
        seed=whole_number("--seed", given["--seed"], 0, SEED_MAX) if "--seed" in given else 1,
        log=given.get("--log"),
        plot=given.get("--plot"),
    )
    setattr(
        args,
        budget[2:],
        whole_number(budget, given[budget], least, BUDGET_MAX, why) if budget in given else default,
    )
    check_outputs(args, inputs)
    return args


def check_outputs(args, inputs):
    """Refuses, before anything is evolved, outputs that would not be written: as quenlor-run
    refuses its --csv and --plot."""
    outputs = [(name, path) for name, path in (("--log", args.log), ("--plot", args.plot))]
    outputs = [(name, path) for name, path in outputs if path is not None]
    for name, path in outputs:
        if len(path) > 1 and path.startswith("-"):
            refuse(
                f"{name}: {quoted(path)} looks like an option, not a file name (for a file of "
                f"that name, write {quoted('./' + path)})"
            )
        if not path:
            refuse(f"{name} needs a file name")
    # One file under two names, links included, would end up holding the last one written.
    if args.log is not None and args.plot is not None:
        if _quenlor._same_output_file(args.log, args.plot):
            refuse(f"--log and --plot name the same file {quoted(args.log)}")
    for name, path in outputs:
        for what, source in inputs:
            if _quenlor._same_output_file(path, source):
                refuse(
                    f"{name}: {quoted(path)} is the file that {what} ({quoted(str(source))}): "
                    "an output must not replace an input"
                )
    if args.plot is not None and not path_keeps_no_name(args.plot):
        if not args.plot.endswith((".svg", ".SVG")):
            refuse(
                f"--plot: {quoted(args.plot)} does not end in .svg, but the picture is an SVG file"
            )
    for name, path in outputs:
        try:
            _quenlor._check_output_path(path)
        except quenlor.Error as error:
            refuse(str(error), hint=False)


def path_keeps_no_name(path):
    """Whether path is a device or FIFO, which has no file name to keep."""
    try:
        return not stat.S_ISREG(os.stat(path).st_mode)
    except OSError:
        return False


def line(args, result, reached, missed):
    """The example's one line: `seed N: ` and `reached` when the target stopped the run, else
    `missed`; both may name the result's values (`{generation}`)."""
    text = reached if result["stop"] == "target" else missed
    return f"seed {args.seed}: " + text.format(**result)


def finish(population, args, text):
    """Prints the example's line, then writes the population's record where --log and --plot
    ask. The exit status: 0, or 1 when a file could not be written (each failure said)."""
    print(text, flush=True)
    status = 0
    for path, save in ((args.log, quenlor.save_record), (args.plot, quenlor.save_record_chart)):
        if path is None:
            continue
        try:
            save(population.record, path)
        except quenlor.Error as error:
            print(f"{program()}: {error}", file=sys.stderr)
            status = 1
    return status
