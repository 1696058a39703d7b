#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// Opens a named pipe for writing whenever someone opens it for reading, writes `contents` (nothing by default)
// and closes it at once, so that code which wrongly waits on the pipe reads them and the test goes on to fail on
// what it checks instead of hanging.
class PipeWriter {
public:
    explicit PipeWriter(const QString& path, QByteArray contents = {})
        : path(QFile::encodeName(path)), contents(std::move(contents)) {
        thread = std::thread([this] {
            // A reader gone before the write makes it fail, which must not end the test.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            while (!done) {
                // Without a reader this fails at once and nothing waits.
                const int fd = ::open(this->path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    if (!this->contents.isEmpty()) {
                        [[maybe_unused]] const ssize_t written =
                            ::write(fd, this->contents.constData(), size_t(this->contents.size()));
                    }
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~PipeWriter() {
        done = true;
        thread.join();
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    QByteArray path;
    QByteArray contents;
    std::atomic<bool> done{false};
    std::thread thread;
};
