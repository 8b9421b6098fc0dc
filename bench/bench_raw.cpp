// The physical baseline: what one durable change of a catalogue costs at least. Each change writes ten
// 1 KiB blocks at scattered positions of a preallocated file and then waits for them to reach the disk
// with one fdatasync, as a change touching ten tree blocks would.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bench/bench_contender.h"

namespace {

constexpr int RAW_BLOCK_SIZE = 1024;
constexpr int RAW_WRITES_PER_CHANGE = 10;
constexpr long RAW_FILE_BLOCKS = 4096;  // 4 MiB: larger than the engine's file for the run's books

class RawContender : public Contender {
public:
    ~RawContender() override { close(); }
    const char* name() const override { return "raw"; }
    const char* extension() const override { return ".raw"; }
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
        for (long b = 0; b < RAW_FILE_BLOCKS; ++b)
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

    bool fail(const std::string& what)
    {
        error = what;
        return false;
    }

    int fd_ = -1;
    uint64_t changes_ = 0;
    char block_[RAW_BLOCK_SIZE];
};

}  // namespace

std::unique_ptr<Contender> make_raw_contender() { return std::make_unique<RawContender>(); }
