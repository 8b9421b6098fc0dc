// The physical baselines: what one durable change of a catalogue costs at least.
//
// raw: each change writes ten 1 KiB blocks at scattered positions of a preallocated file and then
// waits for them to reach the disk with one fdatasync, as a change touching ten tree blocks would.
//
// raw-journal: each change is what the engine's commit writes and waits for, and nothing else: one
// write of RAW_JOURNAL_FRAMES frames of 1,048 bytes at the next place of a pre-zeroed region of 2,048
// frames (from its start again when full), then one fdatasync. The engine's own commit cannot be
// quicker than this on the same disk, so the engine's add against it is the share of the limit of its
// own write pattern that it reaches.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bench/bench_contender.h"

namespace {

constexpr int RAW_BLOCK_SIZE = 1024;
constexpr int RAW_WRITES_PER_CHANGE = 10;
constexpr long RAW_FILE_BLOCKS = 4096;  // 4 MiB: larger than the engine's file for the run's books
constexpr int RAW_JOURNAL_FRAMES = 9;     // about the frames of one add: its record block, seven index
                                          // leaves and the file header
constexpr int RAW_FRAME_SIZE = 1048;
constexpr long RAW_REGION_FRAMES = 2048;

class RawContender : public Contender {
public:
    explicit RawContender(bool journal) : journal_(journal) {}
    ~RawContender() override { close(); }
    const char* name() const override { return journal_ ? "raw-journal" : "raw"; }
    const char* extension() const override { return journal_ ? ".rawj" : ".raw"; }
    bool supports(Phase phase) const override
    {
        return phase == PHASE_ADD || phase == PHASE_UPDATE || phase == PHASE_DELETE;
    }

    bool create(const std::string& path) override
    {
        close();
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0) return fail("cannot create " + path);
        // Preallocate with real blocks, so that the timed writes overwrite and never extend the file.
        std::memset(block_, 0, sizeof block_);
        std::memset(frames_, 0, sizeof frames_);
        const long blocks = journal_ ? RAW_REGION_FRAMES * RAW_FRAME_SIZE / RAW_BLOCK_SIZE : RAW_FILE_BLOCKS;
        for (long b = 0; b < blocks; ++b)
            if (::pwrite(fd_, block_, RAW_BLOCK_SIZE, b * RAW_BLOCK_SIZE) != RAW_BLOCK_SIZE)
                return fail("cannot preallocate " + path);
        if (::fsync(fd_) != 0) return fail("fsync failed");
        changes_ = 0;
        return true;
    }

    bool add(const BookRecord& book) override { return change(&book, sizeof book); }
    bool update_location(const char* title, const char* location) override
    {
        char text[2 * RAW_BLOCK_SIZE];
        size_t n = std::strlen(title), m = std::strlen(location);
        std::memcpy(text, title, n);
        std::memcpy(text + n, location, m);
        return change(text, n + m);
    }
    bool remove(const char* title) override { return change(title, std::strlen(title)); }

    long scan() override { return -1; }
    long find_author(const char*) override { return -1; }
    long position(long, int, BookRecord*) override { return -1; }
    bool build(const std::string&, uint64_t, uint32_t) override { return false; }
    long open_count(const std::string&) override { return -1; }

    void close() override
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    bool change(const void* bytes, size_t length)
    {
        if (length > RAW_BLOCK_SIZE) length = RAW_BLOCK_SIZE;
        if (journal_) return append_frames(bytes, length);
        std::memcpy(block_, bytes, length);
        for (int w = 0; w < RAW_WRITES_PER_CHANGE; ++w) {
            // A multiplicative hash spreads consecutive changes over the whole file.
            uint64_t slot = (changes_ * RAW_WRITES_PER_CHANGE + w) * 2654435761ull % RAW_FILE_BLOCKS;
            block_[0] = static_cast<char>(w);
            if (::pwrite(fd_, block_, RAW_BLOCK_SIZE, static_cast<off_t>(slot) * RAW_BLOCK_SIZE) !=
                RAW_BLOCK_SIZE)
                return fail("pwrite failed");
        }
        ++changes_;
        if (::fdatasync(fd_) != 0) return fail("fdatasync failed");
        return true;
    }

    bool append_frames(const void* bytes, size_t length)
    {
        const long slot = static_cast<long>(changes_ * RAW_JOURNAL_FRAMES % (RAW_REGION_FRAMES - RAW_JOURNAL_FRAMES));
        for (int f = 0; f < RAW_JOURNAL_FRAMES; ++f) {
            std::memcpy(frames_ + f * RAW_FRAME_SIZE + 24, bytes, length);
            frames_[f * RAW_FRAME_SIZE] = static_cast<char>(changes_);
        }
        if (::pwrite(fd_, frames_, sizeof frames_, static_cast<off_t>(slot) * RAW_FRAME_SIZE) !=
            static_cast<ssize_t>(sizeof frames_))
            return fail("pwrite failed");
        ++changes_;
        if (::fdatasync(fd_) != 0) return fail("fdatasync failed");
        return true;
    }

    bool fail(const std::string& what)
    {
        error = what;
        return false;
    }

    int fd_ = -1;
    uint64_t changes_ = 0;
    bool journal_;
    char block_[RAW_BLOCK_SIZE];
    char frames_[RAW_JOURNAL_FRAMES * RAW_FRAME_SIZE];
};

}  // namespace

std::unique_ptr<Contender> make_raw_contender() { return std::make_unique<RawContender>(false); }
std::unique_ptr<Contender> make_raw_journal_contender() { return std::make_unique<RawContender>(true); }
