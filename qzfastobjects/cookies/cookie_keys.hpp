#pragma once
// The distinct string keys of a store, behind key listings, len() and iteration.

#include <string_view>
#include <vector>

#include "qzfastobjects/cookies/cookie_store.hpp"

namespace qzfastobjects::cookies {

// Each string key once, where it first occurs, borrowed from the store's bytes (keep the
// store alive while they are used). Other keys are passed over; damaged bytes list the
// keys before the damage, or none when they form no map view.
std::vector<std::string_view> cookie_keys(const Cookies& store);

}  // namespace qzfastobjects::cookies
