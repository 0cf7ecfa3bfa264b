#!/usr/bin/python3
"""Works out again every error bound that the comments of Quenlor/ExactPower.cpp and
Quenlor/Logistic.h state, step by step as the comments argue them, and checks each stated figure.

    scripts/bounds.py            prints one line per figure; exit status 1 if any fails

The analyses in those comments name their steps in brackets, [precise.t] for instance, and the
steps below carry the same names (the STEP lines), so that either can be read beside the other.
For every figure the script finds the quoted words in the comment (after its step's name), works
the figure out again and prints the step, the figure as stated, what it comes to here, and ok or
FAILED. A quote that is not found fails too: a comment edited without this script, or this script
without the comment, is caught.

How figures are worked out:
- A figure that rests on a constant comes from the constant as the code holds it (the tables and
  hex literals are read from the headers, the base from NeuralNet.h) against its exact value,
  computed here to 400 decimal digits with the decimal module (whose exp and ln round correctly);
  10^-390 is allowed for that reference.
- A figure that the comment composes from others is composed here from the others as stated, so
  that the comment's own arithmetic is checked; the stated parts are checked in their turn.
- A rounding to nearest with p bits of a value below B is taken as at most half a unit in the
  last place of B, 2^(floor(log2 B) - p); where a comment counts a rounding as u = 2^-53 or one
  unit of 2^-64 of the value, that is what is used.
- The arithmetic is exact (fractions.Fraction). Powers of two with fractional exponents are
  compared exactly (x <= 2^(p/q) as x^q <= 2^p) or bounded by rationals on the safe side.
- The logistic's relative errors (Logistic.h) are measured as |ln(value / exact)|, which adds up
  exactly along a chain of steps; a rounding to nearest is within one unit of it as well.
"""

import decimal
import math
import pathlib
import re
import sys
from fractions import Fraction

ROOT = pathlib.Path(__file__).resolve().parent.parent
F = Fraction


# --- Exact helpers -------------------------------------------------------------------------------


def floor_log2(x):
    """floor(log2 x) for a positive rational."""
    n, d = x.numerator, x.denominator
    e = n.bit_length() - d.bit_length()
    if (n << max(0, -e)) < (d << max(0, e)):
        e -= 1
    return e


def half_ulp(bound, bits):
    """Half a unit in the last place, with that many significant bits, of a value up to bound."""
    return F(2) ** (floor_log2(F(bound)) - bits) if bound > 0 else F(0)


def round_bits(x, bits):
    """x rounded to nearest with that many significant bits, ties to even."""
    x = F(x)
    if x == 0:
        return x
    sign = 1 if x > 0 else -1
    x = abs(x)
    scale = F(2) ** (bits - 1 - floor_log2(x))
    y = x * scale
    n = y.numerator // y.denominator
    rest = y - n
    if rest > F(1, 2) or (rest == F(1, 2) and n % 2 == 1):
        n += 1
    return sign * n / scale


def significant_bits(x):
    """How many bits from the first to the last 1 of a nonzero dyadic rational."""
    x = abs(F(x))
    assert x.denominator & (x.denominator - 1) == 0
    n = x.numerator
    return n.bit_length() - ((n & -n).bit_length() - 1)


