// The least work for the bytes an extraction leaves: the same topscan.out and NAME.lns as TopScan,
// made with as few system calls as the job allows and nothing else. It lists the selection
// through one descriptor of the current directory, and per listed file opens it once relative to
// that descriptor and reads it with one read of up to 64 KiB (a longer file goes on in larger
// reads only as far as its lines are wanted); the summary goes out in 64 KiB writes, and an
// excerpt is compared with what its NAME.lns holds and kept when that is the same, or else
// written with one pwrite (cut when the file was longer). It makes no scratch files, writes no
// confirmations, checks nothing beyond what the listing's entry types say and reports no failures.
//   least_work [--unix] [--ahead N] COUNT [PATTERN]   (in the directory to work on; *.txt)
// --unix     the line rules of Unix text files (LF, CR LF and CR end a line; lines end in LF)
// --ahead N  opens the next N listed files ahead of their turn and asks the kernel to read them
//            (readahead), for a cold page cache
// Used by bench/least-work.sh only; it handles what the benchmark's workloads hold (no line over
// 32766 bytes; a file whose first byte is 26 is passed over, where TopScan ends with failure 62).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t firstReadSize = std::size_t{64} << 10;
constexpr std::size_t laterReadSize = std::size_t{1} << 20;
constexpr std::size_t summaryBlock = std::size_t{64} << 10;

[[noreturn]] void fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "least_work: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

