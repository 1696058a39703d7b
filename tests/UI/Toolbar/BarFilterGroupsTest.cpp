/*
 * Checks the model behind the filter buttons: it offers options with ids and titles, turns a
 * chosen id into the store's search filter and derives titles, selected ids and active flags from
 * that filter. Most tests make a store through the harness, build the groups on it, choose ids and
 * then read both the store and the groups, so that the two cannot drift apart. The browser filter
 * takes another path: its choice is announced by a signal. Static helpers for widths and title
 * formats are tested without a store.
 */
#include "UI/Toolbar/BarFilterGroups.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A text clip attributed to an application. The bundle id becomes the id of a source option, the
// name its title.
ClipItem fromApp(const QString& text, double createdAt, const QString& bundleID, const QString& name) {
    ClipItem clip = textClip(text, createdAt);
    clip.sourceBundleID = bundleID;
    clip.sourceAppName = name;
    return clip;
}

// Keeps the order of the options, so a comparison also checks the order in which the menu lists
// them.
QStringList ids(const QList<BarFilterOption>& options) {
    QStringList list;
    for (const BarFilterOption& option : options)
        list << option.id;
    return list;
}

QStringList titles(const QList<BarFilterOption>& options) {
    QStringList list;
    for (const BarFilterOption& option : options)
        list << option.title;
    return list;
}

} // namespace

class BarFilterGroupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionLists() {
        // An empty id stands for no filter in the type and browser lists. The date list uses
        // anyTime for that instead.
        QCOMPARE(ids(BarFilterGroups::typeOptions()),
                 (QStringList{"", "text", "richText", "link", "image", "file", "color"}));
        QCOMPARE(titles(BarFilterGroups::typeOptions()),
                 (QStringList{"All Types", "Text", "Rich Text", "Link", "Image", "File", "Color"}));
        // No separate entry for every date: "Any Time" is it.
        QCOMPARE(ids(BarFilterGroups::dateOptions()), (QStringList{"anyTime", "today", "last7Days", "last30Days"}));
        QCOMPARE(titles(BarFilterGroups::dateOptions()),
                 (QStringList{"Any Time", "Today", "Last 7 Days", "Last 30 Days"}));
        QCOMPARE(ids(BarFilterGroups::browserOptions()), (QStringList{"", "chrome", "chromium", "edge"}));
        QCOMPARE(titles(BarFilterGroups::browserOptions()),
                 (QStringList{"All Browsers", "Chrome", "Chromium", "Edge"}));
    }

    void noFilterSet() {
        StoreHarness harness;
        // The groups work on the harness's store through a pointer, so the harness is declared
        // first and outlives them.
        BarFilterGroups groups(&harness.make());
        QCOMPARE(groups.typeTitle(), QStringLiteral("Type · All"));
        QCOMPARE(groups.sourceTitle(), QStringLiteral("Source · All"));
        QCOMPARE(groups.dateTitle(), QStringLiteral("Time · Any"));
        QVERIFY(!groups.typeActive() && !groups.sourceActive() && !groups.dateActive());
        QCOMPARE(groups.typeSelectedID(), QString());
        QCOMPARE(groups.sourceSelectedID(), QString());
        // A date filter has a value even when nothing is filtered, so the selected id is anyTime
        // and not empty.
        QCOMPARE(groups.dateSelectedID(), QStringLiteral("anyTime"));
    }

    // Every row names all three filters afterwards, not just the chosen one. A choice that
    // disturbed either of the others would fail its row.
    void choices_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typeAfter"); // raw value, empty for none
        QTest::addColumn<QString>("sourceAfter");
        QTest::addColumn<QString>("dateAfter");
        // Each row starts from type link, source firefox, date today.
        QTest::newRow("a type") << "type"
                                << "image"
                                << "image"
                                << "firefox"
                                << "today";
        QTest::newRow("All Types clears the type") << "type"
                                                   << ""
                                                   << ""
                                                   << "firefox"
                                                   << "today";
        // Ids are matched with their case: "Image" is not "image", so it is treated as unknown and
        // clears the type rather than keeping link.
        QTest::newRow("an unknown type clears it") << "type"
                                                   << "Image"
                                                   << ""
                                                   << "firefox"
                                                   << "today";
        // Unlike a type, an application id is taken as it is. No clip in this store comes from
        // that application, and the filter is set all the same.
        QTest::newRow("an application") << "source"
                                        << "org.gnome.TextEditor"
                                        << "link"
                                        << "org.gnome.TextEditor"
                                        << "today";
        QTest::newRow("All Apps clears the source") << "source"
                                                    << ""
                                                    << "link"
                                                    << ""
                                                    << "today";
        QTest::newRow("a date") << "date"
                                << "last30Days"
                                << "link"
                                << "firefox"
                                << "last30Days";
        QTest::newRow("Any Time clears the date") << "date"
                                                  << "anyTime"
                                                  << "link"
                                                  << "firefox"
                                                  << "anyTime";
        QTest::newRow("an unknown date resets to any time") << "date"
                                                            << "yesterday"
                                                            << "link"
                                                            << "firefox"
                                                            << "anyTime";
        // For type and source an empty id clears the filter; for the date it is just another
        // unknown id, with anyTime as the result.
        QTest::newRow("an empty date id resets to any time") << "date"
                                                             << ""
                                                             << "link"
                                                             << "firefox"
                                                             << "anyTime";
    }

    void choices() {
        QFETCH(QString, field);
        QFETCH(QString, id);
        QFETCH(QString, typeAfter);
        QFETCH(QString, sourceAfter);
        QFETCH(QString, dateAfter);
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        // All three filters start out set, so clearing one is a visible change and the other two
        // have something to lose.
        store.setSearchFilter({ClipType::link, QStringLiteral("firefox"), ClipDateFilter::today});
        BarFilterGroups groups(&store);
        QSignalSpy changed(&groups, &BarFilterGroups::changed);
        if (field == QLatin1String("type"))
            groups.selectType(id);
        else if (field == QLatin1String("source"))
            groups.selectSource(id);
        else
            groups.selectDate(id);
        const ClipSearchFilter after = store.searchFilter();
        // A missing type is written as an empty string to match the table.
        QCOMPARE(after.type ? rawValue(*after.type) : QString(), typeAfter);
        QCOMPARE(after.sourceBundleID.value_or(QString()), sourceAfter);
        // The line above cannot tell a missing source from an empty one. Choosing "All Apps" has
        // to leave no value at all, since an empty string stored as a source would be a filter of
        // its own.
        QCOMPARE(after.sourceBundleID.has_value(), !sourceAfter.isEmpty());
        QCOMPARE(rawValue(after.date), dateAfter);
        // At least one signal is required; the number is left open.
        QVERIFY(!changed.isEmpty());
        // The selected ids are read back from the groups and must equal what the store now holds,
        // also after an unknown id was replaced.
        QCOMPARE(groups.typeSelectedID(), typeAfter);
        QCOMPARE(groups.sourceSelectedID(), sourceAfter);
        QCOMPARE(groups.dateSelectedID(), dateAfter);
    }

    void titlesFollowTheFilter() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        // The source title takes the application's name from a captured clip. Without this clip
        // the title would show the identifier "firefox".
        store.addCaptured(
            fromApp(QStringLiteral("one"), 800000000, QStringLiteral("firefox"), QStringLiteral("Firefox")));
        BarFilterGroups groups(&store);
        groups.selectType(QStringLiteral("richText"));
        groups.selectSource(QStringLiteral("firefox"));
        groups.selectDate(QStringLiteral("last7Days"));
        QCOMPARE(groups.typeTitle(), QStringLiteral("Type · Rich Text"));
        QCOMPARE(groups.sourceTitle(), QStringLiteral("Source · Firefox"));
        QCOMPARE(groups.dateTitle(), QStringLiteral("Time · Last 7 Days"));
        // The counterpart of noFilterSet: each flag is true once its filter is set.
        QVERIFY(groups.typeActive() && groups.sourceActive() && groups.dateActive());
    }

    void chosenApplicationStaysListed() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        store.addCaptured(
            fromApp(QStringLiteral("one"), 800000000, QStringLiteral("firefox"), QStringLiteral("Firefox")));
        BarFilterGroups groups(&store);
        // Besides the entry for all applications, the list holds the sources of captured clips,
        // here just one.
        QCOMPARE(ids(groups.sourceOptions()), (QStringList{"", "firefox"}));
        QCOMPARE(titles(groups.sourceOptions()), (QStringList{"All Apps", "Firefox"}));
        // No clip of the source comes from the chosen application: it is listed last, by its identifier.
        groups.selectSource(QStringLiteral("org.gnome.Terminal"));
        QCOMPARE(ids(groups.sourceOptions()), (QStringList{"", "firefox", "org.gnome.Terminal"}));
        QCOMPARE(groups.sourceOptions().last().title, QStringLiteral("org.gnome.Terminal"));
        QCOMPARE(groups.sourceSelectedID(), QStringLiteral("org.gnome.Terminal"));
        QCOMPARE(groups.sourceTitle(), QStringLiteral("Source · org.gnome.Terminal"));
        // A listed application is not listed twice, also when spelled in another normal form.
        const QString decomposed = QString::fromUtf8("cafe\xCC\x81.app");
        const QString composed = QString::fromUtf8("caf\xC3\xA9.app");
        store.addCaptured(fromApp(QStringLiteral("two"), 800000001, decomposed, QStringLiteral("Café")));
        // The clip was stored with the decomposed id, and the composed one is chosen.
        groups.selectSource(composed);
        // The three are the entry for all applications, Firefox and Café. The terminal is gone, as
        // it was listed only while chosen. If the two spellings were told apart, the chosen one
        // would be added as a fourth.
        QCOMPARE(groups.sourceOptions().size(), 3);
        // The name is found across the two spellings as well; otherwise the title would show the
        // identifier.
        QCOMPARE(groups.sourceTitle(), QStringLiteral("Source · Café"));
    }

    void browserFilter() {
        StoreHarness harness;
        BarFilterGroups groups(&harness.make());
        QSignalSpy chosen(&groups, &BarFilterGroups::browserSelected);
        QSignalSpy refresh(&groups, &BarFilterGroups::refreshRequested);
        QCOMPARE(groups.browserTitle(), QStringLiteral("All Browsers"));
        // Sets the current browser from outside. It changes the title but is not reported as a
        // choice, as the count of three further down shows.
        groups.setBrowserID(QStringLiteral("chromium"));
        QCOMPARE(groups.browserTitle(), QStringLiteral("Chromium"));
        groups.selectBrowser(QStringLiteral("edge"));
        groups.selectBrowser(QString());
        // An id that is not among the options is reported as the empty id, the same as choosing
        // all browsers.
        groups.selectBrowser(QStringLiteral("netscape"));
        // One report for each of the three selectBrowser calls, in the order of the calls.
        QCOMPARE(chosen.count(), 3);
        QCOMPARE(chosen.at(0).first().toString(), QStringLiteral("edge"));
        QCOMPARE(chosen.at(1).first().toString(), QString());
        QCOMPARE(chosen.at(2).first().toString(), QString());
        // Only passes the request on as a signal.
        groups.refreshBrowser();
        QCOMPARE(refresh.count(), 1);
    }

    void widths() {
        // The flag selects the narrower layout: 366 becomes 300 for the clip group, and 300
        // becomes 244 for the browser group. The numbers are written out rather than computed, so
        // a deliberate change of the layout has to be repeated here.
        QCOMPARE(BarFilterGroups::clipGroupWidth(false), 366.0);
        QCOMPARE(BarFilterGroups::clipGroupWidth(true), 300.0);
        QCOMPARE(BarFilterGroups::browserGroupWidth(false), 300.0);
        QCOMPARE(BarFilterGroups::browserGroupWidth(true), 244.0);
        // The width depends on the field as well as on the flag; the height is 32 in all three
        // cases.
        QCOMPARE(BarFilterGroups::buttonSize(BarFilterField::type, true), QSizeF(88, 32));
        QCOMPARE(BarFilterGroups::buttonSize(BarFilterField::source, false), QSizeF(128, 32));
        QCOMPARE(BarFilterGroups::buttonSize(BarFilterField::date, false), QSizeF(122, 32));
    }

    void titleFormats() {
        // The placeholder is filled once. The value has a percent sign and a placeholder of its
        // own, and both must come through unchanged.
        QCOMPARE(BarFilterGroups::fillTitle(QStringLiteral("Typ · %@"), QStringLiteral("50% %@")),
                 QStringLiteral("Typ · 50% %@"));
        // A translation may use the numbered placeholder and put it anywhere, here at the start.
        QCOMPARE(BarFilterGroups::fillTitle(QStringLiteral("%1$@ : Type"), QStringLiteral("Text")),
                 QStringLiteral("Text : Type"));
    }
};

QUILLFEN_TEST(BarFilterGroupsTest)
#include "BarFilterGroupsTest.moc"
