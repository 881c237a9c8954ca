#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kRaiseRequest[] = "raise\n";

// A short name (the socket's path has a small limit) that differs per settings folder.
QString ServerNameFor(const std::filesystem::path& folder) {
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromStdString(folder.lexically_normal().string()), QCryptographicHash::Sha1);
    return QStringLiteral("mZelmar-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

CSingleInstance::CSingleInstance(std::filesystem::path folder)
    : m_lockFile(folder / "mZelmar.lock"), m_serverName(ServerNameFor(folder)) {}

CSingleInstance::~CSingleInstance() {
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
    std::filesystem::create_directories(m_lockFile.parent_path(), ec);
    m_fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        return AskFirst() ? Role::Second : Role::Failed;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return Listen() ? Role::First : Role::Failed;
    }
    ::close(m_fd);
    m_fd = -1;
    return AskFirst() ? Role::Second : Role::Failed;
}

bool CSingleInstance::Listen() {
    // Holding the lock, this process is the only one: a socket file still there is a crashed
    // run's.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith("raise") && m_onRaise) {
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

bool CSingleInstance::AskFirst() {
    // The first may hold the lock but not listen yet: try again until it does.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kConnectWaitMs) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(1000);
            // The answer tells that the first has read the request.
            socket.waitForReadyRead(2000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}
