#include "Util/FileAccessLease.h"

#include <utility>

FileAccessLease::FileAccessLease(QList<QUrl> urls, std::function<void()> stop)
    : m_urls(std::move(urls)), stop(std::move(stop)) {}

FileAccessLease::~FileAccessLease() {
    end();
}

void FileAccessLease::end() {
    std::function<void()> taken;
    {
        const std::lock_guard guard(lock);
        taken = std::exchange(stop, nullptr);
    }
    // Called outside the lock so a stop that ends another lease cannot deadlock.
    if (taken) {
        taken();
    }
}
