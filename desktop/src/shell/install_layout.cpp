/*
 * Turns the program's own path into the locations shipped beside it, and converts paths to and
 * from the UTF-8 text handed to the service. path_text and path_from_text are the two directions
 * of that conversion. On Windows it goes through wide text; elsewhere the path's bytes are checked
 * as UTF-8. web_root_beside and locate_service both take the program path as a Result and pass its
 * failure on rather than produce any location.
 */
#include "shell/install_layout.h"

#include "shell/startup_messages.h"
#include "shell/wide_text.h"

namespace quillora {

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_from_wide(path.native());
#else
    const std::string& bytes = path.native();
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4; a continuation byte or 0xF8 and above gives 0, which marks the byte
        // invalid. For example, 0xE4 >> 4 is 0xE, so 0xE4 starts a three-byte form.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 1) {
            // Reject overlong forms, surrogates and values past U+10FFFF.
            unsigned cp = c & (0x7F >> length);
            // Each continuation byte shifts in six more bits, so E4 B8 AD gives 4, then 0x138,
            // then 0x4E2D.
            for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
            // The smallest code point each length may carry, indexed by length; C0 80 decodes to
            // 0, below 0x80, so it is refused as overlong.
            static const unsigned min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = cp >= min_for_length[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (valid) {
            out.append(bytes, i, length);
            i += length;
        } else {
            // Only the first byte of a bad sequence is replaced and scanning resumes at the next
            // byte, so a truncated E4 B8 at the end yields two U+FFFD.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
#endif
}

std::filesystem::path path_from_text(const std::string& text) {
#ifdef _WIN32
    // A narrow path is read in the ANSI code page there, not as UTF-8.
    return std::filesystem::path(wide_from_utf8(text));
#else
    return std::filesystem::path(text);
#endif
}

Result<std::string> web_root_beside(const Result<std::filesystem::path>& program) {
    // A missing program path passes its error on instead of naming a directory.
    if (!program) return Failure{program.error(), true};
    return path_text(program.value().parent_path() / "dist-h5");
}

std::string service_file_name(const std::string& executable_suffix) {
    std::string name = "quillora-server";
    // An empty suffix adds nothing, ".exe" gives "quillora-server.exe", and a suffix the fixed
    // name already ends with, such as "-server", is not added twice.
    if (!executable_suffix.empty() && !name.ends_with(executable_suffix)) name += executable_suffix;
    return name;
}

Result<std::filesystem::path> locate_service(const Result<std::filesystem::path>& program,
                                             const std::string& executable_suffix) {
    if (!program) return Failure{messages::service_not_found(program.error())};
    const auto directory = program.value().parent_path();
    // A bare file name has an empty parent_path; joining onto it would give a relative name
    // resolved against the working directory, so this case fails instead.
    if (directory.empty()) {
        return Failure{messages::service_not_found("程序路径没有所在目录")};
    }
    return directory / service_file_name(executable_suffix);
}

}  // namespace quillora
