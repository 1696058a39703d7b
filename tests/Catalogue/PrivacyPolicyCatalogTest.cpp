/*
 * Checks the bundled privacy policy and the rules that PrivacyPolicyCatalog::fromJson applies to
 * it. Each row loads the shipped JSON, applies one Change to the parsed copy and parses the result
 * again, so that a refusal can be traced to that change. The paragraph and navigation helpers
 * build on inDocument, which reaches into one locale. The last test switches the shared
 * Localization language and puts it back.
 */
#include "Catalogue/PrivacyPolicyCatalog.h"
#include "Language/Localization.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

namespace {

using Change = std::function<void(QJsonObject&)>;

QJsonObject resource() {
    QFile file(QStringLiteral(":/resources/PrivacyPolicy.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Changes one document of the resource (German unless named).
Change inDocument(std::function<void(QJsonObject&)> change, const QString& code = QStringLiteral("de")) {
    return [change, code](QJsonObject& root) {
        QJsonObject locales = root.value(QStringLiteral("locales")).toObject();
        QJsonObject document = locales.value(code).toObject();
        change(document);
        // toObject returns a copy, so the changed document has to go back into locales, and
        // locales back into the root. Without both inserts the row would test the unchanged
        // resource.
        locales.insert(code, document);
        root.insert(QStringLiteral("locales"), locales);
    };
}

// Swaps all paragraphs of the first section for this one text. The accepted rows that use it show
// that a single paragraph is fine there, so the refused ones fail because of their wording.
Change inFirstParagraph(const QString& text) {
    return inDocument([text](QJsonObject& d) {
        QJsonArray sections = d.value(QStringLiteral("sections")).toArray();
        QJsonObject first = sections.at(0).toObject();
        first.insert(QStringLiteral("paragraphs"), QJsonArray{text});
        sections.replace(0, first);
        d.insert(QStringLiteral("sections"), sections);
    });
}

Change inNavigation(std::function<void(QJsonObject&)> change) {
    return inDocument([change](QJsonObject& d) {
        QJsonObject navigation = d.value(QStringLiteral("navigation")).toObject();
        change(navigation);
        d.insert(QStringLiteral("navigation"), navigation);
    });
}

} // namespace

// Lets a test data column hold a Change and QFETCH read it back.
Q_DECLARE_METATYPE(Change)

class PrivacyPolicyCatalogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theShippedPolicyPassesInEveryLanguage() {
        const auto& catalog = PrivacyPolicyCatalog::bundled();
        QVERIFY(catalog);
        QCOMPARE(catalog->locales.size(), 9);
        for (AppLanguage language : AppLanguages::allCases()) {
            // System is skipped because it stands for whichever language is resolved, as the last
            // test shows.
            if (language != AppLanguage::System) {
                QVERIFY(catalog->document(language));
            }
        }
    }

    void checks_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("accepted");
        const auto root = [](const char* key, const QJsonValue& value) {
            return Change([key, value](QJsonObject& r) { r.insert(QLatin1StringView(key), value); });
        };
        // The control row: if the shipped resource itself were refused, the refusals below would
        // prove nothing.
        QTest::newRow("unchanged") << Change([](QJsonObject&) {}) << true;
        QTest::newRow("tenth language") << Change([](QJsonObject& r) {
            QJsonObject locales = r.value(QStringLiteral("locales")).toObject();
            // Italian gets a copy of the English document, which is valid in itself, so the
            // additional language is the only possible cause of the refusal.
            locales.insert(QStringLiteral("it"), locales.value(QStringLiteral("en")));
            r.insert(QStringLiteral("locales"), locales);
        }) << false;
        QTest::newRow("no korean") << Change([](QJsonObject& r) {
            QJsonObject locales = r.value(QStringLiteral("locales")).toObject();
            locales.remove(QStringLiteral("ko"));
            r.insert(QStringLiteral("locales"), locales);
        }) << false;
        // Sets policyVersion and the sourceVersion of each locale together. Changing only one
        // would make the row fail for the mismatch tested further down and say nothing about the
        // date.
        const auto dated = [](const QString& date) {
            return Change([date](QJsonObject& r) {
                r.insert(QStringLiteral("policyVersion"), date);
                QJsonObject locales = r.value(QStringLiteral("locales")).toObject();
                for (const QString& code : locales.keys()) {
                    QJsonObject d = locales.value(code).toObject();
                    d.insert(QStringLiteral("sourceVersion"), date);
                    locales.insert(code, d);
                }
                r.insert(QStringLiteral("locales"), locales);
            });
        };
        // A date needs leading zeros and must exist in the calendar: 2025 is no leap year, so 29
        // February is refused there but accepted in 2024.
        QTest::newRow("2025-1-5") << dated(QStringLiteral("2025-1-5")) << false;
        QTest::newRow("2025-02-30") << dated(QStringLiteral("2025-02-30")) << false;
        QTest::newRow("2025-02-29") << dated(QStringLiteral("2025-02-29")) << false;
        QTest::newRow("2024-02-29") << dated(QStringLiteral("2024-02-29")) << true;
        QTest::newRow("one source version differs") << inDocument([](QJsonObject& d) {
            d.insert(QStringLiteral("sourceVersion"), QStringLiteral("2020-01-01"));
        }) << false;
        QTest::newRow("unknown source locale") << root("sourceLocale", QStringLiteral("it")) << false;
        // Only the German document gains a paragraph, so its third section no longer has the shape
        // it has in the other languages.
        QTest::newRow("extra paragraph") << inDocument([](QJsonObject& d) {
            QJsonArray sections = d.value(QStringLiteral("sections")).toArray();
            QJsonObject s = sections.at(2).toObject();
            QJsonArray p = s.value(QStringLiteral("paragraphs")).toArray();
            p.append(QStringLiteral("More."));
            s.insert(QStringLiteral("paragraphs"), p);
            sections.replace(2, s);
            d.insert(QStringLiteral("sections"), sections);
        }) << false;
        // No section is lost here; the first one merely moves to the end. The order counts, not
        // just the set of sections.
        QTest::newRow("sections reordered") << inDocument([](QJsonObject& d) {
            QJsonArray sections = d.value(QStringLiteral("sections")).toArray();
            const QJsonValue first = sections.takeAt(0);
            sections.append(first);
            d.insert(QStringLiteral("sections"), sections);
        }) << false;
        QTest::newRow("ninth navigation key")
            << inNavigation([](QJsonObject& n) { n.insert(QStringLiteral("extra"), QStringLiteral("x")); }) << false;
        QTest::newRow("no footer") << inNavigation([](QJsonObject& n) { n.remove(QStringLiteral("footer")); }) << false;
        // A label made only of spaces is present and not empty, yet it is refused like a missing
        // one.
        QTest::newRow("blank label") << inNavigation([](QJsonObject& n) {
            n.insert(QStringLiteral("home"), QStringLiteral("   "));
        }) << false;
        // A less-than sign alone is allowed. These three rows read as markup, even with a space
        // after the sign, while the two accepted rows that follow have a digit there.
        QTest::newRow("closing tag") << inFirstParagraph(QStringLiteral("Text</p>")) << false;
        QTest::newRow("tag after a space") << inFirstParagraph(QStringLiteral("Text < b>")) << false;
        QTest::newRow("comment") << inFirstParagraph(QStringLiteral("Text <!-- x -->")) << false;
        QTest::newRow("x<3") << inFirstParagraph(QStringLiteral("We x<3 you")) << true;
        QTest::newRow("1 < 2") << inFirstParagraph(QStringLiteral("Since 1 < 2")) << true;
        // The last part of the domain is a single letter, which is too short.
        QTest::newRow("short domain") << root("supportEmail", QStringLiteral("help@example.c")) << false;
    }
    void checks() {
        QFETCH(Change, change);
        QFETCH(bool, accepted);
        QJsonObject json = resource();
        change(json);
        // The changed object goes back to bytes, so the row runs the full path of fromJson,
        // parsing included.
        QCOMPARE(PrivacyPolicyCatalog::fromJson(QJsonDocument(json).toJson()).has_value(), accepted);
    }

    void followsTheResolvedLanguage() {
        Localization& localization = Localization::shared();
        // The language is shared by the whole process, so it is kept here for the restore at the
        // end.
        const AppLanguage previous = localization.language();
        localization.setLanguage(AppLanguage::German);
        const auto& catalog = PrivacyPolicyCatalog::bundled();
        QCOMPARE(catalog->document(AppLanguage::System), catalog->locales.value(QStringLiteral("de")));
        const QUrl root(QStringLiteral("https://site.example/"));
        QCOMPARE(PrivacyPolicyCatalog::onlineURL(AppLanguage::System, root),
                 QUrl(QStringLiteral("https://site.example/privacy/de.html")));
        // Chinese is served from the page at the root, while the other two languages asked for
        // here get a page under privacy/ named after their code.
        QCOMPARE(PrivacyPolicyCatalog::onlineURL(AppLanguage::Chinese, root),
                 QUrl(QStringLiteral("https://site.example/privacy.html")));
        QCOMPARE(PrivacyPolicyCatalog::onlineURL(AppLanguage::BrazilianPortuguese, root),
                 QUrl(QStringLiteral("https://site.example/privacy/pt-BR.html")));
        localization.setLanguage(previous);
    }
};

QUILLFEN_TEST(PrivacyPolicyCatalogTest)
#include "PrivacyPolicyCatalogTest.moc"
