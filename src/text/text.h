// A text value: 0 to 32767 bytes of the DOS code page, any byte allowed, held with its length.
// Texts are values: every operation makes a new one, and each one's bytes count against the
// string space for as long as it lives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace topscan {

class Text {
public:
    static constexpr std::size_t maximumLength = 32767;

    Text() = default;
    // Raises failure 5 for more than `maximumLength` bytes, failure 14 when the string space is full.
    explicit Text(std::string_view bytes);
    explicit Text(std::string&& bytes);
    explicit Text(const char* bytes) : Text(std::string_view(bytes)) {}
    Text(const Text& other) : Text(std::string_view(other.bytes_)) {}
    Text(Text&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;
    ~Text();

    // This text holds `bytes` from now on, claimed as a new text built while this one still
    // exists: failure 5 or 14 as for the constructor, and then this text is left as it was. The
    // memory this text holds is used again where it is large enough. `bytes` may be this text's own.
    void assign(std::string_view bytes);
    // The bytes, with the memory that holds them, for use elsewhere: the text is empty afterwards
    // and its string space is given back.
    std::string takeBytes();

    std::string_view bytes() const { return bytes_; }
    std::size_t length() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    unsigned char at(std::size_t index) const { return static_cast<unsigned char>(bytes_[index]); }

    friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }

private:
    std::string bytes_;
};

}  // namespace topscan
