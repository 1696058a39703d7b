// The file named by QUILLFEN_INFO_OVERRIDE, laid over the information dictionary: taken whole or not at all.
#include "FuzzSupport.h"
#include "Platform/X11/ResourceInfoDictionary.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A refused override is logged; a line per input would drown the fuzzer's own.
    static const auto quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    static const QString base =
        fuzzFile("Info.json", R"({"CFBundleName": "Quillfen", "CFBundleVersion": "1", "UpdateFeedURL": 7})");
    const QByteArray bytes = fuzzBytes(data, size);
    const ResourceInfoDictionary info(base, fuzzFile("override.json", bytes));
    const QVariantMap entries = info.dictionary();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fuzzCheck(entries.size() == 3 && entries.value(QStringLiteral("CFBundleName")) == QStringLiteral("Quillfen"),
                  "a bad override changes nothing");
        return 0;
    }
    const QVariantMap overlay = document.object().toVariantMap();
    for (auto it = overlay.constBegin(); it != overlay.constEnd(); ++it) {
        fuzzCheck(entries.value(it.key()) == it.value(), "every entry of an override is taken");
    }
    fuzzCheck(entries.contains(QStringLiteral("CFBundleVersion")), "an override keeps the entries it leaves alone");
    return 0;
}
