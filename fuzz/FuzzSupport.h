#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The fuzz input as a byte array that shares the fuzzer's buffer.
inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Aborts, so that libFuzzer records the input, when a property of a decoder does not hold.
void fuzzCheck(bool condition, const char* what);

// Guards a call that runs under a deadline of its own (an import with a time-out): the call is expected to finish
// well within it. One that reaches the deadline, whether it returns there (its work cut off and its result dropped)
// or never returns, aborts the target so that libFuzzer saves the input as a crash. Not nested.
class FuzzDeadline {
public:
    FuzzDeadline(std::chrono::milliseconds deadline, const char* what);
    ~FuzzDeadline();
    FuzzDeadline(const FuzzDeadline&) = delete;
    FuzzDeadline& operator=(const FuzzDeadline&) = delete;

private:
    std::chrono::steady_clock::time_point end;
    const char* what;
};

// A headless QGuiApplication for targets that need fonts or text layout.
void fuzzMakeGuiApplication();

// Writes the bytes to the named file in a folder of this process's own and returns its path, for decoders that are
// reached only through a file.
QString fuzzFile(const char* name, const QByteArray& bytes);
