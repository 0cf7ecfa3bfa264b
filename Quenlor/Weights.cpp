/*
 * Keeps a neuron's weights either in an array of their own or as a view into a block that a
 * network's neurons share. A block is one allocation with a reference count ahead of its doubles;
 * the TWeightBlock and each view hold a reference, and the last Release frees the memory.
 * MoveIntoBlock makes a view, after which assignments write into the block and cannot change the
 * number of weights.
 */
#include <Quenlor/Weights.h>

#include <Quenlor/Errors.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace Quenlor {

namespace {

std::uint32_t CheckedCount(std::size_t Count) {
    // The limit is that of a signed 32-bit integer, although the count is returned unsigned.
    if (Count > std::numeric_limits<std::int32_t>::max())
        throw EInvalidArgument("A neuron cannot hold " + std::to_string(Count) + " weights");
    return static_cast<std::uint32_t>(Count);
}

double* CopyOf(const double* Values, std::size_t Count) {
    // No weights means a null pointer and no allocation.
    if (Count == 0)
        return nullptr;
    auto* Data = new double[Count];
    std::copy_n(Values, Count, Data);
    return Data;
}

// Before a block's first double: its count of references, padded so the doubles stay aligned
// as new[] would align them.
struct alignas(16) TBlockHead {
    std::atomic<std::size_t> References;
};

TBlockHead* HeadOf(double* Start) noexcept {
    // Start must be the block's first double; a pointer further in would find weights instead of
    // the count.
    return reinterpret_cast<TBlockHead*>(Start) - 1;
}

} // namespace

TWeightBlock::TWeightBlock(std::size_t Size) {
    // Keeps the byte count below from wrapping around, which would allocate less than the fill
    // writes.
    if (Size > (std::numeric_limits<std::size_t>::max() - sizeof(TBlockHead)) / sizeof(double))
        throw std::bad_array_new_length();
    void* Memory = ::operator new(sizeof(TBlockHead) + Size * sizeof(double));
    // The count starts at 1 for this TWeightBlock itself, so views can outlive it.
    auto* Head = new (Memory) TBlockHead{1};
    Start = reinterpret_cast<double*>(Head + 1);
    std::fill_n(Start, Size, 0.0);
}

TWeightBlock::TWeightBlock(TWeightBlock&& Other) noexcept : Start(Other.Start) {
    // Without this, both destructors would release the one reference that moved.
    Other.Start = nullptr;
}

TWeightBlock& TWeightBlock::operator=(TWeightBlock&& Other) noexcept {
    if (this != &Other) {
        if (Start != nullptr)
            Release(Start);
        Start = Other.Start;
        Other.Start = nullptr;
    }
    return *this;
}

TWeightBlock::~TWeightBlock() {
    if (Start != nullptr)
        Release(Start);
}

void TWeightBlock::Retain(double* Start) noexcept {
    // Relaxed order is enough because the caller already relies on a reference that keeps the
    // block alive.
    HeadOf(Start)->References.fetch_add(1, std::memory_order_relaxed);
}

void TWeightBlock::Release(double* Start) noexcept {
    TBlockHead* Head = HeadOf(Start);
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire and release order makes other threads' use of the block finish before it is freed.
    if (Head->References.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Head->~TBlockHead();
        ::operator delete(static_cast<void*>(Head));
    }
}

TWeights::TWeights(std::size_t Count) : Count(CheckedCount(Count)) {
    if (Count > 0)
        Data = new double[Count]();
}

TWeights::TWeights(std::initializer_list<double> Values)
    : TWeights(std::span<const double>(Values.begin(), Values.size())) {}

TWeights::TWeights(const std::vector<double>& Values) : TWeights(std::span<const double>(Values)) {}

TWeights::TWeights(std::span<const double> Values) : Count(CheckedCount(Values.size())) {
    Data = CopyOf(Values.data(), Values.size());
}

TWeights::TWeights(const TWeights& Other) : Count(Other.Count) {
    // A copy gets its own array even when Other is a view, so changing it leaves the network
    // alone.
    Data = CopyOf(Other.Data, Other.Count);
}

