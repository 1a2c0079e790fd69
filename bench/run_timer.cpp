// run-timer: how long a command-line program takes from its launch until it ends, and the most
// memory it held on the way.
//
//   run-timer -- PROGRAM [ARGUMENTS...]
//
// Prints one line "wall_ms=<ms> peak_rss_kib=<KiB> status=<exit status>". The clock starts just
// before the program is executed and stops when wait4 reports it ended, which also gives its
// peak resident memory; what it prints goes to /dev/null, so no terminal or pipe slows it.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc < 3 || std::strcmp(argv[1], "--") != 0) {
        std::fputs("usage: run-timer -- PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (discard < 0)
        return 1;

    const auto launched = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        ::dup2(discard, STDOUT_FILENO);
        ::execvp(argv[2], argv + 2);
        std::perror("run-timer: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return 1;
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()
                                                                    - launched)
                              .count();
    // ru_maxrss is in KiB on Linux.
    std::printf("wall_ms=%.2f peak_rss_kib=%ld status=%d\n",
                wallMs,
                usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
