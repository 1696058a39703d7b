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
};

std::vector<Entry>& entries();

struct Registrar {
    Registrar(const char* name, Factory make, bool needsKeyring = false) {
        entries().push_back({name, std::move(make), needsKeyring});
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
