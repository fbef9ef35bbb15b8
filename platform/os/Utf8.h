// UTF-16 text, as the game keeps it, to UTF-8, as files, the terminal and the system's dialogs
// take it. A lone half of a surrogate pair becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

std::string Utf16ToUtf8(const char16_t* text, size_t length);
// The same up to the text's terminating 0; "" for null.
std::string Utf16ToUtf8(const char16_t* text);

}  // namespace plat
