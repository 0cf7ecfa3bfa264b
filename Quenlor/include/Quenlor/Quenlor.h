#pragma once

// The whole library: networks, chromosomes, breeding and the random source.
#include <Quenlor/Arithmetic.h>
#include <Quenlor/Breeding.h>
#include <Quenlor/Chromosome.h>
#include <Quenlor/Errors.h>
#include <Quenlor/NeuralNet.h>
#include <Quenlor/Random.h>
#include <Quenlor/Version.h>
