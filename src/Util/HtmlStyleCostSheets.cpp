/*
 * Feeds a style sheet through a state machine one character at a time and adds up what its
 * selectors and declarations cost. `character` sorts out comments, quotes, braces and semicolons
 * and hands selector text to `selectorCharacter`, which measures it compound by compound. Finished
 * selectors gather in `segmentTried` and `segmentMatching` until `blockOpens` files them in
 * `pendingTried` and `pendingMatching`. `blockCloses` then adds the block's declarations, once for
 * each selector filed. State lasts between calls, so characters must come in order.
 */
#include "Util/HtmlStyleCost.h"

// The reading of a style element's text as the importer's sheets: rules, their selectors and their declarations.
namespace HtmlStyleCost {

namespace {

// White space as style sheets have it.
bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

} // namespace

void Work::character(QChar c) {
    if (inComment) {
        if (c == u'/' && previous == u'*') {
            inComment = false;
            // A comment reads as white space between the parts of a selector.
            previous = QChar();
            if (!atRule) {
                selectorCharacter(u' ');
            }
            return;
        }
        previous = c;
        return;
    }
    if (!quote.isNull()) {
        // An escaped quote does not end the string, and braces or semicolons inside a string never
        // reach the block handling below.
        if (escaped) {
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == quote) {
            quote = QChar();
        }
        if (brackets > 0) {
            // Quoted text bypasses `selectorCharacter`, so it is counted here; the opening quote
            // was counted there, which makes `[a="bc"]` four value characters.
            ++selector.valueCharacters;
            selector.soughtCharacters += selector.searched ? 1 : 0;
        }
        previous = c;
        return;
    }
    if (c == u'*' && previous == u'/') {
        inComment = true;
        previous = QChar();
        return;
    }
    if (c == u'{') {
        blockOpens();
    } else if (c == u'}') {
        blockCloses();
    } else if (c == u';') {
        segmentEnds();
    } else {
        if (c == u'"' || c == u'\'') {
            quote = c;
        }
        if (!isSpace(c)) {
            // Only an at sign that is the segment's first character other than white space starts
            // an at-rule.
            if (segmentEmpty && c == u'@') {
                atRule = true;
            }
            segmentEmpty = false;
        }
        if (atRule) {
            atRuleText += c;
        } else {
            selectorCharacter(c);
        }
    }
    previous = c;
}

void Work::endCompound() {
    Selector& s = selector;
    const Step compound = Step::selector(s.parts, s.nameCharacters, s.valueCharacters, s.soughtCharacters);
    // Each field keeps its own maximum, so compounds of (2, 5, 3) and (4, 1, 3) give (4, 5, 3), a
    // bound on both.
    s.widest = {std::max(s.widest.base, compound.base), std::max(s.widest.lookups, compound.lookups),
                std::max(s.widest.characters, compound.characters)};
    s.parts = 0;
    s.nameCharacters = 0;
    s.valueCharacters = 0;
    s.soughtCharacters = 0;
}

// Closes the compound before clearing its names. After `div.a p` only `p` is left to choose keys
// by, while `widest` still covers both compounds.
void Work::startCompound() {
    endCompound();
    selector.name.clear();
    selector.id.clear();
    selector.className.clear();
    selector.attribute.clear();
    selector.anyElement = false;
    selector.escapes = false;
    selector.atCompoundStart = true;
    selector.part = Selector::Part::none;
}

void Work::selectorCharacter(QChar c) {
    Selector& s = selector;
    using Part = Selector::Part;
    if (c == u'\\') {
        s.escapes = true;
    }
    if (brackets > 0) {
        if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            --brackets;
            s.part = Part::none;
            s.inValue = false;
        } else if (s.inValue) {
            ++s.valueCharacters;
            s.soughtCharacters += s.searched ? 1 : 0;
        } else if (QStringView(u"=~|^$*").contains(c)) {
            // The operator; anything but one the scan knows leaves the name unread.
            s.part = Part::none;
            // In `[href*=ab]` the star marks the value as searched and the equals sign starts it,
            // so `ab` adds 2 to both character counts.
            s.searched = s.searched || c == u'*';
            s.inValue = c == u'=';
            s.escapes = s.escapes || c == u'|';
        } else if (isSpace(c)) {
            // White space before the attribute's name is skipped; after it, it ends the name.
            s.part = s.part == Part::attribute && s.attribute.isEmpty() ? Part::attribute : Part::none;
        } else {
            ++s.nameCharacters;
            if (s.part == Part::attribute) {
                s.attribute += c;
            }
        }
        return;
    }
    // Text in parentheses adds no cost, and a comma or combinator there, as in `:not(a, b)`, does
    // not split the selector.
    if (parentheses > 0) {
        if (c == u'(') {
            ++parentheses;
        } else if (c == u')') {
            --parentheses;
        }
        return;
    }
    if (c == u',') {
        endSelector();
        return;
    }
    if (isSpace(c)) {
        if (!s.empty) {
            // The space is only noted, since it is a descendant step just when another compound
            // follows, not before `>`, a comma or the brace.
            s.pendingSpace = true;
        }
        s.part = Part::none;
        return;
    }
    if (c == u'>' || c == u'+' || c == u'~') {
        s.climbs = true;
        // `+` and `~` go to earlier siblings, so they set `stepsBack` as well as `climbs`; `>`
        // sets `climbs` alone.
        s.stepsBack = s.stepsBack || c != u'>';
        s.pendingSpace = false;
        startCompound();
        return;
    }
    if (s.pendingSpace) {
        s.climbs = true;
        s.pendingSpace = false;
        startCompound();
    }
    s.empty = false;
    const bool compoundStart = s.atCompoundStart;
    s.atCompoundStart = false;
    switch (c.unicode()) {
    case u'[':
        ++brackets;
        ++s.parts;
        s.searched = false;
        s.inValue = false;
        // The first attribute named is the one looked for.
        s.part = s.attribute.isEmpty() ? Part::attribute : Part::none;
        return;
    case u'(':
        ++parentheses;
        return;
    case u'.':
        // A class is a word of the attribute "class", an id the value of "id".
        ++s.parts;
        // Adds the length of the attribute's name: `p.note#x` comes to 2 parts, 5 + 2 name
        // characters and 4 + 1 value characters.
        s.nameCharacters += 5;
        // The first class serves as a key; further ones are counted but not kept.
        s.part = s.className.isEmpty() ? Part::className : Part::value;
        return;
    case u'#':
        ++s.parts;
        s.nameCharacters += 2;
        s.part = s.id.isEmpty() ? Part::id : Part::value;
        return;
    case u':':
        s.part = Part::pseudo;
        return;
    default:
        break;
    }
    // What the scan does not read as part of a name leaves the element name unknown.
    if (c == u'*' || c == u'|' || c == u'\\' || c == u'"' || c == u'\'' || c == u'/' || c == u')' || c == u']') {
        s.anyElement = true;
        if (s.part == Part::name) {
            s.part = Part::none;
        }
        return;
    }
    // An element name can begin only with the compound's first character.
    if (compoundStart && s.part == Part::none && !s.anyElement) {
        s.part = Part::name;
    }
    switch (s.part) {
    case Part::name:
        s.name += c;
        break;
    case Part::className:
        ++s.valueCharacters;
        s.className += c;
        break;
    case Part::id:
        ++s.valueCharacters;
        s.id += c;
        break;
    case Part::value:
        ++s.valueCharacters;
        break;
    case Part::attribute:
    case Part::pseudo:
        break;
    case Part::none:
        s.anyElement = true;
        break;
    }
}

