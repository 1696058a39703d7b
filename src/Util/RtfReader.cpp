#include "RtfReader.h"

#include "RtfParser.h"

std::optional<AttributedText> RtfReader::read(QByteArrayView rtf) {
    return RtfParser(rtf).parse();
}
