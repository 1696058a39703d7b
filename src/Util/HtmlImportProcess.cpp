#include "Util/HtmlImportProcess.h"

#include "Util/HtmlImportWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = HtmlImportProcess::Clock;

constexpr int helpers = 2;
// A helper idle this long is ended: it holds memory of its own.
constexpr auto idleLimit = std::chrono::seconds(30);
// A helper ends itself this long after its import's deadline, should nothing have ended it.
constexpr auto selfLimitMargin = std::chrono::seconds(1);
// An answer larger than this is not read: no text imported from the request is that large, and reading it would cost
// what the helper spent making it.
constexpr qint64 answerBytesPerCharacter = 32;
constexpr qint64 answerAllowance = qint64(1) << 20;

using HtmlImportWire::AnswerHeader;
using HtmlImportWire::moveAll;
using HtmlImportWire::RequestHeader;

class Imports;

// One helper process and the socket to it. Ending one kills and reaps it at once, so that no helper outlives its
// import and none is left unreaped.
class Helper {
public:
    explicit Helper(Imports& imports) : imports(imports) {}
    ~Helper() { stop(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool isRunning() const { return pid > 0; }
    // Which choice of program it runs (Imports::setProgram).
    int programChoice = 0;
    // Empty when the helper started, else why it did not.
    QString start(const QString& program);
    // Sends `request` and reads the answer by `deadline`; ends the helper when either fails or runs late.
    std::optional<QByteArray> exchange(const QByteArray& request, Clock::time_point deadline, qint64 answerLimit);
    void stop();

private:
    bool wait(short events, Clock::time_point deadline) const;
    bool send(const char* data, qint64 size, Clock::time_point deadline) const;
    bool receive(char* data, qint64 size, Clock::time_point deadline) const;
    // Moves `size` bytes with `move` on the non-blocking socket, waiting for it by `deadline`.
    template <typename Move>
    bool transfer(short events, char* data, qint64 size, Clock::time_point deadline, Move move) const;

    Imports& imports;
    pid_t pid = -1;
    int socket = -1;
};

struct Job {
    std::function<std::optional<QString>()> prepare;
    Clock::time_point deadline;
    std::function<void(std::optional<AttributedText>)> done;
};

// The queue of imports and the threads that hand them to the helpers, one helper each.
class Imports {
public:
    // Never destroyed: its threads may still wait when the program ends.
    static Imports& shared() {
        static Imports* const imports = new Imports;
        return *imports;
    }

    void submit(Job job) {
        const std::lock_guard lock(mutex);
        // The threads live as long as the program: a helper dies with the thread that started it (Helper::start).
        if (!lanesStarted) {
            lanesStarted = true;
            for (int i = 0; i < helpers; ++i) {
                std::thread([this] { lane(); }).detach();
            }
        }
        ++unfinished;
        queue.push_back(std::move(job));
        wake.notify_one();
    }

    int running() {
        const std::lock_guard lock(mutex);
        return unfinished;
    }

    void setProgram(const QString& path) {
        const std::lock_guard lock(mutex);
        chosenProgram = path;
        ++programs;
    }

    int programChosen() {
        const std::lock_guard lock(mutex);
        return programs;
    }

    QString program() {
        {
            const std::lock_guard lock(mutex);
            if (!chosenProgram.isEmpty()) {
                return chosenProgram;
            }
        }
        const QString fileName = QStringLiteral(QUILLFEN_HTML_IMPORT_HELPER);
        const QDir programDir(QCoreApplication::applicationDirPath());
        const QString beside = programDir.filePath(fileName);
        if (QFileInfo::exists(beside)) {
            return beside;
        }
        return QDir::cleanPath(
            programDir.filePath(QStringLiteral(QUILLFEN_MODULE_DIR_FROM_PROGRAM) + QLatin1Char('/') + fileName));
    }

    void helperStarted(pid_t pid) {
        const std::lock_guard lock(mutex);
        pids.append(pid);
    }

    void helperEnding(pid_t pid) {
        const std::lock_guard lock(mutex);
        pids.removeOne(pid);
    }

    QList<qint64> helperProcesses() {
        const std::lock_guard lock(mutex);
        QList<qint64> listed;
        for (const pid_t pid : std::as_const(pids)) {
            listed.append(pid);
        }
        return listed;
    }

private:
    void lane() {
        Helper helper(*this);
        std::unique_lock lock(mutex);
        for (;;) {
            if (!wake.wait_for(lock, idleLimit, [this] { return !queue.empty(); })) {
                lock.unlock();
                helper.stop();
                lock.lock();
                continue;
            }
            Job job = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::optional<AttributedText> text = run(job, helper);
            lock.lock();
            // Counted down before the caller can see the result, so a call right after never finds it running.
            --unfinished;
            lock.unlock();
            job.done(std::move(text));
            lock.lock();
        }
    }

    std::optional<AttributedText> run(Job& job, Helper& helper) {
        if (Clock::now() >= job.deadline) {
            return std::nullopt;
        }
        const std::optional<QString> source = job.prepare();
        if (!source || Clock::now() >= job.deadline) {
            return std::nullopt;
        }
        // A helper of a program chosen before is ended.
        const int chosen = programChosen();
        if (helper.isRunning() && helper.programChoice != chosen) {
            helper.stop();
        }
        if (!helper.isRunning()) {
            helper.programChoice = chosen;
            const QString path = program();
            if (const QString problem = helper.start(path); !problem.isEmpty()) {
                std::call_once(warned, [&] {
                    qWarning("Quillfen: HTML is read as plain text: the import helper %s does not start: %s",
                             qUtf8Printable(path), qUtf8Printable(problem));
                });
                return std::nullopt;
            }
        }
        RequestHeader header;
        header.magic = HtmlImportWire::magic;
        header.protocol = HtmlImportWire::protocol;
        header.budgetMilliseconds =
            std::chrono::ceil<std::chrono::milliseconds>(job.deadline - Clock::now() + selfLimitMargin).count();
        header.bytes = source->size() * qint64(sizeof(QChar));
        QByteArray request(reinterpret_cast<const char*>(&header), sizeof header);
        request.append(reinterpret_cast<const char*>(source->constData()), header.bytes);
        const std::optional<QByteArray> answer =
            helper.exchange(request, job.deadline, answerBytesPerCharacter * source->size() + answerAllowance);
        if (!answer) {
            return std::nullopt;
        }
        std::optional<AttributedText> text = HtmlImportProcess::decode(*answer);
        if (!text) {
            helper.stop();
        }
        return text;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    int unfinished = 0;
    bool lanesStarted = false;
    QList<pid_t> pids;
    QString chosenProgram;
    int programs = 0;
    std::once_flag warned;
};

QString Helper::start(const QString& program) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing the helper or Qt in it might print reaches the terminal or the log: it could carry the clip's words.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], HtmlImportProcess::requestSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, HtmlImportProcess::requestSocket + 1);
    // The helper's own time limit must reach it, whatever this program blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    const QByteArray path = QFile::encodeName(program);
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char* arguments[] = {const_cast<char*>(path.constData()), const_cast<char*>("--parent"),
                         const_cast<char*>(parent.constData()), nullptr};
    // Without a display: the helper draws nothing, and a platform theme could load a toolkit of its own.
    QList<QByteArray> kept;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArrayView entry(*variable);
        if (!entry.startsWith("QT_QPA_PLATFORM=") && !entry.startsWith("QT_QPA_PLATFORMTHEME=")) {
            kept.append(QByteArray(*variable));
        }
    }
    kept.append(QByteArrayLiteral("QT_QPA_PLATFORM=offscreen"));
    QList<char*> environment;
    for (QByteArray& entry : kept) {
        environment.append(entry.data());
    }
    environment.append(nullptr);

    const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        pid = -1;
        return QString::fromLocal8Bit(std::strerror(failed));
    }
    socket = pair[0];
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    imports.helperStarted(pid);
    return {};
}

