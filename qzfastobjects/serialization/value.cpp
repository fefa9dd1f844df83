#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::serialization {

Boxed::Boxed(Value value) : inner(std::make_unique<Value>(std::move(value))) {}
Boxed::Boxed(const Boxed& other) : inner(std::make_unique<Value>(*other.inner)) {}
Boxed& Boxed::operator=(const Boxed& other) {
    if (this != &other) inner = std::make_unique<Value>(*other.inner);
    return *this;
}
Boxed::~Boxed() = default;
bool operator==(const Boxed& a, const Boxed& b) { return *a.inner == *b.inner; }

}  // namespace qzfastobjects::serialization
