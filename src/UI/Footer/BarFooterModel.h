#pragma once

#include "Settings/Model/BarAIShortcut.h"
#include "UI/Footer/BarFooterMeasures.h"
#include "UI/Footer/BarSelectionBarModel.h"
#include "UI/Toolbar/BarFilterBridge.h"
#include "UI/Toolbar/BarToolbarFocus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ClipboardStore;
class Settings;

// Everything the bar's footer shows, worked out from the store, the settings, the two keyboard
// focus models and the browser pages' counts on every read. The footer view only lays it out;
// its commands leave through the view's signals, except the two that belong to the store.
class BarFooterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(BarFilterBridge* filterBridge READ filterBridge WRITE setFilterBridge NOTIFY changed)
    Q_PROPERTY(BarToolbarFocus* toolbarFocus READ toolbarFocus WRITE setToolbarFocus NOTIFY changed)
    // The browser pages' shelf: how many pages it lists and how many of them are selected.
    Q_PROPERTY(int browserPageCount READ browserPageCount WRITE setBrowserPageCount NOTIFY changed)
    Q_PROPERTY(int browserSelectedCount READ browserSelectedCount WRITE setBrowserSelectedCount NOTIFY changed)
    Q_PROPERTY(BarSelectionBarModel* selection READ selection CONSTANT)

    // "regular", "selection" or "browser".
    Q_PROPERTY(QString variant READ variantName NOTIFY changed)
    Q_PROPERTY(bool tinted READ tinted NOTIFY changed)
    Q_PROPERTY(qreal padding READ padding NOTIFY changed)
    Q_PROPERTY(qreal spacing READ spacing NOTIFY changed)

    Q_PROPERTY(bool showsKeyboardHint READ showsKeyboardHint NOTIFY changed)
    Q_PROPERTY(QString keyboardHint READ keyboardHint NOTIFY changed)
    Q_PROPERTY(bool filtersInForce READ filtersInForce NOTIFY changed)
    Q_PROPERTY(QString clearFiltersTitle READ clearFiltersTitle NOTIFY changed)
    Q_PROPERTY(QString askAIText READ askAIText NOTIFY changed)

    Q_PROPERTY(bool browserShowsCount READ browserShowsCount NOTIFY changed)
    Q_PROPERTY(QString browserCountText READ browserCountText NOTIFY changed)
    Q_PROPERTY(QString clickToPasteTitle READ clickToPasteTitle NOTIFY changed)
    Q_PROPERTY(QString clearSelectionTitle READ clearSelectionTitle NOTIFY changed)
    Q_PROPERTY(bool showsBrowserNote READ showsBrowserNote NOTIFY changed)
    Q_PROPERTY(QString browserNote READ browserNote NOTIFY changed)
    Q_PROPERTY(QString browserPermissionsTitle READ browserPermissionsTitle NOTIFY changed)
    Q_PROPERTY(bool showsBrowserLinkButtons READ showsBrowserLinkButtons NOTIFY changed)
    Q_PROPERTY(bool browserLinkButtonsEnabled READ browserLinkButtonsEnabled NOTIFY changed)
    Q_PROPERTY(QString copyLinksTitle READ copyLinksTitle NOTIFY changed)
    Q_PROPERTY(QString pasteLinksTitle READ pasteLinksTitle NOTIFY changed)
public:
    // Without a store or settings the shared ones are read.
    explicit BarFooterModel(ClipboardStore* store = nullptr, Settings* settings = nullptr, QObject* parent = nullptr);
    ~BarFooterModel() override;

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    BarFilterBridge* filterBridge() const { return m_filterBridge; }
    void setFilterBridge(BarFilterBridge* bridge);
    BarToolbarFocus* toolbarFocus() const { return m_toolbarFocus; }
    void setToolbarFocus(BarToolbarFocus* focus);
    int browserPageCount() const { return m_browserPageCount; }
    void setBrowserPageCount(int count);
    int browserSelectedCount() const { return m_browserSelectedCount; }
    void setBrowserSelectedCount(int count);
    BarSelectionBarModel* selection() const { return m_selection; }

    BarFooterMeasures measures() const { return BarFooterMeasures::measure(m_width); }
    BarFooterVariant variant() const;
    QString variantName() const;
    bool tinted() const;
    qreal padding() const { return measures().padding; }
    qreal spacing() const { return variant() == BarFooterVariant::regular ? 8 : 10; }

    bool showsKeyboardHint() const { return measures().showsKeyboardHint; }
    QString keyboardHint() const;
    bool filtersInForce() const;
    QString clearFiltersTitle() const;
    QString askAIText() const;

    bool browserShowsCount() const { return m_browserSelectedCount >= 2; }
    QString browserCountText() const;
    QString clickToPasteTitle() const;
    QString clearSelectionTitle() const;
    bool showsBrowserNote() const { return measures().showsBrowserNote; }
    QString browserNote() const;
    QString browserPermissionsTitle() const;
    bool showsBrowserLinkButtons() const { return m_browserPageCount > 0; }
    bool browserLinkButtonsEnabled() const { return m_browserSelectedCount > 0; }
    QString copyLinksTitle() const;
    QString pasteLinksTitle() const;

    // The hint line for the control that holds the keyboard: a filter button, the pinboard tabs,
    // or anything else (the strip, the search field, another toolbar control).
    static QString keyboardHint(std::optional<BarFilterField> focusedField, std::optional<BarFocusTarget> target);
    static QString askAIText(const BarAIShortcut& shortcut);
    // Puts the count into a looked-up text such as "%d Selected", in the interface language's digits.
    static QString withCount(const QString& format, qsizetype count);

    // The store's filter becomes the empty one; the search text stays.
    Q_INVOKABLE void clearFilters();

Q_SIGNALS:
    void changed();

private:
    ClipboardStore& store() const;
    const Settings& settings() const;

    ClipboardStore* const m_store;
    Settings* const m_settings;
    BarSelectionBarModel* const m_selection;
    qreal m_width = 0;
    QPointer<BarFilterBridge> m_filterBridge;
    QPointer<BarToolbarFocus> m_toolbarFocus;
    QMetaObject::Connection filterBridgeConnection;
    QMetaObject::Connection toolbarFocusConnection;
    int m_browserPageCount = 0;
    int m_browserSelectedCount = 0;
};
