# The Debian package: `cpack -G DEB` in the build folder packs what the install rules install, under
# /usr. Its dependencies are the libraries the programs link (found by dpkg-shlibdeps) and what Qt
# loads at run time without linking it: the GStreamer plugins that play the start-up sound (the
# base set's app and audio elements, the good set's PulseAudio output) and a font.
set(CPACK_PACKAGE_NAME shelflog)
set(CPACK_PACKAGE_VENDOR "The SHELFLog developers")
set(CPACK_PACKAGE_CONTACT "${SHELFLOG_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The package's long description, in lines that fit the package tools' 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "SHELFLog keeps a catalogue of your books in a file of its own: for each book\n"
  "the title, the author's last and first name, the publisher, a subject, the\n"
  "number of pages, where the book stands and your comments. It shows them as a\n"
  "sorted grid, finds a book as you type, counts them by author, publisher,\n"
  "subject and location, and prints lists and reports.\n"
  "\n"
  "shelfdb, its command-line companion, creates, checks, recovers, searches,\n"
  "imports and exports catalogues.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what dpkg-shlibdeps finds: the sound plugins, the font, and the print system's library,
# which the program opens at run time to list and feed the print queues (so no link shows it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-dejavu-core, libcups2")
include(CPack)
