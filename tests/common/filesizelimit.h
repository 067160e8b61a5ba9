// SPDX-License-Identifier: MIT
#pragma once
// A full disk for one piece of a test: the body runs in a child process
// whose files may not grow beyond a limit (root ignores permission bits, so
// this is how a write is made to fail anywhere).

#include <QtGlobal>
#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in the child with every file limited to `limit` bytes; returns
// the child's exit code (body's result), or a negative/200+ code when the
// child could not run or did not end normally.
inline int runWithFileSizeLimit(qint64 limit, const std::function<int()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = rlim_t(limit);
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}
#endif
