/*
 * Turns each M1Error into its message; any other value gets the authentication-failure text.
 */
#include "qzfastobjects/m1/m1_error.hpp"

namespace qzfastobjects::m1 {

std::string_view message(M1Error error) {
    switch (error) {
        case M1Error::AuthenticationFailed: return "m1 AEAD authentication failed";
        case M1Error::BadNonceLength: return "m1 nonce length must be 12 bytes";
    }
    return "m1 AEAD authentication failed";
}

}  // namespace qzfastobjects::m1
