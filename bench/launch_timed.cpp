// Prints the wall-clock time (CLOCK_REALTIME, nanoseconds) and then becomes the program named on
// its command line, so a benchmark can time a program from its launch.
//   launch_timed PROGRAM [ARGUMENTS...]
#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: launch_timed PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("launch %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
