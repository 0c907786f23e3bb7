#pragma once
// fork() for a test's helper process that must not outlive the test: a test that crashes or is
// killed takes the child with it (a writer left running fills the disk).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

// As fork(): the child's 0, the parent's child pid, or -1. The child is killed when the process
// that forked it ends, even one that ended before the child could ask for it.
inline pid_t ForkTiedChild()
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    }
    return pid;
}

// Runs `run` in such a child under a limit of 1 GiB of address space (none under the
// sanitizers, whose shadow memory needs more): whether it returned true. A run that would take
// more fails there, not on the machine.
inline bool InChildUnder1GiB(const std::function<bool()>& run)
{
    const pid_t child = ForkTiedChild();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        _exit(run() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace test_support
