// One viewer per user and display, as an attacker and a busy desktop would
// try it: folders that are not private, listeners and starts of another
// user, simultaneous starts, other displays, a crashed viewer's socket, and
// peers that send too much or nothing. Each start is a probe process on the
// real entry point; "another user" is a real one when the tests run as root.
#include "platform/main/singleinstance.h"

#include "platform/main/instancechannel.h"
#include "tests/platform/main/ProbeTimeouts.h"
#include "tests/platform/main/StartProbe.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

// Starts builds a private tree of folders for each test and the environment that points a
// StartProbe into it. A probe that becomes the viewer prints "runs" with its file, and later
// "open" with each file handed to it; a start that hands over exits with 0 and says "took over" on
// its error output. Tests with a fixed first viewer wait for its "runs" line before they go on,
// since that settles who holds the place. Connect, ListenAt and AnswerTo play raw peers against
// the same socket, and IsRoot gates the cases that must give folders to another user.
bool IsRoot()
{
    return ::geteuid() == 0;
}

// lstat looks at the path itself, so a symlink to a socket does not count, and a missing path
// gives false.
bool IsSocket(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Gives a closed descriptor on failure, so callers check IsOpen. A connect to a Unix socket
// succeeds once it is queued at the listener; an open result does not show that anyone accepted
// it.
UniqueFd Connect(const std::string& path)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fd.Reset();
    return fd;
}

// bind creates the socket file and fails when the path already exists, so this has to run before a
// viewer takes the path. The backlog lets peers connect although nobody accepts them.
UniqueFd ListenAt(const std::string& path)
{
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.Get(), 8) != 0)
        fd.Reset();
    return fd;
}

// What the viewer's end says to a peer before closing: "ok" for a request it
// took, nothing for one it dropped; "no end" when it did not close in time.
std::string AnswerTo(int fd, int waitMs = StartProbe::kWaitMs)
{
    std::string answer;
    char buffer[64];
    pollfd entry{fd, POLLIN, 0};
    // The wait starts afresh for each piece received, so waitMs bounds the silence and not the
    // whole call. With a wait of 0 only what has already arrived counts. A timeout and a failed
    // poll both end in "no end".
    while (::poll(&entry, 1, waitMs) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) // closed, with unread bytes or not
            return answer;
        if (n < 0)
            return "failed";
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return "no end";
}

// The members are public because the folder cases prepare and inspect the tree through free
// functions and lambdas that take a Starts&.
class Starts : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_folder = m_root.path().toStdString();
        // Another user must be able to pass through to its own folders here.
        fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        m_runtime = m_folder + "/runtime";
        m_temp = m_folder + "/temp";
        fs::create_directory(m_runtime);
        // create_directory leaves the mode to the umask, so both folders get theirs explicitly:
        // 0700 for the runtime folder, and 01777 for the temporary one, as /tmp usually has.
        fs::permissions(m_runtime, fs::perms::owner_all);
        fs::create_directory(m_temp);
        fs::permissions(m_temp, fs::perms::all | fs::perms::sticky_bit);
    }

    // Starts from the real environment and replaces what could lead a probe to the folders or
    // display of the session running the tests. The offscreen platform needs no display server, so
    // ":71" is only a name that tells the places apart.
    QProcessEnvironment Environment(const QString& display = QStringLiteral(":71")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime));
        environment.insert("TMPDIR", QString::fromStdString(m_temp));
        environment.insert("DISPLAY", display);
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // The folder the program makes for itself when the runtime folder is
    // not to be used.
    std::string OwnTempFolder(uid_t uid = ::geteuid()) const
    {
        return m_temp + "/quarnel_start_probe-runtime-" + std::to_string(uid);
    }

    // The default "x_71" belongs to the default ":71" of Environment; a test that changes one has
    // to pass the other to match.
    static std::string SocketIn(const std::string& folder, const char* display = "x_71")
    {
        return folder + "/quarnel_start_probe-" + display + ".socket";
    }

    // A private runtime folder of the other user, and its environment.
    QProcessEnvironment OtherUsersEnvironment(std::string& folder) const
    {
        folder = m_folder + "/other";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        // Needs root. EXPECT is used because ASSERT cannot return from a function that gives a
        // value.
        EXPECT_EQ(::chown(folder.c_str(), kOtherUid, kOtherUid), 0);
        QProcessEnvironment environment = Environment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder));
        environment.insert("HOME", QString::fromStdString(folder));
        return environment;
    }

    QTemporaryDir m_root;
    std::string m_folder;
    std::string m_runtime;
    std::string m_temp;
};

