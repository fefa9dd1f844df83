/*
 * Gives a container kind its short lowercase name, and answers the questions that do not depend on
 * kind for a ContainerHeader: its compression flags and its one version number, taken from
 * whichever record the variant holds.
 */
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::container {

std::string_view kind_name(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::Itp: return "itp";
        case ContainerKind::Stp: return "stp";
        case ContainerKind::Vfsd: return "vfsd";
        case ContainerKind::Fat: return "fat";
        case ContainerKind::Dmp: return "dmp";
    }
    // Reached only for a value outside the five enumerators; the empty view is the answer then.
    return {};
}

const CompressionInfo& ContainerHeader::compression() const {
    return std::visit([](const auto& header) -> const CompressionInfo& { return header.compression; }, record);
}

std::uint64_t ContainerHeader::version() const {
    // ITP keeps its number as interpretator_version, so it is answered first. The else branch lets
    // the visit compile for ItpHeader, the one alternative with no `version`.
    if (const auto* itp = std::get_if<ItpHeader>(&record)) return itp->interpretator_version;
    return std::visit(
        [](const auto& header) -> std::uint64_t {
            if constexpr (requires { header.version; }) return header.version;
            else return 0;
        },
        record);
}

}  // namespace qzfastobjects::container
