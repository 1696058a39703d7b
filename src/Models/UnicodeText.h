#pragma once

#include <QString>
#include <QStringView>
#include <optional>

struct UBreakIterator;

// Text rules shared by the value records: canonical equivalence and user-perceived characters.
namespace UnicodeText {

// True when the two texts are canonically equivalent (equal after NFC).
bool equal(QStringView a, QStringView b);
inline bool equal(const QString& a, const QString& b) {
    return equal(QStringView(a), QStringView(b));
}
// Both absent, or both present and canonically equivalent.
bool equal(const std::optional<QString>& a, const std::optional<QString>& b);
// The same for canonically equivalent texts.
size_t canonicalHash(QStringView text, size_t seed = 0);

// Whether `word` occurs in `text` by the locale's collation at primary strength: letter case,
// accents and width do not count. `locale` is an ICU locale name ("de", "zh_CN"); empty is the root.
bool localizedContains(QStringView text, QStringView word, const QString& locale);

// Where the first `count` user-perceived characters of the text end; the text's size when it has no more. Reads
// no further than that, however long the text.
qsizetype graphemesEnd(QStringView text, qsizetype count);

// Extended grapheme clusters, cut by ICU: Qt 6.4's finder splits some regional-indicator pairs.
class Graphemes {
public:
    explicit Graphemes(QStringView text);
    ~Graphemes();
    Graphemes(const Graphemes&) = delete;
    Graphemes& operator=(const Graphemes&) = delete;

    // The next cluster, or an empty view at the end of the text.
    QStringView next();

private:
    QStringView text;
    UBreakIterator* iterator = nullptr;
    qsizetype position = 0;
};

} // namespace UnicodeText
