#pragma once
// Reading container headers. A reader never looks at the payload and never allocates:
// text and checksum come back as views into the input. Outcomes: the header; Truncated when
// the bytes end before it does (more bytes may complete it); Invalid when more bytes cannot
// help. A check made as a field is read wins over a shortage further on.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::container {

using common::Result;
using common::WireError;

// Dispatches on the type code; a code outside 1..5: Invalid "unsupported container type".
Result<ContainerHeader, WireError> parse_header(ByteSpan bytes);

// One reader per type. Another type code: Invalid "not an ITP container", "not an STP
// container", "not a VFSD container", "not a FAT manifest container", "not a DMP container".
// ITP code 0: "ITP interpretator type 0 is invalid"; FAT part_size below 1024: "FAT
// part_size must be >= 1024 bytes"; text that is not UTF-8: "invalid utf-8".
Result<ParsedHeader<ItpHeader>, WireError> parse_itp_header(ByteSpan bytes);
Result<ParsedHeader<StpHeader>, WireError> parse_stp_header(ByteSpan bytes);
Result<ParsedHeader<VfsdHeader>, WireError> parse_vfsd_header(ByteSpan bytes);
Result<ParsedHeader<FatHeader>, WireError> parse_fat_header(ByteSpan bytes);
Result<ParsedHeader<DmpHeader>, WireError> parse_dmp_header(ByteSpan bytes);

}  // namespace qzfastobjects::container
