// OpenSSL's block coder does the work. It takes int lengths, so long inputs go through in
// pieces that keep to whole groups (3 bytes in, 4 characters out). Its decoder also skips
// surrounding blanks and counts padding as zero bytes, so the text is checked here first and
// the padding taken off its count.
#include "engine/net/base64.h"

#include <openssl/evp.h>

namespace engine {

namespace {

constexpr std::size_t kBytesPerPiece = 3 * 16384;
constexpr std::size_t kCharsPerPiece = 4 * 16384;

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    unsigned char buffer[kCharsPerPiece + 1];
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerPiece) {
        std::string_view piece = bytes.substr(at, kBytesPerPiece);
        int written = EVP_EncodeBlock(buffer, reinterpret_cast<const unsigned char*>(piece.data()),
                                      static_cast<int>(piece.size()));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!inAlphabet(text[i])) return std::nullopt;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned char buffer[kBytesPerPiece];
    for (std::size_t at = 0; at < text.size(); at += kCharsPerPiece) {
        std::string_view piece = text.substr(at, kCharsPerPiece);
        int decoded = EVP_DecodeBlock(buffer, reinterpret_cast<const unsigned char*>(piece.data()),
                                      static_cast<int>(piece.size()));
        if (decoded < 0) return std::nullopt;
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(decoded));
    }
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine
