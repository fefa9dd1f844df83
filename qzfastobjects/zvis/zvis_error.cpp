/*
 * Renders each ZvisError kind as its fixed text. The two kinds made only for named types show the
 * type by its table name; the others show it as a number.
 */
#include "qzfastobjects/zvis/zvis_error.hpp"

#include "qzfastobjects/zvis/object_types.hpp"

namespace qzfastobjects::zvis {

namespace {

// NoObjectId and InvalidObjectId are only ever made for named types.
std::string name_of(std::int64_t type) { return std::string(zvis_object_type_name(type).value_or("")); }

}  // namespace

std::string ZvisError::message() const {
    switch (kind_) {
        case Kind::UnnamedType: return "Unknown object type " + std::to_string(type_);
        case Kind::NoObjectId: return "Object type " + name_of(type_) + " has no supported object_id";
        case Kind::InvalidObjectId:
            return "Invalid object_id " + std::to_string(zvisid_) + " for object type " + name_of(type_);
        case Kind::NoRange: return "no object_id range for type " + std::to_string(type_);
        // OutOfRange falls out of the switch to the shared return below, so every kind leads to a
        // message.
        case Kind::OutOfRange: break;
    }
    return "zvisid out of u64 range";
}

}  // namespace qzfastobjects::zvis
