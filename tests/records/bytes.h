#pragma once
// Building expected file bytes by hand, independently of the encoders under test.

#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace horavia::test {

// "58 F1 06" -> the three bytes.
inline std::string hexBytes(std::string_view hex)
{
    std::string out;
    int high = -1;
    for (const char ch : hex) {
        if (ch == ' ')
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::toupper(ch) - 'A' + 10;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// A text field as stored: the bytes, then spaces up to the width.
inline std::string spacePadded(std::string_view bytes, std::size_t width = 30)
{
    std::string out(bytes);
    out.resize(width, ' ');
    return out;
}

// Appends fields at the offsets a layout table gives, so a fixture that drifts from the
// table fails while it is being built.
class Layout {
public:
    Layout& at(std::size_t offset, std::string_view bytes)
    {
        if (m_bytes.size() != offset)
            throw std::logic_error("field expected at " + std::to_string(offset) + ", fixture is at " +
                                   std::to_string(m_bytes.size()));
        m_bytes += bytes;
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace horavia::test
