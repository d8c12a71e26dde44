/*
 * Decides whether this start of the program runs as the viewer or passes its request to one
 * already running. ClaimInstance takes the start lock and tries to connect to the place's Unix
 * socket; if no acceptable listener answers, it listens there itself, still under the lock.
 * Otherwise it drops the lock, sends the encoded request and waits for the answer. One deadline
 * covers all hand-over attempts, and sockets are nonblocking so that waiting goes through poll.
 * When neither way works, the claim carries only a message saying why.
 */
#include "platform/main/instancechannel.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The lengths are explicit because the zero byte belongs to the message; a view built from the
// bare literal would stop before it.
constexpr std::string_view kRaise{"raise\0", 6};
constexpr std::string_view kOpen{"open\0", 5};
// Every attempt ends in a decision unless a viewer ends while it is handed
// the request; the next attempt then finds no viewer.
constexpr int kAttempts = 3;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative timeout as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        // The time left is worked out anew on each round, so interruptions by signals do not
        // extend the wait. A positive result may also mean an error or hang-up, which the caller's
        // next send or recv reports.
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The path and its final zero must fit sun_path; nothing is checked here.
sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1); // the place checked the length
    return address;
}

// Taken is the exact expected answer, Gone a failed or closed connection or a wrong answer, Silent
// a deadline that passed.
enum class Answer { Taken, Gone, Silent };

// Sends the request on a connected socket and waits for the viewer's answer.
Answer HandOver(int fd, const std::string& request, Clock::time_point deadline)
{
    // A send may take only part of the request, so the loop continues at the first unsent byte.
    // After the last one the sending side is shut down, which shows the receiver the end of the
    // request while the answer can still come back.
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return; otherwise SIGPIPE would by default end
        // this process.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return Answer::Silent;
        } else {
            return Answer::Gone;
        }
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[16];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            // Already too long to match, so reading stops and the buffer cannot grow without
            // limit.
            if (answer.size() > kRequestTaken.size())
                return Answer::Gone;
        } else if (n == 0) {
            // Judged only at the end of the stream, since the answer may arrive in pieces; a part
            // of it counts as Gone.
            return answer == kRequestTaken ? Answer::Taken : Answer::Gone;
        } else if (errno == EAGAIN || errno == EINTR) {
            if (!WaitFor(fd, POLLIN, deadline))
                return Answer::Silent;
        } else {
            return Answer::Gone;
        }
    }
}

enum class Listener { Ours, None, Busy };

// Connects to the place's socket; a listener of another user counts as none.
Listener ConnectTo(const InstancePlace& place, uid_t trustedUid, UniqueFd& connection)
{
    connection.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.IsOpen())
        return Listener::None;
    const sockaddr_un address = AddressOf(place.strSocketPath);
    // On a nonblocking Unix socket EAGAIN means the listener's queue is full, so someone is there
    // and the path must not be taken over.
    if (::connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == EAGAIN ? Listener::Busy : Listener::None;
    return PeerIsUser(connection.Get(), trustedUid) ? Listener::Ours : Listener::None;
}

// Under the start lock: whatever is at the socket's path is not a viewer of
// ours, so it goes and this start listens there.
StartClaim Listen(const InstancePlace& place, uid_t uid)
{
    StartClaim claim;
    claim.place = place;
    const char* path = place.strSocketPath.c_str();
    // The file must go first, as bind fails on an existing path. That none was there is no error.
    if (::unlink(path) != 0 && errno != ENOENT) {
        claim.strMessage = "cannot remove " + place.strSocketPath + ": " + std::strerror(errno);
        return claim;
    }
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(place.strSocketPath);
    struct stat info {};
    // The checks run in order and stop at the first failure. After bind and listen, lstat confirms
    // that the path itself, not a link's target, is a socket owned by this user.
    if (!listener.IsOpen() ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 16) != 0 || ::lstat(path, &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != uid) {
        claim.strMessage = "cannot listen at " + place.strSocketPath + ": " + std::strerror(errno);
        return claim;
    }
    claim.role = StartClaim::Role::Runs;
    claim.listener = std::move(listener);
    // Taken after bind, so it belongs to the socket file made here and not to one that stood at
    // the path before.
    claim.socketInode = info.st_ino;
    return claim;
}

