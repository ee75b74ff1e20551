// Splitting a text on a literal separator, the two ways the game does it.
//
//   splitit: for racing lines and server lists. A leading separator is dropped, a trailing one
//            adds no empty last piece, two in a row give an empty piece; an empty text gives
//            no pieces.
//   splitad: keeps every piece: empty first and last pieces included; an empty text gives one
//            empty piece.
//
// An empty separator occurs nowhere: the text comes back as it stands (splitit: one piece, or
// none for an empty text; splitad: one piece), so a bad separator can never loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace startup {

std::vector<std::string> splitit(std::string_view text, std::string_view separator);

// Appends the pieces to `list` and returns it.
std::vector<std::string> splitad(std::string_view text, std::string_view separator,
                                 std::vector<std::string> list = {});

}  // namespace startup