// Ends one selector of a comma-separated list and clears the state for the next. `DIV.Note` is
// tried under the name `div` and matched under `div` and the class `Note`, whose case is kept.
void Work::endSelector() {
    endCompound();
    const Selector& s = selector;
    if (!s.empty) {
        // Where the importer tries it: under its id, else its element name, else everywhere.
        Key tried;
        if (!s.escapes && !s.id.isEmpty()) {
            tried = {Key::Kind::id, s.id};
        } else if (!s.escapes && !s.anyElement && !s.name.isEmpty()) {
            tried = {Key::Kind::name, s.name.toLower()};
        }
        // Where it may match: on elements that have all of these.
        Filter matched;
        if (!s.escapes) {
            if (!s.anyElement && !s.name.isEmpty()) {
                matched.keys.append({Key::Kind::name, s.name.toLower()});
            }
            if (!s.id.isEmpty()) {
                matched.keys.append({Key::Kind::id, s.id});
            }
            if (!s.className.isEmpty()) {
                matched.keys.append({Key::Kind::className, s.className});
            }
            if (!s.attribute.isEmpty()) {
                matched.keys.append({Key::Kind::attribute, s.attribute.toLower()});
            }
        }
        // Selectors of one list that share a key add up, so `p, p` counts twice.
        segmentTried[tried] += s.widest;
        Selectors& matching = segmentMatching[matched];
        if (s.climbs) {
            matching.climbing += s.widest;
        }
        if (s.stepsBack) {
            matching.stepping += s.widest;
        }
        matching.matches += 1;
    }
    selector = Selector{};
    brackets = 0;
    parentheses = 0;
}

