#pragma once
// fork() for a test's helper process that must not outlive the test: a test that crashes or is
// killed takes the child with it (a writer left running fills the disk).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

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

} // namespace test_support