StartClaim Alone(std::string message)
{
    StartClaim claim;
    claim.strMessage = std::move(message);
    return claim;
}

} // namespace

// An empty path asks only to raise the viewer. "/a.psd" becomes "open", a zero, the path and a
// zero: 5 + 6 + 1 = 12 bytes.
std::string EncodeRequest(const std::string& strPath)
{
    if (strPath.empty())
        return std::string(kRaise);
    return std::string(kOpen) + strPath + '\0';
}

// An empty string is a valid raise request, nullopt a malformed one, so callers must tell the two
// apart.
std::optional<std::string> DecodeRequest(std::string_view bytes)
{
    if (bytes == kRaise)
        return std::string();
    // The 2 stands for at least one path byte and the final zero, 7 bytes in all for "/". It also
    // ensures that path.front() below has a character to read.
    if (bytes.size() < kOpen.size() + 2 || bytes.substr(0, kOpen.size()) != kOpen || bytes.back() != '\0')
        return std::nullopt;
    const std::string_view path = bytes.substr(kOpen.size(), bytes.size() - kOpen.size() - 1);
    // Relative paths are refused, since the sender's current folder is not part of the request. A
    // zero inside would cut the name short.
    if (path.front() != '/' || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

// The kernel supplies these credentials, so they do not depend on what the peer sends. A failed
// query counts as another user.
bool PeerIsUser(int fd, uid_t uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == uid;
}

// Each early return leaves m_fd unset, which is how the caller learns that the lock is not held.
StartLock::StartLock(const InstancePlace& place, uid_t uid, std::chrono::milliseconds wait)
{
    if (!IsPrivateFolder(place.strFolder, uid))
        return;
    // O_NOFOLLOW refuses a symbolic link at the lock's path, and the fstat check then accepts only
    // a regular file of this user.
    UniqueFd fd(::open(place.strLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat info {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid)
        return;
    // Polled rather than blocking, so that a start stopped while it holds the
    // lock delays the others by the wait at most.
    const Clock::time_point deadline = Clock::now() + wait;
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline)
            return;
        ::poll(nullptr, 0, 2);
    }
    m_fd = std::move(fd);
}

StartClaim ClaimInstance(const InstancePlace& place, const std::string& strRequest, const ClaimOptions& options)
{
    const uid_t uid = ::geteuid();
    const Clock::time_point deadline = Clock::now() + options.handOverWait;
    std::string failure = "the running viewer does not take requests";
    // Only Gone uses up an attempt. A busy viewer is retried until the deadline, and a silent one
    // has already used up the time, which ends the loop.
    for (int attempt = 0; attempt < kAttempts && Clock::now() < deadline;) {
        // Declared outside the lock's scope so that the connection outlives the lock: other starts
        // need not wait while this one hands over its request.
        UniqueFd connection;
        {
            StartLock lock(place, uid, options.lockWait);
            if (!lock.IsHeld())
                return Alone("cannot take the start lock " + place.strLockPath);
            // The folder is checked again under the lock, right before its use.
            if (!IsPrivateFolder(place.strFolder, uid))
                return Alone(place.strFolder + " is not a private folder of this user");
            const Listener listener = ConnectTo(place, options.trustedUid, connection);
            // Connecting and listening happen under the same lock; otherwise two starts could both
            // find no viewer, and the later would unlink the socket the earlier had just made.
            if (listener == Listener::None)
                return Listen(place, uid);
            if (listener == Listener::Busy) {
                // Its queue of starts is full: the viewer is running but slow.
                ::poll(nullptr, 0, 10);
                continue;
            }
        }
        switch (HandOver(connection.Get(), strRequest, deadline)) {
        case Answer::Taken: {
            StartClaim claim;
            claim.role = StartClaim::Role::HandedOver;
            return claim;
        }
        case Answer::Silent: failure = "the running viewer did not answer"; break;
        case Answer::Gone:
            ++attempt; // it ended meanwhile, or dropped this start: try again
            break;
        }
    }
    return Alone(failure);
}

} // namespace platform
