#pragma once

/// \file
/// The whole library: networks, chromosomes, breeding, the random source, the evolution loop
/// with its operators and its record, and network and population files.

/// \namespace Quenlor
/// The neuro-evolution library: everything it offers is in this namespace.
#include <Quenlor/Arithmetic.h>
#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Errors.h>
#include <Quenlor/Evolution.h>
#include <Quenlor/FloatingPoint.h>
#include <Quenlor/InputFile.h>
#include <Quenlor/Math.h>
#include <Quenlor/NetworkFile.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Operators.h>
#include <Quenlor/OutputFile.h>
#include <Quenlor/Population.h>
#include <Quenlor/Random.h>
#include <Quenlor/Record.h>
#include <Quenlor/Version.h>
