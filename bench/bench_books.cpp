#include "bench/bench_books.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// splitmix64: a fast, well-mixed 64-bit hash; one call per draw.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A stream of draws for one book and one purpose.
struct Draw {
    uint64_t state;
    uint64_t next() { state = mix(state); return state; }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
};

Draw draw_for(uint64_t seed, uint64_t purpose, uint64_t index)
{
    return Draw{mix(seed ^ mix(purpose * 0x100000001B3ull ^ mix(index)))};
}

// Draws of the sources of the eight fields.
enum : uint64_t { DRAW_TITLE = 1, DRAW_AUTHOR, DRAW_FIRST, DRAW_PUBLISHER, DRAW_SUBJECT, DRAW_PAGES,
                  DRAW_LOCATION, DRAW_COMMENTS, DRAW_PICKS };

constexpr uint32_t AUTHOR_POOL = 3000;    // distinct authors over the whole series
constexpr uint32_t PUBLISHER_POOL = 150;
constexpr uint32_t SUBJECT_POOL = 40;
constexpr uint32_t LOCATION_POOL = 300;
// Percent of books with the field given; the rest leave it empty.
constexpr uint32_t PUBLISHER_GIVEN = 50;
constexpr uint32_t SUBJECT_GIVEN = 40;
constexpr uint32_t LOCATION_GIVEN = 40;
constexpr uint32_t COMMENTS_GIVEN = 30;
constexpr uint32_t COMMENTS_LONG = 5;    // of which a long comment, up to the field's 175

const char* const onsets[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t",
                              "v", "w", "br", "ch", "cl", "dr", "gr", "pl", "sh", "st", "th", "tr", ""};
const char* const vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "y", "ie"};
const char* const codas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "rk", "ck", "m", "ng", "x"};
const char* const small_words[] = {"the", "of", "and", "a", "in", "to", "for", "with"};

template <typename T, int N> constexpr uint32_t count_of(T (&)[N]) { return N; }

// Appends one pronounceable lower-case word of `syllables` syllables, capitalised when `capital`, to
// text[*length], never beyond size - 1 characters.
void append_word(Draw& d, int syllables, bool capital, char* text, int* length, int size)
{
    int start = *length;
    for (int s = 0; s < syllables; ++s) {
        const char* parts[3] = {onsets[d.below(count_of(onsets))], vowels[d.below(count_of(vowels))],
                                codas[d.below(count_of(codas))]};
        for (const char* part : parts)
            for (; *part && *length < size - 1; ++part)
                text[(*length)++] = *part;
    }
    if (capital && *length > start)
        text[start] = static_cast<char>(text[start] - 'a' + 'A');
    text[*length] = '\0';
}

void append_char(char c, char* text, int* length, int size)
{
    if (*length < size - 1) {
        text[(*length)++] = c;
        text[*length] = '\0';
    }
}

// Words separated by blanks until the text reaches `target` characters, cut at size - 1.
void make_words(Draw& d, int target, int max_syllables, char* text, int size)
{
    int length = 0;
    text[0] = '\0';
    while (length < target && length < size - 1) {
        if (length > 0)
            append_char(' ', text, &length, size);
        if (length > 0 && d.below(4) == 0) {
            // Title_Case capitalises every word start, the small ones included.
            char word[16];
            std::snprintf(word, sizeof word, "%s", small_words[d.below(count_of(small_words))]);
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
            for (const char* p = word; *p; ++p)
                append_char(*p, text, &length, size);
        } else {
            append_word(d, static_cast<int>(d.between(1, max_syllables)), true, text, &length, size);
        }
    }
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
}

// A skewed pick from a pool: low numbers are far more common (a few authors with many books).
uint32_t skewed(Draw& d, uint32_t pool)
{
    uint64_t a = d.below(pool), b = d.below(pool);
    return static_cast<uint32_t>(a * b / pool);
}

// Title lengths: 10% up to 11, 25% up to 18, 60% up to 28, the last 15% at the 40 limit.
int title_target(Draw& d)
{
    uint32_t q = d.below(100);
    if (q < 10) return static_cast<int>(d.between(2, 11));
    if (q < 25) return static_cast<int>(d.between(12, 18));
    if (q < 60) return static_cast<int>(d.between(19, 28));
    if (q < 85) return static_cast<int>(d.between(29, 36));
    return 40;
}

// A comment of about 37 characters on some books, a long one now and then, none on the rest.
void comments_for(uint64_t seed, uint32_t index, BookRecord* book)
{
    Draw comments = draw_for(seed, DRAW_COMMENTS, index);
    uint32_t kind = comments.below(100);
    if (kind < COMMENTS_GIVEN) {
        int target = kind < COMMENTS_LONG ? static_cast<int>(comments.between(40, 175))
                                          : static_cast<int>(comments.between(30, 45));
        make_words(comments, target, 3, book->comments, COMMENTS_SIZE);
    }
}

}  // namespace

