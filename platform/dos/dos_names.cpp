// Names of files: whether one exists, and the absolute form of a relative name.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/dos/dos.h"

bool dos_exists(const char* name) {
    struct stat info;
    return name != nullptr && name[0] != '\0' && ::stat(name, &info) == 0;
}

bool dos_full_name(const char* name, char* out, int size) {
    if (out == nullptr || size <= 0) return false;
    out[0] = '\0';
    if (name == nullptr) return false;
    const size_t name_length = std::strlen(name);
    if (name[0] == '/') {
        if (name_length + 1 > static_cast<size_t>(size)) return false;
        std::memcpy(out, name, name_length + 1);
        return true;
    }
    char directory[PATH_MAX];
    if (::getcwd(directory, sizeof directory) == nullptr) return false;
    const size_t directory_length = std::strlen(directory);
    const bool slash = directory_length > 0 && directory[directory_length - 1] == '/';
    const size_t total = directory_length + (slash ? 0 : 1) + name_length;
    if (total + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out, directory, directory_length);
    size_t at = directory_length;
    if (!slash) out[at++] = '/';
    std::memcpy(out + at, name, name_length + 1);
    return true;
}
