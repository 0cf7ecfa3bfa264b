#pragma once

// The whole library: networks, chromosomes, breeding and the random source.
#include "Arithmetic.h"
#include "Breeding.h"
#include "Chromosome.h"
#include "Errors.h"
#include "NeuralNet.h"
#include "Random.h"
