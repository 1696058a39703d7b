// The entry point of the text-recognition module the program loads on first use.
#include "Platform/X11/TesseractTextRecognitionEngine.h"

#include <QtGlobal>

// Null for a program of another version: the engine's interface may differ.
extern "C" Q_DECL_EXPORT TextRecognitionEngine* quillfenCreateTextRecognitionEngine(const char* version) {
    if (qstrcmp(version, QUILLFEN_VERSION) != 0) {
        return nullptr;
    }
    return new TesseractTextRecognitionEngine();
}