// Adds the selectors once to `total` and, scaled by the parse count at this moment, to `done`:
// with `parses` at 3, three times over.
template <typename Where>
void Work::file(QHash<Where, Deferred>& pending, const Where& where, const Selectors& selectors, qint64 parses) {
    Deferred& sum = pending[where];
    sum.total += selectors;
    sum.done += selectors * double(parses);
}

void Work::blockOpens() {
    if (atRule || segmentEmpty) {
        // `@media print` makes a block unused, `@media print, screen` does not, and a block inside
        // an unused one is unused too.
        const bool unused = unusedMediaDepth > 0 || (atRuleText.startsWith(u"@media", Qt::CaseInsensitive) &&
                                                     !atRuleText.contains(u"screen", Qt::CaseInsensitive));
        blocks.push_back({std::nullopt, unused});
        unusedMediaDepth += unused ? 1 : 0;
        resetSegment();
        return;
    }
    // The last selector of the list has no comma after it, so it is ended here, before the
    // segment's sums are read.
    endSelector();
    OpenRule rule;
    // Rules in another block (a media rule's, or a misplaced one) are tried on every element.
    const bool nested = !blocks.empty();
    // In unused media nothing is filed and `filters` stays empty, so the declarations add nothing
    // at the close either.
    if (unusedMediaDepth == 0) {
        for (auto it = segmentTried.cbegin(); it != segmentTried.cend(); ++it) {
            Selectors tried;
            tried.tried = it.value();
            file(pendingTried, nested ? Key{} : it.key(), tried, parses);
        }
        for (auto it = segmentMatching.cbegin(); it != segmentMatching.cend(); ++it) {
            file(pendingMatching, it.key(), it.value(), parses);
            rule.filters[it.key()] += qint64(it->matches);
        }
    }
    // The flag records whether this block raised `unusedMediaDepth`, so that `blockCloses` lowers
    // it by the same amount.
    blocks.push_back({std::move(rule), unusedMediaDepth > 0});
    unusedMediaDepth += unusedMediaDepth > 0 ? 1 : 0;
    resetSegment();
}

void Work::segmentEnds() {
    // Empty segments, as between two semicolons, and text directly inside an at-rule's block are
    // not declarations.
    if (!segmentEmpty && !blocks.empty() && blocks.back().rule) {
        blocks.back().rule->declarations += 1;
        blocks.back().rule->declarationsDone += double(parses);
    }
    resetSegment();
}

void Work::blockCloses() {
    // Counts a last declaration without a semicolon, which must happen while its block is still on
    // the stack.
    segmentEnds();
    if (!blocks.empty()) {
        const Block& block = blocks.back();
        if (const std::optional<OpenRule>& rule = block.rule) {
            for (auto it = rule->filters.cbegin(); it != rule->filters.cend(); ++it) {
                Deferred& sum = pendingMatching[it.key()];
                // `p, p {a:b; c:d}` has 2 matches under one filter and 2 declarations, so it adds
                // 4.
                sum.total.declarations += double(it.value()) * rule->declarations;
                sum.done.declarations += double(it.value()) * rule->declarationsDone;
            }
        }
        unusedMediaDepth -= block.unusedMedia ? 1 : 0;
        blocks.pop_back();
    }
    resetSegment();
}

void Work::resetSegment() {
    segmentEmpty = true;
    atRule = false;
    atRuleText.clear();
    selector = Selector{};
    segmentTried.clear();
    segmentMatching.clear();
    brackets = 0;
    parentheses = 0;
}

} // namespace HtmlStyleCost
