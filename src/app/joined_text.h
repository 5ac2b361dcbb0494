// A text joined from pieces within one statement, such as a command line: what a chain of
// concat calls, concat(concat(concat(a, b), c), d), gives, with its string space claimed as that
// chain claims it, and the bytes put together once.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "text/text.h"
#include "text/text_scratch.h"

namespace topscan {

class JoinedText {
public:
    // A piece is a text the program holds, or a constant that the statement makes a text of for
    // the join.
    struct Piece {
        enum class Kind { held, made };

        Piece(const Text& held) : bytes(held.bytes()), kind(Kind::held) {}
        Piece(const char* constant) : bytes(constant), kind(Kind::made) {}

        std::string_view bytes;
        Kind kind;
    };

    // Two pieces or more. The chain evaluates the arguments of each call from right to left, so
    // its texts come in this order: the constants from the last to the first, then each joined
    // part from the shortest on. Each joined part longer than a text may be raises failure 5, each
    // claim that does not fit failure 14, at the same step as in the chain.
    // The bytes are joined in `scratch`'s memory, which the joined text hands back when it goes.
    JoinedText(TextScratch& scratch, std::initializer_list<Piece> pieces);
    JoinedText(const JoinedText&) = delete;
    JoinedText& operator=(const JoinedText&) = delete;
    ~JoinedText();

    // Every constant and every shorter joined part is given back with the joined text: the texts
    // a chain makes all last until its statement ends.
    const Text& text() const { return joined_; }

private:
    // What the constants and shorter joined parts hold of the string space.
    class Parts {
    public:
        Parts() = default;
        Parts(const Parts&) = delete;
        Parts& operator=(const Parts&) = delete;
        ~Parts();
        void claim(std::size_t length);

    private:
        std::size_t claimed_ = 0;
    };

    // The memory a joined text is built in, given back by each joined text for the next: a
    // command line is joined twice per listed file.
    std::string& joiningArea_;
    Parts parts_;
    Text joined_;
};

}  // namespace topscan