void writeAll(int fd, const char* bytes, std::size_t size, const char* name)
{
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            fail("write", name);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

bool comesBefore(const std::string& a, const std::string& b)
{
    int folded = ::strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

// The listing: the matching regular files, in the bundled interpreter's order.
std::vector<std::string> listFiles(int directory, const char* pattern)
{
    std::vector<std::string> names;
    int listed = ::dup(directory);
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr)
        fail("fdopendir", ".");
    while (dirent* entry = ::readdir(entries)) {
        if (::fnmatch(pattern, entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
                type = DT_REG;
        }
        if (type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end(), comesBefore);
    return names;
}

// One listed file's bytes as far as they are read, with the next read made only when the lines
// wanted go on beyond them.
class Source {
public:
    Source(int fd, const std::string& name, std::vector<char>& buffer) : fd_(fd), name_(name), buffer_(buffer)
    {
        buffer_.resize(firstReadSize);
        fill(firstReadSize);
    }
    ~Source() { ::close(fd_); }

    // The next byte, or -1 at the physical end or at byte 26 (after which nothing is read).
    int next()
    {
        if (position_ == count_ && !fill(laterReadSize))
            return -1;
        const unsigned char c = static_cast<unsigned char>(buffer_[position_]);
        if (c == 26) {
            ended_ = true;
            count_ = position_;
            return -1;
        }
        ++position_;
        return c;
    }
    void stepBack() { --position_; }
    bool atEnd()
    {
        if (position_ == count_ && !fill(laterReadSize))
            return true;
        if (buffer_[position_] == 26) {
            ended_ = true;
            count_ = position_;
            return true;
        }
        return false;
    }
    // The bytes from the position up to the next byte that needs a look (CR, LF, NUL, 26), at
    // most to the end of what was read.
    std::size_t plainRun() const
    {
        const char* start = buffer_.data() + position_;
        const char* end = buffer_.data() + count_;
        const char* p = start;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\r' || c == '\n' || c == 0 || c == 26)
                break;
            ++p;
        }
        return static_cast<std::size_t>(p - start);
    }
    const char* here() const { return buffer_.data() + position_; }
    void skip(std::size_t bytes) { position_ += bytes; }
    bool empty() const { return firstCount_ == 0; }

private:
    bool fill(std::size_t size)
    {
        if (ended_)
            return false;
        if (buffer_.size() < size)
            buffer_.resize(size);
        ssize_t got = ::read(fd_, buffer_.data(), size);
        if (got < 0)
            fail("read", name_);
        count_ = static_cast<std::size_t>(got);
        position_ = 0;
        if (firstCount_ == static_cast<std::size_t>(-1))
            firstCount_ = count_;
        if (got == 0)
            ended_ = true;
        return got > 0;
    }

    int fd_;
    const std::string& name_;
    std::vector<char>& buffer_;
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    std::size_t firstCount_ = static_cast<std::size_t>(-1);
    bool ended_ = false;
};

enum class LineRules { dos, unix };

// Appends the next line and its line end to `out`; false when no data was left.
bool takeLine(Source& source, LineRules rules, std::string& out)
{
    if (source.atEnd())
        return false;
    bool lastStoredLineFeed = false;
    for (;;) {
        std::size_t run = source.plainRun();
        if (run > 0) {
            out.append(source.here(), run);
            source.skip(run);
            lastStoredLineFeed = false;
        }
        const int c = source.next();
        if (c < 0)
            break;
        if (c == 0) {
            lastStoredLineFeed = false;  // dropped, and a CR after it ends the line
            continue;
        }
        if (rules == LineRules::unix) {
            if (c == '\r') {
                const int after = source.next();
                if (after >= 0 && after != '\n')
                    source.stepBack();
                break;
            }
            if (c == '\n')
                break;
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c == '\n') {
            out.push_back('\n');
            lastStoredLineFeed = true;
        } else if (c == '\r' && lastStoredLineFeed) {
            out.push_back('\r');
            lastStoredLineFeed = false;
        } else if (c == '\r') {
            const int after = source.next();
            if (after >= 0 && after != '\n')
                source.stepBack();
            break;
        } else {
            out.push_back(static_cast<char>(c));
            lastStoredLineFeed = false;
        }
    }
    if (rules == LineRules::dos)
        out.append("\r\n");
    else
        out.push_back('\n');
    return true;
}

// NAME.lns, kept when it holds `bytes` already, else written over from its start and cut.
void putExcerpt(int directory, const std::string& name, const std::string& bytes, std::vector<char>& compared)
{
    const std::string target = name + ".lns";
    int fd = ::openat(directory, target.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("open", target);
    if (compared.size() < bytes.size() + 1)
        compared.resize(bytes.size() + 1);
    ssize_t held = ::pread(fd, compared.data(), bytes.size() + 1, 0);
    if (held < 0)
        fail("pread", target);
    if (static_cast<std::size_t>(held) != bytes.size() || std::memcmp(compared.data(), bytes.data(), bytes.size()) != 0) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (written <= 0)
                fail("pwrite", target);
            done += static_cast<std::size_t>(written);
        }
        if (static_cast<std::size_t>(held) > bytes.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
            fail("ftruncate", target);
    }
    ::close(fd);
}

// An excerpt too long to hold: written out as it grows, over whatever NAME.lns held.
class StreamedExcerpt {
public:
    StreamedExcerpt(int directory, const std::string& name) : directory_(directory), name_(name + ".lns") {}
    bool started() const { return fd_ >= 0; }
    void put(std::string& bytes)
    {
        if (fd_ < 0) {
            fd_ = ::openat(directory_, name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0)
                fail("open", name_);
        }
        writeAll(fd_, bytes.data(), bytes.size(), name_.c_str());
        bytes.clear();
    }
    void finish(std::string& bytes)
    {
        put(bytes);
        ::close(fd_);
    }

private:
    int directory_;
    std::string name_;
    int fd_ = -1;
};

// Listed files opened ahead of their turn, each with a request to the kernel to read it.
class ReadAhead {
public:
    ReadAhead(int directory, const std::vector<std::string>& names, std::size_t depth)
        : directory_(directory), names_(names), depth_(depth)
    {
    }
    int open(std::size_t index)
    {
        while (depth_ > 0 && opened_ < names_.size() && opened_ <= index + depth_) {
            int fd = openOne(opened_);
            ::readahead(fd, 0, firstReadSize);
            waiting_.push_back(fd);
            ++opened_;
        }
        if (depth_ == 0)
            return openOne(index);
        int fd = waiting_.front();
        waiting_.pop_front();
        return fd;
    }

private:
    int openOne(std::size_t index)
    {
        int fd = ::openat(directory_, names_[index].c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fail("open", names_[index]);
        return fd;
    }
    int directory_;
    const std::vector<std::string>& names_;
    std::size_t depth_;
    std::size_t opened_ = 0;
    std::deque<int> waiting_;
};

}  // namespace

int main(int argc, char** argv)
{
    LineRules rules = LineRules::dos;
    std::size_t ahead = 0;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--unix") == 0) {
            rules = LineRules::unix;
        } else if (std::strcmp(argv[first], "--ahead") == 0 && first + 1 < argc) {
            ahead = std::strtoul(argv[++first], nullptr, 10);
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: least_work [--unix] [--ahead N] COUNT [PATTERN]\n");
        return 2;
    }
    const float count = std::strtof(argv[first], nullptr);
    // Past 2^24 a single-precision line counter stops counting: every line is taken.
    const double linesWanted = count > 16777216.0f ? HUGE_VAL : std::floor(static_cast<double>(count));
    const char* pattern = first + 1 < argc ? argv[first + 1] : "*.txt";

    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        fail("open", ".");
    const std::vector<std::string> names = listFiles(directory, pattern);
    const int summary = ::openat(directory, "topscan.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (summary < 0)
        fail("open", "topscan.out");

    std::string summaryBytes, excerpt;
    summaryBytes.reserve(2 * summaryBlock);
    std::vector<char> readBuffer, compared;
    ReadAhead opener(directory, names, ahead);
    for (std::size_t index = 0; index < names.size(); ++index) {
        Source source(opener.open(index), names[index], readBuffer);
        if (source.empty())
            continue;
        excerpt.clear();
        if (!takeLine(source, rules, excerpt))
            continue;
        summaryBytes += excerpt;
        if (summaryBytes.size() >= summaryBlock) {
            writeAll(summary, summaryBytes.data(), summaryBytes.size(), "topscan.out");
            summaryBytes.clear();
        }
        if (count > 1) {
            StreamedExcerpt streamed(directory, names[index]);
            for (double line = 2; line <= linesWanted && takeLine(source, rules, excerpt); ++line) {
                if (excerpt.size() >= laterReadSize)
                    streamed.put(excerpt);
            }
            if (streamed.started())
                streamed.finish(excerpt);
            else
                putExcerpt(directory, names[index], excerpt, compared);
        }
    }
    writeAll(summary, summaryBytes.data(), summaryBytes.size(), "topscan.out");
    ::close(summary);
    return 0;
}
