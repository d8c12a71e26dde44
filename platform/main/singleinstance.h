// One viewer per user and display. The first start listens on a socket in a
// private folder; a later start hands it its file (or only asks for the
// window) and ends. The running viewer takes requests through Qt's event
// loop and passes them to the application object.
#pragma once

#include "platform/main/instancechannel.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <list>
#include <string>

namespace platform {

// Decides this start's role for the program of the given name; strFile is an
// absolute path to hand over, or empty.
StartClaim ClaimSingleInstance(const std::string& strAppName, const std::string& strFile);

// What the running viewer does with a request: raises its main window and,
// for a path, opens it through the application object.
void HandRequestToApplication(const std::string& strPath);

// The running viewer's end of the socket, on Qt's event loop: it takes
// requests from starts of the trusted user, each read with a cap and a time
// limit, and calls onRequest for each from a later turn of the loop. On
// destruction it removes its socket unless another viewer has taken the path.
class InstanceListener : public QObject {
public:
    using RequestHandler = std::function<void(const std::string& strPath)>;

    // How many starts are read at once. A start that comes when all are
    // taken closes the oldest, which has had the longest to send its
    // request: peers that keep idle connections open never lock a real
    // start out, which sends its request as soon as it connects.
    static constexpr int kMaxPeers = 8;
    static constexpr std::chrono::milliseconds kDefaultReadTimeout{2000};

    InstanceListener(StartClaim claim, uid_t trustedUid, RequestHandler onRequest);
    ~InstanceListener() override;

    // The longest a start may take to send its request, for every listener
    // the process makes from now on; tests of the hand-over shorten it.
    static std::chrono::milliseconds ReadTimeout();
    static void SetReadTimeout(std::chrono::milliseconds timeout);

private:
    class Peer;

    void AcceptPending();
    void Finish(Peer* peer, bool taken);

    StartClaim m_claim;
    uid_t m_trustedUid;
    RequestHandler m_onRequest;
    // Oldest first.
    std::list<Peer*> m_peers;
};

} // namespace platform
