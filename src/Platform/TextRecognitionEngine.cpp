/*
 * Makes the module-backed engine the default, with a new instance per call.
 */
#include "Platform/TextRecognitionEngine.h"

#include "Platform/X11/ModuleTextRecognitionEngine.h"

std::shared_ptr<TextRecognitionEngine> TextRecognitionEngine::makeDefault() {
    return std::make_shared<ModuleTextRecognitionEngine>();
}
