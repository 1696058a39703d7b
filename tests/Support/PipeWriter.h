#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// Opens a named pipe for writing whenever someone opens it for reading, and closes it at once, so
// that code which wrongly waits on the pipe sees an empty file and the test goes on to fail on what
// it checks instead of hanging.
class PipeWriter {
public:
    explicit PipeWriter(const QString& path) : path(QFile::encodeName(path)) {
        thread = std::thread([this] {
            while (!done) {
                // Without a reader this fails at once and nothing waits.
                const int fd = ::open(this->path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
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
    std::atomic<bool> done{false};
    std::thread thread;
};
