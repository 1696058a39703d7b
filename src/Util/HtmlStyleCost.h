#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What Qt's HTML import spends on style sheets, counted in one pass over the document.
//
// For every element it reads, the importer matches every sheet read so far against the element and then against
// each of its ancestors in turn, so an ancestor is matched once for every element below it. A selector is tried on
// the elements its last part can name (its id, else its element name, else every element). Where that part matches,
// one with combinators then steps up the ancestors (or back over the earlier siblings, each step of which searches
// the parent's list of children) until its parts are found or the root is reached; each step compares the element's
// name, and each attribute, class or id part of the selector with each attribute of the element. The declarations of
// every rule that matches are copied for each element below. A style element's text becomes a sheet at every end tag
// read while that text is the last thing read, so a style element followed by many unmatched end tags makes many
// sheets, each parsed from the start.
//
// The count is an upper bound of that work, conservative where the importer's reading is hard to follow: every sheet
// counts for every element, wherever it stands; a selector is taken to match wherever its last part's element name,
// id, first class and first attribute are all found; and one nested in another block is tried on every element.
namespace HtmlStyleCost {

// What stepping on an element costs a selector, the dot product of two of these. An element's: a step, more for a
// long name; a comparison with each of its attribute names and values; their characters, which a value match may read
// once for each part, or once for each character sought by a part that searches the value. A selector's: one step,
// more for the values its parts compare; the comparisons of its attribute, class and id parts, more for long names;
// its parts, and the characters its searching parts seek.
struct Step {
    double base = 0;
    double lookups = 0;
    double characters = 0;

    Step& operator+=(const Step& other) {
        base += other.base;
        lookups += other.lookups;
        characters += other.characters;
        return *this;
    }
    Step operator*(double times) const { return {base * times, lookups * times, characters * times}; }
    double operator*(const Step& other) const {
        return base * other.base + lookups * other.lookups + characters * other.characters;
    }
    // An element with a name of `nameLength` characters and `attributeCount` attributes, whose names and values
    // have `attributeCharacters` characters in all.
    static Step of(qsizetype nameLength, qsizetype attributeCount, qsizetype attributeCharacters);
    // A selector with `parts` attribute, class and id parts, whose names have `nameCharacters` characters, whose
    // values have `valueCharacters`, of which the parts that search a value (*=) have `soughtCharacters`.
    static Step selector(qint64 parts, qint64 nameCharacters, qint64 valueCharacters, qint64 soughtCharacters);
    // Finding an element with `earlierSiblings` before it in its parent's list, once for each of them.
    static Step siblingSearch(qint64 earlierSiblings);
};

// What an element or a selector's last part can be found by.
struct Key {
    enum class Kind { every, name, id, className, attribute } kind = Kind::every;
    QString text;
    bool operator==(const Key&) const = default;
};
inline size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.kind), key.text);
}

} // namespace HtmlStyleCost

Q_DECLARE_TYPEINFO(HtmlStyleCost::Key, Q_RELOCATABLE_TYPE);

namespace HtmlStyleCost {

// What an element must have for a selector to match it: each of these keys (every element when there are none).
struct Filter {
    QList<Key> keys;
    bool operator==(const Filter&) const = default;
};
inline size_t qHash(const Filter& filter, size_t seed = 0) {
    return qHashRange(filter.keys.cbegin(), filter.keys.cend(), seed);
}

// An element as it leaves the scan's model of the importer's tree: `elements` counts it and every element below it.
struct Element {
    // Its element name, id, classes and attribute names.
    QList<Key> keys;
    qint64 elements = 1;
    Step self;
    // Summed over the ancestors.
    Step above;
    // Summed over the element and its ancestors: the steps back over each one's earlier siblings.
    Step siblings;
};

class Work {
public:
    // The text of a style element, as the importer collects it: the characters between its tags, references
    // decoded. It ends at the next start tag, or at an end tag that closes an element.
    void styleTextBegins();
    void styleText(QStringView text);
    // An end tag read while the style text is the last thing read: the importer parses all of the text so far.
    void sheetParsed();
    void styleTextEnds();
    bool inStyleText() const { return reading; }

