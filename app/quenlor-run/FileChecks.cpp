#include "quenlor-run/FileChecks.h"

#include "files/OutputFile.h"
#include "files/QuotedText.h"

#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace App {

namespace {

// Whether Path, given to --plot, names a plain file (one there, or one to be made) whose name
// does not say SVG; a device or FIFO has no such name to keep.
bool PlotNameIsNotSvg(const std::string& Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode))
        return false;
    const std::string_view Name = Path;
    return Name.size() < 4 ||
           (Name.substr(Name.size() - 4) != ".svg" && Name.substr(Name.size() - 4) != ".SVG");
}

// An output that is one of the inputs, whatever the names (links included), would be replaced
// by what is made from it. A checkpoint may go on in its own file.
std::string OutputReplacingInput(const TRunConfig& C) {
    using TNamed = std::pair<std::string_view, const std::string*>;
    std::vector<TNamed> Inputs{
        {"--verify", &C.VerifyPath}, {"--replay", &C.ReplayPath}, {"--resume", &C.ResumePath}};
    for (const std::string& Path : C.ReportPaths)
        Inputs.emplace_back("--report", &Path);
    for (const auto& [Output, Path] :
         {TNamed{"--csv", &C.CsvPath}, {"--plot", &C.PlotPath}, {"--save", &C.Run.SavePath}})
        for (const auto& [Input, From] : Inputs)
            if (!Path->empty() && !From->empty() && !(Output == "--save" && Input == "--resume") &&
                Headless::Files::SameOutputFile(*Path, *From))
                return std::string(Output) + ": " + Headless::Files::QuotedText(*Path) +
                       " is the file that " + std::string(Input) + " reads (" +
                       Headless::Files::QuotedText(*From) +
                       "): an output must not replace an input";
    return {};
}

} // namespace

std::string FileNamesProblem(const TRunConfig& C) {
    if (!C.CsvPath.empty() && !C.PlotPath.empty() &&
        Headless::Files::SameOutputFile(C.CsvPath, C.PlotPath))
        return "--csv and --plot name the same file " + Headless::Files::QuotedText(C.CsvPath);
    if (std::string Problem = OutputReplacingInput(C); !Problem.empty())
        return Problem;
    if (!C.PlotPath.empty() && PlotNameIsNotSvg(C.PlotPath))
        return "--plot: " + Headless::Files::QuotedText(C.PlotPath) +
               " does not end in .svg, but the picture is an SVG file";
    return {};
}

} // namespace App
