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
};

std::vector<Entry>& entries();

struct Registrar {
    Registrar(const char* name, Factory make) { entries().push_back({name, std::move(make)}); }
};

} // namespace TestRegistry

#define QUILLFEN_TEST(Class)                                                                                           \
    static TestRegistry::Registrar registrar_##Class(#Class, [] { return std::make_unique<Class>(); });
