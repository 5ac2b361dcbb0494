// The small helpers that were written for speed, each timed against the plain standard form of
// the same work on the inputs the program gives it: the byte searches of base/byte_search.h on
// listed names and paths, the test for bytes above 127 on a confirmation line, and the sorting of
// a listing (the comparison's eight-byte steps over a shared start, the list's folded first eight
// bytes), per name or line. Run by bench/least-work.sh (case micro); it prints one row per helper, the plain form's
// time over the helper's, so a ratio above 1 means the helper pays.
//
//     micro_work [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.h"
#include "base/byte_search.h"
#include "shell/name_list.h"
#include "shell/name_pattern.h"

namespace {

volatile std::size_t sink;

// The fastest of `rounds` runs of `work`, in nanoseconds per one of its `operations`.
template <typename Work>
double fastest(int rounds, std::size_t operations, Work&& work)
{
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(operations));
    }
    return best;
}

void row(const char* what, double helperNs, double plainNs)
{
    std::printf("  %-52s %9.2f ns  plain %9.2f ns  plain/helper %5.2f\n", what, helperNs, plainNs, plainNs / helperNs);
}

// Names as listings hold them, and paths as selections and full paths give them.
std::vector<std::string> someNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, i % 3 == 0 ? "docs/notes/f%06d.txt" : i % 3 == 1 ? "README%d.TXT" : "/var/log/app-%d.log", i);
        names.emplace_back(name);
    }
    return names;
}

// --- base/byte_search.h -------------------------------------------------------------------------

void byteSearches(int rounds)
{
    const std::vector<std::string> names = someNames();
    constexpr int passes = 2000;
    const std::size_t operations = names.size() * passes;
    struct Search {
        const char* title;
        std::string_view set;
        bool last;
    };
    for (const Search& search : {Search{"findFirstOf \"?*\" over a listed name", "?*", false},
                                 Search{"findFirstOf \"/\\\" over a path", "/\\", false},
                                 Search{"findLastOf \"/\\:\" over a path", "/\\:", true}}) {
        const double helper = fastest(rounds, operations, [&] {
            std::size_t found = 0;
            for (int pass = 0; pass < passes; ++pass) {
                for (const std::string& name : names)
                    found += search.last ? topscan::base::findLastOf(name, search.set) : topscan::base::findFirstOf(name, search.set);
            }
            sink = found;
        });
        const double plain = fastest(rounds, operations, [&] {
            std::size_t found = 0;
            for (int pass = 0; pass < passes; ++pass) {
                for (const std::string& name : names) {
                    const std::string_view text = name;
                    found += search.last ? text.find_last_of(search.set) : text.find_first_of(search.set);
                }
            }
            sink = found;
        });
        row(search.title, helper, plain);
    }
}

// --- the test for bytes above 127 before a line is written ----------------------------------------

// Eight bytes at a time, as the interpreter's output had it.
bool upperHalfInWords(std::string_view text)
{
    constexpr std::uint64_t upperHalfBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, text.data() + at, 8);
        if (eight & upperHalfBits)
            return true;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80)
            return true;
    }
    return false;
}

bool upperHalfPlain(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

void upperHalfBytes(int rounds)
{
    // The lines differ from call to call as the program's do, so that nothing is worked out once.
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        lines.push_back("        1 Datei(en) kopiert");
        lines.back()[static_cast<std::size_t>(i % 8)] = static_cast<char>('0' + i % 10);
        lines.push_back(std::string(20, static_cast<char>('a' + i % 26)));
    }
    constexpr int passes = 200000;
    const std::size_t operations = lines.size() * passes;
    const double helper = fastest(rounds, operations, [&] {
        std::size_t found = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (const std::string& line : lines)
                found += upperHalfInWords(line);
        }
        sink = found;
    });
    const double plain = fastest(rounds, operations, [&] {
        std::size_t found = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (const std::string& line : lines)
                found += upperHalfPlain(line);
        }
        sink = found;
    });
    row("bytes above 127 in a 20- or 27-byte line", helper, plain);
}

// --- sorting a listing ----------------------------------------------------------------------------

// The listing order in its plain form: byte by byte without regard to case, then by length, then
// by bytes.
bool comesBeforePlain(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(topscan::base::asciiLowerCase(a[i]));
        const auto y = static_cast<unsigned char>(topscan::base::asciiLowerCase(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// The names of the small-file workloads (f000001.txt ...), or those mixed with longer ones in
// capitals that share their first eight bytes; in the order a directory gives them, shuffled.
std::vector<std::string> aListing(std::size_t count, bool mixed)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, mixed && i % 2 ? "Report-%07zu.TXT" : "f%06zu.txt", i);
        names.emplace_back(name);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

void listingSorts(int rounds, bool mixed)
{
    const std::vector<std::string> names = aListing(100000, mixed);
    const std::vector<std::string_view> views(names.begin(), names.end());

    // The comparison alone: its eight-byte steps over the start two names share.
    const double helper = fastest(rounds, names.size(), [&] {
        std::vector<std::string_view> sorted = views;
        std::sort(sorted.begin(), sorted.end(),
                  [](std::string_view a, std::string_view b) { return topscan::shell::comesBeforeInListing(a, b); });
        sink = sorted.front().size();
    });
    const double plain = fastest(rounds, names.size(), [&] {
        std::vector<std::string_view> sorted = views;
        std::sort(sorted.begin(), sorted.end(), comesBeforePlain);
        sink = sorted.front().size();
    });
    row(mixed ? "comesBeforeInListing, 100,000 mixed names sorted" : "comesBeforeInListing, 100,000 f000001.txt sorted", helper, plain);

    // The name list: its folded first eight bytes decide most comparisons without the names.
    const double listed = fastest(rounds, names.size(), [&] {
        topscan::shell::NameList list;
        for (const std::string& name : names)
            list.add(name);
        list.sortForListing();
        sink = list[0].size();
    });
    const double listedPlain = fastest(rounds, names.size(), [&] {
        std::string bytes;
        struct Place {
            std::size_t offset;
            std::size_t length;
        };
        std::vector<Place> places;
        for (const std::string& name : names) {
            places.push_back(Place{bytes.size(), name.size()});
            bytes += name;
        }
        std::sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
            return topscan::shell::comesBeforeInListing(std::string_view(bytes).substr(a.offset, a.length),
                                                        std::string_view(bytes).substr(b.offset, b.length));
        });
        sink = places[0].length;
    });
    row(mixed ? "NameList folded start, 100,000 mixed names" : "NameList folded start, 100,000 f000001.txt", listed, listedPlain);
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    const int rounds = argumentCount > 1 ? std::atoi(arguments[1]) : 5;
    byteSearches(rounds);
    upperHalfBytes(rounds);
    listingSorts(rounds, false);
    listingSorts(rounds, true);
    return 0;
}
