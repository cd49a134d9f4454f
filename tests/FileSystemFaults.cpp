// Preloaded into tunovo-cli by the tests, for what a real file system does only by chance or only
// on a stick:
// - TUNOVO_SWAP_ON_OPEN="PATH\tTARGET[\tWHERE]": the first open of PATH first puts a symbolic
//   link to TARGET in its place (or at WHERE), or with TARGET "=FILE" renames FILE over it: a
//   file swapped between the walk and the read, or a folder linked during the run, at exactly
//   that moment.
// - TUNOVO_NO_NEW_NAMES=1: O_TMPFILE, hard links and RENAME_NOREPLACE fail as they do on FAT and
//   exFAT through FUSE.
// - TUNOVO_MOST_TEMPORARIES=FILE: the most ".tunovo-*" names that existed at once is written to
//   FILE at exit.
// - TUNOVO_SIGNAL_ON_SYNCFS=N: syncfs() first sends the process signal N and gives it time to be
//   taken: a signal that comes once the files are written.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Interposes the open family, link, linkat, renameat2, rename, unlink and syncfs in the process it
// is preloaded into, and each wrapper injects its fault before or after handing the call to the
// next definition of the same symbol, found through RTLD_NEXT and cached in a function-local
// static. Every open wrapper runs swapBeforeOpen, then refusesTemporaryFile, then the real call,
// then opened. Creating, renaming away or unlinking ".tunovo-" names moves the shared atomic
// counter, whose peak reportTemporaries writes out at unload. The swap happens at most once per
// process, guarded by the swapped flag.
template<typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool noNewNames()
{
    // Read once and cached, so changing the variable later in the run has no effect; only its
    // presence counts, so "0" also turns the fault on.
    static const bool set = std::getenv("TUNOVO_NO_NEW_NAMES") != nullptr;
    return set;
}

bool isTemporary(const char *path)
{
    // Only the last path component is compared: "/a/.tunovo-1" matches, ".tunovo-dir/x" does not.
    const char *slash = std::strrchr(path, '/');
    return std::strncmp(slash ? slash + 1 : path, ".tunovo-", 8) == 0;
}

std::atomic<int> temporaries { 0 };
std::atomic<int> mostTemporaries { 0 };

void countTemporary(int change)
{
    // The += returns the new value atomically, so each thread sees its own count: from 2 with
    // change 1, now is 3.
    const int now = temporaries += change;
    int most = mostTemporaries.load();
    // On failure compare_exchange_weak reloads most with the stored peak and the loop retests, so
    // a higher peak set by another thread is never lowered.
    while (now > most && !mostTemporaries.compare_exchange_weak(most, now)) { }
}

// Runs at normal exit or unload; nothing is written when the variable is unset or the file cannot
// be opened.
__attribute__((destructor)) void reportTemporaries()
{
    if (const char *file = std::getenv("TUNOVO_MOST_TEMPORARIES")) {
        if (FILE *out = std::fopen(file, "w")) {
            std::fprintf(out, "%d\n", mostTemporaries.load());
            std::fclose(out);
        }
    }
}

std::atomic<bool> swapped { false };

void swapBeforeOpen(const char *path)
{
    const char *swap = std::getenv("TUNOVO_SWAP_ON_OPEN");
    // The early check on swapped skips parsing the setting on every later open.
    if (!swap || swapped.load())
        return;
    const std::string setting(swap);
    const std::size_t tab = setting.find('\t');
    // PATH must equal the opened path exactly, both the prefix and the length, and exchange(true)
    // lets only the first matching open, even among threads, do the swap.
    if (tab == std::string::npos || setting.compare(0, tab, path) != 0 ||
        std::strlen(path) != tab || swapped.exchange(true))
        return;
    // With "a\tb\tc", path is "a", target becomes "b" and where becomes "c"; without a second tab,
    // where stays the opened path.
    std::string target = setting.substr(tab + 1);
    std::string where = path;
    if (const std::size_t second = target.find('\t'); second != std::string::npos) {
        where = target.substr(second + 1);
        target.resize(second);
    }
    // Results of rename, unlink and symlink are ignored: the caller's open goes ahead either way
    // and meets whatever is now at the path.
    if (target.rfind('=', 0) == 0) {
        ::rename(target.c_str() + 1, where.c_str());
    } else {
        ::unlink(where.c_str());
        [[maybe_unused]] const int made = ::symlink(target.c_str(), where.c_str());
    }
}

// Every open goes through here: the mode is there when the flags ask for one.
int opened(int folder, const char *path, int flags, mode_t mode, int result)
{
    (void)folder;
    (void)mode;
    // O_TMPFILE does not include O_CREAT, so unnamed temporaries are not counted; a successful
    // O_CREAT open of a ".tunovo-" name counts as one more.
    if (result >= 0 && (flags & O_CREAT) && isTemporary(path))
        countTemporary(1);
    return result;
}

