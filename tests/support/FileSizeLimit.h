#pragma once

#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process whose files may not grow past `bytes`, with
// the signal of that limit ignored, so a write past it fails with EFBIG after
// a short write, as on a full disk. Returns the body's result, or -1 when the
// child could not run or did not end normally.
namespace filesizelimit {

inline int runLimited(rlim_t bytes, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace filesizelimit