void make_book(uint64_t seed, uint32_t index, BookRecord* book)
{
    std::memset(book, 0, sizeof *book);

    Draw title = draw_for(seed, DRAW_TITLE, index);
    make_words(title, title_target(title), 3, book->title, TITLE_SIZE);

    // An author's names depend only on the author's number, so an author's books share them.
    Draw pick = draw_for(seed, DRAW_AUTHOR, index);
    uint32_t author = skewed(pick, AUTHOR_POOL);
    Draw last = draw_for(seed, DRAW_AUTHOR, AUTHOR_POOL + author);
    int length = 0;
    uint32_t shape = last.below(10);  // 1 syllable 40%, 2 half the time, 3 the rest: median about 6
    append_word(last, shape < 4 ? 1 : shape < 9 ? 2 : 3, true, book->author_last, &length, AUTHOR_LAST_SIZE);
    Draw first = draw_for(seed, DRAW_FIRST, author);
    length = 0;
    if (first.below(10) == 0) {  // initials, "J.r."
        for (int k = static_cast<int>(first.between(1, 3)); k > 0; --k) {
            append_char(static_cast<char>('a' + first.below(26)), book->author_first, &length,
                        AUTHOR_FIRST_SIZE);
            append_char('.', book->author_first, &length, AUTHOR_FIRST_SIZE);
        }
        book->author_first[0] = static_cast<char>(book->author_first[0] - 'a' + 'A');
    } else {
        append_word(first, static_cast<int>(first.between(1, 2)), true, book->author_first, &length,
                    AUTHOR_FIRST_SIZE);
    }

    Draw publisher_pick = draw_for(seed, DRAW_PUBLISHER, index);
    if (publisher_pick.below(100) < PUBLISHER_GIVEN) {
        Draw publisher = draw_for(seed, DRAW_PUBLISHER, 1000000 + skewed(publisher_pick, PUBLISHER_POOL));
        make_words(publisher, static_cast<int>(publisher.between(4, 15)), 2, book->publisher, PUBLISHER_SIZE);
    }

    Draw subject_pick = draw_for(seed, DRAW_SUBJECT, index);
    if (subject_pick.below(100) < SUBJECT_GIVEN) {
        Draw subject = draw_for(seed, DRAW_SUBJECT, 1000000 + skewed(subject_pick, SUBJECT_POOL));
        make_words(subject, static_cast<int>(subject.between(5, 20)), 3, book->subject, SUBJECT_SIZE);
    }

    Draw pages = draw_for(seed, DRAW_PAGES, index);
    std::snprintf(book->pages, PAGES_SIZE, "%04u",
                  pages.below(20) == 0 ? 0u : pages.between(48, 1200));

    Draw location_pick = draw_for(seed, DRAW_LOCATION, index);
    if (location_pick.below(100) >= LOCATION_GIVEN) return comments_for(seed, index, book);
    uint32_t place = location_pick.below(LOCATION_POOL);
    Draw room = draw_for(seed, DRAW_LOCATION, 1000000 + place / 20);
    constexpr int ROOM_NAME_SIZE = 13;  // "Room Name" + " Shelf 20" stays within the field
    char room_name[ROOM_NAME_SIZE];
    make_words(room, static_cast<int>(room.between(4, 12)), 2, room_name, ROOM_NAME_SIZE);
    std::snprintf(book->location, LOCATION_SIZE, "%.12s Shelf %u", room_name, place % 20 + 1);
    comments_for(seed, index, book);
}

void make_moved_location(uint32_t index, char* location)
{
    std::snprintf(location, LOCATION_SIZE, "Moved %u", index);
}

uint32_t pick_book(uint64_t seed, uint64_t stream, uint32_t n, uint32_t limit)
{
    return draw_for(seed, DRAW_PICKS + stream, n).below(limit);
}

void pick_distinct_books(uint64_t seed, uint64_t stream, uint32_t n, uint32_t limit, uint32_t* out)
{
    // The first n steps of a Fisher-Yates shuffle of 0 .. limit-1.
    std::vector<uint32_t> slots(limit);
    for (uint32_t k = 0; k < limit; ++k) slots[k] = k;
    Draw d = draw_for(seed, DRAW_PICKS + stream, 0xFFFFFFFFu);
    for (uint32_t k = 0; k < n && k < limit; ++k) {
        uint32_t j = k + d.below(limit - k);
        std::swap(slots[k], slots[j]);
        out[k] = slots[k];
    }
}
