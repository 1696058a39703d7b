// The model library and the single model configuration of earlier versions, as Quillfen.conf holds them.
#include "AI/ModelLibrary.h"
#include "FuzzSupport.h"
#include "Platform/Offline/MemoryUserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same bytes under both keys: a library that does not decode gives the models of it that do; only one that
    // is not there at all comes from the older configuration.
    MemoryUserDefaults defaults;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    defaults.setValue(QString(ModelLibrary::defaultsKey), bytes);
    defaults.setValue(QString(ModelConfiguration::defaultsKey), bytes);
    const ModelLibrary library = ModelLibrary::load(defaults);
    const auto again = ModelLibrary::fromJson(library.toJson());
    fuzzCheck(again && *again == library, "a library read writes itself back");
    for (const SavedModel& model : library.models) {
        (void)model.configuration.stops();
        if (model.configuration.endpoint().ok() && !model.configuration.validateGeneration()) {
            (void)model.configuration.generationParameters();
        }
    }
    if (const auto active = library.activeModel()) {
        fuzzCheck(active->isEnabled, "the active model is enabled");
    }
    return 0;
}
