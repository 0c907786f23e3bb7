#pragma once
// Within its scope the calling thread, and the threads it starts meanwhile, open files without
// the superuser's override of file permissions: a file or a folder without permission refuses
// a test run as root as it refuses an ordinary user. Nothing changes for an ordinary user, who
// has no such override. The override comes back at the end of the scope.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

namespace test_support {

class NoFileOverride {
public:
    NoFileOverride()
    {
        if (!Get(saved_))
            return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            dropped[cap / 32].effective &= ~(uint32_t{1} << (cap % 32));
        active_ = Set(dropped);
    }
    ~NoFileOverride()
    {
        if (active_)
            Set(saved_);
    }
    NoFileOverride(const NoFileOverride&) = delete;
    NoFileOverride& operator=(const NoFileOverride&) = delete;

    // Whether the override could be dropped (or there was none to drop).
    bool Active() const { return active_; }

private:
    // The thread's own sets: the raw calls act on one thread, as capabilities are per thread.
    static bool Get(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &head, data) == 0;
    }
    static bool Set(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &head, data) == 0;
    }

    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

} // namespace test_support