def iroot(x, q):
    """floor(x^(1/q)) for integers x >= 0, q >= 1."""
    if x < 2:
        return x
    r = 1 << -(-x.bit_length() // q)
    while True:
        s = ((q - 1) * r + x // r ** (q - 1)) // q
        if s >= r:
            break
        r = s
    while r ** q > x:
        r -= 1
    while (r + 1) ** q <= x:
        r += 1
    return r


def pow2_bounds(e, grid=400):
    """Rationals lo <= 2^e <= hi for a rational e, hi - lo tiny."""
    e = F(e)
    whole = e.numerator // e.denominator
    p, q = (e - whole).numerator, (e - whole).denominator
    n = iroot(1 << (p + grid * q), q)
    lo = F(n, 1 << grid) * F(2) ** whole
    hi = F(n if n ** q == 1 << (p + grid * q) else n + 1, 1 << grid) * F(2) ** whole
    return lo, hi


def pow2_hi(e):
    return pow2_bounds(e)[1]


def pow2_lo(e):
    return pow2_bounds(e)[0]


def le_pow2(x, e):
    """x <= 2^e, exactly."""
    x, e = F(x), F(e)
    if x <= 0:
        return True
    p, q = e.numerator, e.denominator
    lhs = x ** q
    return lhs.numerator * (1 << max(0, -p)) <= lhs.denominator * (1 << max(0, p))


def up(x, grid=600):
    """x rounded up to a multiple of 2^-grid, to keep denominators small."""
    x = F(x)
    return F(-((-x.numerator << grid) // x.denominator), 1 << grid)


def exp_hi(x):
    """An upper bound of e^x for a rational 0 <= x <= 1."""
    x = F(x)
    assert 0 <= x <= 1
    term, total = F(1), F(1)
    for k in range(1, 60):
        term = up(term * x / k)
        total += term
    return up(total + term)  # what is left is below the last term


def log2_of(x):
    x = F(x)
    return math.log2(x.numerator) - math.log2(x.denominator)


def rel_to_log(x):
    """A bound on |ln(1 + d)| for |d| <= x < 1."""
    return F(x) / (1 - F(x))


# --- Reading the sources -------------------------------------------------------------------------


def source(path):
    return (ROOT / path).read_text()


def comment_text(path):
    """The comments of a file run together: each // line's text, spaces collapsed."""
    parts = []
    for line in source(path).splitlines():
        m = re.search(r"//(.*)$", line)
        if m:
            parts.append(m.group(1).strip())
    return " ".join(" ".join(parts).split())


def grab(path, pattern, convert=lambda s: s):
    m = re.search(pattern, source(path), re.S)
    if not m:
        sys.exit(f"bounds.py: {path} no longer matches /{pattern}/; update the script")
    return convert(m.group(1))


def c_number(text):
    """A C++ literal: hex integer, hex floating (0x1.8p-3, 0xB17...p-64L) or decimal."""
    text = text.strip().rstrip("uUlL")
    sign = -1 if text.startswith("-") else 1
    text = text.lstrip("+-")
    m = re.fullmatch(r"0[xX]([0-9A-Fa-f]*)(?:\.([0-9A-Fa-f]*))?[pP]([+-]?\d+)", text)
    if m:
        whole, frac, exp = m.group(1) or "0", m.group(2) or "", int(m.group(3))
        return sign * F(int(whole + frac, 16)) * F(2) ** (exp - 4 * len(frac))
    if text.lower().startswith("0x"):
        return F(sign * int(text, 16))
    return sign * F(decimal.Decimal(text))


def table(path, name):
    """A constexpr array's entries, flat, as written (integers or C literals)."""
    body = grab(path, name + r"\[[^=]*=\s*\{(.*?)\};")
    literal = r"-?0[xX][0-9A-Fa-f.]+(?:[pP][+-]?\d+)?[uUlL]*|-?\d+\.\d+L?"
    return [c_number(t) for t in re.findall(literal, body)]


def limbs(values, width):
    """Integers of `width` 64-bit limbs, least significant first, from a flat list."""
    return [sum(int(v) << (64 * k) for k, v in enumerate(values[i:i + width]))
            for i in range(0, len(values), width)]


POWER_H, POWER_CPP = "Quenlor/ExactPower.h", "Quenlor/ExactPower.cpp"
LOGISTIC_H = "Quenlor/Logistic.h"
# The files holding code whose comments state figures of an analysis in another file.
CODE = {LOGISTIC_H: ["Quenlor/LogisticLanes.h"]}
POWER_TABLES, LOGISTIC_TABLES = "Quenlor/PowerTables.h", "Quenlor/LogisticTables.h"
NEURAL_NET = "Quenlor/include/Quenlor/NeuralNet.h"

# The base, as the library defines it: M * 2^-62.
M = grab(NEURAL_NET, r"SigmoidBase\{(0x[0-9A-Fa-f]+),\s*-62\}", lambda s: int(s, 16))

# The code's own parameters.
SLACK = grab(POWER_CPP, r"constexpr std::uint64_t Slack = (\d+);", int)
DEGREE = {4: grab(POWER_CPP, r"SeriesDegree = N == 4 \? (\d+) :", int),
          6: grab(POWER_CPP, r"SeriesDegree = N == 4 \? \d+ : (\d+);", int)}
HALVINGS = grab(POWER_CPP, r"constexpr int Halvings = (\d+);", int)
BEYOND_SLACK_BITS = grab(POWER_CPP, r"Slack\.Limb\[0\] = std::uint64_t\{1\} << (\d+);", int)
BEYOND_FIRST = grab(POWER_CPP, r"return PowerRaisingPrecision\(Exponent, (\d+)\);", int)
BEYOND_M = grab(POWER_CPP, r"constexpr std::uint64_t M = (0x[0-9A-Fa-f]+)u;", lambda s: int(s, 16))
BEYOND_BELOW = grab(POWER_CPP, r"Estimate - (0x1p-\d+)", c_number)
NEAR_ZERO = grab(POWER_CPP, r"Exponent >= (0x1p-\d+)", c_number)
ONE_FROM = grab(POWER_CPP, r"if \(Activation > ([\d.]+)\)\s*return 1\.0;", c_number)
ZERO_FROM = grab(POWER_CPP, r"if \(Activation < (-[\d.]+)\)\s*return 0\.0;", c_number)
DOMAIN = grab(POWER_H, r"for \|Exponent\| <= (\d+)", int)
LD_MARGIN = grab(LOGISTIC_H, r"LogisticMargin = ([0-9a-fA-Fx.p+-]+L)", c_number)
DD_MARGIN = grab(LOGISTIC_H, r"LogisticDoubleMargin = ([0-9a-fA-Fx.p+-]+);", c_number)
LD_RANGE = grab(LOGISTIC_H, r"LogisticLongDouble\(double Activation.*?Activation <= ([\d.]+)\)",
                c_number)
DD_RANGE = grab(LOGISTIC_H, r"LogisticDoubleDouble\(double Activation.*?Activation <= ([\d.]+)\)",
                c_number)
LOGISTIC_BASE = grab(LOGISTIC_H, r"SigmoidBase == (0x[0-9A-Fa-f]+)p-62L", lambda s: int(s, 16))

# PowerTables.h: each constant times 2^382 (Log2Base times 2^447), 64-bit limbs.
LOG2BASE_INT = limbs(table(POWER_TABLES, "Log2Base"), 7)[0]
LN2_INT = limbs(table(POWER_TABLES, "Ln2"), 6)[0]
INV_FACTORIAL = limbs(table(POWER_TABLES, "InverseFactorial"), 6)
QUICK_SERIES = limbs(table(POWER_TABLES, "QuickSeries"), 2)
POWER_HIGH = limbs(table(POWER_TABLES, "PowerHigh"), 6)
POWER_LOW = limbs(table(POWER_TABLES, "PowerLow"), 6)

# LogisticTables.h.
LBH = grab(LOGISTIC_TABLES, r"Log2BaseHigh = ([^;]+);", c_number)
LBM = grab(LOGISTIC_TABLES, r"Log2BaseMiddle = ([^;]+);", c_number)
LBL = grab(LOGISTIC_TABLES, r"Log2BaseLow = ([^;]+);", c_number)
# A decimal literal, rounded to a double as the compiler reads it.
LOG2BASE128 = grab(LOGISTIC_TABLES, r"Log2Base128 = ([^;]+);",
                   lambda s: round_bits(c_number(s), 53))
POWER_TABLE = table(LOGISTIC_TABLES, "PowerTable")
POWER_TABLE = [(POWER_TABLE[2 * j], POWER_TABLE[2 * j + 1]) for j in range(128)]
POWER_SERIES = table(LOGISTIC_TABLES, "PowerSeries")
LOG2BASE_DD = table(LOGISTIC_TABLES, "Log2BaseDD")
LN2_DD = table(LOGISTIC_TABLES, "Ln2DD")
EXP2_SERIES = table(LOGISTIC_TABLES, "Exp2Series")

# --- Exact values ------------------------------------------------------------------------------

decimal.getcontext().prec = 400
D = decimal.Decimal
REF = F(1, 10 ** 390)  # allowed for every reference value below (all of them under 16)
_LN2 = D(2).ln()
LN2 = F(_LN2)
LN_BASE = F((D(M) / D(2 ** 62)).ln())
LOG2_BASE = LN_BASE / LN2  # log2(SigmoidBase), from the library's own base
LN2_HI = LN2 + REF


def exp2_ref(num, den):
    """2^(num / den) to 400 digits."""
    return F((D(num) / D(den) * _LN2).exp())


def c(k):
    """(ln 2)^k / k!."""
    return LN2 ** k / math.factorial(k)


# --- The report ----------------------------------------------------------------------------------

RESULTS = []
STEPS = {}  # step name -> file whose comments name it


def show(x):
    """A figure for the report: a plain number, or 2^e for the very small and the very large."""
    x = F(x)
    if x == 0:
        return "0"
    if abs(x) < F(1, 1000) or abs(x) >= 10 ** 6:
        return f"2^{log2_of(abs(x)):.3f}" if x > 0 else f"-2^{log2_of(abs(x)):.3f}"
    return f"{float(x):.6g}"


def figure(step, quote, ok, stated, recomputed, anywhere=False):
    """One stated figure: `quote` must stand in the comments after [step] (anywhere in the file's
    comments, for those inside the code that the step's analysis relies on); ok says it holds."""
    RESULTS.append((step, quote, bool(ok), stated, recomputed, anywhere))


def upper(step, quote, stated, recomputed, anywhere=False):
    """The figure `stated` is an upper bound of what is worked out here."""
    figure(step, quote, F(recomputed) <= F(stated), show(stated), show(recomputed), anywhere)


def upper_pow2(step, quote, exponent, recomputed, anywhere=False):
    """The figure 2^exponent is an upper bound of what is worked out here."""
    figure(step, quote, le_pow2(recomputed, exponent), f"2^{float(exponent):g}",
           show(recomputed), anywhere)


def lower_pow2(step, quote, exponent, recomputed):
    """The figure 2^exponent is a lower bound of what is worked out here."""
    figure(step, quote, le_pow2(1 / F(recomputed), -F(exponent)), f"2^{float(exponent):g}",
           f"2^{log2_of(recomputed):.3f}")


def lower(step, quote, stated, recomputed):
    """The figure `stated` is a lower bound of what is worked out here."""
    figure(step, quote, F(recomputed) >= F(stated), show(stated), show(recomputed))


def equal(step, quote, stated, recomputed):
    figure(step, quote, stated == recomputed, str(stated), str(recomputed))


def linear(step, quote, stated, recomputed, first):
    """The stated a F + b bounds the recomputed one for every F >= first. Each is a pair (a, b);
    a coefficient may be ("2^", e) for 2^e, compared exactly."""
    (a, b), (c_, d) = recomputed, stated

    def hi(k):
        return pow2_hi(k[1]) if isinstance(k, tuple) else F(k)

    def lo(k):
        return pow2_lo(k[1]) if isinstance(k, tuple) else F(k)

    def text(k, e):
        head = f"2^{float(k[1]):g}" if isinstance(k, tuple) else show(k)
        return f"{head} F" + (f" + {show(e)}" if e else "")

    if isinstance(a, tuple) and isinstance(c_, tuple):
        slope_ok = a[1] <= c_[1]
        start_ok = b <= d if a[1] == c_[1] else hi(a) * first + b <= lo(c_) * first + d
    elif isinstance(c_, tuple):
        slope_ok = le_pow2(a, c_[1])
        start_ok = a * first + b <= lo(c_) * first + d
    else:
        slope_ok = hi(a) <= c_
        start_ok = hi(a) * first + b <= c_ * first + d
    figure(step, quote, slope_ok and start_ok, text(c_, d), text(a, b) + f" (F >= {first})")


# --- ExactPower.cpp: the precise levels (N = 4, 6) and what the quick one (N = 2) shares --------


def unit(n):
    """U, one unit of the last place of a level of n limbs."""
    return F(1, 2 ** (64 * n - 2))


def cut_error(value, n, exact):
    """How far a 6-limb table constant (value times 2^382), cut to its top n limbs, lies from
    exact, in units U of that level."""
    kept = (value >> (64 * (6 - n))) << (64 * (6 - n))
    return (abs(F(kept, 2 ** 382) - exact) + REF) / unit(n)


def precise_level():
    STEPS.update(dict.fromkeys(["precise.t", "precise.constants", "precise.u", "precise.series",
                                "precise.product", "precise.total"], POWER_CPP))
    # STEP precise.t: t's fraction cut (under U / 4) and log2(SigmoidBase) kept to 64(N + 1) bits.
    kept_error = F(0)
    for n in (2, 4, 6):
        drop = 64 * (6 - n)
        kept = F((LOG2BASE_INT >> drop) << drop, 2 ** 447)
        # log2(SigmoidBase) as kept, in units of 2^-(64N + 63).
        kept_error = max(kept_error, (abs(kept - LOG2_BASE) + REF) * 2 ** (64 * n + 63))
    upper("precise.t", "log2(SigmoidBase) is kept to 64(N + 1) bits, 2^-(64N + 63) of it",
          1, kept_error)
    upper("precise.t", "times |y| < 2^14", 2 ** 14, DOMAIN)
    t_error = F(1, 4) + F(2) ** 14 * F(2) ** -(63 + 2)  # in U: 2^-(64N + 63) = U * 2^-65
    upper("precise.t", "under 0.251 U in all", F("0.251"), t_error)
    # 2^f moves by 2^max * (1 - 2^-d) <= 2^(1 + d) * d ln 2 for a change d of its exponent.
    moved = 2 * LN2_HI * F("0.251") * (1 + F(1, 2 ** 200))
    upper("precise.t", "2 * ln 2 * 0.251 U < 0.36 U", F("0.36"), moved)

    # STEP precise.constants: every table constant, rounded to 384 bits, cut to N limbs.
    worst = F(0)
    rounded = F(0)  # in units of 2^-382: the tables are rounded to nearest
    for j in range(256):
        for value, exact in ((POWER_HIGH[j], exp2_ref(j, 256)), (POWER_LOW[j], exp2_ref(j, 65536))):
            rounded = max(rounded, abs(F(value) - exact * 2 ** 382) + REF * 2 ** 382)
            for n in (2, 4, 6):
                worst = max(worst, cut_error(value, n, exact))
    for k, value in enumerate(INV_FACTORIAL):
        exact = F(1, math.factorial(k))
        rounded = max(rounded, abs(F(value) - exact * 2 ** 382))
        for n in (4, 6):
            worst = max(worst, cut_error(value, n, exact))
    upper("precise.constants", "rounded to 384 bits", F(1, 2), rounded)
    upper("precise.constants", "cut to N limbs: under 1.01 U", F("1.01"), worst)

    # STEP precise.u: u = r ln 2 cut once, ln 2's own error weighed by r < 2^-16.
    ln2_error = max(cut_error(LN2_INT, n, LN2) for n in (4, 6))
    u_error = 1 + F(1, 2 ** 16) * ln2_error
    upper("precise.u", "the cut product, under 1.001 U", F("1.001"), u_error)
    ln2_kept = max(F((LN2_INT >> (64 * (6 - n))) << (64 * (6 - n)), 2 ** 382) for n in (4, 6))
    upper("precise.series", "u < 0.6932 * 2^-16", F("0.6932"), ln2_kept)

    # STEP precise.series: Horner's scheme, then the terms left out.
    u_max = F("0.6932") / 2 ** 16  # as stated
    upper_pow2("precise.series", "u < 2^-16.5", F("-16.5"), u_max)
    # Every Acc that multiplies u is 1 + u/2 + ... at most, below e^u, and within 3.02 U.
    acc = exp_hi(u_max) + F("3.02") * unit(4)
    upper("precise.series", "(Acc <= 1.0001)", F("1.0001"), acc)
    upper("precise.series", "u's error times Acc (Acc <= 1.0001): 1.002 U", F("1.002"),
          F("1.001") * F("1.0001"))
    # Acc within E: E = constant + cut + u's error times Acc + E * (u + u's error): its fixed point.
    carry = pow2_hi(F("-16.5")) + F("1.001") * unit(4)
    every = (F("1.01") + 1 + F("1.002")) / (1 - carry)
    upper("precise.series", "So every Acc is within 3.02 U", F("3.02"), every)
    last = 0 + 1 + F("1.002") + F("3.02") * carry
    upper("precise.series", "the last step (c_0 = 1 is exact) is within 2.01 U", F("2.01"), last)
    equal("precise.series", "(c_0 = 1 is exact)", 1, F(INV_FACTORIAL[0], 2 ** 382))
    for n, stated_exponent, quote in ((4, F("-267.7"), "N = 4: K = 13, 2^-267.7"),
                                      (6, F("-391.6"), "N = 6: K = 19, 2^-391.6")):
        # The first term left out is below U / 4 at K and not at K - 1: there the series stops.
        first = lambda k: u_max ** (k + 1) / math.factorial(k + 1)
        least = next(k for k in range(1, 40) if first(k) < F(1, 2 ** (64 * n)))
        equal("precise.series", quote, DEGREE[n], least)
        upper_pow2("precise.series", quote, stated_exponent, first(DEGREE[n]))
    # The terms left out: the first below U / 4, each next one under u of the one before.
    series = F("2.01") + F(1, 4) / (1 - u_max)
    upper("precise.series", "e^u within 2.27 U", F("2.27"), series)

    # STEP precise.product: 2^(J1 / 256) * 2^(J2 / 65536), then times e^u.
    upper("precise.product", "1.01 * 1.003", F("1.003"), exp2_ref(255, 65536) + REF)
    table_product = F("1.01") * F("1.003") + F("1.01") * 2 + 1 + F("1.01") ** 2 * unit(2)
    upper("precise.product", "1.01 * 1.003 + 1.01 * 2 + 1 (the cut) < 4.05 U", F("4.05"),
          table_product)
    upper("precise.product", "4.05 * 1.0001 + 2 * 2.27 + 1 < 9.6 U", F("9.6"),
          F("4.05") * F("1.0001") + 2 * F("2.27") + 1 + F("4.05") * F("2.27") * unit(4))

    # STEP precise.total
    upper("precise.total", "Together under 10 U", 10, F("9.6") + F("0.36"))
    equal("precise.total", "the rounding test allows Slack = 16 U", 16, SLACK)


def quick_level():
    STEPS.update(dict.fromkeys(["quick.form", "quick.constants", "quick.q", "quick.steps",
                                "quick.tail", "quick.total"], POWER_CPP))
    r = F(1, 2 ** 16)  # r < 2^-16
    # STEP quick.form: c4 to c6 in 64 bits weigh little.
    upper_pow2("quick.form", "their terms are below 2^-70", -70, c(4) * r ** 4)
    upper_pow2("quick.form", "weighs r^4 < 2^-64", -64, r ** 4)

    # STEP quick.constants: c1 to c3 rounded to 128 bits, c4 to c6 their top 64 bits.
    rounded = max(abs(F(QUICK_SERIES[k]) - c(k + 1) * 2 ** 128) + REF * 2 ** 128 for k in range(3))
    upper("quick.constants", "the constants within 0.5", F(1, 2), rounded)
    high = max(abs(F(QUICK_SERIES[k] >> 64) - c(k + 1) * 2 ** 64) + REF * 2 ** 64
               for k in range(3, 6))
    upper("quick.constants", "within 1 of 2^-64", 1, high)

    # STEP quick.q: Q = c4 + r X, X = c5 + r c6, in units of 2^-64 with r's top 64 bits r64
    # (r - r64 < 2^-64, so that r's part of a product weighs the other factor's size).
    upper("quick.q", "2 of 2^-64 from c4 and the last cut", 2, high + 1)
    x_error = high + 1 + r * high + c(6)  # c5, T1's cut, c6 weighed by r, r's 64 bits
    inner = r * x_error + (c(5) + r * c(6))  # X weighed by r, r's 64 bits times X
    upper("quick.q", "under 0.01 more", F("0.01"), inner)
    # An error of one unit of 2^-64 in Q is r^4 2^-64 = r^4 2^64 units of 2^-128 at the end.
    upper("quick.q", "Weighed by r^4: 2.01", F("2.01"), (2 + F("0.01")) * r ** 4 * 2 ** 64)

    # STEP quick.steps: C, B and A each add a constant's 0.5 and a cut's 1, weighed by r^3, r^2, r.
    upper_pow2("quick.steps", "1.5 * r < 2^-15 in all", -15, F(3, 2) * (r + r ** 2 + r ** 3))

    # STEP quick.tail: sum of c_k r^k from k = 7, each term under r ln 2 / 8 < r / 8 of the last.
    upper_pow2("quick.tail", "c7 < 2^-16", -16, c(7) + REF)
    upper("quick.tail", "each term under r / 8 of the one before", r / 8, r * LN2_HI / 8)
    upper("quick.tail", "under 1.0001 (r < 2^-16",
          F("1.0001"), F(1, 2 ** 16) * r ** 7 / (1 - r / 8) * 2 ** 128)

    # STEP quick.total
    power_of_r = F("2.01") + F(1, 2 ** 15) + 1 + F("1.0001")
    upper("quick.total", "So 2^r - 1 is within 4.03 units of 2^-128", F("4.03"), power_of_r)
    upper("quick.total", "4.03 units of 2^-128, 1.01 U", F("1.01"), F("4.03") / 4)
    upper("quick.total", "4.05 * 1.0001 + 2 * 1.01 + 1 (the cut) < 7.1 U", F("7.1"),
          F("4.05") * F("1.0001") + 2 * F("1.01") + 1 + F("4.05") * F("1.01") * unit(2))
    upper("quick.total", "with t's 0.36 U, under 8 U", 8, F("7.1") + F("0.36"))
    upper("quick.total", "under 8 U", SLACK, 8)


def undecided():
    STEPS.update(dict.fromkeys(["power.ties", "power.undecided", "power.near-one",
                                "logistic.ends"], POWER_CPP))
    # STEP power.ties
    equal("power.ties", "M = 0xADF8A0902DE00D1B odd", "0xADF8A0902DE00D1B",
          f"0x{M:X}" if M % 2 == 1 else "even")
    equal("power.ties", "M = 3 mod 8", 3, M % 8)
    lower("power.ties", "an odd numerator of more than 65 bits", 66, (M * M).bit_length())
    equal("power.ties", "M = 0xADF8A0902DE00D1B", f"0x{BEYOND_M:X}", f"0x{M:X}")
    equal("power.ties", "SigmoidBase = M / 2^62", f"0x{LOGISTIC_BASE:X}", f"0x{M:X}")
    # STEP power.undecided: within 16 U at N = 6 of a midpoint, the value itself above 1 - 26 U.
    u6 = unit(6)
    upper_pow2("power.undecided", "at N = 6 that is within 2^-376 relatively", -376,
               SLACK * u6 / (1 - 26 * u6))
    # A window of 32 U about each midpoint, the midpoints 2^-64 apart at the least.
    upper_pow2("power.undecided", "about 2^-312 as the chance", -312, 2 * SLACK * u6 / F(2) ** -64)
    # STEP power.near-one: |y| < 2^-80 moves the power from 1 by e^(|y| ln b) - 1.
    near = exp_hi(NEAR_ZERO * LN_BASE) - 1 + REF
    upper_pow2("power.near-one", "Within 2^-80 of 0 the power lies within 2^-79 of 1", -79, near)
    equal("power.near-one", "Within 2^-80 of 0", "2^-80", f"2^{floor_log2(NEAR_ZERO)}")
    upper("power.near-one", "the midpoints 1 - 2^-65", F(2) ** -65, 2 * F(2) ** -79)
    # STEP logistic.ends: the power SigmoidBase^-a = 2^(-a log2(SigmoidBase)).
    exponent = -ONE_FROM * LOG2_BASE
    figure("logistic.ends", "the power is below 2^-70", exponent <= -70, "2^-70",
           f"2^{float(exponent):.3f}")
    upper("logistic.ends", "1 + p rounds to 1", F(2) ** -64, F(2) ** -70)
    exponent = -ZERO_FROM * LOG2_BASE
    figure("logistic.ends", "the power is above 2^1100", exponent >= 1100, "2^1100",
           f"2^{float(exponent):.3f}")
    # r = 1 / s with s >= p rounded twice, each within one unit: r below 2^-1100 (1 + 2^-62).
    upper("logistic.ends", "r is below 2^-1100 and the double 0", F(2) ** -1075,
          F(2) ** -1100 * (1 + F(2) ** -62))


# --- ExactPower.cpp: past the tables, at F limbs and then ever more ------------------------------


def beyond_the_tables():
    STEPS.update(dict.fromkeys(["beyond.logs", "beyond.r", "beyond.k", "beyond.exp",
                                "beyond.total"], POWER_CPP))
    first = 3  # the analysis's own least F, as it states it
    figure("beyond.logs", "(F >= 3)", BEYOND_FIRST >= first, f"F >= {first}",
           f"the loop starts at F = {BEYOND_FIRST}")

    # STEP beyond.logs: the series of 2 atanh(x), x = 1/3 for ln 2 and z for ln(SigmoidBase).
    z = F(M - 2 ** 63, M + 2 ** 63)
    upper("beyond.logs", "(M + 2^63) < 0.16", F("0.16"), z)
    # A power's error: its cut, the square's error (1 + 2x) times the power before (at most x),
    # that power's error times the square (at most x^2). From under 1 (x itself is cut once) it
    # stays below the fixed point (1 + x (1 + 2x)) / (1 - x^2), the larger for the larger x.
    x = F(1, 3)
    power_error = (1 + x * (1 + 2 * x)) / (1 - x * x)
    upper("beyond.logs", "shrunk by x^2: under 1.75", F("1.75"), power_error)
    upper("beyond.logs", "each term adds its quotient's cut, 2.75", F("2.75"), F("1.75") + 1)
    equal("beyond.logs", "The powers shrink by 9", 9, 1 / (x * x))
    lower("beyond.logs", "by more than 38", 38, 1 / (z * z))
    lower_pow2("beyond.logs", "(over 3.16 and 5.2 bits)", F("3.16"), 9)
    lower_pow2("beyond.logs", "(over 3.16 and 5.2 bits)", F("5.2"), 38)
    # The powers start below 1 and are zero once below one unit, 2^-64F: with the shrinks as
    # stated, at most 64 F / shrink + 1 of them are not, and each nonzero one makes a term.
    for quote, shrink, stated in (("at most 21 F + 1", F("3.16"), (21, 1)),
                                  ("and 13 F + 1 terms", F("5.2"), (13, 1))):
        linear("beyond.logs", quote, stated, (64 / shrink, 1), first)
    # What is left out: the first power that is zero lies within 1.75 of it, the rest shrink.
    upper("beyond.logs", "what is left out weighs under 2", 2, F("1.75") / (1 - x * x))
    # Doubled: ln 2 within 2 (2.75 (21 F + 1) + 2), ln(SigmoidBase) adds the same for z.
    ln2_error = (2 * F("2.75") * 21, 2 * (F("2.75") + 2))
    linear("beyond.logs", "Doubled: ln 2 within 120 F", (120, 0), ln2_error, first)
    linear("beyond.logs", "ln(SigmoidBase) within 120 F + 76 F", (76, 0),
           (2 * F("2.75") * 13, 2 * (F("2.75") + 2)), first)
    linear("beyond.logs", "120 F + 76 F < 200 F", (200, 0), (196, 0), first)

    # STEP beyond.r: r = |y| ln(SigmoidBase) (cut once) - k ln 2, both multiplied exactly.
    upper("beyond.r", "(|y| < 2^14, one cut)", 2 ** 14, DOMAIN)
    largest_k = math.ceil(DOMAIN * LOG2_BASE) + 1
    upper("beyond.r", "(|k| < 2^15)", 2 ** 15, largest_k)
    linear("beyond.r", "2^14 * 200 F + 1 + 2^15 * 120 F < 2^22.8 F", (("2^", F("22.8")), 0),
           (2 ** 14 * 200 + 2 ** 15 * 120, 1), first)

    # STEP beyond.k: k from a double estimate of t, 2^-30 below it.
    estimate_constant = round_bits(F(LOG2BASE_INT >> 384, 2 ** 63), 53)  # Log2Base[6] * 2^-63
    # |t| < 2^14: the product rounds by at most 2^-40, the constant's error times |y|.
    largest_t = DOMAIN * (LOG2_BASE + REF)
    estimate = DOMAIN * (abs(estimate_constant - LOG2_BASE) + REF) + half_ulp(largest_t, 53)
    upper_pow2("beyond.k", "whose double estimate is within 2^-37 of it", -37, estimate)
    # k = floor(estimate - 2^-30, that difference rounded once more): t - k is above
    # 2^-30 - 2^-37 - that rounding, and below 1 + 2^-30 + 2^-37 + that rounding.
    below = BEYOND_BELOW - F(2) ** -37 - half_ulp(largest_t, 53)
    lower("beyond.k", "lies in (0, 0.7)", 0, below)
    upper("beyond.k", "lies in (0, 0.7)", F("0.7"),
          LN2_HI * (1 + BEYOND_BELOW + F(2) ** -37 + half_ulp(largest_t, 53)))

    # STEP beyond.exp: e^(r / 2^16) by its series, then squared 2^16 times.
    equal("beyond.exp", "as (e^(r / 2^16))^(2^16)", 16, HALVINGS)
    linear("beyond.exp", "r / 2^16 within 2^6.8 F + 1", (("2^", F("6.8")), 1),
           (("2^", F("22.8") - HALVINGS), 1), first)
    small = F("0.7") / 2 ** HALVINGS
    upper_pow2("beyond.exp", "each under 2^-16.5 of the one before", F("-16.5"), small)
    # Term J is zero once below 2^-64F: at most 64 F / 16.5 terms are not, and one more is
    # worked out (the zero that ends the loop).
    linear("beyond.exp", "at most 4 F + 2 terms", (4, 2), (F(64) / F("16.5"), 1), first)
    # Term J = floor(floor(Term_(J-1) * Small) / J) is within (e * Small + 1) / J + 1 of its
    # exact value, e the error of the one before: 2 for J = 1 (Term_0 = 1 is exact), and below
    # 2 after it as long as e <= 2.
    term_error = max(F(0) * small + 1 + 1, (2 * small + 1) / 2 + 1)
    upper("beyond.exp", "two cuts a term", 2, term_error)
    # Left out after the term that is zero (within 2 of its exact value): under one unit.
    left_out = 2 * small / (1 - small)
    upper("beyond.exp", "and what is left out", 1, left_out)
    linear("beyond.exp", "8 F + 5", (8, 5), (2 * 4, 2 * 2 + 1), first)
    # Relatively: e^(s') / e^s = e^(s' - s), |s' - s| within 2^6.8 F + 1 units, and the series'
    # 8 F + 5 units on a value of 1 at least.
    slope = exp_hi(F(1, 2 ** 100))  # e^d <= e^(2^-100) for the tiny d here (F >= 3)
    linear("beyond.exp", "e^(r / 2^16) within 2^6.95 F relatively", (("2^", F("6.95")), 0),
           (pow2_hi(F("6.8")) * slope + 8, slope + 5), first)
    # Squaring: (1 + e)^2 = 1 + 2e + e^2, and a cut of one unit on a value of 1 at least.
    linear("beyond.exp", "2^16 (2^6.95 F + 1) < 2^23.1 F", (("2^", F("23.1")), 0),
           (2 ** HALVINGS * pow2_hi(F("6.95")) * slope, 2 ** HALVINGS * slope), first)
    upper("beyond.exp", "and e^r < 2.02", F("2.02"), exp_hi(F("0.7")))

    # STEP beyond.total
    linear("beyond.total", "within 2^24.2 F units of the power", (("2^", F("24.2")), 0),
           (pow2_hi(F("23.1")) * F("2.02"), 0), first)
    equal("beyond.total", "Slack = 2^32 F", 32, BEYOND_SLACK_BITS)
    linear("beyond.total", "Slack = 2^32 F leaves a wide margin", (2 ** BEYOND_SLACK_BITS, 0),
           (pow2_hi(F("24.2")), 0), first)


# --- Logistic.h: the extended quick path ----------------------------------------------------------


class Approx:
    """A value worked out with roundings: its exact counterpart is at most mag in size, and the
    computed one within err of it."""

    def __init__(self, mag, err=0):
        self.mag, self.err = F(mag), F(err)

    @property
    def top(self):
        return self.mag + self.err


def mul(x, y, bits):
    return Approx(x.mag * y.mag, x.mag * y.err + y.mag * x.err + x.err * y.err
                  + half_ulp(x.top * y.top, bits))


def add(x, y, bits):
    return Approx(x.mag + y.mag, x.err + y.err + half_ulp(x.top + y.top, bits))


def extended_path():
    STEPS.update(dict.fromkeys(["extended.value", "extended.chain", "extended.margin"],
                               LOGISTIC_H))
    one = F(2) ** -64  # one unit
    a = LD_RANGE  # |Activation| <= 700
    # STEP extended.value: first the reduction, R = Exponent * log2(SigmoidBase) - M / 128.
    # M rounds the double product Exponent * Log2Base128: within 1/2 + that product's error.
    m_error = a * abs(LOG2BASE128 - 128 * LOG2_BASE) + half_ulp(a * LOG2BASE128, 53) + 128 * a * REF
    exact_r = F(1, 256) + m_error / 128  # |Exponent log2(SigmoidBase) - M / 128|
    upper("extended.value", "the first product is exact", 64, 53 + significant_bits(LBH), True)
    split = a * (abs(LOG2_BASE - LBH - LBM - LBL) + REF)  # the three parts' own error
    first = exact_r + a * (LOG2_BASE - LBH)  # X * high - M / 128, rounded once
    middle = half_ulp(a * LBM, 64)
    low = half_ulp(a * LBL, 64)
    both = half_ulp(a * (LBM + LBL) + middle + low, 64)
    r_error = half_ulp(first, 64) + middle + low + both + split
    r_error += half_ulp(exact_r + r_error, 64)  # R += ...
    upper_pow2("extended.value", "to R within 2^-64.4 absolute", F("-64.4"), r_error)
    rho = exact_r + r_error  # |R| as computed
    # The series, Horner's pairs as the code has them, for the R computed; the constants against
    # (ln 2)^k / k!; what the six terms leave out.
    C = [Approx(c(k + 1), abs(POWER_SERIES[k] - c(k + 1)) + REF) for k in range(6)]
    R = Approx(rho)
    R2 = mul(R, R, 64)
    s1 = add(add(C[0], mul(R, C[1], 64), 64), mul(R2, add(C[2], mul(R, C[3], 64), 64), 64), 64)
    s2 = add(s1, mul(mul(R2, R2, 64), add(C[4], mul(R, C[5], 64), 64), 64), 64)
    Q = mul(R, s2, 64)
    q_error = Q.err + c(7) * rho ** 7 / (1 - rho) + REF
    q_size = exp_hi(rho * LN2_HI) - 1
    # The table: T0 + T1 against 2^(j / 128); T0 * Q and T1 + T0 Q rounded, T1 Q left out.
    t0 = max(t for t, _ in POWER_TABLE)
    t1 = max(abs(t) for _, t in POWER_TABLE)
    table_error = max(abs(t + u - exp2_ref(j, 128)) + REF for j, (t, u) in enumerate(POWER_TABLE))
    inner = add(Approx(t1), mul(Approx(t0), Approx(q_size, q_error), 64), 64)
    before_last = inner.err + t1 * q_size + table_error * (1 + q_size)
    smallest_power = 1 - rho * LN2_HI  # 2^(j / 128 + R) >= 2^-|R|
    series = rel_to_log(before_last / smallest_power) / one
    upper("extended.value", "the series and the sums before the table step's last within 0.05",
          F("0.05"), series)
    value = LN2_HI * pow2_hi(F("-64.4")) / one + F("0.05") + 3
    upper("extended.value", "the value below is within 3.6 of the exact logistic", F("3.6"), value)
    # 2^(M >> 7): |M| at most 128 |t| + 1/2 + the product's error.
    largest_m = math.floor(128 * a * (LOG2_BASE + REF) + F(1, 2) + m_error)
    upper("extended.value", "for |M| <= 700 * 185", 700 * 185, largest_m, True)
    upper("extended.value", "2^(M >> 7) is a normal double", 1022, -((-700 * 185) // 128), True)

    # STEP extended.chain: p, s and r each rounded once; p's error reaches s times p / (1 + p).
    upper("extended.chain", "The chain's r is within 3 of it", 3, 1 + 1 + 1)

    # STEP extended.margin
    upper("extended.margin", "That makes 6.6", F("6.6"), F("3.6") + 3)
    equal("extended.margin", "the margin of 16 (2^-60)", 16, LD_MARGIN / one)
    # Each bound, Value -/+ Value * margin, rounds within one unit of it: every value within
    # e^(6.6 units) of Value must lie between the bounds as rounded.
    margin = LD_MARGIN
    inside = exp_hi(F("6.6") * one) <= 1 + margin - one * (1 + margin)
    inside = inside and 1 / exp_hi(F("6.6") * one) >= 1 - margin + one * (1 + margin)
    figure("extended.margin", "less a unit for rounding each of its bounds, covers it", inside,
           "16 - 1", "6.6 (as e^x - 1)")
    rate("extended.margin", "sends from one result in 128 to one in 64", margin, 128, 64)


def rate(step, quote, margin, fewest, most):
    """A value V declines when a rounding boundary between doubles lies within V * margin of it:
    where V lies in [2^e, 2^(e + 1)) the boundaries are 2^(e - 52) apart, so that the chance is
    2 V margin / 2^(e - 52), from 2 margin 2^52 up to 2 margin 2^53."""
    low, high = 2 * margin * 2 ** 52, 2 * margin * 2 ** 53
    figure(step, quote, (low, high) == (F(1, fewest), F(1, most)), f"1/{fewest} to 1/{most}",
           f"{show(low)} to {show(high)}")


# --- Logistic.h: the double-double quick path -----------------------------------------------------


def double_double_path():
    STEPS.update(dict.fromkeys(["double-double.y", "double-double.r", "double-double.series",
                                "double-double.p", "double-double.s", "double-double.v",
                                "double-double.total", "double-double.table"], LOGISTIC_H))
    u = F(2) ** -53
    a = DD_RANGE  # |Activation| <= 680
    d0, d1 = LOG2BASE_DD
    l0, l1 = LN2_DD

    # STEP double-double.y: Yh = -a d0 rounded, Yl = (its exact residue + -a d1 rounded) rounded.
    upper_pow2("double-double.y", "(|a| < 2^9.5", F("9.5"), a)
    upper_pow2("double-double.y", "log2 to 2^-106", -106, abs(LOG2_BASE - d0 - d1) + REF)
    yh = a * d0 * (1 + u)
    residue = half_ulp(yh, 53)
    yl = (residue + a * d1 * (1 + u)) * (1 + u)
    rest = u * a * d1 + u * yl + a * (abs(LOG2_BASE - d0 - d1) + REF)
    upper_pow2("double-double.y", "under 2^-95 absolute", -95, rest)

    # STEP double-double.r: |R0| <= 2^-8 exactly, Rh the rounded sum, Rl what that rounding left.
    rh = (F(1, 256) + yl) * (1 + u)
    upper_pow2("double-double.r", "|Rh| < 2^-7.99", F("-7.99"), rh)
    upper_pow2("double-double.r", "|Rl| <= 2^-61", -61, half_ulp(rh, 53))

    # STEP double-double.series, with |Rh| and |Rl| as stated.
    rh, rl = pow2_hi(F("-7.99")), F(2) ** -61
    r = rh + rl
    C = EXP2_SERIES  # c2 to c7
    upper_pow2("double-double.series", "the next term is below 2^-83", -83, c(8) * r ** 8)
    upper_pow2("double-double.series", "c1 to 2^-107", -107, abs(LN2 - l0 - l1) + REF)
    square = rh ** 2 * sum(c(k + 2) * rh ** k for k in range(6))
    upper_pow2("double-double.series", "Rh^2 (c2 + ...) is below 2^-18", -18, square)
    # Five roundings, each u of a value at most c2 + c3 |Rh| + ... (as rounded: (1 + u)^3), all
    # weighed by Rh^2.
    upper_pow2("double-double.series", "at full weight", F("-68.6"),
               5 * u * F(2) ** -18 * (1 + u) ** 3)
    # The rest, term by term:
    c1_split = rh * (abs(LN2 - l0 - l1) + REF) + rl * (abs(LN2 - l0) + REF)  # Rl takes l0 alone
    cross = 2 * rh * rl * abs(c(2) - C[0]) + c(2) * rl ** 2 + sum(
        c(k) * ((rh + rl) ** k - rh ** k) for k in range(3, 8))
    left_out = F(2) ** -83 / (1 - r)
    constants = rh ** 2 * sum((abs(C[k] - c(k + 2)) + REF) * rh ** k for k in range(6))
    t1 = (l0 + 2 * C[0] * rh) * (1 + u)  # fma(2 c2, Rh, l0)
    t2 = rh * l1 * (1 + u)
    t3 = (rl * t1 + t2) * (1 + u)
    a1e = half_ulp(rh * l0, 53)
    t4 = (a1e + t3) * (1 + u)
    p2 = (C[2] + C[3] * rh) * (1 + u)
    p3 = (C[4] + C[5] * rh) * (1 + u)
    sums = (u * t1 * rl + u * t2 + u * t3 + u * t4  # the Rl and l1 terms and A1e joined
            + u * p2 * rh ** 4 + u * p3 * rh ** 6  # the second and third pairs' fma
            + u * rh ** 4 * p2 + 3 * u * rh ** 6 * p3  # Rh^2's rounding there, and Rh^4's
            + u * (t4 + F(2) ** -18 * (1 + u) ** 5))  # Qlo's last sum
    small = c1_split + cross + left_out + constants + sums + F(2) ** -100  # 2^-100: second order
    upper_pow2("double-double.series", "add under 2^-70", -70, small)
    q_error = pow2_hi(F("-68.6")) + F(2) ** -70
    upper_pow2("double-double.series", "Q = A1 + Qlo within 2^-68.1", F("-68.1"), q_error)

    # STEP double-double.table: PowerTableDD as the code builds it, against 2^(j / 128).
    worst_bits, table_error, tl = 0, F(0), F(0)
    for j, (t0, t1_) in enumerate(POWER_TABLE):
        high = round_bits(t0, 53)
        worst_bits = max(worst_bits, significant_bits(t0 - high) if t0 != high else 0)
        low = round_bits((t0 - high) + round_bits(t1_, 53), 53)
        table_error = max(table_error, abs(high + low - exp2_ref(j, 128)) + REF)
        tl = max(tl, abs(low))
    upper("double-double.table", "(at most 11 bits, exact)", 11, worst_bits)

    # STEP double-double.p
    upper_pow2("double-double.p", "(Th + Tl, to 2^-105)", -105, table_error)
    mh = 2 * rh * l0 * (1 + u)
    upper("double-double.p", "|Th| >= 1 > |Mh|", 1, mh)
    qlo = F(2) ** -18 * (1 + u) ** 5 + t4 * (1 + u)  # |Qlo|
    upper_pow2("double-double.p", "the low part's sum of terms below 2^-16.9", F("-16.9"), 2 * qlo)
    # Its other terms: FastTwoSum's error (Ph0 < 4), Me, Tl (1 + A1); the sums that join them.
    others = [half_ulp(F(4), 53), half_ulp(mh, 53), tl * (1 + rh) * (1 + u)]
    low_rounding = (u * (pow2_hi(F("-16.9")) + sum(others)) + u * others[2]
                    + u * (others[1] + others[2]) + u * sum(others))
    upper_pow2("double-double.p", "rounds under 2^-69", -69, low_rounding)
    upper_pow2("double-double.p", "Tl Qlo, left out, is under 2^-53 * 2^-17.8", F("-70.8"),
               tl * qlo)
    smallest_power = 1 - rh * LN2_HI  # 1 + Q = 2^R >= 2^-|Rh|, and P >= that
    lower("double-double.p", "(1 + Q > 0.997)", F("0.997"), smallest_power)
    upper_pow2("double-double.p", "(Tl Qlo is left out: under 2^-70.8 of P)", F("-70.8"),
               tl * qlo / smallest_power, True)
    p_error = rel_to_log(pow2_hi(F("-68.1")) * (1 + tl) / F("0.997")
                         + (pow2_hi(F(-69)) + pow2_hi(F("-70.8"))) / F("0.997")
                         + pow2_hi(F(-105)) * (1 + F(1, 128)) / F("0.997"))
    upper_pow2("double-double.p", "P within 2^-67.3 relatively", F("-67.3"), p_error)
    m_largest = math.floor(128 * a * d0 * (1 + u) + F(1, 2))  # |M| = |round(128 Yh)|
    upper("double-double.p", "|M >> 7| <= 982", 982, -((-m_largest) // 128))
    lower("double-double.p", "keeps the high part normal", F(2) ** -1022,
          F(2) ** -982 * smallest_power)
    # A low part below 2^-1022 rounds to a multiple of 2^-1074: at most 2^-1075 off.
    upper_pow2("double-double.p", "under 2^-92 of P", -92, F(2) ** -1075 / (F(2) ** -982
                                                                             * smallest_power))

    # STEP double-double.s: S0 = 1 + Ph exactly split (TwoSum), its error and Pl added once.
    pl_share = (qlo + sum(others)) / (smallest_power * (1 - u))  # |Pl| / P, and so of S
    upper_pow2("double-double.s", "adding a low part up to 2^-16 of S", -16, pl_share)
    upper_pow2("double-double.s", "Pl still holds the square terms, up to 2^-16 of P", -16,
               pl_share, True)
    upper_pow2("double-double.s", "under 2^-68.9", F("-68.9"), rel_to_log(u * (u + F(2) ** -16)))

    # STEP double-double.v: V = Vh / (1 - e), e = E - Vh Sl below 2u + u^2; Vl = Vh e with two
    # roundings; left out Vh e^2 / (1 - e).
    e = 2 * u + u * u
    upper_pow2("double-double.v", "the neglected square and the roundings are under 2^-100", -100,
               rel_to_log(e * e / (1 - e) + e * (2 * u + u * u)))

    # STEP double-double.total
    total = (LN2_HI * F(2) ** -95 + pow2_hi(F("-67.3")) + F(2) ** -92 + pow2_hi(F("-68.9"))
             + F(2) ** -100)
    upper_pow2("double-double.total", "So |V - L| < 2^-66.8 L", F("-66.8"), total)
    one = F(2) ** -64
    upper("double-double.total", "3 * 2^-64 + 2^-66.8 < 3.3 * 2^-64", F("3.3"),
          3 + pow2_hi(F("-66.8")) / one)
    equal("double-double.total", "the margin of 4 * 2^-64", 4, DD_MARGIN / one)
    # Each bound's fma, Vl -/+ margin Vh, rounds by u of |Vl| + margin Vh, |Vl| <= (e + u) Vh.
    bounds = u * ((e + u) * (1 + u) + DD_MARGIN) * (1 + e)
    upper_pow2("double-double.total", "(2^-104 each)", -104, bounds)
    inside = exp_hi(F("3.3") * one) <= 1 + DD_MARGIN - F(2) ** -104
    inside = inside and 1 / exp_hi(F("3.3") * one) >= 1 - DD_MARGIN + F(2) ** -104
    figure("double-double.total", "leaves room for the roundings of the two bounds", inside,
           "4 - 2^-40", "3.3 (as e^x - 1)")
    rate("double-double.total", "From one result in 512 to one in 256", DD_MARGIN, 512, 256)


# --- Checking the quotes, the report -------------------------------------------------------------

TAG = re.compile(r"\[([a-z]+(?:-[a-z]+)*\.[a-z0-9]+(?:-[a-z0-9]+)*)\]")


def segments(path):
    """Each [name] in a file's comments with the text that follows it up to the next name."""
    text = comment_text(path)
    found = {}
    marks = list(TAG.finditer(text))
    for k, m in enumerate(marks):
        end = marks[k + 1].start() if k + 1 < len(marks) else len(text)
        found.setdefault(m.group(1), []).append(text[m.end():end])
    return found


def main():
    precise_level()
    quick_level()
    undecided()
    beyond_the_tables()
    extended_path()
    double_double_path()

    failures = 0
    texts = {path: segments(path) for path in set(STEPS.values())}
    # A figure stated in the code's own comments may sit in the file that holds the code: the
    # double-double logistic's steps are written once in LogisticLanes.h for every kernel.
    whole = {path: comment_text(path) + " " + " ".join(comment_text(p) for p in CODE.get(path, []))
             for path in texts}
    for path, found in texts.items():
        for name in found:
            if STEPS.get(name) != path:
                print(f"{path}: [{name}] names no step of scripts/bounds.py   FAILED")
                failures += 1
    for name, path in STEPS.items():
        if name not in texts[path]:
            print(f"{name}: {path} names no step [{name}]   FAILED")
            failures += 1
    width = max(len(step) for step, *_ in RESULTS)
    for step, quote, ok, stated, recomputed, anywhere in RESULTS:
        path = STEPS[step]
        quoted = (quote in whole[path] if anywhere
                  else any(quote in s for s in texts[path].get(step, [])))
        verdict = "ok" if ok and quoted else "FAILED" if quoted else "FAILED (not in the comment)"
        failures += verdict != "ok"
        print(f"{step:<{width}}  stated {stated:<22} recomputed {recomputed:<34} {verdict}"
              f"   \"{quote}\"")
    print(f"bounds.py: {len(RESULTS)} figures, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
