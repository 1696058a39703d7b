#pragma once

#include "Settings/Model/HistoryRetentionMode.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ClipboardStore;
class Settings;

// The "History" block: working copies of the three retention settings, evaluated on each change;
// a change that would remove clips waits for the user's yes, anything else is stored at once.
// Also the clip count and the size of the data folder, measured off the main thread.
class HistoryRetentionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int draftMode READ draftModeIndex NOTIFY draftChanged)
    Q_PROPERTY(int draftLimit READ draftLimit NOTIFY draftChanged)
    Q_PROPERTY(QString limitText READ limitText NOTIFY draftChanged)
    Q_PROPERTY(bool canLowerLimit READ canLowerLimit NOTIFY draftChanged)
    Q_PROPERTY(bool canRaiseLimit READ canRaiseLimit NOTIFY draftChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY sliderChanged)
    Q_PROPERTY(QString sliderTitle READ sliderTitle NOTIFY sliderChanged)
    Q_PROPERTY(QStringList presetShortTitles READ presetShortTitles CONSTANT)
    Q_PROPERTY(bool confirmingChange READ confirmingChange NOTIFY confirmingChanged)
    Q_PROPERTY(int pendingRemovalCount READ pendingRemovalCount NOTIFY confirmingChanged)
    Q_PROPERTY(QString storageSummary READ storageSummary NOTIFY storageChanged)
public:
    static constexpr int limitStep = 50;
    static constexpr int lowestLimit = 50;
    static constexpr int highestLimit = 5000;

    // Starts from the stored settings; measures the data folder at once and after every save.
    explicit HistoryRetentionModel(QObject* parent = nullptr);
    ~HistoryRetentionModel() override;

    HistoryRetentionMode draftMode() const { return m_draftMode; }
    int draftModeIndex() const { return int(m_draftMode); }
    int draftLimit() const { return m_draftLimit; }
    int draftDays() const { return m_draftDays; }
    QString limitText() const;
    bool canLowerLimit() const { return m_draftLimit > lowestLimit; }
    bool canRaiseLimit() const { return m_draftLimit < highestLimit; }
    double sliderValue() const { return m_sliderValue; }
    QString sliderTitle() const;
    QStringList presetShortTitles() const;
    bool confirmingChange() const { return m_confirmingChange; }
    int pendingRemovalCount() const { return m_pendingRemovalCount; }
    std::optional<qint64> storageBytes() const { return m_storageBytes; }
    QString storageSummary() const;

    Q_INVOKABLE void chooseMode(int index);
    void setDraftMode(HistoryRetentionMode mode);
    // One stepper click up (+1) or down (-1): to the next multiple of 50 within 50...5000. A stored
    // limit outside that range stays as it is until the user steps towards the range; down from no
    // limit gives 5000.
    Q_INVOKABLE void stepLimit(int direction);
    Q_INVOKABLE void setSliderValue(double value);
    Q_INVOKABLE void setSliderEditing(bool editing);
    // The answer to the pending question.
    Q_INVOKABLE void confirmChange();
    Q_INVOKABLE void cancelChange();

    // Allocated bytes of regular files below `folder`, links not followed; 0 when it cannot be read.
    static qint64 directorySize(const QString& folder);
    // What the history and pinboards take: the store file and the images folder, nothing else of
    // the data folder (the analytics state, file permissions and caches kept beside them).
    static qint64 historySize(const QString& storeFile, const QString& imagesFolder);

Q_SIGNALS:
    void draftChanged();
    void sliderChanged();
    void confirmingChanged();
    void storageChanged();

private:
    void setDraftLimit(int limit);
    void setDraftDays(int days);
    void evaluate();
    void askPending();
    void commit();
    void revert();
    void measure();

    Settings& settings;
    ClipboardStore& store;
    HistoryRetentionMode m_draftMode;
    int m_draftLimit;
    int m_draftDays;
    double m_sliderValue;
    bool sliderEditing = false;
    bool m_confirmingChange = false;
    int m_pendingRemovalCount = 0;
    std::optional<qint64> m_storageBytes;
    bool measuring = false;
    bool measureAgain = false;
    int questionEpoch = 0;
};