    // A style attribute: parsed once, for its own element.
    void styleAttribute(QStringView value);

    void element(const Element& element);

    // The end of the document. A style text still open counts as parsed once more: where the importer stops reading
    // is not followed that closely.
    void finish();

    // The work counted, in steps of about a tenth of a microsecond.
    double steps() const;

private:
    // Sums over elements, each weighted by the elements at and below it.
    struct Elements {
        Step self;
        Step above;
        Step siblings;
        double elements = 0;
    };
    // Sums over selectors: tried on an element, and, where they may match, climbing its ancestors, stepping back
    // over earlier siblings, and the matches with the declarations of their rules.
    struct Selectors {
        Step tried;
        Step climbing;
        Step stepping;
        double matches = 0;
        double declarations = 0;

        Selectors& operator+=(const Selectors& other);
        Selectors operator*(double times) const;
        double on(const Elements& elements) const;
    };
    // A sum that each sheet parsed later counts once more: `total` times the sheets parsed in all, less `done`, the
    // sheets parsed before each part was added.
    struct Deferred {
        Selectors total;
        Selectors done;
    };

    // The selector being read.
    struct Selector {
        // Each step compares one compound: the widest of them bounds it.
        Step widest;
        // The compound being read.
        qint64 parts = 0;
        qint64 nameCharacters = 0;
        qint64 valueCharacters = 0;
        qint64 soughtCharacters = 0;
        // Inside brackets: past the attribute's name, and whether its value is searched.
        bool inValue = false;
        bool searched = false;
        bool climbs = false;
        bool stepsBack = false;
        bool pendingSpace = false;
        bool empty = true;
        // The last compound: its element name, first id, class and attribute name; whether its element name is
        // unknown, and whether it has escapes, which the scan does not decode.
        QString name;
        QString id;
        QString className;
        QString attribute;
        bool anyElement = false;
        bool escapes = false;
        bool atCompoundStart = true;
        enum class Part { none, name, className, id, attribute, value, pseudo } part = Part::none;
    };
    // A rule whose block is open: its selectors by where they may match, and its declarations so far.
    struct OpenRule {
        QHash<Filter, qint64> filters;
        double declarations = 0;
        double declarationsDone = 0;
    };

    void character(QChar c);
    void selectorCharacter(QChar c);
    void startCompound();
    void endCompound();
    void resetSegment();
    void endSelector();
    void blockOpens();
    void blockCloses();
    void segmentEnds();
    template <typename Where>
    static void file(QHash<Where, Deferred>& pending, const Where& where, const Selectors& selectors, qint64 parses);
    double matching(const Filter& filter, const Selectors& selectors) const;

    bool reading = false;
    // Sheets parsed from the current style text, its length and the escapes in it.
    qint64 parses = 0;
    qint64 length = 0;
    qint64 escapes = 0;
    QHash<Key, Deferred> pendingTried;
    QHash<Filter, Deferred> pendingMatching;

    // Where the reading of the style text stands.
    bool inComment = false;
    QChar quote;
    bool escaped = false;
    QChar previous;
    int brackets = 0;
    int parentheses = 0;
    bool segmentEmpty = true;
    bool atRule = false;
    Selector selector;
    // The selectors of the segment read so far: their steps by where they are tried, and by where they may match.
    QHash<Key, Step> segmentTried;
    QHash<Filter, Selectors> segmentMatching;
    // The open blocks: a rule's, or an at-rule's.
    struct Block {
        std::optional<OpenRule> rule;
        // A media rule the importer never applies: it only reads those for the screen.
        bool unusedMedia = false;
    };
    std::vector<Block> blocks;
    // Blocks open inside an unused media rule, itself included.
    int unusedMediaDepth = 0;
    QString atRuleText;

    qint64 sheets = 0;
    double parsing = 0;
    QHash<Key, Selectors> filedTried;
    QHash<Filter, Selectors> filedMatching;
    QHash<Key, Elements> elementsByKey;
    Elements all;
};

} // namespace HtmlStyleCost
