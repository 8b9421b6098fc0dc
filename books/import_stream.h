// A file to import read piece by piece, so that an import of any size holds only a few pieces of
// it: the whole file is read once first (its encoding and the warnings of its bytes need all of
// it; a pipe is copied to a temporary file on the way, or held in memory where none can be made),
// then decoded a piece at a time into a
// window of its UTF-8 text, which the import's CSV reader reads. The window grows when a row (or a
// look past it) runs to its end, and drops what the import has passed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "books/import_text.h"

class ImportStream {
public:
    ImportStream() = default;
    ImportStream(const ImportStream&) = delete;
    ImportStream& operator=(const ImportStream&) = delete;
    ~ImportStream();

    // Reads `file` (at its start; standard input too) once through in `encoding`. False when it
    // cannot be read: read_errno() says why.
    bool open(std::FILE* file, ImportEncoding encoding);

    // The encoding the text is read in, and the warnings of its bytes (moved out once).
    ImportEncoding encoding() const { return encoding_; }
    std::vector<ImportTextWarning> take_warnings() { return std::move(warnings_); }

    // The window: the text from offset base() of the whole text on.
    const std::string& text() const { return text_; }
    size_t base() const { return base_; }
    // True when the window reaches the end of the file.
    bool at_end() const { return done_; }
    // The window's text, moved out (for a file read whole after all).
    std::string take_text() { return std::move(text_); }
    // Decodes the next piece onto the window: false when there was none (or reading failed).
    bool grow();
    // Forgets the text before `pos` of the window when that is much of it: how many bytes went, by
    // which every position in the window moves down.
    size_t drop_before(size_t pos);
    // The size of the file in bytes, when it is known (0 otherwise), and the bytes decoded so far.
    long long file_bytes() const { return file_bytes_; }
    long long read_bytes() const { return read_bytes_; }
    // 0, or the errno of a read that failed.
    int read_errno() const { return errno_; }

private:
    bool read_piece(std::vector<char>& piece, bool& last);

    std::FILE* file_ = nullptr;
    std::FILE* spool_ = nullptr;  // a copy of a file that cannot be read twice
    bool hold_ = false;           // no temporary file could be made: the copy is held in memory
    std::string held_;
    size_t held_at_ = 0;
    ImportTextDecoder decoder_{ENCODING_AUTO};
    ImportEncoding encoding_ = ENCODING_UTF8;
    std::vector<ImportTextWarning> warnings_;
    std::string text_;
    size_t base_ = 0;
    bool done_ = false;
    long long file_bytes_ = 0, read_bytes_ = 0;
    int errno_ = 0;
};
