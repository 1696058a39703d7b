#pragma once

#include "Models/ClipItem.h"

#include <QList>
#include <QString>
#include <memory>

class ClipboardStore;
class Settings;

// The stores the benchmarks open: text clips of a few lines each, written once per size and run.
namespace BenchStore {

Settings& settings();
// Every tenth clip is rich text carrying RTF and HTML data.
QList<ClipItem> makeClips(int count);
QString dataFolder(int count);
std::unique_ptr<ClipboardStore> open(int count);

} // namespace BenchStore
