// The start's side of the single instance, on POSIX sockets: the start lock,
// the decision between handing over and running, and the request a later
// start sends.
//
// A request is "raise" NUL, or "open" NUL, an absolute path's bytes, NUL; the
// sender then closes its side. The running viewer answers "ok" to a request
// it takes. Both sides talk only to a peer of the trusted user.
#pragma once

#include "platform/core/uniquefd.h"
#include "platform/main/instanceplace.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// The longest path a start hands over (the system's limit), and the most a
// request may hold: such a path and the verb.
constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::size_t kMaxRequestBytes = kMaxPathBytes + 16;
constexpr std::string_view kRequestTaken = "ok";

// The request for a path; an empty path only raises the window.
std::string EncodeRequest(const std::string& strPath);
// The path of a well-formed request (empty for "raise"); nothing otherwise.
std::optional<std::string> DecodeRequest(std::string_view bytes);

// True when the socket's peer runs as uid.
bool PeerIsUser(int fd, uid_t uid);

// Holds the start lock of a place while it lives, or nothing if the lock
// could not be had within the wait.
class StartLock {
public:
    StartLock(const InstancePlace& place, uid_t uid, std::chrono::milliseconds wait);
    bool IsHeld() const { return m_fd.IsOpen(); }

private:
    UniqueFd m_fd;
};

struct StartClaim {
    enum class Role {
        Runs,       // this start is the viewer: listener listens
        RunsAlone,  // no single instance, or a viewer that did not take the
                    // request in time: strMessage says why
        HandedOver, // the running viewer took the request
    };
    Role role = Role::RunsAlone;
    std::string strMessage;
    UniqueFd listener;
    InstancePlace place;
    ino_t socketInode = 0;
};

struct ClaimOptions {
    uid_t trustedUid;
    std::chrono::milliseconds lockWait{5000};
    // The longest the hand-over may take, from the first knock to the
    // viewer's answer, before this start gives up and runs alone.
    std::chrono::milliseconds handOverWait{3000};
};

// Hands the request to the viewer that listens at place, or, when none does
// (nobody listens, a crashed viewer's socket is left, or someone other than
// the trusted user listens), listens there itself. A viewer that does not
// take the request within the hand-over's wait (stopped, hung, or kept busy
// by other peers) leaves this start to run alone: the user still gets a
// window.
StartClaim ClaimInstance(const InstancePlace& place, const std::string& strRequest, const ClaimOptions& options);

} // namespace platform
