#pragma once
// Fixed-width text fields: one byte per character in Windows-1252, left-justified,
// space padded, cut at the width. In memory, text is UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace horavia {

// UTF-8 -> Windows-1252 bytes; characters outside the code page become '?'.
std::string toAnsi(std::string_view utf8);

// The characters of a text that Windows-1252 cannot hold, each once, in the order they
// first appear (UTF-8; empty when the whole text can be stored as typed).
std::string unstorableCharacters(std::string_view utf8);
// The one message that refuses such a text: it names those characters and asks for others.
std::string unstorableTextMessage(std::string_view utf8);
// Windows-1252 bytes -> UTF-8 (every byte maps; zero bytes stay zero bytes).
std::string fromAnsi(std::string_view ansi);

// Encodes a value into exactly `width` bytes: cut to width, padded with spaces.
std::string encodeTextField(std::string_view utf8, std::size_t width);
// Decodes a stored field as it stands (padding and zero bytes kept).
std::string decodeTextField(std::string_view bytes);
// The same into `out`, reusing its storage.
void decodeTextField(std::string_view bytes, std::string& out);

// A text as shown: zero bytes (older files fill unused fields with them) become blanks,
// so the field keeps its width and shows, copies and prints as empty.
std::string shownText(std::string_view text);
// The same in place; false when there was nothing to change.
bool blankZeroBytes(std::string& text);

// Removes leading and trailing spaces (0x20 only, never zero bytes).
std::string trimSpaces(std::string_view s);
// Upper-cases ASCII and the Latin-1 letters of Windows-1252 (for name comparisons).
std::string upperText(std::string_view utf8);

// Reads the code point at `at` and moves past it; broken UTF-8 reads as U+FFFD, one byte.
char32_t nextCodePoint(std::string_view utf8, std::size_t& at);
// The Windows-1252 byte of a character, or nothing when the code page lacks it.
std::optional<char> ansiByteOf(char32_t codePoint);

// Number of characters (code points) in a UTF-8 string.
std::size_t textLength(std::string_view utf8);
// The first n characters (code points) of a UTF-8 string.
std::string leftChars(std::string_view utf8, std::size_t n);

} // namespace horavia
