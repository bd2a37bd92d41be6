#pragma once

#include <QCoro/QCoroTask>
#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace scriva {

// One running copy of the program per user, so that two copies never type one
// dictated text twice.
//
// The first copy takes a lock file in the user's runtime folder and listens on
// a local socket beside it. A later copy finds the lock taken, asks the first
// over the socket to bring its window forward and then ends. The lock is what
// decides who runs: the system drops it with its holder, however the holder
// died (crash, kill -9), and QLockFile also records the holder's process id, so
// that a file left behind by a dead copy is removed by the next start. Two
// copies started at the same moment cannot both win, which a socket alone
// (connect, fail, remove, listen) would allow. A socket left behind by a dead
// copy is removed by the next holder of the lock before it listens.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,   // this copy runs; later copies reach it through activationRequested()
        Second,  // another copy runs and was asked to come forward: end this one
        SecondUnanswered,  // another copy holds the lock but did not answer: end this one, and say why
    };

    // folder holds the lock file and (on Unix) the socket; name tells them apart.
    SingleInstance(QString folder, QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder (XDG_RUNTIME_DIR on Linux, the temporary folder
    // on Windows) and the program's name in it.
    static QString defaultFolder();
    static QString defaultName() { return QStringLiteral("scriva"); }

    // Takes the lock or reaches the copy that holds it. When the folder cannot
    // hold a lock this copy runs as if it were the only one (a broken runtime
    // folder must not keep the program from starting).
    QCoro::Task<Role> claim(std::chrono::milliseconds answerTimeout = std::chrono::seconds(5));

    QString serverName() const;

signals:
    // A later copy asked for the window to come forward.
    void activationRequested();

private:
    void listen();
    void answer(class QLocalSocket* socket);

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}  // namespace scriva
