/*
 * Decides at start-up whether this process is the first on its settings folder, using a file lock
 * for the decision and a local socket for the talk between processes. Claim tries the lock: the
 * winner goes on to Listen and keeps lock and socket until destruction, while a loser goes to
 * AskFirst, which sends a raise request and waits for a reply. The first process replies from Qt
 * signals, so it must be running its event loop to be counted as alive.
 */
#include "app/SingleInstance.h"

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kRaiseRequest[] = "raise\n";

// A short name (the socket's path has a small limit) that differs per settings folder.
QString ServerNameFor(const std::filesystem::path& folder) {
    // Normalising first makes spellings such as a/./b and a/b give the same name. It works on the
    // text alone, so a relative path is not made absolute.
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromStdString(folder.lexically_normal().string()), QCryptographicHash::Sha1);
    // Joins the user id and the first 16 hex digits of the hash, which is 64 of its bits.
    return QStringLiteral("mZelmar-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

CSingleInstance::CSingleInstance(std::filesystem::path folder, int connectWaitMs, int answerWaitMs)
    : m_lockFile(folder / "mZelmar.lock"), m_serverName(ServerNameFor(folder)),
      m_connectWaitMs(connectWaitMs), m_answerWaitMs(answerWaitMs) {}

CSingleInstance::~CSingleInstance() {
    // The socket closes before the lock is released, so the next holder of the lock does not start
    // listening while this server is still open.
    if (m_server != nullptr) {
        m_server->close();
    }
    if (m_fd >= 0) {
        ::close(m_fd); // releases the lock
    }
}

CSingleInstance::Role CSingleInstance::Claim(std::function<void()> onRaise) {
    m_onRaise = std::move(onRaise);
    std::error_code ec;
    // An error here is not reported; if the folder is still missing, the open below fails and that
    // branch deals with it.
    std::filesystem::create_directories(m_lockFile.parent_path(), ec);
    // O_CLOEXEC keeps the descriptor out of programs started from here. An inherited copy would
    // hold the lock on after this process had ended.
    m_fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // Without a lock file the socket is the only evidence of another process, so not reaching
        // one gives Failed here, not Unanswered as below.
        switch (AskFirst()) {
        case Answer::Answered:
            return Role::Second;
        case Answer::Silent:
            return Role::Unanswered;
        case Answer::NotReached:
            return Role::Failed;
        }
    }
    // LOCK_NB makes the call return at once instead of waiting for the holder to end.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return Listen() ? Role::First : Role::Failed;
    }
    ::close(m_fd);
    m_fd = -1;
    // The lock is another process's: one that cannot be reached does not answer either.
    return AskFirst() == Answer::Answered ? Role::Second : Role::Unanswered;
}

bool CSingleInstance::Listen() {
    // Holding the lock, this process is the only one: a socket file still there is a crashed
    // run's.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    // Limits access to the socket to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // The socket would otherwise live as long as the server; deleteLater puts its deletion
            // off until its signal handlers have returned.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith("raise") && m_onRaise) {
                    // Runs before the reply is written, so an "ok" also means the callback has
                    // returned.
                    m_onRaise();
                }
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

CSingleInstance::Answer CSingleInstance::AskFirst() {
    // The first may hold the lock but not listen yet: try again until it does.
    QElapsedTimer timer;
    timer.start();
    // The limit is checked between tries only. A refused connection fails quickly and the 50 ms
    // sleep then sets the pace; a try that hangs takes up to 500 ms.
    while (timer.elapsed() < m_connectWaitMs) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(1000);
            // Only the answer tells that the first is alive: the kernel accepts the
            // connection of a stopped or hung process as well.
            QElapsedTimer answer;
            answer.start();
            QByteArray reply;
            // Ends on a full line, on the time limit or when the other side closes the connection.
            while (!reply.contains('\n') && answer.elapsed() < m_answerWaitMs &&
                   socket.state() == QLocalSocket::ConnectedState) {
                // Time passes between the loop test and this call, so the rest can reach 0 or
                // less: 3000 - 3001 gives -1, which Qt takes as waiting for ever. The lower bound
                // of 1 prevents that.
                socket.waitForReadyRead(
                    static_cast<int>(std::max<qint64>(1, m_answerWaitMs - answer.elapsed())));
                reply += socket.readAll();
            }
            // Collects bytes that arrived just before the connection closed and ended the loop.
            reply += socket.readAll();
            socket.abort();
            // Once connected, the outcome is final: an empty or different reply is Silent, and no
            // further connection is tried.
            return reply.startsWith("ok") ? Answer::Answered : Answer::Silent;
        }
        QThread::msleep(50);
    }
    return Answer::NotReached;
}

bool CSingleInstance::AskStartAnyway() {
    std::fputs("mZelmar: another mZelmar with the same settings is running but does not "
               "answer (stopped or hung)\n",
               stderr);
    const int answer = plat::ShowMessageBox(
        L"Another mZelmar with the same settings is running but does not answer: it may be "
        L"stopped or hung.\n\nTwo programs on the same settings can damage each other's "
        L"files. Start anyway?",
        L"mZelmar", plat::MB_YESNO | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2);
    // Closing the box without choosing Yes counts as no.
    return answer == plat::IDYES;
}
