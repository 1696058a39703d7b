/*
 * Gives each document a fresh parser, so no state carries over.
 */
#include "Util/RtfReader.h"

#include "Util/RtfParser.h"

std::optional<AttributedText> RtfReader::read(QByteArrayView rtf) {
    return RtfParser(rtf).parse();
}