bool refusesTemporaryFile(int flags)
{
    // O_TMPFILE is several bits, O_DIRECTORY among them, so all of them must be set; a plain
    // directory open would otherwise be refused.
    if (noNewNames() && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return true;
    }
    return false;
}

// The variadic mode is read only when the flags require one, since va_arg past the passed
// arguments is undefined; it is read as int because of default argument promotion.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int))
                                                                 : 0;
}

} // namespace

// Each expansion defines an extern "C" function with the libc name, and the real call always gets
// the mode, which it ignores when the flags need none.
#define TUNOVO_OPEN(name)                                                                          \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        swapBeforeOpen(path);                                                                      \
        if (refusesTemporaryFile(flags))                                                           \
            return -1;                                                                             \
        static const auto real = next<int (*)(const char *, int, ...)>(#name);                     \
        return opened(AT_FDCWD, path, flags, mode, real(path, flags, mode));                       \
    }
// The 64 variants are wrapped as well because large-file builds call them instead of open.
TUNOVO_OPEN(open)
TUNOVO_OPEN(open64)

#define TUNOVO_OPENAT(name)                                                                        \
    extern "C" int name(int folder, const char *path, int flags, ...)                              \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        swapBeforeOpen(path);                                                                      \
        if (refusesTemporaryFile(flags))                                                           \
            return -1;                                                                             \
        static const auto real = next<int (*)(int, const char *, int, ...)>(#name);                \
        return opened(folder, path, flags, mode, real(folder, path, flags, mode));                 \
    }
TUNOVO_OPENAT(openat)
TUNOVO_OPENAT(openat64)

// What optimised builds with _FORTIFY_SOURCE call where the flags are not known when compiling:
// open() that takes no mode.
#define TUNOVO_FORTIFIED_OPEN(name)                                                                \
    extern "C" int name(const char *path, int flags)                                               \
    {                                                                                              \
        swapBeforeOpen(path);                                                                      \
        if (refusesTemporaryFile(flags))                                                           \
            return -1;                                                                             \
        static const auto real = next<int (*)(const char *, int)>(#name);                          \
        return opened(AT_FDCWD, path, flags, 0, real(path, flags));                                \
    }
TUNOVO_FORTIFIED_OPEN(__open_2)
TUNOVO_FORTIFIED_OPEN(__open64_2)

#define TUNOVO_FORTIFIED_OPENAT(name)                                                              \
    extern "C" int name(int folder, const char *path, int flags)                                   \
    {                                                                                              \
        swapBeforeOpen(path);                                                                      \
        if (refusesTemporaryFile(flags))                                                           \
            return -1;                                                                             \
        static const auto real = next<int (*)(int, const char *, int)>(#name);                     \
        return opened(folder, path, flags, 0, real(folder, path, flags));                          \
    }
TUNOVO_FORTIFIED_OPENAT(__openat_2)
TUNOVO_FORTIFIED_OPENAT(__openat64_2)

extern "C" int link(const char *from, const char *to)
{
    // With the fault on, hard links fail with EPERM without reaching the real call.
    if (noNewNames()) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(const char *, const char *)>("link");
    return real(from, to);
}

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    // Same refusal as link, whatever the flags.
    if (noNewNames()) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags)
{
    // Only calls with flags, such as RENAME_NOREPLACE, are refused; flags 0 behaves as a plain
    // rename and still reaches the real call.
    if (noNewNames() && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    static const auto real =
        next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const int result = real(fromFolder, from, toFolder, to, flags);
    // Counts down whenever the source was temporary, even when the destination is another
    // ".tunovo-" name.
    if (result == 0 && isTemporary(from))
        countTemporary(-1);
    return result;
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    // A rename from one temporary name to another leaves one such name in place, so the count
    // stays.
    if (result == 0 && isTemporary(from) && !isTemporary(to))
        countTemporary(-1);
    return result;
}

extern "C" int unlink(const char *path)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    const int result = real(path);
    // Only a successful removal counts down, so a failed unlink leaves the peak accounting
    // unchanged.
    if (result == 0 && isTemporary(path))
        countTemporary(-1);
    return result;
}

extern "C" int syncfs(int fd)
{
    // The number is parsed with atoi and the signal is sent before the real syncfs, so it arrives
    // after the writes but before they are synced; the 300 ms sleep gives the handling thread time
    // to run first.
    if (const char *signal = std::getenv("TUNOVO_SIGNAL_ON_SYNCFS")) {
        ::kill(::getpid(), std::atoi(signal));
        ::usleep(300'000); // for the thread that takes the signal
    }
    static const auto real = next<int (*)(int)>("syncfs");
    return real(fd);
}
