// Authors as people write them, split into the last and first names a catalogue files a book
// under: "Le Guin, Ursula K.", "Ursula K. Le Guin", "Kurt Vonnegut Jr.", and lists of several
// ("Charles Dickens, Ann Patchett", "Pratchett, Terry & Gaiman, Neil", "A and B", "A; B").
#pragma once

#include <string>
#include <vector>

enum NameOrder : int {
    NAMES_LAST_FIRST,  // a column of "Last, First" names; authors separated by ; | & or "and"
    NAMES_FIRST_LAST,  // a column of "First Last" names; commas also separate authors
    NAMES_EITHER,      // either: "Last, First" when what stands before the comma is a surname alone
};

struct PersonName {
    std::string last, first;
    std::string written;  // the name as the text has it
};

// The authors of `text` in their order; empty for a blank text. A name without a comma is "First
// Middle Last": the last name is its last word with the particles before it ("de la Mare", "Le
// Guin", "van der Rol"); a suffix ("Jr.", "III") goes with the first names.
std::vector<PersonName> Split_Authors(const std::string& text, NameOrder order);
