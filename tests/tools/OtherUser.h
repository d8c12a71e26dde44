// Plays another local user: runs a few system calls in a child process
// that has become that user, as the single-instance tests do.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The user that plays someone else when the tests run as root.
constexpr uid_t kOtherUser = 65534;

enum class OtherUserRun { kDone, kFailed, kCannotBecomeOtherUser };

// act runs in the child after fork, so it may only make system calls on
// what the parent prepared (names as C strings, open folders); it returns
// false when one of them failed. The child's umask is 0, so modes stand.
inline OtherUserRun AsOtherUser(const std::function<bool()>& act)
{
    if (::geteuid() != 0)
        return OtherUserRun::kCannotBecomeOtherUser;
    const pid_t pid = ::fork();
    if (pid < 0)
        return OtherUserRun::kFailed;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(125);
        ::umask(0);
        ::_exit(act() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return OtherUserRun::kFailed;
    if (WEXITSTATUS(status) == 125)
        return OtherUserRun::kCannotBecomeOtherUser;
    return WEXITSTATUS(status) == 0 ? OtherUserRun::kDone : OtherUserRun::kFailed;
}
