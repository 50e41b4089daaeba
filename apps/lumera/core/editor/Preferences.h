#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// The application's stored settings over a QSettings store: one typed getter
// and setter per key. A key never written reads as its default, and defaults
// are never written on their own; a stored value of the wrong type (text where
// a number belongs, a number that is not finite) reads as the default too.
// Every setter that changes the stored value emits changed(key), so windows
// that read a key follow a change at once.
class Preferences : public QObject {
    Q_OBJECT
public:
    // The keys, as stored.
    static const QString newWindowBehaviorKey;
    static const QString defaultZoomKey;
    static const QString fadeToolbarWhileTypingKey;
    static const QString autoSaveIntervalKey;
    static const QString defaultFontNameKey;
    static const QString defaultFontSizeKey;
    static const QString showGridLinesKey;
    static const QString showRowColHeadersKey;
    static const QString defaultColumnWidthKey;
    static const QString defaultNumberFormatKey;
    static const QString defaultFileFormatKey;
    static const QString csvSeparatorKey;
    static const QString measurementUnitKey;
    static const QString gridLineColorHexKey;

    // Over `store` (not owned); null: the user's settings of this application.
    explicit Preferences(QSettings* store = nullptr, QObject* parent = nullptr);
    ~Preferences() override;

    // The one instance every window of the process shares, over the user's settings.
    static Preferences& shared();

    // The family shown while "defaultFontName" holds nothing: the family plain
    // cells are drawn in, which only the GUI can name ("monospace" until it does).
    QString fallbackFontFamily() const { return m_fallbackFontFamily; }
    void setFallbackFontFamily(const QString& family) { m_fallbackFontFamily = family; }

    QString newWindowBehavior() const;   // "blank" or "open"
    qint64 defaultZoom() const;          // percent, 100
    bool fadeToolbarWhileTyping() const; // true
    double autoSaveInterval() const;     // seconds, 30
    QString defaultFontName() const;     // the fallback family
    double defaultFontSize() const;      // points, 12
    bool showGridLines() const;          // true
    bool showRowColHeaders() const;      // true
    double defaultColumnWidth() const;   // pixels, 100
    QString defaultNumberFormat() const; // "General"
    QString defaultFileFormat() const;   // "xlsx"
    QString csvSeparator() const;        // "comma"
    QString measurementUnit() const;     // "in"
    QString gridLineColorHex() const;    // "D2D2D7"

    void setNewWindowBehavior(const QString& value);
    void setDefaultZoom(qint64 value);
    void setFadeToolbarWhileTyping(bool value);
    void setAutoSaveInterval(double value);
    void setDefaultFontName(const QString& value);
    void setDefaultFontSize(double value);
    void setShowGridLines(bool value);
    void setShowRowColHeaders(bool value);
    void setDefaultColumnWidth(double value);
    void setDefaultNumberFormat(const QString& value);
    void setDefaultFileFormat(const QString& value);
    void setCsvSeparator(const QString& value);
    void setMeasurementUnit(const QString& value);
    void setGridLineColorHex(const QString& value);

    // Whether the store holds a value under `key`.
    bool contains(const QString& key) const;

signals:
    void changed(const QString& key);

private:
    QString text(const QString& key, const QString& fallback) const;
    qint64 integer(const QString& key, qint64 fallback) const;
    double number(const QString& key, double fallback) const;
    bool flag(const QString& key, bool fallback) const;
    void store(const QString& key, const QVariant& value, const QVariant& current);

    QSettings* m_store;
    bool m_ownsStore;
    QString m_fallbackFontFamily = QStringLiteral("monospace");
};
