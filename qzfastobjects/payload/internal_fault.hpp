#pragma once
// A broken invariant of body streaming. It is never an answer about the input: it means a
// bug, travels as a C++ exception and is turned into the binding's internal-fault
// exception at the call's entry.

#include <stdexcept>

namespace qzfastobjects::payload {

class InternalFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace qzfastobjects::payload
