#include "Util/HtmlStyleCost.h"

#include <algorithm>
#include <limits>

namespace HtmlStyleCost {

namespace {

// What the importer spends on each, in steps: measured on Qt 6.4 by bench/HtmlImportBench.cpp, rounded up.
// Every visit of an ancestor goes over every sheet.
constexpr double perSheetVisit = 1.25;
// A rule that matches is copied into an ordered map, and its declarations into the element's; each declaration's
// value is read the first time it is applied.
constexpr double perMatch = 12;
constexpr double perDeclaration = 0.25;
constexpr double perDeclarationRead = 50;
constexpr double perNameCharacter = 1.0 / 32;
// Comparing two strings of different lengths, and one character of two.
constexpr double perComparison = 0.05;
constexpr double perCharacter = 0.005;
// Stepping back to an earlier sibling first looks the element up in its parent's list of children.
constexpr double perChildSearched = 0.01;
constexpr double perParsedCharacter = 2;
// Each escape in a sheet moves the rest of its text.
constexpr double perEscapedCharacter = 1.0 / 2048;

double parseSteps(qint64 length, qint64 escapes) {
    return perParsedCharacter * double(length) + perEscapedCharacter * double(escapes) * double(length);
}

} // namespace

Step Step::of(qsizetype nameLength, qsizetype attributeCount, qsizetype attributeCharacters) {
    return {1 + perNameCharacter * double(nameLength), perComparison * double(1 + 2 * attributeCount),
            perCharacter * double(attributeCharacters)};
}

Step Step::selector(qint64 parts, qint64 nameCharacters, qint64 valueCharacters, qint64 soughtCharacters) {
    return {1 + perCharacter * double(valueCharacters),
            double(parts) + perCharacter / perComparison * double(nameCharacters), double(parts + soughtCharacters)};
}

Step Step::siblingSearch(qint64 earlierSiblings) {
    return {perChildSearched * double(earlierSiblings) * double(earlierSiblings + 1) / 2, 0, 0};
}

Work::Selectors& Work::Selectors::operator+=(const Selectors& other) {
    tried += other.tried;
    climbing += other.climbing;
    stepping += other.stepping;
    matches += other.matches;
    declarations += other.declarations;
    return *this;
}

Work::Selectors Work::Selectors::operator*(double times) const {
    return {tried * times, climbing * times, stepping * times, matches * times, declarations * times};
}

double Work::Selectors::on(const Elements& elements) const {
    return tried * elements.self + climbing * elements.above + stepping * elements.siblings +
           (perMatch * matches + perDeclaration * declarations) * elements.elements;
}

void Work::styleTextBegins() {
    styleTextEnds();
    reading = true;
    parses = 0;
    length = 0;
    escapes = 0;
    inComment = false;
    quote = QChar();
    escaped = false;
    previous = QChar();
    blocks.clear();
    unusedMediaDepth = 0;
    resetSegment();
}

void Work::styleText(QStringView text) {
    for (const QChar c : text) {
        ++length;
        if (c == u'\\') {
            ++escapes;
        }
        character(c);
    }
}

void Work::sheetParsed() {
    ++parses;
    ++sheets;
    parsing += parseSteps(length, escapes);
}

void Work::styleTextEnds() {
    if (!reading) {
        return;
    }
    while (!blocks.empty()) {
        blockCloses();
    }
    const auto fold = [this](auto& pending, auto& filed) {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            Selectors folded = it->total * double(parses);
            folded += it->done * -1.0;
            filed[it.key()] += folded;
        }
        pending.clear();
    };
    fold(pendingTried, filedTried);
    fold(pendingMatching, filedMatching);
    reading = false;
}

void Work::styleAttribute(QStringView value) {
    parsing += parseSteps(value.size(), value.count(u'\\'));
}

void Work::element(const Element& element) {
    const double times = double(element.elements);
    const auto add = [&](Elements& sum) {
        sum.self += element.self * times;
        sum.above += element.above * times;
        sum.siblings += element.siblings * times;
        sum.elements += times;
    };
    add(all);
    for (const Key& key : element.keys) {
        add(elementsByKey[key]);
    }
}

void Work::finish() {
    if (reading) {
        sheetParsed();
        styleTextEnds();
    }
}

double Work::steps() const {
    double total = parsing + perSheetVisit * double(sheets + 1) * all.elements;
    for (auto it = filedTried.cbegin(); it != filedTried.cend(); ++it) {
        if (it.key().kind == Key::Kind::every) {
            total += it->on(all);
        } else if (const auto found = elementsByKey.constFind(it.key()); found != elementsByKey.cend()) {
            total += it->on(*found);
        }
    }
    for (auto it = filedMatching.cbegin(); it != filedMatching.cend(); ++it) {
        total += perDeclarationRead * it->declarations + matching(it.key(), *it);
    }
    return total;
}

// Each key of the filter bounds where the selectors may match: the one found on the fewest elements bounds it best.
double Work::matching(const Filter& filter, const Selectors& selectors) const {
    if (filter.keys.isEmpty()) {
        return selectors.on(all);
    }
    double least = std::numeric_limits<double>::infinity();
    for (const Key& key : filter.keys) {
        const auto found = elementsByKey.constFind(key);
        least = std::min(least, found == elementsByKey.cend() ? 0.0 : selectors.on(*found));
    }
    return least;
}

} // namespace HtmlStyleCost
