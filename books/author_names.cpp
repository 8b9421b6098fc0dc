/*
 * Turns a line of author text into last and first names. Split_Authors cuts the text at
 * semicolons, bars, " & " and " and ", then decides for each piece whether its commas part a
 * surname from first names or one author from the next. The piece goes on to last_first or, comma
 * by comma, to first_last, which finds the surname from the end of the words. The helpers share no
 * state and leave their input unchanged.
 */
#include "books/author_names.h"

#include <cctype>

namespace {

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Works byte for byte, so the result has the length of the input; split_at relies on that when it
// uses positions found here to cut the original.
std::string lower(const std::string& s) {
    std::string out;
    for (const char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Words that belong to the surname after them, in any case ("de", "De", "van", "Le", "St.").
bool particle(const std::string& word) {
    static const char* const particles[] = {"de", "la", "le", "du", "van", "von", "der", "den", "del", "della",
                                            "di", "da", "des", "st.", "ten", "ter", "al", "el", "dos", "das",
                                            "do", "bin", "ibn", "zu", "vom", "af"};
    const std::string w = lower(word);
    for (const char* p : particles)
        if (w == p) return true;
    return false;
}

bool suffix(const std::string& word) {
    static const char* const suffixes[] = {"jr.", "jr", "sr.", "sr", "ii", "iii", "iv", "phd", "ph.d.", "m.d."};
    // Trimmed first because comma parts arrive with their leading blank, as " Jr." does.
    const std::string w = lower(trimmed(word));
    for (const char* s : suffixes)
        if (w == s) return true;
    return false;
}

// A surname alone: one word, or particles and then one word ("Le Guin", "de la Mare").
bool surname_alone(const std::string& text) {
    const std::vector<std::string> words = words_of(text);
    if (words.empty()) return false;
    // The last word is not tested: "Le Guin" passes, "Ann Patchett" fails at "Ann".
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (!particle(words[i])) return false;
    return true;
}

void join(std::string& to, const std::string& word) {
    if (word.empty()) return;
    if (!to.empty()) to += ' ';
    to += word;
}

// "First Middle Last [Suffix]".
PersonName first_last(const std::string& text) {
    PersonName name{"", "", trimmed(text)};
    std::vector<std::string> words = words_of(text);
    std::string tail;
    // One word is left in any case, so a text of just "III" still has a surname.
    while (words.size() > 1 && suffix(words.back())) {
        std::string s = words.back();
        if (!s.empty() && s.back() == ',') s.pop_back();
        // Suffixes come off from the back, so each goes in front of those already taken.
        tail = tail.empty() ? s : s + " " + tail;
        words.pop_back();
    }
    // Split_Authors hands over "Martin Luther King, Jr." whole; with "Jr." gone, "King," still
    // carries its comma.
    if (!words.empty() && !words.back().empty() && words.back().back() == ',') words.back().pop_back();
    if (words.empty()) return name;
    // Index where the surname begins. In "Walter de la Mare" it starts at 3 and moves back over
    // "la" and "de" to 1, where the loop stops, leaving "Walter" as the first name.
    size_t start = words.size() - 1;
    while (start > 1 && particle(words[start - 1])) --start;
    if (start == 1 && particle(words[0]) && words.size() > 2) start = 1;  // the first word is a name
    for (size_t i = 0; i < words.size(); ++i) join(i < start ? name.first : name.last, words[i]);
    if (name.first.empty() && start == 0) name.first.clear();
    // "Kurt Vonnegut Jr." becomes last "Vonnegut", first "Kurt Jr.".
    join(name.first, tail);
    return name;
}

// "Last, First[, Suffix]".
PersonName last_first(const std::vector<std::string>& parts, const std::string& written) {
    PersonName name{trimmed(parts[0]), "", trimmed(written)};
    for (size_t i = 1; i < parts.size(); ++i) join(name.first, trimmed(parts[i]));
    return name;
}

// The text split at every `separator` outside of nothing fancy: plain substrings.
std::vector<std::string> split_at(const std::vector<std::string>& pieces, const std::string& separator,
                                  bool word_only) {
    std::vector<std::string> out;
    for (const std::string& piece : pieces) {
        // With `word_only` the search runs on the lowered copy, so `separator` must be in lower
        // case; the pieces are cut from the original and keep their capitals.
        const std::string low = lower(piece);
        size_t from = 0;
        for (;;) {
            const size_t at = (word_only ? low : piece).find(separator, from);
            if (at == std::string::npos) break;
            out.push_back(piece.substr(from, at - from));
            from = at + separator.size();
        }
        out.push_back(piece.substr(from));
    }
    return out;
}

// The parts of a name between its commas, a suffix joined to the part before it.
std::vector<std::string> comma_parts(const std::string& text) {
    std::vector<std::string> parts;
    for (const std::string& p : split_at({text}, ",", false)) {
        // A suffix with no part before it stays a part of its own.
        if (!parts.empty() && suffix(p)) parts.back() += " " + trimmed(p);
        else parts.push_back(p);
    }
    return parts;
}

}  // namespace

std::vector<PersonName> Split_Authors(const std::string& text, NameOrder order) {
    std::vector<std::string> pieces = {text};
    pieces = split_at(pieces, ";", false);
    pieces = split_at(pieces, "|", false);
    pieces = split_at(pieces, " & ", false);
    pieces = split_at(pieces, " and ", true);
    std::vector<PersonName> names;
    for (const std::string& piece : pieces) {
        if (trimmed(piece).empty()) continue;
        // A suffix after a comma belongs to the name before it: "King, Martin Luther, Jr.",
        // "Martin Luther King, Jr.".
        std::vector<std::string> parts;
        for (const std::string& p : split_at({piece}, ",", false)) {
            if (!parts.empty() && suffix(p)) parts.back() += ", " + trimmed(p);
            else parts.push_back(p);
        }
        bool inverted = parts.size() > 1;
        if (order == NAMES_FIRST_LAST) inverted = false;
        // "Le Guin, Ursula K." has two parts and a bare surname, so it is one name; "Charles
        // Dickens, Ann Patchett" fails surname_alone and gives two authors.
        if (order == NAMES_EITHER) inverted = parts.size() == 2 && surname_alone(parts[0]);
        if (inverted) {
            // Split afresh because `parts` holds " Martin Luther, Jr." with its comma; comma_parts
            // joins with a blank, giving first "Martin Luther Jr.".
            names.push_back(last_first(comma_parts(piece), piece));
            continue;
        }
        for (const std::string& p : parts)
            if (!trimmed(p).empty()) names.push_back(first_last(p));
    }
    return names;
}