TWeights::TWeights(TWeights&& Other) : Count(Other.Count) {
    if (Other.OwnsValues()) {
        Data = Other.Data;
        Other.Data = nullptr;
        Other.Count = 0;
    } else {
        // A view stays with its network: a neuron moved out of one takes its own copy.
        Data = CopyOf(Other.Data, Other.Count);
    }
}

TWeights& TWeights::operator=(const TWeights& Other) {
    Assign(Other.Data, Other.Count);
    return *this;
}

TWeights& TWeights::operator=(TWeights&& Other) {
    if (this == &Other)
        return *this;
    // Pointers change hands only between two owners. A view must stay at its place in the block,
    // and a view's doubles are not its own to give away; in those cases the values are copied and
    // Other keeps its weights.
    if (OwnsValues() && Other.OwnsValues()) {
        Free();
        Data = Other.Data;
        Count = Other.Count;
        Other.Data = nullptr;
        Other.Count = 0;
        return *this;
    }
    Assign(Other.Data, Other.Count);
    return *this;
}

TWeights& TWeights::operator=(std::initializer_list<double> Values) {
    Assign(Values.begin(), Values.size());
    return *this;
}

TWeights& TWeights::operator=(const std::vector<double>& Values) {
    Assign(Values.data(), Values.size());
    return *this;
}

TWeights::~TWeights() {
    Free();
}

void TWeights::Free() noexcept {
    // Data still holds the old pointer afterwards, so a caller that lives on must set it anew. For
    // a view, going back by BlockOffset finds the block's first double, which Release needs.
    if (OwnsValues())
        delete[] Data;
    else
        TWeightBlock::Release(Data - BlockOffset);
}

double& TWeights::at(std::size_t I) {
    if (I >= Count)
        throw std::out_of_range("TWeights::at: index " + std::to_string(I) + " of " +
                                std::to_string(Count) + " weights");
    return Data[I];
}

const double& TWeights::at(std::size_t I) const {
    return const_cast<TWeights*>(this)->at(I);
}

void TWeights::resize(std::size_t NewCount, double Value) {
    if (NewCount == Count)
        return;
    // Going from 3 weights to 5 keeps the 3 and adds two of Value; going to 2 drops the last. On a
    // view Assign refuses either change.
    std::vector<double> Values(begin(), begin() + std::min<std::size_t>(Count, NewCount));
    Values.resize(NewCount, Value);
    Assign(Values.data(), NewCount);
}

bool operator==(const TWeights& A, const TWeights& B) noexcept {
    // Compares counts and values, not where they are stored. As with any doubles, 0.0 equals -0.0
    // and not-a-number differs from itself.
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
}

void TWeights::MoveIntoBlock(const TWeightBlock& Block, std::uint32_t At) noexcept {
    // The block must have room for Count doubles from At on; nothing here checks it.
    double* To = Block.get() + At;
    std::copy_n(Data, Count, To);
    // Comes after the copy, since it may free the array the values were read from.
    Free();
    TWeightBlock::Retain(Block.get());
    Data = To;
    BlockOffset = At;
}

void TWeights::Assign(const double* Values, std::size_t NewCount) {
    // An equal count is written in place, which keeps a view attached to its block.
    if (NewCount == Count) {
        // The source may be these very weights, or overlap them in a network's block.
        if (Count > 0 && Values != Data)
            std::memmove(Data, Values, Count * sizeof(double));
        return;
    }
    if (!OwnsValues())
        throw EInvalidArgument("A network's neuron keeps its " + std::to_string(Count) +
                               " weights: it cannot have " + std::to_string(NewCount));
    // Both steps that can throw come before Free, so a failure leaves the old weights whole. It
    // also lets Values point into the array about to be freed.
    const std::uint32_t Checked = CheckedCount(NewCount);
    double* Fresh = CopyOf(Values, NewCount);
    Free();
    Data = Fresh;
    Count = Checked;
}

} // namespace Quenlor