// Where the socket may be: in the runtime folder, in the program's own
// folder under the temporary folder, or nowhere (the viewer runs alone).
enum class Place { Runtime, OwnTemp, Nowhere };

// prepare runs once before the first start and may change the folders, the environment or both;
// place is where the socket must then turn up. untouched is null when no folder has to be checked
// for being empty.
struct FolderCase {
    const char* name;
    bool needsRoot;
    std::function<void(Starts&, QProcessEnvironment&)> prepare;
    Place place;
    // A folder that must stay empty: the viewer may not write into it.
    std::string (*untouched)(const Starts&);
};

// The listing names the case, not its bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartFolders : public Starts, public testing::WithParamInterface<FolderCase> {};

TEST_P(StartFolders, UseOnlyAPrivateFolderAndAlwaysOpenTheWindow)
{
    // The skip comes before prepare, whose chown to another user would fail without root.
    if (GetParam().needsRoot && !IsRoot())
        GTEST_SKIP() << "needs root to play another user";
    QProcessEnvironment environment = Environment();
    GetParam().prepare(*this, environment);

    StartProbe first(environment, {});
    ASSERT_EQ(first.NextLine(), "runs") << first.ErrorOutput();
    if (GetParam().place == Place::Nowhere) {
        StartProbe second(environment, {});
        EXPECT_EQ(second.NextLine(), "runs") << "without a safe folder every start runs on its own";
        // The second start ends while the first is still up, so both ran side by side rather than
        // one after the other.
        EXPECT_EQ(second.Finish(), 0);
        EXPECT_EQ(first.Finish(), 0);
        const std::string errors = first.ErrorOutput();
        const std::string notice = "runs without single instance";
        ASSERT_NE(errors.find(notice), std::string::npos) << errors;
        // The first and the last occurrence are at the same position only when the notice appears
        // exactly once.
        EXPECT_EQ(errors.find(notice), errors.rfind(notice)) << "said once: " << errors;
    } else {
        const std::string folder = GetParam().place == Place::Runtime ? m_runtime : OwnTempFolder();
        // The folder is checked as well as the socket, so a place that the program made for itself
        // must also be private.
        EXPECT_TRUE(platform::IsPrivateFolder(folder, ::geteuid()));
        EXPECT_TRUE(IsSocket(SocketIn(folder))) << folder;
        StartProbe second(environment, {"/pictures/tall.psd"});
        EXPECT_EQ(second.Finish(), 0);
        EXPECT_NE(second.ErrorOutput().find("took over"), std::string::npos) << second.ErrorOutput();
        // The path arrives at the first viewer, which shows that the second start's exit with 0
        // was a real hand-over.
        EXPECT_EQ(first.NextLine(), "open /pictures/tall.psd");
    }
    if (GetParam().untouched != nullptr) {
        // Looked at only after the starts, so a socket or lock file left in the refused folder, or
        // behind its symlink, would show up here.
        const std::string untouched = GetParam().untouched(*this);
        EXPECT_TRUE(fs::is_empty(untouched)) << untouched;
    }
}

void Chmod(const std::string& path, fs::perms perms)
{
    fs::permissions(path, perms);
}

// The target is private and owned by the caller, so being a link is all that sets the path apart
// from a good folder. fs::remove takes only an empty folder, so this must run before anything is
// put in it. The "-target" suffix is what RuntimeTarget and OwnTempTarget rely on.
void ReplaceBySymlink(const std::string& path)
{
    fs::create_directory(path + "-target");
    fs::permissions(path + "-target", fs::perms::owner_all);
    fs::remove(path);
    fs::create_directory_symlink(path + "-target", path);
}

