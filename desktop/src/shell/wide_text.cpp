/*
 * Converts between wide strings and UTF-8 by hand. convert walks the wide units, joins each
 * surrogate pair into one code point and encodes it with append_utf8. wide_from_utf8 decodes UTF-8
 * into code points and splits those above U+FFFF into surrogate pairs where wchar_t has 16 bits.
 * Invalid input becomes U+FFFD, except that strict_utf8_from_wide gives up at the first unpaired
 * surrogate.
 */
#include "shell/wide_text.h"

namespace quillora {
namespace {

// The code point's range picks 1 to 4 bytes: U+00E9 gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns false at the first unpaired surrogate when `strict`, else puts U+FFFD there.
bool convert(std::wstring_view text, bool strict, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone high or low surrogate reaches this check; values above 0x10FFFF can only come
        // from a 32-bit wchar_t.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            if (strict) return false;
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return true;
}

}  // namespace

std::string utf8_from_wide(std::wstring_view text) {
    std::string out;
    convert(text, false, out);
    return out;
}

std::optional<std::string> strict_utf8_from_wide(std::wstring_view text) {
    std::string out;
    if (!convert(text, true, out)) return std::nullopt;
    return out;
}

std::wstring wide_from_utf8(std::string_view text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A stray
        // continuation byte, or 0xF8 and above, gives 0, which counts as invalid.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // 0x7F >> length keeps the lead byte's payload bits: 5 for a 2-byte lead (0x1F), 4 for 3
        // (0x0F), 3 for 4 (0x07).
        char32_t cp = length <= 1 ? c : c & (0x7F >> length);
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        static const char32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && length > 1) {
            // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 a 2-byte form needs),
            // values past U+10FFFF, and encoded surrogates.
            valid = cp >= min_for_length[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!valid) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only the lead byte is skipped, so the bytes after it are decoded afresh: in E2 41
            // the 'A' survives, and a cut sequence yields one U+FFFD per byte.
            ++i;
            continue;
        }
        if (cp >= 0x10000 && sizeof(wchar_t) == 2) {
            out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += length;
    }
    return out;
}

}  // namespace quillora
