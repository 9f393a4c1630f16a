/*
 * Prepares command-line arguments as UTF-8 for the entry point, from UTF-16 text or from raw
 * bytes. Both overloads of entryPointArguments skip the program name and put an empty text in
 * place of an argument that cannot be converted, so the later ones keep their positions.
 */
#include "host/command_line.h"

namespace host {

// An unpaired surrogate empties the whole result, which then looks the same as that of an empty
// input.
std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return {};
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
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
    return out;
}

std::vector<std::string> entryPointArguments(const std::vector<std::u16string>& commandLine) {
    std::vector<std::string> args;
    for (std::size_t i = 1; i < commandLine.size(); ++i)
        args.push_back(utf8FromUtf16(commandLine[i]));
    return args;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false; // a continuation byte, an overlong two-byte lead, or beyond U+10FFFF
        }
        // Checked before the loop, which would otherwise read past the end of a cut-off sequence.
        if (i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC. The overlong E0 80
            // AF ends at 0x2F, below 0x800, and is refused by the next check.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points beyond Unicode's range.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::vector<std::string> entryPointArguments(int argc, char** argv) {
    // Elsewhere than Windows the arguments arrive as bytes, meant to be UTF-8. One that is not becomes the
    // empty text, as an unconvertible argument does on Windows.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        args.emplace_back(isValidUtf8(arg) ? std::string(arg) : std::string());
    }
    return args;
}

} // namespace host