std::string RuntimeTarget(const Starts& starts)
{
    return starts.m_runtime + "-target";
}
std::string OwnTempTarget(const Starts& starts)
{
    return starts.OwnTempFolder() + "-target";
}
std::string Runtime(const Starts& starts)
{
    return starts.m_runtime;
}

// Takes the program's fallback name before the program can. Unsetting XDG_RUNTIME_DIR is what
// sends it there, and with this folder unfit as well no place is left, hence Place::Nowhere in the
// cases that use it.
void MakeOwnTemp(Starts& starts, QProcessEnvironment& environment, fs::perms perms, uid_t owner)
{
    environment.remove("XDG_RUNTIME_DIR");
    const std::string own = starts.OwnTempFolder();
    fs::create_directory(own);
    Chmod(own, perms);
    EXPECT_EQ(::chown(own.c_str(), owner, owner), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFolders,
    testing::Values(FolderCase{"private_runtime_folder", false, [](Starts&, QProcessEnvironment&) {}, Place::Runtime,
                               nullptr},
                    FolderCase{"runtime_folder_unset", false,
                               [](Starts&, QProcessEnvironment& environment) { environment.remove("XDG_RUNTIME_DIR"); },
                               Place::OwnTemp, nullptr},
                    FolderCase{"runtime_folder_open_to_others", false,
                               [](Starts& starts, QProcessEnvironment&) {
                                   // Mode 0707: the owner is right, and only the access for others
                                   // makes the folder unfit.
                                   Chmod(starts.m_runtime, fs::perms::owner_all | fs::perms::others_all);
                               },
                               Place::OwnTemp, Runtime},
                    FolderCase{"runtime_folder_of_another_user", true,
                               [](Starts& starts, QProcessEnvironment&) {
                                   EXPECT_EQ(::chown(starts.m_runtime.c_str(), kOtherUid, kOtherUid), 0);
                               },
                               Place::OwnTemp, Runtime},
                    FolderCase{"runtime_folder_symlink", false,
                               [](Starts& starts, QProcessEnvironment&) { ReplaceBySymlink(starts.m_runtime); },
                               Place::OwnTemp, RuntimeTarget},
                    FolderCase{"temp_folder_squatted_by_another_user", true,
                               [](Starts& starts, QProcessEnvironment& environment) {
                                   // Mode 0700 with a foreign owner, so the mode alone would pass
                                   // and the owner has to be checked too.
                                   MakeOwnTemp(starts, environment, fs::perms::owner_all, kOtherUid);
                               },
                               Place::Nowhere, nullptr},
                    FolderCase{"temp_folder_open_to_others", false,
                               [](Starts& starts, QProcessEnvironment& environment) {
                                   MakeOwnTemp(starts, environment, fs::perms::all, ::geteuid());
                               },
                               Place::Nowhere, nullptr},
                    FolderCase{"temp_folder_symlink", false,
                               [](Starts& starts, QProcessEnvironment& environment) {
                                   MakeOwnTemp(starts, environment, fs::perms::owner_all, ::geteuid());
                                   // The folder made just before has the right owner and mode, and
                                   // so has the link's target; only a check of the link itself can
                                   // tell.
                                   ReplaceBySymlink(starts.OwnTempFolder());
                               },
                               Place::Nowhere, OwnTempTarget}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// All eight processes are started before any is waited for, so they compete for the lock and the
// socket. Which one wins is open; the test sorts them by whether they print a line or end in
// silence.
TEST_F(Starts, OfEightSimultaneousStartsExactlyOneRuns)
{
    const QProcessEnvironment environment = Environment();
    std::vector<std::unique_ptr<StartProbe>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back(std::make_unique<StartProbe>(environment, QStringList{}));
    int running = 0;
    for (auto& probe : probes) {
        if (probe->PrintsBeforeItEnds()) {
            EXPECT_EQ(probe->NextLine(), "runs");
            ++running;
        } else {
            EXPECT_EQ(probe->Finish(), 0) << probe->ErrorOutput();
            EXPECT_NE(probe->ErrorOutput().find("took over"), std::string::npos) << probe->ErrorOutput();
        }
    }
    EXPECT_EQ(running, 1);
}

TEST_F(Starts, AStartOnAnotherDisplayOpensItsOwn)
{
    // The display is part of the place: ":72" gets a socket of its own beside the first, while
    // ":71.0" leads to the same socket as ":71".
    StartProbe first(Environment(":71"), {});
    ASSERT_EQ(first.NextLine(), "runs");
    StartProbe other(Environment(":72"), {"/b.psd"});
    EXPECT_EQ(other.NextLine(), "runs /b.psd");
    EXPECT_TRUE(IsSocket(SocketIn(m_runtime, "x_72")));
    // The screen number names the same display.
    StartProbe sameDisplay(Environment(":71.0"), {"/c.psd"});
    EXPECT_EQ(sameDisplay.Finish(), 0);
    // This is the first viewer's next line after "runs", so the start on ":72" sent it nothing.
    EXPECT_EQ(first.NextLine(), "open /c.psd");
}

TEST_F(Starts, HandOverTheFileAsAnAbsolutePathOrOnlyRaise)
{
    fs::create_directory(m_folder + "/pictures");
    // The last argument is the folder the probe works in. The first viewer stands in "pictures"
    // and the later start in its parent, so "tall.psd" must become the parent's file; resolved by
    // the viewer it would wrongly name one in "pictures".
    StartProbe first(Environment(), {"wide.psd"}, false, QString::fromStdString(m_folder + "/pictures"));
    ASSERT_EQ(first.NextLine(), "runs " + m_folder + "/pictures/wide.psd") << "the command line is made absolute";
    StartProbe raiseOnly(Environment(), {});
    EXPECT_EQ(raiseOnly.Finish(), 0);
    StartProbe relative(Environment(), {"tall.psd"}, false, QString::fromStdString(m_folder));
    EXPECT_EQ(relative.Finish(), 0);
    // The start without a file has ended before this one began, so a line printed for it would be
    // read here in place of the expected one.
    EXPECT_EQ(first.NextLine(), "open " + m_folder + "/tall.psd") << "and nothing was opened for the raise";
}

TEST_F(Starts, TheSocketOfACrashedViewerDoesNotBlock)
{
    {
        StartProbe crashed(Environment(), {});
        ASSERT_EQ(crashed.NextLine(), "runs");
        // kill sends SIGKILL, which leaves the viewer no chance to remove its socket. The wait
        // makes sure that it is gone before the next start.
        crashed.Process().kill();
        ASSERT_TRUE(crashed.Process().waitForFinished(StartProbe::kWaitMs));
    }
    // Without the file left behind the next start would find an empty folder and the test would
    // prove nothing.
    ASSERT_TRUE(IsSocket(SocketIn(m_runtime)));
    StartProbe next(Environment(), {});
    EXPECT_EQ(next.NextLine(), "runs");
}

// The probes run as another user in its own runtime folder; this test, as
// root, is the stranger to them.
class OtherUserStarts : public Starts {
public:
    // The base comes first because the other user's folder is made inside its tree. A skip in
    // SetUp keeps the test body from running, so the tests need no check of their own.
    void SetUp() override
    {
        Starts::SetUp();
        if (!IsRoot())
            GTEST_SKIP() << "needs root to play another user";
        environment = OtherUsersEnvironment(folder);
    }

    std::string folder;
    QProcessEnvironment environment;
};

TEST_F(OtherUserStarts, AListenerOfAnotherUserCannotHoldThePlaceNorSeeTheStart)
{
    // The listener is root's although the folder is the other user's, so the folder passes every
    // check and only the identity of the socket's owner can give it away.
    UniqueFd squatter = ListenAt(SocketIn(folder));
    ASSERT_TRUE(squatter.IsOpen());
    fs::permissions(SocketIn(folder), fs::perms::all); // open to anyone who knocks
    StartProbe viewer(environment, {"/secret/plans.psd"}, true);
    ASSERT_EQ(viewer.NextLine(), "runs /secret/plans.psd") << viewer.ErrorOutput();
    EXPECT_TRUE(IsSocket(SocketIn(folder)));
    // The start knocked, found a stranger and went on: its knock waits here.
    pollfd entry{squatter.Get(), POLLIN, 0};
    // No wait is needed: the viewer printed its line after it had knocked, so the connection is
    // already queued. The old listener keeps its queue even when the path now leads to another
    // socket.
    ASSERT_EQ(::poll(&entry, 1, 0), 1);
    UniqueFd knock(::accept4(squatter.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(knock.IsOpen());
    EXPECT_EQ(AnswerTo(knock.Get()), "") << "the start sent nothing to a stranger";
    // And the place is the viewer's now.
    StartProbe own(environment, {"/b.psd"}, true);
    EXPECT_EQ(own.Finish(), 0);
    // A second start of the same user reaches the viewer through the path that the stranger held
    // before.
    EXPECT_EQ(viewer.NextLine(), "open /b.psd");
}

TEST_F(OtherUserStarts, AStartOfAnotherUserIsIgnored)
{
    StartProbe viewer(environment, {}, true);
    ASSERT_EQ(viewer.NextLine(), "runs") << viewer.ErrorOutput();
    UniqueFd stranger = Connect(SocketIn(folder));
    ASSERT_TRUE(stranger.IsOpen());
    // The request is well formed and complete, so only its sender can be the reason to drop it.
    // MSG_NOSIGNAL matters because the viewer may close first, and SIGPIPE would then end the
    // whole test program.
    const std::string request = platform::EncodeRequest("/etc/shadow");
    ::send(stranger.Get(), request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(stranger.Get(), SHUT_WR);
    EXPECT_EQ(AnswerTo(stranger.Get()), "");
    StartProbe own(environment, {"/b.psd"}, true);
    EXPECT_EQ(own.Finish(), 0);
    // Had the stranger's request been taken, its path would be the next line instead.
    EXPECT_EQ(viewer.NextLine(), "open /b.psd");
}

// closesItsSide tells whether the peer ends its stream after the bytes. When it does not, the
// viewer sees no end of the request and has to drop the peer by size or by time.
struct PeerCase {
    const char* name;
    std::string bytes;
    bool closesItsSide;
};

// The listing names the case, not its bytes.
void PrintTo(const PeerCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartPeers : public Starts, public testing::WithParamInterface<PeerCase> {};

TEST_P(StartPeers, ThatSendTooMuchOrNothingAreDropped)
{
    StartProbe viewer(Environment(), {});
    ASSERT_EQ(viewer.NextLine(), "runs");
    UniqueFd peer = Connect(SocketIn(m_runtime));
    ASSERT_TRUE(peer.IsOpen());
    ::send(peer.Get(), GetParam().bytes.data(), GetParam().bytes.size(), MSG_NOSIGNAL);
    // Only the sending side is shut, so the viewer's answer or close can still be read below.
    if (GetParam().closesItsSide)
        ::shutdown(peer.Get(), SHUT_WR);
    // The viewer keeps serving while it holds the peer.
    StartProbe own(Environment(), {"/b.psd"});
    EXPECT_EQ(own.Finish(), 0);
    EXPECT_EQ(viewer.NextLine(), "open /b.psd");
    // An empty answer means closed without "ok". A peer still held when the wait runs out would
    // give "no end" and fail.
    EXPECT_EQ(AnswerTo(peer.Get()), "");
}

// The slash makes the path alone one byte longer than kMaxRequestBytes.
std::string Oversized()
{
    return platform::EncodeRequest("/" + std::string(platform::kMaxRequestBytes, 'x'));
}

// The malformed request gives its length, 13, because it holds zero bytes: 4 for "open", 1, 7 for
// "rel.psd" and 1. Built from the pointer alone it would stop after "open". Its path is relative,
// whereas a start sends an absolute one.
INSTANTIATE_TEST_SUITE_P(Cases, StartPeers,
                         testing::Values(PeerCase{"silent", "", false}, PeerCase{"oversized", Oversized(), true},
                                         PeerCase{"oversized_never_ending", Oversized(), false},
                                         PeerCase{"unfinished_request", "open", false},
                                         PeerCase{"malformed_request", std::string("open\0rel.psd\0", 13), true}),
                         [](const testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

TEST_F(Starts, ConnectionsDoNotPileUp)
{
    StartProbe viewer(Environment(), {});
    ASSERT_EQ(viewer.NextLine(), "runs");
    constexpr int kPeers = 3 * platform::InstanceListener::kMaxPeers;
    std::vector<UniqueFd> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(Connect(SocketIn(m_runtime)));
        ASSERT_TRUE(peers.back().IsOpen());
    }
    // All but as many as the viewer reads at once are closed (the oldest
    // make room for the newer) before any read could time out.
    QDeadlineTimer deadline(kProbeReadTimeout.count() / 2);
    int closed = 0;
    for (UniqueFd& peer : peers) {
        // The first peer still open uses up the time that is left; those after it get a wait of 0,
        // which still recognises a connection that is already closed.
        const int left = static_cast<int>(deadline.remainingTime());
        if (AnswerTo(peer.Get(), left > 0 ? left : 0) == "")
            ++closed;
    }
    // With three times kMaxPeers connected, at least two thirds must be closed. More is allowed,
    // so the viewer may hold fewer than its maximum.
    EXPECT_GE(closed, kPeers - platform::InstanceListener::kMaxPeers);
}

// Another process of the user that holds more idle connections than the
// viewer reads at once: a real start still gets through.
TEST_F(Starts, IdleConnectionsDoNotStopAHandOver)
{
    StartProbe viewer(Environment(), {});
    ASSERT_EQ(viewer.NextLine(), "runs");
    // The vector keeps the connections open until the test ends, so the start has to get through
    // while they are all there from this side.
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 12; ++i) {
        idle.push_back(Connect(SocketIn(m_runtime)));
        ASSERT_TRUE(idle.back().IsOpen());
    }
    StartProbe own(Environment(), {"/b.psd"});
    EXPECT_EQ(own.Finish(), 0);
    // Exit code 0 alone is not enough, as a start that runs on its own can also finish with 0.
    EXPECT_NE(own.ErrorOutput().find("took over"), std::string::npos) << own.ErrorOutput();
    EXPECT_EQ(viewer.NextLine(), "open /b.psd");
}

// A viewer that is there but never answers (stopped, or hung) does not keep
// a start from showing its file: it runs alone, and says why.
TEST_F(Starts, AViewerThatDoesNotAnswerLeavesTheStartToRunAlone)
{
    // Calls ClaimInstance in this process instead of through a probe, so that the place and the
    // wait can be set directly.
    const platform::InstancePlace place{m_runtime, m_runtime + "/silent.socket", m_runtime + "/silent.lock"};
    // The listener belongs to the same user, so it passes for a viewer. Connecting works through
    // the backlog, but nothing accepts or answers.
    UniqueFd silent = ListenAt(place.strSocketPath);
    ASSERT_TRUE(silent.IsOpen());
    platform::ClaimOptions options{::geteuid()};
    // A short wait keeps the test quick; the listener stays silent however long the start waits.
    options.handOverWait = std::chrono::milliseconds(100);
    const platform::StartClaim claim = platform::ClaimInstance(place, platform::EncodeRequest("/b.psd"), options);
    EXPECT_EQ(claim.role, platform::StartClaim::Role::RunsAlone);
    // The role alone would not tell this from a start without a usable folder; the message has to
    // name the missing answer.
    EXPECT_NE(claim.strMessage.find("did not answer"), std::string::npos) << claim.strMessage;
    EXPECT_FALSE(claim.listener.IsOpen()) << "the silent viewer keeps its place";
}

} // namespace
