// The text of a file to import, in the encoding its writer used, turned into UTF-8 for the CSV
// reader and the field conversion. No file is refused for its bytes: a byte that does not decode is
// read in its Windows-1252 meaning, with a warning naming its line and column.
#pragma once

#include <string>
#include <vector>

enum ImportEncoding : int {
    ENCODING_AUTO,    // the default: UTF-8, or Windows-1252 when the bytes say so; UTF-16 after its mark
    ENCODING_UTF8,    // a file that starts with a UTF-16 byte-order mark is read as UTF-16
    ENCODING_CP1252,  // Windows-1252, the catalogue's own character set
    ENCODING_LATIN1,  // ISO 8859-1
};

// The encoding of an --encoding name ("auto", "utf-8"/"utf8", "cp1252"/"windows-1252",
// "latin1"/"iso-8859-1", any case); false for any other.
bool Import_Encoding_By_Name(const std::string& name, ImportEncoding& out);
// "UTF-8", "Windows-1252", ... for messages.
const char* Import_Encoding_Name(ImportEncoding encoding);

struct ImportTextWarning {
    long line;
    std::string text;
};

// `bytes` as UTF-8 in `utf8`; the encoding it was read in. ENCODING_AUTO reads a file as UTF-8 unless
// more of its bytes fail to decode as UTF-8 than decode as UTF-8 characters beyond ASCII. In UTF-8,
// a byte that is not part of a well-formed sequence is read as Windows-1252 (a byte that has no
// meaning there as U+FFFD), with one warning for it.
ImportEncoding Import_Text_To_Utf8(const std::string& bytes, ImportEncoding encoding, std::string& utf8,
                                   std::vector<ImportTextWarning>& warnings);

// The same reading piece by piece, for a file too large to hold: first the whole file is scanned
// (scan()) for what ENCODING_AUTO decides by and for the warnings, then it is decoded piece by piece
// (decode()) with what resolve() decided. Any split of the bytes into pieces gives exactly what
// Import_Text_To_Utf8 gives for the whole.
class ImportTextDecoder {
public:
    explicit ImportTextDecoder(ImportEncoding encoding) : asked_(encoding) {}
    // The next `n` bytes of the first pass; `last` for the file's last ones.
    void scan(const char* bytes, size_t n, bool last);
    // After the scan: the encoding the text is read in (what Import_Text_To_Utf8 returns), and the
    // warnings of its bytes (moved out).
    ImportEncoding resolve(std::vector<ImportTextWarning>& warnings);
    // The second pass: appends the UTF-8 of the next `n` bytes to `out`.
    void decode(const char* bytes, size_t n, bool last, std::string& out);

private:
    enum Form { FORM_UTF8, FORM_UTF16LE, FORM_UTF16BE, FORM_CP1252, FORM_LATIN1 };
    // Walks the UTF-8 of carry_ + bytes up to what a later piece may complete; appends to `out`
    // (when given) and counts and warns (when `scanning`).
    void walk_utf8(const char* bytes, size_t n, bool last, std::string* out, bool scanning);
    void walk_utf16(const char* bytes, size_t n, bool last, std::string& out);

    ImportEncoding asked_;
    Form form_ = FORM_UTF8;
    bool started_ = false;     // the first bytes (a UTF-16 mark) have been seen
    bool utf16_ = false, little_ = false;
    std::string carry_;        // bytes of a character the next piece completes
    size_t skip_ = 0;          // bytes of a UTF-16 mark still to skip
    long sequences_ = 0, strays_ = 0;
    long line_ = 1, column_ = 1;
    std::vector<ImportTextWarning> warnings_;
};

// Letters that Windows-1252 cannot hold written as the Latin letters they are made from, where there
// are such ("Shōgun" → "Shogun", "Łódź" → "Lódz", "ǖ" → "ü"), and dashes and primes as their plain
// forms; `count` is how many characters were replaced. Everything else is left as it is.
std::string Transliterate_For_1252(const std::string& utf8, int& count);
