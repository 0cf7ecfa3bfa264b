#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether this machine computes what Quenlor computes everywhere: a fixed set of families of
// cases (networks, the logistic's hard cases, breedings, evolutions and the colour game), each
// summed up in a digest of the exact bits of everything it computed, against the digests
// recorded with this build.
namespace Headless::Runs {

// A family of cases and its digest: a 64-bit FNV-1a hash of the bytes of every double, weight and
// whole number it gave, in a fixed order, each written least significant byte first.
struct TSelfTestDigest {
    std::string_view Family;
    std::uint64_t Digest = 0;
};

// A family whose digest on this machine is not the recorded one.
struct TSelfTestDifference {
    std::string_view Family;
    std::uint64_t Expected = 0;
    std::uint64_t Got = 0;
};

// A fault planted on purpose, so that a test can see the self-test catch it: the family named
// has the lowest bit of the first double it gives flipped. None when Family is empty.
struct TSelfTestFault {
    std::string_view Family;
};

// The digests recorded on x86-64, in the order of the families.
std::span<const TSelfTestDigest> RecordedSelfTestDigests();

// Every family's digest as this machine computes it, in the same order.
std::vector<TSelfTestDigest> SelfTestDigests(const TSelfTestFault& Fault = {});

// The digest of one family (of RecordedSelfTestDigests); throws std::invalid_argument for a
// name that is no family's.
std::uint64_t SelfTestDigest(std::string_view Family, const TSelfTestFault& Fault = {});

// The families whose digests differ from the recorded ones; none: this machine gives Quenlor's
// results.
std::vector<TSelfTestDifference> SelfTestDifferences(const TSelfTestFault& Fault = {});

// The line that names the evaluation kernel checked ("kernel: avx512"), and why QUENLOR_KERNEL
// was not taken when it names no kernel this processor runs.
std::string SelfTestKernelLine();

// What quenlor-run --self-test and Python's self_test() print, a line each with its newline:
// SelfTestKernelLine(), then "this machine gives Quenlor's results", or each differing family
// with the digest expected and the one got, then a closing line that counts them.
std::string SelfTestReport(std::span<const TSelfTestDifference> Differences);

// The digests as the table of SelfTest.cpp takes them, a line each.
std::string SelfTestDigestTable(std::span<const TSelfTestDigest> Digests);

} // namespace Headless::Runs
