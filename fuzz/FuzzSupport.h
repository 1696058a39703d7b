#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The fuzz input as a byte array that shares the fuzzer's buffer.
inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Aborts, so that libFuzzer records the input, when a property of a decoder does not hold.
void fuzzCheck(bool condition, const char* what);

// A headless QGuiApplication for targets that need fonts or text layout.
void fuzzMakeGuiApplication();

// Writes the bytes to the named file in a folder of this process's own and returns its path, for decoders that are
// reached only through a file.
QString fuzzFile(const char* name, const QByteArray& bytes);
