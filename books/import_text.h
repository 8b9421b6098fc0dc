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

// Letters that Windows-1252 cannot hold written as the Latin letters they are made from, where there
// are such ("Shōgun" → "Shogun", "Łódź" → "Lódz", "ǖ" → "ü"), and dashes and primes as their plain
// forms; `count` is how many characters were replaced. Everything else is left as it is.
std::string Transliterate_For_1252(const std::string& utf8, int& count);
