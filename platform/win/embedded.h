// Where the program's binary resources are found.
//
// The files under resources/ listed in resources/resources.qrc are compiled into the program with the
// toolkit's resource system (platform/win/CMakeLists.txt does it when that file exists), under these
// paths (the qrc gives each file its alias):
//   :/icons/NAME.ico      load_icon("NAME")          (gdi.h)
//   :/bitmaps/NAME.bmp    load_bitmap("NAME")        (gdi.h)
//   :/sounds/NAME         play_sound_async("NAME")   (sound.h), NAME with its extension
//   :/help/PAGE.html      win_help                   (help.h), the pages named there
// Any other file under ":/help/" (pictures, further pages) can be linked from the pages.
#pragma once

// The root searched instead of ":/" (tests point it at a folder on disk); null restores ":/".
// The text is copied.
void set_resource_root(const char* root);