std::optional<QByteArray> Helper::exchange(const QByteArray& request, Clock::time_point deadline, qint64 answerLimit) {
    AnswerHeader header;
    if (!send(request.constData(), request.size(), deadline) ||
        !receive(reinterpret_cast<char*>(&header), sizeof header, deadline) || header.magic != HtmlImportWire::magic ||
        header.status != HtmlImportWire::answered || header.bytes < 0 || header.bytes > answerLimit) {
        stop();
        return std::nullopt;
    }
    QByteArray answer(header.bytes, Qt::Uninitialized);
    if (!receive(answer.data(), header.bytes, deadline)) {
        stop();
        return std::nullopt;
    }
    return answer;
}

void Helper::stop() {
    if (pid > 0) {
        imports.helperEnding(pid);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    if (socket >= 0) {
        ::close(socket);
        socket = -1;
    }
}

bool Helper::wait(short events, Clock::time_point deadline) const {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd watched{socket, events, 0};
        const int ready = ::poll(&watched, 1, int(std::min<qint64>(left, 60'000)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool Helper::send(const char* data, qint64 size, Clock::time_point deadline) const {
    return moveAll(
        const_cast<char*>(data), size, [&] { return wait(POLLOUT, deadline); },
        [this](const char* at, size_t left) { return ::send(socket, at, left, MSG_NOSIGNAL); });
}

bool Helper::receive(char* data, qint64 size, Clock::time_point deadline) const {
    return moveAll(
        data, size, [&] { return wait(POLLIN, deadline); },
        [this](char* at, size_t left) { return ::recv(socket, at, left, 0); });
}

} // namespace

void HtmlImportProcess::start(std::function<std::optional<QString>()> prepare, Clock::time_point deadline,
                              std::function<void(std::optional<AttributedText>)> done) {
    Imports::shared().submit({std::move(prepare), deadline, std::move(done)});
}

void HtmlImportProcess::setProgram(const QString& path) {
    Imports::shared().setProgram(path);
}

QString HtmlImportProcess::program() {
    return Imports::shared().program();
}

int HtmlImportProcess::running() {
    return Imports::shared().running();
}

QList<qint64> HtmlImportProcess::helpers() {
    return Imports::shared().helperProcesses();
}
