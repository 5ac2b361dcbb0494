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

Text& Text::operator=(const Text& other)
{
    if (this != &other) {
        Text copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Text& Text::operator=(Text&& other) noexcept
{
    if (this != &other) {
        StringSpace::release(bytes_.size());
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

Text::~Text()
{
    StringSpace::release(bytes_.size());
}

}  // namespace topscan
