/*
 * Keeps one import function for the process; until setImport() is called import() returns an empty
 * function, which callers must test before calling it.
 */
#include "Platform/RichTextPaste.h"

namespace {

RichTextPaste::Import& current() {
    static RichTextPaste::Import set;
    return set;
}

} // namespace

void RichTextPaste::setImport(Import import) {
    current() = std::move(import);
}

RichTextPaste::Import RichTextPaste::import() {
    return current();
}
