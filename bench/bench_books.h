// Deterministic catalogue books for the benchmark. Book i of a run is a pure function of (seed, i), so
// every contender stores exactly the same books without any of them being held in memory, and the
// queries (author names, titles) are drawn from the same function.
//
// The shapes follow a real 10,000-book catalogue: titles of about 11 to 40 characters (about 28 on
// average; some real titles are longer and are cut at 40), short last and first names with many books
// per author (about one distinct last name per three books, a few authors with a hundred books), a
// small set of publishers, subjects and shelf locations, each given on about half the books or fewer,
// four-digit page counts, and a comment of about 37 characters on some books. With their keys they
// take about as much of the file as real books do, so a full file holds about as many.
#pragma once

#include <cstdint>

#include "books/book_record.h"

// Fills *book with book number `index` of the series `seed`. Every text is in the catalogue's stored
// form: lower case with capitalised word starts, pages as four digits.
void make_book(uint64_t seed, uint32_t index, BookRecord* book);

// A location that no generated book has, for the update phase ("Moved 17").
void make_moved_location(uint32_t index, char* location);

// The n-th pick of a reproducible sequence of book numbers below `limit`; picks with the same `stream`
// and different n are independent draws.
uint32_t pick_book(uint64_t seed, uint64_t stream, uint32_t n, uint32_t limit);

// n distinct book numbers below limit (n <= limit), in a reproducible shuffled order.
void pick_distinct_books(uint64_t seed, uint64_t stream, uint32_t n, uint32_t limit, uint32_t* out);
