# Every release, newest first, with its date and notes: the metainfo's release notes and the Debian
# package's changelog are both made from this list. The newest entry must be the project's version.
# A note is plain text (no semicolon, no < > &), one item of the release's list.
set(SHELFLOG_RELEASES 1.0)

set(SHELFLOG_RELEASE_1.0_DATE 2026-12-20)
set(SHELFLOG_RELEASE_1.0_NOTES
  "The first release: a catalogue of books (title, author, publisher, subject, pages, location, comments) in a sorted grid whose columns you choose"
  "Add, modify and delete books, and move to a book by typing the start of its title (QuickSearch)"
  "Counts per author, publisher, subject and location, and page statistics"
  "Five printed lists and a complete report, on a printer or into a PDF file"
  "Colours, font and the open catalogue kept in config.dat"
  "shelfdb, the command-line companion: create, inspect, check, recover, find, import and export catalogues")

# SHELFLOG_RELEASES_XML: the metainfo's <release> elements. SHELFLOG_CHANGELOG: the Debian changelog.
set(SHELFLOG_RELEASES_XML "")
set(SHELFLOG_CHANGELOG "")
list(GET SHELFLOG_RELEASES 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/Releases.cmake: the newest release (${newest}) is not the project's version (${PROJECT_VERSION})")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(days Sun Mon Tue Wed Thu Fri Sat)
foreach(release IN LISTS SHELFLOG_RELEASES)
  set(date ${SHELFLOG_RELEASE_${release}_DATE})
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "cmake/Releases.cmake: release ${release} has no date YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(dd ${CMAKE_MATCH_3})
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # The day of the week (Sakamoto's method), which the changelog's date line names.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR mi "${m} - 1")
  list(GET offsets ${mi} t)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR wd "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${t} + ${d}) % 7")
  list(GET days ${wd} day)
  list(GET months ${mi} month)

  string(APPEND SHELFLOG_RELEASES_XML "    <release version=\"${release}\" date=\"${date}\">\n"
                                      "      <description>\n        <ul>\n")
  string(APPEND SHELFLOG_CHANGELOG "shelflog (${release}) unstable; urgency=medium\n\n")
  foreach(note IN LISTS SHELFLOG_RELEASE_${release}_NOTES)
    string(APPEND SHELFLOG_RELEASES_XML "          <li>${note}</li>\n")
    # The changelog's items wrap before 80 columns.
    string(REPLACE " " ";" words "${note}")
    set(line "  *")
    foreach(word IN LISTS words)
      string(LENGTH "${line} ${word}" length)
      if(length GREATER 78)
        string(APPEND SHELFLOG_CHANGELOG "${line}\n")
        set(line "   ")
      endif()
      string(APPEND line " ${word}")
    endforeach()
    string(APPEND SHELFLOG_CHANGELOG "${line}\n")
  endforeach()
  string(APPEND SHELFLOG_RELEASES_XML "        </ul>\n      </description>\n    </release>\n")
  string(APPEND SHELFLOG_CHANGELOG
         "\n -- ${SHELFLOG_MAINTAINER}  ${day}, ${dd} ${month} ${year} 12:00:00 +0000\n\n")
endforeach()
string(STRIP "${SHELFLOG_RELEASES_XML}" SHELFLOG_RELEASES_XML)
