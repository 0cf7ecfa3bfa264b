"""The library's elementary functions, correctly rounded: the same bits on every machine.

exp, log, sin, cos and tanh take a number (giving a float) or an array (giving an array of the
same shape) and give the mathematical value rounded to the nearest float, halves to even, on
every machine and whatever the processor's settings. A fitness that simulates with them, such as
a pole on a cart with its sine and cosine, gives the same run everywhere, as the networks do;
Python's math module and numpy call the C library, whose last bit may differ between machines.
"""

from ._quenlor import cos, exp, log, sin, tanh

__all__ = ["exp", "log", "sin", "cos", "tanh"]
