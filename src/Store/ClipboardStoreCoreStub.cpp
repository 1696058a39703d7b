// Stand-in for the store core until it lands: just enough to build and test the Paste Bar members.
#include "ClipboardStore.h"

// Only fills members: paths are joined from dataDirectory and nothing is read from or created on
// disk. Where a parameter shares its member's name, the name inside the parentheses is the
// parameter, so that is what gets moved.
ClipboardStore::ClipboardStore(const QString& dataDirectory, std::shared_ptr<const ClipTextRecognizing> textRecognizer,
                               bool automaticallyRecognizesImages, FileAccessStore* fileAccessStore, Settings* settings,
                               Clock clock, QObject* parent)
    : QObject(parent), m_storeURL(dataDirectory + QStringLiteral("/store.json")),
      m_imagesDir(dataDirectory + QStringLiteral("/images")), m_baseDir(dataDirectory),
      textRecognizer(std::move(textRecognizer)), automaticallyRecognizesImages(automaticallyRecognizesImages),
      fileAccessStore(fileAccessStore), settings(settings), clock(std::move(clock)) {}

ClipboardStore::~ClipboardStore() = default;

// An equal list is dropped without a signal, so callers can set it unconditionally and listeners
// run only on a real change.
void ClipboardStore::setHistory(const QList<ClipItem>& history) {
    if (m_history == history) {
        return;
    }
    m_history = history;
    Q_EMIT historyChanged();
}

// Compares whole pinboards, as setHistory() does with clips.
void ClipboardStore::setPinboards(const QList<Pinboard>& pinboards) {
    if (m_pinboards == pinboards) {
        return;
    }
    m_pinboards = pinboards;
    Q_EMIT pinboardsChanged();
}

void ClipboardStore::trimHistory() {}

void ClipboardStore::scheduleSave() {}
