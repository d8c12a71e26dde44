/*
 * Decides whether this start hands its file to a running viewer or listens itself, and serves
 * later starts in the second case. The claim from ClaimSingleInstance moves into an
 * InstanceListener, which accepts connections and makes a Peer for each. A Peer gathers bytes
 * until the sender closes its side; a complete request, too many bytes, a read failure, a timeout
 * or a newer start pushing it out all end in Finish. The listener and its peers work from Qt's
 * event loop, so their list needs no lock.
 */
#include "platform/main/singleinstance.h"

#include "platform/framework/afxwin.h"
#include "platform/window/widgets.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace platform {
namespace {

// Read when a Peer is made, so a change reaches later connections of an existing listener too, but
// not a timer already running.
std::chrono::milliseconds g_readTimeout = InstanceListener::kDefaultReadTimeout;

void BringMainWindowToFront()
{
    CWnd* mainWnd = AfxGetMainWnd();
    QWidget* widget = mainWnd != nullptr ? WidgetOf(mainWnd->m_hWnd) : nullptr;
    if (widget == nullptr)
        return;
    // Raising alone would leave a minimized window minimized.
    widget->showNormal();
    widget->raise();
    widget->activateWindow();
}

} // namespace

StartClaim ClaimSingleInstance(const std::string& strAppName, const std::string& strFile)
{
    const InstanceEnvironment env = InstanceEnvironment::OfProcess(strAppName);
    std::string reason;
    const std::optional<InstancePlace> place = FindInstancePlace(env, reason);
    // A default claim already has the role RunsAlone, so only the reason needs filling in.
    if (!place) {
        StartClaim claim;
        claim.strMessage = reason;
        return claim;
    }
    return ClaimInstance(*place, EncodeRequest(strFile), ClaimOptions{env.uid});
}

void HandRequestToApplication(const std::string& strPath)
{
    BringMainWindowToFront();
    CWinApp* app = AfxGetApp();
    if (app != nullptr && !strPath.empty())
        app->OpenDocumentFile(CString::FromUtf8(strPath));
}

// One start's connection, read until it closes its side.
class InstanceListener::Peer : public QObject {
public:
    Peer(UniqueFd fd, InstanceListener* listener)
        : QObject(listener), m_fd(std::move(fd)), m_notifier(m_fd.Get(), QSocketNotifier::Read, this)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this, listener] { Read(listener); });
        // Started once and not restarted by arriving bytes: the limit covers the whole request, so
        // a slow trickle cannot extend it.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, listener] { listener->Finish(this, false); });
        m_timer.start(g_readTimeout);
    }

    int Fd() const { return m_fd.Get(); }
    const std::string& Bytes() const { return m_bytes; }
    void Stop()
    {
        m_notifier.setEnabled(false);
        m_timer.stop();
    }

    void Read(InstanceListener* listener)
    {
        char buffer[1024];
        for (;;) {
            const ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, 0);
            if (n > 0) {
                m_bytes.append(buffer, static_cast<std::size_t>(n));
                // Checked after each append, so the buffer passes the cap of 4112 bytes by less
                // than one read: four full reads give 4096 and go on, a fifth gives 5120 and ends
                // the peer.
                if (m_bytes.size() > kMaxRequestBytes)
                    return listener->Finish(this, false);
            } else if (n == 0) {
                return listener->Finish(this, true);
            } else if (errno != EINTR) {
                // EAGAIN only means that nothing more is here yet; the notifier calls Read again
                // when there is.
                if (errno != EAGAIN)
                    listener->Finish(this, false);
                return;
            }
        }
    }

private:
    // Declared before the notifier, which is built from this descriptor and must be destroyed
    // before it closes.
    UniqueFd m_fd;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    std::string m_bytes;
};

InstanceListener::InstanceListener(StartClaim claim, uid_t trustedUid, RequestHandler onRequest)
    : m_claim(std::move(claim)), m_trustedUid(trustedUid), m_onRequest(std::move(onRequest))
{
    auto* notifier = new QSocketNotifier(m_claim.listener.Get(), QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { AcceptPending(); });
}

InstanceListener::~InstanceListener()
{
    // Under the start lock, so that the path is not a newer viewer's socket
    // by the time it goes.
    StartLock lock(m_claim.place, ::geteuid(), std::chrono::milliseconds(1000));
    struct stat info {};
    if (lock.IsHeld() && ::lstat(m_claim.place.strSocketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_ino == m_claim.socketInode)
        ::unlink(m_claim.place.strSocketPath.c_str());
    // Closed here while the start lock is still held; left to the member's destructor, it would
    // close after the lock is released.
    m_claim.listener.Reset();
}

void InstanceListener::AcceptPending()
{
    for (;;) {
        // Accepts until nothing is pending, which relies on a listening socket that does not
        // block.
        UniqueFd fd(::accept4(m_claim.listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.IsOpen()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Anyone else's start is closed at once.
        if (!PeerIsUser(fd.Get(), m_trustedUid))
            continue;
        // With eight peers, the ninth start ends the front one; Finish takes it off the list at
        // once, before the new one is added.
        if (m_peers.size() >= static_cast<std::size_t>(kMaxPeers))
            Finish(m_peers.front(), false);
        auto* peer = new Peer(std::move(fd), this);
        m_peers.push_back(peer);
        // A start sends its request right after it connects: it is often
        // here already, and read before a later knock could push it out.
        peer->Read(this);
    }
}

std::chrono::milliseconds InstanceListener::ReadTimeout()
{
    return g_readTimeout;
}

void InstanceListener::SetReadTimeout(std::chrono::milliseconds timeout)
{
    g_readTimeout = timeout;
}

void InstanceListener::Finish(Peer* peer, bool complete)
{
    // Stopped first, because a socket whose sender has closed stays readable and would keep waking
    // the notifier until the deletion.
    peer->Stop();
    m_peers.remove(peer);
    const std::optional<std::string> path = complete ? DecodeRequest(peer->Bytes()) : std::nullopt;
    if (path) {
        ::send(peer->Fd(), kRequestTaken.data(), kRequestTaken.size(), MSG_NOSIGNAL);
        // Handled from its own turn of the loop, not inside this read.
        QTimer::singleShot(0, this, [this, request = *path] { m_onRequest(request); });
    }
    // Deferred because Finish is often called from within the peer's own Read or timer, which must
    // still return through it.
    peer->deleteLater();
}

} // namespace platform
