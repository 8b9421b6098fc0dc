// The text of a file to import, in the encoding its writer used, turned into UTF-8 for the CSV
// reader and the field conversion.
#pragma once

#include <string>

enum ImportEncoding : int {
    ENCODING_UTF8,    // the default; a file that starts with a UTF-16 byte-order mark is read as UTF-16
    ENCODING_CP1252,  // Windows-1252, the catalogue's own character set
    ENCODING_LATIN1,  // ISO 8859-1
};

// The encoding of an --encoding name ("utf-8"/"utf8", "cp1252"/"windows-1252", "latin1"/"iso-8859-1",
// any case); false for any other.
bool Import_Encoding_By_Name(const std::string& name, ImportEncoding& out);

// `bytes` as UTF-8 in `utf8`. For ENCODING_UTF8 every sequence must be well-formed: false, with
// `error` naming the line and the byte in it, for the first that is not.
bool Import_Text_To_Utf8(const std::string& bytes, ImportEncoding encoding, std::string& utf8, std::string& error);
