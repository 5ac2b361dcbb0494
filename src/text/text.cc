/*
 * Keeps the string space's count equal to the bytes of the living texts. New bytes are claimed
 * before they are stored, so a failed claim leaves nothing to give back, and a move hands the
 * claim on with the bytes.
 */
#include "text/text.h"

#include "report/failure.h"
#include "text/string_space.h"

namespace topscan {

namespace {
void claimFor(std::size_t length)
{
    if (length > Text::maximumLength)
        raiseFailure(failure::illegalFunctionCall);
    StringSpace::claimForText(length);
}
}  // namespace

Text::Text(std::string_view bytes)
{
    claimFor(bytes.size());
    bytes_.assign(bytes);
}

Text::Text(std::string&& bytes)
{
    claimFor(bytes.size());
    bytes_ = std::move(bytes);
}

void Text::assign(std::string_view bytes)
{
    claimFor(bytes.size());
    const std::size_t oldLength = bytes_.size();
    bytes_.assign(bytes);
    // Old and new bytes count together until here: replacing 10 bytes by 4 first needs room for 4
    // more.
    StringSpace::release(oldLength);
}

std::string Text::takeBytes()
{
    StringSpace::release(bytes_.size());
    std::string taken = std::move(bytes_);
    bytes_.clear();
    return taken;
}

Text& Text::operator=(const Text& other)
{
    if (this != &other)
        assign(other.bytes_);
    return *this;
}

Text& Text::operator=(Text&& other) noexcept
{
    if (this != &other) {
        StringSpace::release(bytes_.size());
        bytes_ = std::move(other.bytes_);
        // The other text's destructor releases the length it finds, so that must be 0 now.
        other.bytes_.clear();
    }
    return *this;
}

Text::~Text()
{
    StringSpace::release(bytes_.size());
}

}  // namespace topscan
