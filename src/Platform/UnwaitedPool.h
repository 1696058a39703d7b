#pragma once

#include <QThreadPool>

// Thread pools the program never waits for when it ends. For work that can block for good, such as
// a read on a stalled mount, a device or a pipe, or a call to a bus that does not answer: a quit
// must not wait for it, so whoever asked drops a result that comes late.
namespace UnwaitedPool {

// The pool called `name`, made on first use and never deleted. Any thread.
QThreadPool& named(const QString& name);

} // namespace UnwaitedPool
