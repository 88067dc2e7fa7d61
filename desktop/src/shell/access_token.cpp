/*
 * Makes and checks the key of one start. Random bytes from fill_random are written as lower-case
 * hex, is_access_token accepts exactly that form, and address_with_token appends the key as a
 * query parameter.
 */
#include "shell/access_token.h"

#include <array>

namespace quillora {

Result<std::string> make_access_token() {
    std::array<unsigned char, kAccessTokenBytes> bytes{};
    if (auto filled = fill_random(bytes.data(), bytes.size()); !filled) return filled.failure();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High nibble first: byte 0xA7 gives "a7", so 32 bytes give 64 characters.
        token += kDigits[b >> 4];
        token += kDigits[b & 0xF];
    }
    return token;
}

bool is_access_token(const std::string& text) {
    if (text.size() != kAccessTokenBytes * 2) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string address_with_token(const std::string& url, const std::string& token) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "token=" + token;
}

}  // namespace quillora
