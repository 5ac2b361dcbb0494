// The least work an extraction can do: the same steps TopScan takes, in the same order, with
// nothing else. It lists the selection into topscan.tmp, reads that back, and per listed file
// copies the file to topscan.sng, opens that for its length, reopens it and reads its first line,
// and with a count above 1 writes the leading lines to topscan.ous and copies that to NAME.lns;
// the first line goes to topscan.out. Reads and writes of the lines go in 512-byte blocks, as
// TopScan's file channels do. Unlike TopScan it overwrites every file it writes in place and cuts
// it to its new length, and it keeps no names or buffers beyond the current file.
//   least_work COUNT [PATTERN]   (in the directory to work on; PATTERN defaults to *.txt)
// Used by bench/least-work.sh only; it handles only what the benchmark's workloads hold (no line
// over 32766 bytes, no failure reporting beyond a message and exit status 1).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t blockSize = 512;
constexpr std::size_t copyBufferSize = 128 * 1024;

[[noreturn]] void fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "least_work: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

int openOrFail(const std::string& name, int flags)
{
    int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("open", name);
    return fd;
}

void writeAll(int fd, const char* bytes, std::size_t size, const std::string& name)
{
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            fail("write", name);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// A file written from its start over whatever it held, cut to its new length at the end. The
// length it had before is known when this program wrote it last, which spares the cut.
class OverwrittenFile {
public:
    OverwrittenFile(std::string name, long long knownLength)
        : name_(std::move(name)), fd_(openOrFail(name_, O_WRONLY | O_CREAT)), knownLength_(knownLength)
    {
    }

    void put(const char* bytes, std::size_t size)
    {
        while (size > 0) {
            if (waiting_ == blockSize)
                flush();
            std::size_t part = std::min(size, blockSize - waiting_);
            std::memcpy(buffer_ + waiting_, bytes, part);
            waiting_ += part;
            bytes += part;
            size -= part;
        }
    }

    void flush()
    {
        writeAll(fd_, buffer_, waiting_, name_);
        written_ += static_cast<long long>(waiting_);
        waiting_ = 0;
    }

    int fd() const { return fd_; }
    void addWritten(long long bytes) { written_ += bytes; }

    // Returns the new length.
    long long close()
    {
        flush();
        if ((knownLength_ < 0 || knownLength_ > written_) && ::ftruncate(fd_, written_) != 0)
            fail("ftruncate", name_);
        ::close(fd_);
        return written_;
    }

private:
    std::string name_;
    int fd_;
    long long knownLength_;
    long long written_ = 0;
    char buffer_[blockSize];
    std::size_t waiting_ = 0;
};

// The copy command: the whole file, in the kernel where it can.
long long copyFile(const std::string& from, const std::string& to, long long& knownTargetLength)
{
    int source = openOrFail(from, O_RDONLY);
    struct stat status;
    if (::fstat(source, &status) != 0)
        fail("fstat", from);
    OverwrittenFile target(to, knownTargetLength);
    long long left = status.st_size;
    while (left > 0) {
        ssize_t moved = ::copy_file_range(source, nullptr, target.fd(), nullptr, static_cast<std::size_t>(left), 0);
        if (moved <= 0)
            break;
        target.addWritten(moved);
        left -= moved;
    }
    if (left > 0) {
        static std::vector<char> buffer(copyBufferSize);
        for (;;) {
            ssize_t got = ::read(source, buffer.data(), buffer.size());
            if (got < 0)
                fail("read", from);
            if (got == 0)
                break;
            writeAll(target.fd(), buffer.data(), static_cast<std::size_t>(got), to);
            target.addWritten(got);
        }
    }
    ::close(source);
    knownTargetLength = target.close();
    return knownTargetLength;
}

// A file read in 512-byte blocks and taken apart into lines: a line ends at a CR that does not
// follow a stored LF (an LF right after it is consumed), at byte 26 or at the end; NUL bytes are
// dropped.
class LineReader {
public:
    explicit LineReader(const std::string& name) : name_(name), fd_(openOrFail(name, O_RDONLY)) {}
    ~LineReader() { ::close(fd_); }

    bool atEnd() { return !fill(); }

    // Appends the next line to `line`; false when no data was left.
    bool readLine(std::string& line)
    {
        if (!fill())
            return false;
        bool lastWasLineFeed = false;
        while (fill()) {
            // The sentinel NUL at buffer_[count_] stops the scan at the end of the block.
            const char* start = buffer_ + position_;
            std::size_t run = std::strcspn(start, "\r\x1a\n");
            line.append(start, run);
            if (run > 0)
                lastWasLineFeed = false;
            position_ += run;
            if (position_ == count_)
                continue;
            const char c = buffer_[position_];
            if (c == '\n') {
                line.push_back('\n');
                lastWasLineFeed = true;
                ++position_;
            } else if (c == '\0') {
                lastWasLineFeed = false;
                ++position_;
            } else if (c == '\x1a') {
                ended_ = true;
                break;
            } else if (lastWasLineFeed) {  // a CR right after a stored LF stays in the line
                line.push_back('\r');
                lastWasLineFeed = false;
                ++position_;
            } else {
                ++position_;
                if (fill() && buffer_[position_] == '\n')
                    ++position_;
                break;
            }
        }
        return true;
    }

private:
    // True when a byte is there to take; reads the next block when the buffer is used up.
    bool fill()
    {
        if (ended_)
            return false;
        if (position_ < count_) {
            if (buffer_[position_] != '\x1a')
                return true;
            ended_ = true;  // nothing behind an end mark is read
            return false;
        }
        ssize_t got = ::read(fd_, buffer_, blockSize);
        if (got < 0)
            fail("read", name_);
        if (got == 0) {
            ended_ = true;
            return false;
        }
        count_ = static_cast<std::size_t>(got);
        position_ = 0;
        buffer_[count_] = '\0';
        ended_ = buffer_[0] == '\x1a';
        return !ended_;
    }

    std::string name_;
    int fd_;
    char buffer_[blockSize + 1];
    std::size_t count_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
};

bool comesBefore(const std::string& a, const std::string& b)
{
    int folded = ::strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

// The listing command's share: the matching regular files, in listing order, into topscan.tmp.
void writeListing(const char* pattern)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(".");
    if (directory == nullptr)
        fail("opendir", ".");
    while (dirent* entry = ::readdir(directory)) {
        if (::fnmatch(pattern, entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::stat(entry->d_name, &status) == 0 && S_ISREG(status.st_mode))
                type = DT_REG;
        }
        if (type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end(), comesBefore);
    std::string listing;
    for (const auto& name : names) {
        listing += name;
        listing += "\r\n";
    }
    OverwrittenFile file("topscan.tmp", -1);
    writeAll(file.fd(), listing.data(), listing.size(), "topscan.tmp");
    file.addWritten(static_cast<long long>(listing.size()));
    file.close();
}

void putLine(OverwrittenFile& file, const std::string& line)
{
    file.put(line.data(), line.size());
    file.put("\r\n", 2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: least_work COUNT [PATTERN]\n");
        return 2;
    }
    const double count = std::strtod(argv[1], nullptr);
    writeListing(argc > 2 ? argv[2] : "*.txt");

    LineReader listing("topscan.tmp");
    OverwrittenFile summary("topscan.out", -1);
    long long scratchLength = -1;
    long long excerptLength = -1;
    std::string listedName, firstLine, nextLine;
    while (!listing.atEnd()) {
        listedName.clear();
        listing.readLine(listedName);
        copyFile(listedName, "topscan.sng", scratchLength);

        // Opened for its length, as the "R" opening does.
        int random = openOrFail("topscan.sng", O_RDONLY);
        off_t length = ::lseek(random, 0, SEEK_END);
        ::close(random);
        if (length <= 0)
            continue;

        LineReader scratch("topscan.sng");
        firstLine.clear();
        scratch.readLine(firstLine);
        if (count > 1) {
            OverwrittenFile excerpt("topscan.ous", excerptLength);
            putLine(excerpt, firstLine);
            for (double index = 2; index <= count && !scratch.atEnd(); ++index) {
                nextLine.clear();
                scratch.readLine(nextLine);
                putLine(excerpt, nextLine);
            }
            excerptLength = excerpt.close();
            long long unknown = -1;
            copyFile("topscan.ous", listedName + ".lns", unknown);
        }
        putLine(summary, firstLine);
    }
    summary.close();
    return 0;
}
