#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Lets one executable per folder hold several QtTest classes.
namespace TestRegistry {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Entry {
    const char* name;
    Factory make;
    // Runs only with a keyring on the private bus (run-isolated.sh --keyring).
    bool needsKeyring = false;
    // Runs only when named on the command line (a test entry of its own).
    bool onlyByName = false;
};

std::vector<Entry>& entries();

struct Registrar {
    Registrar(const char* name, Factory make, bool needsKeyring = false, bool onlyByName = false) {
        entries().push_back({name, std::move(make), needsKeyring, onlyByName});
    }
};

} // namespace TestRegistry

#define QUILLFEN_TEST(Class)                                                                                           \
    static TestRegistry::Registrar registrar_##Class(#Class, [] { return std::make_unique<Class>(); });

// A class that needs the keyring is left out of runs without one. A QSKIP in initTestCase would not do: in Qt 6.4 it
// silently empties every class that runs after it in the same process.
#define QUILLFEN_KEYRING_TEST(Class)                                                                                   \
    static TestRegistry::Registrar registrar_##Class(                                                                  \
        #Class, [] { return std::make_unique<Class>(); }, true);

// A class that runs only in a test entry of its own, started with its name: one whose windows must start
// from a fresh program, not from what the classes before it in the same process left behind.
#define QUILLFEN_ALONE_TEST(Class)                                                                                     \
    static TestRegistry::Registrar registrar_##Class(                                                                  \
        #Class, [] { return std::make_unique<Class>(); }, false, true);
