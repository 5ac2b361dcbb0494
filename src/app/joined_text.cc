/*
 * Claims string space for each constant and intermediate join without building them, then copies
 * all pieces once into a buffer borrowed from the scratch. The constructor moves that buffer into
 * the text and the destructor moves it back. Parts sums the claims and releases them when it goes.
 */
#include "app/joined_text.h"

#include <algorithm>
#include <string>

#include "report/failure.h"
#include "text/string_space.h"

namespace topscan {

JoinedText::Parts::~Parts()
{
    StringSpace::release(claimed_);
}

// The sum grows only after the claim has gone through, so a claim that throws is not released.
void JoinedText::Parts::claim(std::size_t length)
{
    if (length > Text::maximumLength)
        raiseFailure(failure::illegalFunctionCall);
    StringSpace::claimForText(length);
    claimed_ += length;
}

JoinedText::JoinedText(TextScratch& scratch, std::initializer_list<Piece> pieces) : joiningArea_(scratch.joined)
{
    for (auto piece = pieces.end(); piece != pieces.begin();) {
        --piece;
        if (piece->kind == Piece::Kind::made)
            parts_.claim(piece->bytes.size());
    }
    std::size_t length = pieces.begin()->bytes.size();
    // Pieces of 3, 1 and 4 bytes claim 4 here; the full 8 is only checked below. Two pieces claim
    // nothing here.
    for (auto piece = pieces.begin() + 1; piece + 1 != pieces.end(); ++piece) {
        length += piece->bytes.size();
        parts_.claim(length);
    }
    length += (pieces.end() - 1)->bytes.size();
    // Checked before the bytes are joined, as concat checks, so that an overlong text never
    // takes host memory.
    if (length > Text::maximumLength)
        raiseFailure(failure::illegalFunctionCall);
    std::string& bytes = joiningArea_;
    bytes.resize(length);
    char* at = bytes.data();
    for (const Piece& piece : pieces) {
        std::copy(piece.bytes.begin(), piece.bytes.end(), at);
        at += piece.bytes.size();
    }
    joined_ = Text(std::move(bytes));
}

JoinedText::~JoinedText()
{
    joiningArea_ = joined_.takeBytes();
}

}  // namespace topscan
