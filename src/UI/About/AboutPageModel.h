#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PublicConfigurationStore;

// What the About pane shows of the catalogue store, in the interface language, and its actions.
class AboutPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    Q_PROPERTY(QString authorName READ authorName NOTIFY changed)
    Q_PROPERTY(QString authorBio READ authorBio NOTIFY changed)
    Q_PROPERTY(QString websiteURL READ websiteURL NOTIFY changed)
    Q_PROPERTY(QVariantList products READ products NOTIFY changed)
    Q_PROPERTY(bool showsRefresh READ showsRefresh CONSTANT)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(QString lastUpdatedText READ lastUpdatedText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
public:
    // Null: the shared store.
    explicit AboutPageModel(QObject* parent = nullptr, PublicConfigurationStore* store = nullptr);

    QString versionText() const;
    QString installedVersion() const;
    QString authorName() const;
    QString authorBio() const;
    QString websiteURL() const;
    QVariantList products() const;
    bool showsRefresh() const;
    bool isRefreshing() const;
    QString lastUpdatedText() const;
    QString statusText() const;

    Q_INVOKABLE void refresh(bool force);
    Q_INVOKABLE void openLink(const QString& url);
    Q_INVOKABLE void showPrivacyPolicy();
    Q_INVOKABLE void showHelp();
    Q_INVOKABLE void quit();
    // The licence notices read now, as strict UTF-8; the fallback sentence when that fails.
    Q_INVOKABLE QString licenseText() const;
    static QString readNotices(const QString& path);
    // Year, abbreviated month name, day, hour and minute, in the order and words of the locale.
    static QString lastUpdatedText(const QDateTime& time, const QString& localeID);

Q_SIGNALS:
    void changed();

private:
    PublicConfigurationStore* store;
};
