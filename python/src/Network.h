#pragma once

#include <Quenlor/NeuralNet.h>

#include <memory>
#include <stdexcept>

namespace QuenlorPython {

// A network as Python holds it: its own, or a population member lent to a fitness call for the
// length of that call only, so that a script that keeps it afterwards gets an error, never a
// dangling pointer.
class TPyNetwork {
  public:
    explicit TPyNetwork(Quenlor::TNeuralNet&& Own)
        : Owned(std::make_unique<Quenlor::TNeuralNet>(std::move(Own))), Net(Owned.get()) {}
    explicit TPyNetwork(Quenlor::TNeuralNet* Lent) : Net(Lent) {}

    Quenlor::TNeuralNet& Get() const {
        if (Net == nullptr)
            throw std::runtime_error("this network was lent to a fitness call that has returned; "
                                     "use Network.copy() during the call to keep it");
        return *Net;
    }
    void EndLoan() { Net = nullptr; }

  private:
    std::unique_ptr<Quenlor::TNeuralNet> Owned;
    Quenlor::TNeuralNet* Net = nullptr;
};

} // namespace QuenlorPython
