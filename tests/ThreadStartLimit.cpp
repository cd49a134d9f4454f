// Preloaded into tunovo-cli by tst_cli, and into the window by tst_realprogram: the first
// TUNOVO_THREADS_THAT_START threads of ours (std::thread) start, every later one fails with EAGAIN,
// as under `ulimit -u`, which does not bind root. Qt's own threads are not counted, so the window
// can come up at all.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    Dl_info where {};
    if (::dladdr(reinterpret_cast<void *>(start), &where) == 0 || where.dli_fname == nullptr ||
        std::strstr(where.dli_fname, "libstdc++") == nullptr)
        return create(thread, attributes, start, argument);
    static std::atomic<long> left { [] {
        const char *count = std::getenv("TUNOVO_THREADS_THAT_START");
        return count ? std::atol(count) : 0L;
    }() };
    if (left.fetch_sub(1) <= 0)
        return EAGAIN;
    return create(thread, attributes, start, argument);
}
