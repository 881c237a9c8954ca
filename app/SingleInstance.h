#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

// One running program per user: the first start holds an exclusive lock on a lock file and
// listens on a local socket; a second start finds the lock taken, asks the first through the
// socket to come to the front and ends. Only the first's answer counts: a first that is stopped
// or hung still holds the lock and its socket still takes connections, and a start that ended
// silently on it would leave the user with no program at all. The lock is an advisory file lock
// (flock), which the kernel drops with the process however it ends, so a crash leaves no stale
// lock; a socket file left by a crashed first start is removed by the next one that holds the lock.
//
// The lock file and the socket belong to the user's settings folder (their names derive from
// it), so runs with another settings folder (tests) do not meet.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second, Unanswered, Failed };

    // Time a second start tries to reach the first (which may be starting up itself).
    static constexpr int kConnectWaitMs = 5000;
    // Time the first has to answer once reached.
    static constexpr int kAnswerWaitMs = 3000;

    // folder: where the lock file lives (the settings folder of the maker). The waits are for
    // tests, which need not wait as long for a first that never answers.
    explicit CSingleInstance(std::filesystem::path folder, int connectWaitMs = kConnectWaitMs,
                             int answerWaitMs = kAnswerWaitMs);
    ~CSingleInstance() override;

    // First: this process holds the lock and listens; onRaise runs (user-interface thread) each
    // time a later start asks. Second: another process holds it and was asked to come to the
    // front. Unanswered: another process holds the lock but did not answer (stopped, hung):
    // whether to start beside it is the user's to decide (AskStartAnyway). Failed: neither the
    // lock nor the other process could be had (the caller goes on as the only instance it can
    // tell of).
    Role Claim(std::function<void()> onRaise);

    // For Unanswered: says so on stderr and asks the user whether to start anyway; true for
    // "Yes". "No" is the default: two programs on the same settings, recovery files and log
    // overwrite each other's files, and a frozen first may come back to life at any time.
    static bool AskStartAnyway();

    const std::filesystem::path& LockFile() const { return m_lockFile; }
    const QString& ServerName() const { return m_serverName; }

private:
    bool Listen();
    enum class Answer { Answered, Silent, NotReached };
    Answer AskFirst();

    std::filesystem::path m_lockFile;
    QString m_serverName;
    int m_connectWaitMs;
    int m_answerWaitMs;
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onRaise;
};
