#pragma once

#include <Quenlor/InputFile.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Population.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Quenlor {

/// A network or population file that cannot be read or written. The text names the file, the
/// line where it applies, and the problem.
class EFileError : public std::runtime_error {
  public:
    /// An error with the whole text of its message.
    explicit EFileError(const std::string& Message) : std::runtime_error(Message) {}
};

/// The largest network or population file that is read: 64 MiB, the limit of every file read
/// whole (<Quenlor/InputFile.h>). A file's declared counts must also fit its length, so what a
/// file makes the reader allocate grows with the file.
inline constexpr std::size_t MaxNetworkFileBytes = MaxInputFileBytes;

/// A network as text. The format, a word and its values per line, values separated by blanks:
///
///     quenlor-network 1
///     inputs 2
///     layers 2 2 1
///     mode binary
///     weights 9
///     -1 0 0.5
///     ...
///     end
///
/// `layers` gives the layer count, then each layer's neuron count from the input side; `mode`
/// is `binary` or `logistic`; `weights` gives the count (the network's
/// GetNumberOfWeights) and is followed by the weights in the flat order, one neuron per line.
/// A weight is written in the shortest decimal form that reads back to the same double, so a
/// network reads back to the same bits. Only finite weights can be written.
std::string NetworkToText(const TNeuralNet& Net);

/// Reads a network from Text as NetworkToText writes it; Name (the file's) begins every error.
/// Throws EFileError for anything else: another first line, a missing or repeated word, counts
/// that are negative, do not match the shape or exceed the text's length, values that are not
/// numbers, fewer or more weights than declared, a missing `end`.
TNeuralNet NetworkFromText(std::string_view Text, const std::string& Name);

/// A population as text: its networks' shape and mode as in NetworkToText, then
///
///     members 100
///     genes 9
///     seed 2891336453
///     generation 47
///     -1 0 0.5 ...     (one line of genes per member, member 0 first)
///     end
///
/// with the first line `quenlor-population 1`. A population whose generation was scored
/// (Population.Scores, left by a stopped evolution) is written as `quenlor-population 2` with
/// the line `scores 100` and a line of the members' scores (any double but not-a-number) after
/// `generation`; the evolution of the loaded file breeds from them and continues exactly as the
/// run that wrote the file. A population with a record or a hall of fame (Population.Record,
/// Population.HallOfFame) is written as `quenlor-population 3`: the `scores` line always (with
/// the count 0 and no values line when there are none), and after the members' genes
///
///     record 47
///     1 16 9.5 3.2 4 100 0.0123     (generation best mean spread worst evaluations seconds)
///     ...
///     fame 2
///     12 7 16 -1 0 0.5 ...          (generation member score genes)
///     ...
///
/// so that the evolution of the loaded file also continues the record, the evaluation count
/// and the hall of fame. The reader refuses a record whose generations do not increase or pass
/// the generation held, whose evaluations do not increase, whose scores are out of order (worst
/// <= mean <= best) or whose spread or seconds are negative, and a hall of fame out of its
/// order. Versions 1 and 2 are still read.
std::string PopulationToText(const TPopulation& Population);

/// Reads a population from Text as PopulationToText writes it; errors as NetworkFromText's,
/// and every size must be at least 1 as for TPopulation.
TPopulation PopulationFromText(std::string_view Text, const std::string& Name);

/// Writes NetworkToText(Net) to the file at Path as WriteFileAtomically does
/// (<Quenlor/OutputFile.h>: a temporary file synced and renamed into place, links planted in shared
/// folders refused, a FIFO that nobody reads refused); throws EFileError naming the file and the
/// reason when it cannot, and then what stood at Path is as it was.
void SaveNetwork(const TNeuralNet& Net, const std::string& Path);

/// Reads a network from the regular file at Path, of at most MaxNetworkFileBytes; throws
/// EFileError naming the file and the reason when it cannot (a FIFO or a device is refused
/// without waiting for it).
TNeuralNet LoadNetwork(const std::string& Path);

/// Writes PopulationToText(Population) to the file at Path as SaveNetwork writes a network.
void SavePopulation(const TPopulation& Population, const std::string& Path);

/// Reads a population from the regular file at Path, as LoadNetwork reads a network.
TPopulation LoadPopulation(const std::string& Path);

} // namespace Quenlor
