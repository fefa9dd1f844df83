#pragma once
// Everything the rest of the system calls on fdmap maps, in one include.

#include "qzfastobjects/fdmap/decode_fdmap.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"
#include "qzfastobjects/fdmap/fdmap_editor.hpp"
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/fdmap_lookup.hpp"
#include "qzfastobjects/fdmap/fdmap_writer.hpp"
#include "qzfastobjects/fdmap/map_header.hpp"
#include "qzfastobjects/fdmap/set_path.hpp"
#include "qzfastobjects/fdmap/validate_fdmap.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
