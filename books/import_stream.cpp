#include "books/import_stream.h"

#include <cerrno>

namespace {

constexpr size_t PIECE = 1 << 16;  // bytes read at a time

}  // namespace

ImportStream::~ImportStream() {
    if (spool_ != nullptr) std::fclose(spool_);
}

bool ImportStream::open(std::FILE* file, ImportEncoding encoding) {
    file_ = file;
    decoder_ = ImportTextDecoder(encoding);
    // A file that cannot be read again from its start (a pipe) is copied as it is read.
    const bool again = std::fseek(file, 0, SEEK_SET) == 0;
    if (!again) hold_ = (spool_ = std::tmpfile()) == nullptr;
    std::vector<char> piece(PIECE);
    for (;;) {
        const size_t n = std::fread(piece.data(), 1, PIECE, file);
        if (n < PIECE && std::ferror(file) != 0) {
            errno_ = errno != 0 ? errno : EIO;
            return false;
        }
        if (spool_ != nullptr && std::fwrite(piece.data(), 1, n, spool_) != n) {
            errno_ = errno != 0 ? errno : EIO;
            return false;
        }
        if (hold_) held_.append(piece.data(), n);
        file_bytes_ += static_cast<long long>(n);
        const bool last = n < PIECE;
        decoder_.scan(piece.data(), n, last);
        if (last) break;
    }
    std::FILE* source = spool_ != nullptr ? spool_ : file_;
    if (!hold_ && (std::fflush(source) != 0 || std::fseek(source, 0, SEEK_SET) != 0)) {
        errno_ = errno != 0 ? errno : EIO;
        return false;
    }
    if (!hold_) std::clearerr(source);
    encoding_ = decoder_.resolve(warnings_);
    return grow() || done_;
}

bool ImportStream::read_piece(std::vector<char>& piece, bool& last) {
    if (hold_) {
        const size_t n = held_.size() - held_at_ < PIECE ? held_.size() - held_at_ : PIECE;
        piece.assign(held_.data() + held_at_, held_.data() + held_at_ + n);
        held_at_ += n;
        last = n < PIECE;
        return true;
    }
    std::FILE* source = spool_ != nullptr ? spool_ : file_;
    const size_t n = std::fread(piece.data(), 1, PIECE, source);
    piece.resize(n);
    last = n < PIECE;
    if (last && std::ferror(source) != 0) {
        errno_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool ImportStream::grow() {
    if (done_) return false;
    std::vector<char> piece(PIECE);
    bool last = false;
    if (!read_piece(piece, last)) {
        // What could not be read ends the text; the caller says so after the import.
        decoder_.decode(nullptr, 0, true, text_);
        done_ = true;
        return false;
    }
    read_bytes_ += static_cast<long long>(piece.size());
    const size_t before = text_.size();
    decoder_.decode(piece.data(), piece.size(), last, text_);
    if (last) done_ = true;
    return text_.size() > before || done_;
}

size_t ImportStream::drop_before(size_t pos) {
    // Only a good part of the window goes at a time, so that the text left is seldom moved.
    if (pos < PIECE || pos < text_.size() / 2) return 0;
    text_.erase(0, pos);
    base_ += pos;
    return pos;
}
