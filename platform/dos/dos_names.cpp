// Names of files: whether one exists, and the absolute form of a relative name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/dos.h"

// Refuses before writing anything, so `out` is untouched on false. "a.db" with "-j" needs 4 + 2 +
// 1 = 7 bytes, the last for the closing zero that the second copy brings along from `suffix`.
bool dos_name_with(const char* name, const char* suffix, char* out, size_t size) {
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    if (n + s + 1 > size) return false;
    std::memcpy(out, name, n);
    std::memcpy(out + n, suffix, s + 1);
    return true;
}

bool dos_exists(const char* name) {
    struct stat info;
    return name != nullptr && name[0] != '\0' && ::stat(name, &info) == 0;
}

int64_t dos_age_seconds(const char* name) {
    struct stat info;
    if (name == nullptr || ::stat(name, &info) != 0) return -1;
    const time_t now = ::time(nullptr);
    // A file dated ahead of the clock counts as age 0, so that a negative result means only that
    // the file could not be looked up.
    return now < info.st_mtime ? 0 : static_cast<int64_t>(now - info.st_mtime);
}

bool dos_find_names(const char* name, const char* prefix, const char* suffix, DosFound found, void* context) {
    if (name == nullptr || prefix == nullptr || suffix == nullptr || found == nullptr) return false;
    const char* slash = std::strrchr(name, '/');
    // The directory keeps its slash so that an entry can be appended directly: "a/b.db" gives
    // "a/". Without a slash it stays empty, and names are then reported without a leading "./".
    const std::string directory = slash == nullptr ? std::string() : std::string(name, static_cast<size_t>(slash - name) + 1);
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return false;
    const size_t prefix_length = std::strlen(prefix), suffix_length = std::strlen(suffix);
    while (const dirent* e = ::readdir(dir)) {
        const size_t length = std::strlen(e->d_name);
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // Keeps prefix and suffix from overlapping ("abc" must not match "ab" with "bc") and the
        // suffix comparison below from starting before the name.
        if (length < prefix_length + suffix_length) continue;
        if (std::strncmp(e->d_name, prefix, prefix_length) != 0) continue;
        if (std::strcmp(e->d_name + length - suffix_length, suffix) != 0) continue;
        // The string lives only until `found` returns, so a callback that keeps the name must copy
        // it.
        found((directory + e->d_name).c_str(), context);
    }
    ::closedir(dir);
    // True means the directory could be opened, even when no name matched.
    return true;
}

bool dos_process_gone(long pid) {
    // kill() takes 0 and negative numbers as process groups, and a number above INT_MAX would be
    // changed by the cast below.
    if (pid <= 0 || pid > static_cast<long>(INT_MAX)) return false;
    // Signal 0 only checks. EPERM means the process exists but belongs to someone else, so ESRCH
    // alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// Opens `name` with `flags` and closes it again: 0, or the errno of the failed open.
int try_open(const char* name, int flags) {
    int fd;
    do fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace

DosNameState dos_name_state(const char* name) {
    struct stat info;
    if (name == nullptr || name[0] == '\0') return DOS_NAME_MISSING;
    if (::stat(name, &info) != 0) return errno == EACCES ? DOS_NAME_NO_ACCESS : DOS_NAME_MISSING;
    if (S_ISDIR(info.st_mode)) return DOS_NAME_DIRECTORY;
    if (!S_ISREG(info.st_mode)) return DOS_NAME_NOT_A_FILE;
    // The file may vanish between stat and open, hence the second test for a missing name.
    if (const int e = try_open(name, O_RDONLY); e != 0) return e == ENOENT ? DOS_NAME_MISSING : DOS_NAME_NO_ACCESS;
    return try_open(name, O_RDWR) == 0 ? DOS_NAME_READ_WRITE : DOS_NAME_READ_ONLY;
}

bool dos_folder_writable(const char* name) {
    if (name == nullptr) return false;
    const char* slash = std::strrchr(name, '/');
    // "a/b" gives "a"; "/b" needs its own case, since the part before its slash is empty.
    std::string folder = slash == nullptr ? std::string(".") : slash == name ? std::string("/") : std::string(name, slash);
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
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
    // In "/tmp", "a" makes 4 + 1 + 1 = 6 characters and needs 7 bytes. In "/" no second slash is
    // added. Parts such as ".." stay in the result as they are.
    const size_t total = directory_length + (slash ? 0 : 1) + name_length;
    if (total + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out, directory, directory_length);
    size_t at = directory_length;
    if (!slash) out[at++] = '/';
    std::memcpy(out + at, name, name_length + 1);
    return true;
}
