#pragma once
// Writing container headers: the type code, then the fields in wire order with every
// QuicVarint in its smallest form. A value of 2^62 or more, or a compression field beyond
// its flag-byte width, is TooLarge; the ITP writer also refuses a standard code below 2
// ("ITP standard code must be >= 2"). Nothing else is checked here: the part_size floor,
// the DMP name and the VFSD count belong to the containers. A writer that fails may have
// appended part of the header; callers drop the whole buffer.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::container {

using common::Result;
using common::WireError;

Result<void, WireError> write_itp_header(const ItpHeader& header, Bytes& out);
Result<void, WireError> write_stp_header(const StpHeader& header, Bytes& out);
Result<void, WireError> write_vfsd_header(const VfsdHeader& header, Bytes& out);
// The checksum is written as given: length 0 for none, else its length and bytes.
Result<void, WireError> write_fat_header(const FatHeader& header, Bytes& out);
Result<void, WireError> write_dmp_header(const DmpHeader& header, Bytes& out);

}  // namespace qzfastobjects::container
