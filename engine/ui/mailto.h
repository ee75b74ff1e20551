// mailto: links for the mail composer. The desktop has no in-app composer, so the message is
// handed to the desktop's mail program as a mailto: URL (RFC 6068) through the URL opener.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Percent-encodes every byte outside the URI's unreserved set (A-Z a-z 0-9 - . _ ~), upper-case
// hex. Bytes in `keep` stay as they are.
std::string percentEncode(std::string_view text, std::string_view keep = {});

// "mailto:" + recipients joined by "," + "?subject=..." + "&body=...".
// Addresses keep their "@"; everything else in every field is percent-encoded, the text as UTF-8.
// Line breaks of the body ("\n", "\r\n" or a lone "\r") become "%0D%0A". Empty recipients are
// skipped, and an empty subject or body is left out.
std::string mailtoUrl(const std::vector<std::string>& recipients, std::string_view subject,
                      std::string_view body);

}  // namespace engine
