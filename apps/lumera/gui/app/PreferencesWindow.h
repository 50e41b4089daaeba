#pragma once

#include <QLocale>
#include <QWidget>
#include <functional>

class Preferences;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

// The application's settings window, one per process: three tabs ("General",
// "Grid", "Formats") whose controls write their preference the moment they
// change; there is nothing to confirm or cancel. Number fields show and read
// numbers in `locale` and commit on Return or on leaving the field; text that
// is no finite number is not stored and the field shows the stored value
// again. A picker whose stored value is none of its options shows that value
// as an extra entry. Controls are named after their keys.
class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesWindow(Preferences& preferences, const QLocale& locale = QLocale(),
                               QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    QTabWidget* tabs() const { return m_tabs; }
    // Shows every control's stored value again (fields being edited excepted).
    void refresh();

signals:
    // The window was closed (its button, Escape, Ctrl+W or the window
    // manager): the window that opened it takes the keyboard back.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Option {
        QString text;
        QVariant value;
    };
    QWidget* generalSettings();
    QWidget* gridSettings();
    QWidget* formatSettings();
    QComboBox* picker(const QString& key, int width, QList<Option> options,
                      std::function<QString(const QVariant&)> extraText);
    QCheckBox* checkBox(const QString& key, const QString& title);
    QWidget* numberField(const QString& key, const QString& unit, int spacing);
    QVariant storedValue(const QString& key) const;
    void store(const QString& key, const QVariant& value);

    Preferences& m_preferences;
    QLocale m_locale;
    QTabWidget* m_tabs;
    QList<std::function<void()>> m_refreshers;
};
