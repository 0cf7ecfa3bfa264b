from ._quenlor import Crossover as Crossover
from ._quenlor import Error as Error
from ._quenlor import GenerationReport as GenerationReport
from ._quenlor import Mutation as Mutation
from ._quenlor import Network as Network
from ._quenlor import Operators as Operators
from ._quenlor import Population as Population
from ._quenlor import Preset as Preset
from ._quenlor import Random as Random
from ._quenlor import Selection as Selection
from ._quenlor import Start as Start
from ._quenlor import StopReason as StopReason
from ._quenlor import StudyInterrupted as StudyInterrupted
from ._quenlor import __version__ as __version__
from . import math as math
from ._quenlor import breed as breed
from ._quenlor import evolve as evolve
from ._quenlor import run as run
from ._quenlor import save_record as save_record
from ._quenlor import save_record_chart as save_record_chart
from ._quenlor import study as study

def self_test(quiet: bool = False) -> bool: ...
