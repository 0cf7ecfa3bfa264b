#pragma once

#include "quenlor-run/Options.h"

#include <string>

// What the command line's file names say about each other and about the files there now.
namespace App {

// The first problem of the config's file names, or an empty text: two outputs that are one
// file, an output that is one of the inputs (links included), a picture not named .svg.
std::string FileNamesProblem(const TRunConfig& Config);

} // namespace App
