// Preloaded into tunovo-cli by tst_cli: the first TUNOVO_THREADS_THAT_START threads start, every
// later one fails with EAGAIN, as under `ulimit -u`, which does not bind root.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument)
{
    static std::atomic<long> left { [] {
        const char *count = std::getenv("TUNOVO_THREADS_THAT_START");
        return count ? std::atol(count) : 0L;
    }() };
    if (left.fetch_sub(1) <= 0)
        return EAGAIN;
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attributes, start, argument);
}
