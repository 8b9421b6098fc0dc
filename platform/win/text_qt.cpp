// Windows-1252 bytes <-> toolkit text, at every edge of the layer.
#include <QString>

#include <cstring>

#include "platform/win/internal.h"
#include "platform/text/text1252.h"

// Converts between byte strings and QString, one byte to one character, with helpers for copying
// to buffers and tidying text. A negative length in from_1252 means text up to its terminator;
// otherwise at most length bytes are read, and a zero byte ends them early.
QString from_1252(const char* text, int length) {
    if (!text) return QString();
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    QString s;
    s.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (length >= 0 && byte == 0) break;
        s.append(QChar(static_cast<char16_t>(cp1252_to_unicode(byte))));
    }
    return s;
}

std::string to_1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    // Joins surrogate pairs first, so one character gives exactly one byte.
    const auto points = text.toUcs4();
    for (const char32_t cp : points) bytes.push_back(static_cast<char>(unicode_to_cp1252(cp)));
    return bytes;
}

int copy_out(const std::string& bytes, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // The size includes the terminator: "hello" with size 4 stores "hel" and returns 3.
    const int n = std::min<int>(static_cast<int>(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

QString message_text(const char* text) {
    QString s = from_1252(text ? text : "");
    // Pairs go first; otherwise "\r\n" would become two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

QString strip_mnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar('&')) {
            if (i + 1 < text.size() && text[i + 1] == QChar('&')) {
                out.append(QChar('&'));
                // Skips the second "&" so that it is not read as a new marker.
                ++i;
            }
            continue;
        }
        out.append(text[i]);
    }
    return out;
}
