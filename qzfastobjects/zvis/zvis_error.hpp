#pragma once
// Why an object-identity routine refused. The texts reach Python verbatim.

#include <cstdint>
#include <string>

namespace qzfastobjects::zvis {

class ZvisError {
public:
    enum class Kind : std::uint8_t {
        UnnamedType,      // "Unknown object type -1"
        NoObjectId,       // "Object type user has no supported object_id"
        InvalidObjectId,  // "Invalid object_id 2500 for object type region"
        NoRange,          // "no object_id range for type 2"
        OutOfRange,       // "zvisid out of u64 range"
    };

    static constexpr ZvisError unnamed_type(std::int64_t type) { return {Kind::UnnamedType, type, 0}; }
    static constexpr ZvisError no_object_id(std::int64_t type) { return {Kind::NoObjectId, type, 0}; }
    static constexpr ZvisError invalid_object_id(std::uint64_t zvisid, std::int64_t type) {
        return {Kind::InvalidObjectId, type, zvisid};
    }
    static constexpr ZvisError no_range(std::int64_t type) { return {Kind::NoRange, type, 0}; }
    static constexpr ZvisError out_of_range() { return {Kind::OutOfRange, 0, 0}; }

    constexpr ZvisError() = default;
    constexpr Kind kind() const { return kind_; }
    // The object type asked for; 0 for OutOfRange.
    constexpr std::int64_t object_type() const { return type_; }
    // The zvisid that fell outside the type's range; 0 unless InvalidObjectId.
    constexpr std::uint64_t zvisid() const { return zvisid_; }

    std::string message() const;

    friend constexpr bool operator==(const ZvisError&, const ZvisError&) = default;

private:
    constexpr ZvisError(Kind kind, std::int64_t type, std::uint64_t zvisid)
        : kind_(kind), type_(type), zvisid_(zvisid) {}

    Kind kind_ = Kind::OutOfRange;
    std::int64_t type_ = 0;
    std::uint64_t zvisid_ = 0;
};

}  // namespace qzfastobjects::zvis
